/*
 * Builds a real MV_BerGraph and reaches its parts by object name: the hidden Text1 line edit
 * showing the stored value, the MV_Shape bar drawn over the MV_ShapeBack frame, and the Line1(i)
 * ticks with their Label1(i) captions. Each test starts from a 200 × 34 pixel control, sets values
 * through setMvValue and compares the bar's edges with tick positions within one pixel.
 */
#include "controls/mv_ber_graph_qt.h"

#include "fakes/qt_app.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel {
namespace {

using test::child;

class MvBerGraphTest : public ::testing::Test {
protected:
    void SetUp() override { graph.resize(200, 34); }

    // Records a failure naming the missing part, then returns whatever the lookup found.
    QWidget* part(const char* name)
    {
        QWidget* found = child(&graph, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QWidget* tick(int i) { return part(QStringLiteral("Line1(%1)").arg(i).toUtf8().constData()); }
    // QRect::right() is left + width - 1, the last pixel column the bar covers.
    int barRight() { return part("MV_Shape")->geometry().right(); }

    // Members are initialized in declaration order, so this must stay above graph for the
    // application to exist before the widget is built.
    QApplication& app = test::qtApp(); // before any widget
    MV_BerGraph graph;
};

TEST_F(MvBerGraphTest, NewInstanceShowsZero)
{
    EXPECT_EQ(graph.mvValue(), 0);
    EXPECT_EQ(child<QLineEdit>(&graph, "Text1")->text(), "0");
    EXPECT_TRUE(child<QLineEdit>(&graph, "Text1")->isHidden());
    const char* captions[] = {"0", "50", "100"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(child<QLabel>(&graph, QStringLiteral("Label1(%1)").arg(i).toUtf8().constData())->text(), captions[i]);
    EXPECT_NEAR(barRight(), tick(0)->x(), 1);
    EXPECT_LE(std::abs(part("MV_Shape")->x() - part("MV_ShapeBack")->x()), 1);
}

TEST_F(MvBerGraphTest, ValueIsClampedAndTheBarEndsOnItsTick)
{
    struct Case {
        int value;
        int16_t stored;
        int tick; // -1: no bar
    };
    // The tick index is the stored value over 100; -100 clamps to -50, and both -50 cases expect
    // the bar hidden.
    const Case cases[] = {{0, 0, 0}, {500, 500, 5}, {1000, 1000, 10}, {300, 300, 3}, {-50, -50, -1}, {-100, -50, -1}};
    for (const Case& c : cases) {
        graph.setMvValue(c.value);
        EXPECT_EQ(graph.mvValue(), c.stored) << c.value;
        EXPECT_EQ(child<QLineEdit>(&graph, "Text1")->text(), QString::number(c.stored)) << c.value;
        if (c.tick < 0) {
            EXPECT_TRUE(part("MV_Shape")->isHidden()) << c.value;
        } else {
            EXPECT_FALSE(part("MV_Shape")->isHidden()) << c.value;
            EXPECT_LE(std::abs(barRight() - tick(c.tick)->x()), 1) << c.value;
        }
    }
    // Past 1000 the bar runs beyond tick 10 yet must stay within the frame.
    graph.setMvValue(1200);
    EXPECT_EQ(graph.mvValue(), 1050);
    const QRect back = part("MV_ShapeBack")->geometry();
    EXPECT_GT(barRight(), tick(10)->x());
    EXPECT_LT(barRight(), back.right()); // inside the frame's border
}

TEST_F(MvBerGraphTest, BarGrowsWithTheValue)
{
    int previous = -1;
    for (int value = -40; value <= 1050; value += 10) {
        graph.setMvValue(value);
        const int width = part("MV_Shape")->width();
        EXPECT_GE(width, previous) << value;
        previous = width;
    }
    EXPECT_GT(previous, 150); // most of a 200 px control
}

} // namespace
} // namespace vantrel
