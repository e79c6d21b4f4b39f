// The plot of KVChart: picCanbus with the logic's dots, and around it the
// scale labels and the X ticks.
#pragma once

#include "controls/kv_chart_logic.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstddef>

class QLabel;

namespace vantrel {

// picCanbus: the dots on a white surface with the silver grid. Dots are
// painted once into an image; a resize or a clear repaints them all.
class KVChartCanvas final : public QWidget {
public:
    KVChartCanvas(const KVChartLogic& logic, QWidget* parent);

    // The inside of the 1 px border, where plot coordinates live.
    QRect inner() const { return rect().adjusted(1, 1, -1, -1); }
    // Pixel row of a plot Y inside inner(); a dot takes two rows from there.
    int rowOf(int y) const;
    int columnOf(int x) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    const KVChartLogic& m_logic;
    QImage m_image;
    std::size_t m_painted = 0;
    int m_clearCount = -1;
};

// The canvas with its scale labels: lblYscal(0..2) on the left, lblXscal(0..10)
// and ticks under it, lblXscal(11) "Min" after the last. Lays its children out by hand.
class KVChartPlot final : public QWidget {
public:
    KVChartPlot(const KVChartLogic& logic, QWidget* parent);

    // The view's scale labels, laid out again, and the dots drawn since the last call.
    void showView(const KVChartView& view);

    QSize sizeHint() const override { return {460, 230}; }
    QSize minimumSizeHint() const override { return {260, 120}; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void paintEvent(QPaintEvent*) override;

private:
    void relayout();

    KVChartCanvas* m_canvas;
    std::array<QLabel*, kXLabelCount + 1> m_xLabels{};
    std::array<QLabel*, kYLabelCount> m_yLabels{};
};

} // namespace vantrel
