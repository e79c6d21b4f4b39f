// The panels of KVChart around its plot: the legend beside it and, under it,
// the strip with the message, Start/Stop, the selection button and the X and Y
// scale frames.
#pragma once

#include "controls/kv_chart_logic.h"

#include <QColor>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <functional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vantrel {

class UpDown;

// A push button whose caption wraps onto several lines; for the long captions.
class WrapButton final : public QPushButton {
public:
    WrapButton(const QString& text, int preferredWidth, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int heightFor(int width) const;

    int m_preferredWidth;
};

// "legend": lblName(n), lblPv(n) and lblSV(n) of the 32 units, with lblFail(n)
// marking a unit that does not answer. Sized from the chart's font, which the
// parent passes on. Units 16..31 stand in a second group beside the first, so
// 32 rows fit beside a plot on a 768-pixel screen.
constexpr int kLegendRowsPerGroup = 16;
constexpr int kLegendGroups = kMaxUnits / kLegendRowsPerGroup;
constexpr int kLegendColumns = 5; // mark, name, PV, SV, gap
inline constexpr const char* kLegendFailedMark = "!";
inline constexpr const char* kLegendFailedTip = "No reply from this unit: the values are the last ones received.";
inline const QColor kLegendGround{Qt::white};

class KVChartLegend final : public QScrollArea {
public:
    explicit KVChartLegend(QWidget* parent);

    void showTexts(const KVChartView& view, int unit);
    void showColours(const KVChartView& view);
    // Unit names and which rows are shown.
    void showRows(const KVChartView& view);

private:
    void fitToRows();

    QWidget* m_rows = nullptr;
    QGridLayout* m_grid = nullptr;
    std::array<QLabel*, 2 * kLegendGroups> m_heads{};
    std::array<QLabel*, kMaxUnits> m_marks{}, m_names{}, m_pv{}, m_sv{};
};

// The strip under the plot. Its controls' events go to the logic; `changed`
// then brings the whole chart in line with the logic's view.
class KVChartControls final : public QWidget {
public:
    KVChartControls(KVChartLogic& logic, std::function<void()> changed, QWidget* parent);

    void showView(const KVChartView& view);

private:
    KVChartLogic& m_logic;
    std::function<void()> m_changed;
    QLabel* m_msg = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_chartsel = nullptr;
    QGroupBox* m_xFrame = nullptr;
    QRadioButton* m_long = nullptr;
    QRadioButton* m_short = nullptr;
    QLabel* m_speedCaption = nullptr;
    QLabel* m_secCaption = nullptr;
    QLineEdit* m_period = nullptr;
    UpDown* m_periodUpDown = nullptr;
    QGroupBox* m_yFrame = nullptr;
    QLabel* m_hiCaption = nullptr;
    QLabel* m_loCaption = nullptr;
    QLineEdit* m_high = nullptr;
    QLineEdit* m_low = nullptr;
    UpDown* m_highUpDown = nullptr;
    UpDown* m_lowUpDown = nullptr;
};

} // namespace vantrel
