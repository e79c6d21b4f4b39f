/*
 * Draws the chart's plot. KVChartCanvas keeps the logic's dots in an off-screen image and paints
 * only the dots added since its last paint. KVChartPlot places the canvas, the scale labels and
 * the X ticks by hand around it. KVChartPlot::showView sets the label texts, lays them out again
 * and schedules a canvas repaint. The canvas then compares its image size, the logic's clear
 * counter and its painted count with the logic to choose between a full rebuild and an incremental
 * paint. Both classes map plot coordinates to pixels through rowOf and columnOf, so labels and
 * ticks line up with the dots.
 */
#include "controls/kv_chart_plot_qt.h"

#include "controls/kv_chart_widgets_qt.h"
#include "platform/qt_host_qt.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

constexpr int kTickLength = 4; // px below the plot

} // namespace

KVChartCanvas::KVChartCanvas(const KVChartLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
{
    setObjectName("picCanbus");
    // paintEvent covers every pixel, with the image inside and the border around it, so Qt can
    // skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Scales a plot Y in 0..kPlotHeight to a row in 0..height-2, which leaves room for the two-row dot
// at the bottom; an inner height of 202 maps y = kPlotHeight to row 200.
int KVChartCanvas::rowOf(int y) const { return int(std::lround(double(y) * (inner().height() - 2) / kPlotHeight)); }
// The same scaling across: plot X 0..kPlotWidth lands on columns 0..width-2, so a 2 px dot at the
// last column stays inside.
int KVChartCanvas::columnOf(int x) const { return int(std::lround(double(x) * (inner().width() - 2) / kPlotWidth)); }

void KVChartCanvas::paintEvent(QPaintEvent*)
{
    const auto& dots = m_logic.dots();
    // A full rebuild is needed when the image no longer matches the inner size, when the logic's
    // clear counter has moved since the last rebuild, or when the logic holds fewer dots than were
    // painted, which the incremental path below cannot handle.
    if (m_image.size() != inner().size() || m_clearCount != m_logic.clearCount() || m_painted > dots.size())
        rebuild();
    // Only dots appended since the last paint are drawn, each as a 2x2 block in its own colour.
    if (m_painted < dots.size()) {
        QPainter image(&m_image);
        for (std::size_t i = m_painted; i < dots.size(); ++i)
            image.fillRect(columnOf(dots[i].x), rowOf(dots[i].y), 2, 2, chartColour(dots[i].colour));
        m_painted = dots.size();
    }
    QPainter painter(this);
    painter.drawImage(inner().topLeft(), m_image);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void KVChartCanvas::rebuild()
{
    // expandedTo keeps the image at least 1x1, so a zero-size canvas still gets a usable image.
    m_image = QImage(inner().size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    QPainter image(&m_image);
    image.setPen(chartColour(kGridColour));
    for (int y : kGridLineY)
        image.drawLine(0, rowOf(y), m_image.width() - 1, rowOf(y));
    // Resetting the count makes the next paint redraw every dot over the fresh grid; storing the
    // clear count stops the same clear from forcing another rebuild.
    m_painted = 0;
    m_clearCount = m_logic.clearCount();
}

KVChartPlot::KVChartPlot(const KVChartLogic& logic, QWidget* parent) : QWidget(parent)
{
    m_canvas = new KVChartCanvas(logic, this);
    // The loop runs one past kXLabelCount to create the extra "Min" label, kept as the last
    // element of m_xLabels.
    for (int i = 0; i <= kXLabelCount; ++i) {
        m_xLabels[std::size_t(i)] = named(new QLabel(this), indexedName("lblXscal", i));
        m_xLabels[std::size_t(i)]->setAlignment(Qt::AlignCenter);
    }
    m_xLabels[kXLabelCount]->setText("Min");
    for (int i = 0; i < kYLabelCount; ++i) {
        m_yLabels[std::size_t(i)] = named(new QLabel(this), indexedName("lblYscal", i));
        m_yLabels[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void KVChartPlot::showView(const KVChartView& view)
{
    // Only the division labels take texts from the view; "Min" keeps the text set in the
    // constructor.
    for (std::size_t i = 0; i < kXLabelCount; ++i)
        m_xLabels[i]->setText(toQt(view.xLabels[i]));
    for (std::size_t i = 0; i < kYLabelCount; ++i)
        m_yLabels[i]->setText(toQt(view.yLabels[i]));
    relayout();
    m_canvas->update();
}

void KVChartPlot::relayout()
{
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = fm.height();
    // The left margin fits a "-2000" Y label plus a gap; the right margin fits half of an X label
    // centred on the last tick, and then the "Min" caption.
    const int left = fm.horizontalAdvance("-2000") + 6;
    const int right = fm.horizontalAdvance("0000") / 2 + 4 + fm.horizontalAdvance(m_xLabels[kXLabelCount]->text()) + 2;
    const int top = lineHeight / 2;
    const int bottom = kTickLength + lineHeight + 2;
    // The canvas is kept at least 10x10 even when the widget is smaller than its margins.
    m_canvas->setGeometry(left, top, std::max(10, width() - left - right), std::max(10, height() - top - bottom));

    const QRect inner = m_canvas->inner().translated(m_canvas->pos());
    const int labelTop = m_canvas->geometry().bottom() + kTickLength + 1;
    // Long labels on a narrow plot (a long period beside a 32-unit legend) would
    // run into each other: then only every 2nd or 5th division is labelled,
    // always keeping the first and the last.
    int widest = 0;
    for (int i = 0; i < kXLabelCount; ++i)
        widest = std::max(widest, fm.horizontalAdvance(m_xLabels[std::size_t(i)]->text()) + 4);
    // Pixel distance between two neighbouring X divisions.
    const int division = m_canvas->columnOf(kPlotDivision) - m_canvas->columnOf(0);
    int every = 1;
    // Picks the smallest step of 1, 2, 5 or 10 divisions whose spacing reaches the widest label
    // plus 4 px, and keeps 10 if none does. For a 30 px division and a widest label of 70: step 1
    // gives 30, step 2 gives 60, step 5 gives 150 >= 74, so every 5th label is shown.
    for (const int step : {1, 2, 5, 10}) {
        every = step;
        if (step * division >= widest + 4)
            break;
    }
    int lastRight = 0;
    for (int i = 0; i < kXLabelCount; ++i) {
        QLabel* label = m_xLabels[std::size_t(i)];
        const int w = fm.horizontalAdvance(label->text()) + 4;
        // The +1 centres the label on the 2 px dot column instead of on its left edge.
        const int centre = inner.left() + m_canvas->columnOf(i * kPlotDivision) + 1;
        label->setGeometry(centre - w / 2, labelTop, w, lineHeight);
        label->setVisible(i % every == 0);
        // Tracks the right edge of the last division label, shown or hidden, so that "Min" follows
        // it.
        lastRight = centre - w / 2 + w;
    }
    QLabel* min = m_xLabels[kXLabelCount];
    min->setGeometry(lastRight + 4, labelTop, fm.horizontalAdvance(min->text()) + 2, lineHeight);
    // The Y labels go to the top, the middle and the bottom of the plot.
    const std::array<int, kYLabelCount> rows = {0, kPlotHeight / 2, kPlotHeight};
    for (int i = 0; i < kYLabelCount; ++i) {
        const int centre = inner.top() + m_canvas->rowOf(rows[std::size_t(i)]) + 1;
        // Each Y label is right-aligned in the left margin and centred on its row.
        m_yLabels[std::size_t(i)]->setGeometry(0, centre - lineHeight / 2, left - 4, lineHeight);
    }
    update();
}

void KVChartPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect inner = m_canvas->inner().translated(m_canvas->pos());
    const int y = m_canvas->geometry().bottom();
    for (int i = 0; i < kXLabelCount; ++i) {
        const int x = inner.left() + m_canvas->columnOf(i * kPlotDivision) + 1;
        // Each tick starts 2 px up inside the canvas's bottom border and reaches kTickLength below
        // it.
        painter.drawLine(x, y - 2, x, y + kTickLength);
    }
}

} // namespace vantrel
