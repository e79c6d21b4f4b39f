// The 8-Channel monitor: four pages of eight units, each unit in a frame with
// its values, lamps, operation buttons and manual output.
#pragma once

#include "monitor/monitor_view_qt.h"

#include <array>

class QFrame;
class QGroupBox;
class QPushButton;
class QTabBar;

namespace vantrel {

class ManualOutputSpin;

class AllMon8View final : public MonitorView {
    Q_OBJECT
public:
    static constexpr int kFrames = 8;
    static constexpr int kPages = 4;

    AllMon8View(ProgramState& state, MonitorActions& actions, QWidget* parent = nullptr);
    void refresh() override;
    void namesChanged() override; // the frame captions of the current page

    int page() const; // 0..3, the TabStrip1 tab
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
    // Pages holding no connected unit cannot be chosen; a larger count
    // enables them again.
    void enablePages();

    QTabBar* m_pages = nullptr; // TabStrip1
    std::array<Frame, kFrames> m_frames;
};

} // namespace vantrel
