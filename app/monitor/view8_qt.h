// The 8-Channel monitor: four pages of eight units, each unit in a frame with
// its values, lamps, operation buttons and manual output.
#pragma once

#include "monitor/monitor_view_qt.h"

#include <QSpinBox>

#include <array>

class QFrame;
class QGroupBox;
class QPushButton;
class QTabBar;

namespace vantrel {

// The manual output spin control: holds the raw value (0.1 %) and shows it
// with one decimal, so "505" reads "50.5".
class ManualOutputSpin final : public QSpinBox {
    Q_OBJECT
public:
    explicit ManualOutputSpin(QWidget* parent = nullptr);
    // The range from the unit's output limits (whole percent).
    void setOutputLimits(int lowPercent, int highPercent);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

// Lamps and value labels shared by the monitor views.
QLabel* makeLamp(QWidget* parent, const QString& name, const QString& text, int width, int height);
QLabel* makeValueLabel(QWidget* parent, const QString& name, int width, int height,
                       Qt::Alignment align = Qt::AlignRight);
// A button's colour; disabled, its caption is dimmed so it does not look pressable.
void setButtonColour(QWidget* button, const QColor& background);
// An operation button: fixed size, no focus, grey, keeping its place when hidden.
QPushButton* makeOperationButton(QWidget* parent, const QString& name, const QString& caption, int width, int height);
void showOutputLamp(QWidget* lamp, bool on);  // outputs and time signals: green / white
void showAlarmLamp(QWidget* lamp, bool on);   // red with white text / white with black text
void showStepColours(QWidget* step, int16_t status);  // inverted while status bit 5 is set
// Hidden controls keep their place, so the layout does not jump with the mode.
void keepPlaceWhenHidden(QWidget* w);

// The spin range of a unit: its fixed-value output limits, or the control's
// default -5.0 .. 105.0 % when the limits give no range.
void applyManualLimits(ManualOutputSpin* spin, const ProgramState& state, int unit);

class AllMon8View final : public MonitorView {
    Q_OBJECT
public:
    static constexpr int kFrames = 8;
    static constexpr int kPages = 4;

    AllMon8View(ProgramState& state, MonitorActions& actions, QWidget* parent = nullptr);
    void refresh() override;
    void namesChanged() override;  // the frame captions of the current page

    int page() const;  // 0..3, the TabStrip1 tab
    void setPage(int page);
    int unitOfFrame(int frame) const { return page() * kFrames + frame; }

signals:
    // lblAMmanu was double-clicked: the keypad for the manual output value.
    void manualEntryRequested(int unit);

private:
    struct Frame {
        QGroupBox* box = nullptr;
        QLabel *pv = nullptr, *sv = nullptr, *mv1 = nullptr, *mv2 = nullptr, *stp = nullptr, *time = nullptr;
        ClickLabel* ptn = nullptr;
        QLabel *mv2Caption = nullptr, *ptnCaption = nullptr, *stpCaption = nullptr, *timeCaption = nullptr;
        QLabel *prgfix = nullptr, *runstp = nullptr;
        QLabel *c1 = nullptr, *c2 = nullptr, *lp = nullptr, *sb = nullptr;
        std::array<QLabel*, 4> alarm{};
        std::array<QLabel*, 8> ts{};
        QPushButton *prg = nullptr, *run = nullptr, *hold = nullptr, *adv = nullptr, *badv = nullptr, *at = nullptr,
                    *mu = nullptr;
        QFrame* manual = nullptr;
        ManualOutputSpin* manualSpin = nullptr;
        ClickLabel* manualValue = nullptr;
        QLabel* comerr = nullptr;
    };
    void buildFrame(int index, QWidget* parent);
    void showUnit(Frame& f, int unit);

    QTabBar* m_pages = nullptr;  // TabStrip1
    std::array<Frame, kFrames> m_frames;
};

} // namespace vantrel
