#include "controls/kv_chart_plot_qt.h"

#include "controls/chart_file.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "temp_folder.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::child;

QLabel* label(QWidget* plot, const char* name, int i)
{
    return child<QLabel>(plot, QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i).toUtf8().constData());
}

// The hand-made layout at several sizes: each X label and tick at its tenth of
// the canvas, each Y label at the top, middle and bottom, nothing cut off.
TEST(KVChartPlot, ScaleLabelsAndTicksSitAtTheirDivisions)
{
    test::qtApp();
    test::TempFolder folder("chart-plot"); // the chart writes KV3CHART.DAT where it stands
    ProgramState state;
    test::ScriptedPrompter prompter;
    setChartDefaults(state);
    KVChartLogic logic(state, prompter);
    KVChartPlot plot(logic, nullptr);
    plot.show();

    for (const QSize size : {QSize(260, 120), QSize(460, 230), QSize(1000, 500)}) {
        plot.resize(size);
        plot.showView(logic.view());
        const QRect canvas = child(&plot, "picCanbus")->geometry();
        ASSERT_TRUE(plot.rect().contains(canvas)) << size.width();
        const QImage image = plot.grab().toImage();
        const QColor ink = plot.palette().color(QPalette::WindowText);

        for (int i = 0; i < kXLabelCount; ++i) {
            const QRect g = label(&plot, "lblXscal", i)->geometry();
            const double tick = canvas.left() + 2 + i * (canvas.width() - 4) / 10.0;
            EXPECT_NEAR(g.left() + g.width() / 2, tick, 1.0) << size.width() << " label " << i;
            EXPECT_GT(g.top(), canvas.bottom()) << size.width() << " label " << i;
            const int x = g.left() + g.width() / 2;
            EXPECT_EQ(image.pixelColor(x, canvas.bottom() + 2), ink) << size.width() << " tick " << i;
        }
        const QRect last = label(&plot, "lblXscal", kXLabelCount - 1)->geometry();
        const QRect min = label(&plot, "lblXscal", kXLabelCount)->geometry();
        EXPECT_GT(min.left(), last.right()) << size.width();
        EXPECT_LE(min.right(), plot.width() - 1) << size.width();

        const double rows[] = {0.0, 0.5, 1.0};
        for (int i = 0; i < kYLabelCount; ++i) {
            const QRect g = label(&plot, "lblYscal", i)->geometry();
            const double row = canvas.top() + 2 + rows[i] * (canvas.height() - 4);
            EXPECT_NEAR(g.top() + g.height() / 2.0, row, 1.5) << size.width() << " label " << i;
            EXPECT_GE(g.left(), 0) << size.width() << " label " << i;
            EXPECT_LT(g.right(), canvas.left()) << size.width() << " label " << i;
        }
    }
}

// Four-digit minutes on a narrow plot: the labels shown never run into each
// other, the first and last stay, and a wide plot shows them all.
TEST(KVChartPlot, CrowdedXLabelsAreThinnedNotOverlapped)
{
    test::qtApp();
    test::TempFolder folder("chart-plot"); // the chart writes KV3CHART.DAT where it stands
    ProgramState state;
    test::ScriptedPrompter prompter;
    setChartDefaults(state);
    KVChartLogic logic(state, prompter);
    logic.applyChartSettings();
    logic.periodStepped(kChartMaxPeriod); // labels up to 9000
    KVChartPlot plot(logic, nullptr);
    plot.show();
    struct Case {
        int width;
        bool allShown;
    };
    for (const Case c : {Case{300, false}, Case{460, false}, Case{1000, true}}) {
        plot.resize(c.width, 230);
        plot.showView(logic.view());
        int shown = 0, lastRight = -1;
        for (int i = 0; i < kXLabelCount; ++i) {
            QLabel* l = label(&plot, "lblXscal", i);
            if (l->isHidden())
                continue;
            ++shown;
            EXPECT_GT(l->geometry().left(), lastRight) << c.width << " label " << i;
            lastRight = l->geometry().right();
        }
        EXPECT_FALSE(label(&plot, "lblXscal", 0)->isHidden()) << c.width;
        EXPECT_FALSE(label(&plot, "lblXscal", kXLabelCount - 1)->isHidden()) << c.width;
        EXPECT_EQ(shown == kXLabelCount, c.allShown) << c.width;
    }
}

} // namespace
} // namespace vantrel
