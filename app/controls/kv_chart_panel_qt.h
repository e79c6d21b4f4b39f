// The panels of KVChart around its plot: the legend beside it and, under it,
// the strip with the message, Start/Stop, the selection button and the X and Y
// scale frames.
#pragma once

#include "controls/kv_chart_logic.h"

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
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

// "legend": lblName(n), lblPv(n) and lblSV(n) of the 32 units. Sized from the
// chart's font, which the parent passes on.
class KVChartLegend final : public QScrollArea {
public:
    explicit KVChartLegend(QWidget* parent);

    void showTexts(const KVChartView& view, int unit);
    void showColours(const KVChartView& view);
    // Unit names and which rows are shown.
    void showRows(const KVChartView& view);

private:
    std::array<QLabel*, kMaxUnits> m_names{}, m_pv{}, m_sv{};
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
    QLabel* m_period = nullptr;
    UpDown* m_periodUpDown = nullptr;
    QGroupBox* m_yFrame = nullptr;
    QLabel* m_hiCaption = nullptr;
    QLabel* m_loCaption = nullptr;
    QLabel* m_high = nullptr;
    QLabel* m_low = nullptr;
    UpDown* m_highUpDown = nullptr;
    UpDown* m_lowUpDown = nullptr;
};

} // namespace vantrel
