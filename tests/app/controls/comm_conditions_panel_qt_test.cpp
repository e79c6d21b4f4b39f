#include "controls/comm_conditions_panel_qt.h"
#include "controls/up_down_qt.h"
#include "fakes/qt_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantrel;

TEST(CommConditionsPanel, ShowsLocksAndReturnsWhatTheUserSet)
{
    test::qtApp();
    CommConditionsPanel panel("Communication condition");
    panel.setConditions({5, 2, 1, 1});
    auto* count = test::child<QLineEdit>(&panel, "lblConectDev");
    auto* arrows = test::child<UpDown>(&panel, "updConectDev");
    auto* ok = test::child<QPushButton>(&panel, "cmdCommOK");
    ASSERT_TRUE(count && arrows && ok);
    EXPECT_EQ(count->text(), "5");
    EXPECT_EQ(test::child<QComboBox>(&panel, "cmbPort")->currentText(), "COM3");
    EXPECT_EQ(test::child<QComboBox>(&panel, "cmbSpeed")->currentText(), "9600");
    EXPECT_EQ(test::child<QComboBox>(&panel, "cmbRead")->currentText(), "No");

    auto* cancel = test::child<QPushButton>(&panel, "cmdCommCancel");
    ASSERT_NE(cancel, nullptr);
    panel.setEditable(false);
    EXPECT_FALSE(arrows->isEnabled());
    EXPECT_TRUE(ok->isHidden());
    EXPECT_TRUE(cancel->isHidden());
    const QSize locked = panel.sizeHint();
    panel.setEditable(true);
    EXPECT_TRUE(arrows->isEnabled());
    EXPECT_FALSE(ok->isHidden());
    EXPECT_FALSE(cancel->isHidden());
    EXPECT_EQ(panel.sizeHint(), locked); // the buttons' room is kept while they are hidden
    int cancels = 0;
    QObject::connect(&panel, &CommConditionsPanel::cancelClicked, [&] { ++cancels; });
    cancel->click();
    EXPECT_EQ(cancels, 1);

    // The arrows change the shown count within 1..32.
    arrows->stepBy(3);
    EXPECT_EQ(count->text(), "8");
    arrows->stepBy(100);
    EXPECT_EQ(count->text(), "32");
    test::child<QComboBox>(&panel, "cmbSpeed")->setCurrentIndex(3);
    const CommConditions shown = panel.shown();
    EXPECT_EQ(shown.UnitCount, 32);

    // Typed digits count too; the arrows go on from them, and a count out of
    // 1..32 is brought into range when the box is left.
    struct Typed {
        const char* keys;
        int steps;
        int count;
        const char* shownAfter;
    } typed[] = {{"12", 0, 12, "12"}, {"7", 2, 9, "9"}, {"40", 0, 32, "32"}, {"0", 0, 1, "1"}, {"abc", 0, 32, "32"}};
    panel.show();
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.keys);
        if (std::string(t.keys) == "abc")
            arrows->stepBy(100);
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, t.keys);
        if (t.steps)
            arrows->stepBy(t.steps);
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_EQ(panel.shown().UnitCount, t.count);
        EXPECT_EQ(count->text(), t.shownAfter);
    }
    EXPECT_EQ(shown.PortIndex, 2);
    EXPECT_EQ(shown.SpeedIndex, 3);
    EXPECT_EQ(shown.ReadSettingsIndex, 1);
}

// The polling option sits with the conditions, locks with them, and stays
// what was set in either arrangement.
TEST(CommConditionsPanel, ShowsAndReturnsThePollingOption)
{
    test::qtApp();
    CommConditionsPanel panel("Communication condition");
    auto* option = test::child<QCheckBox>(&panel, "chkAskSilentOnce");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), "Ask a silent unit one item per pass");
    EXPECT_FALSE(panel.shownPollOptions().AskSilentOnce);

    PollOptions on;
    on.AskSilentOnce = true;
    panel.setPollOptions(on);
    EXPECT_TRUE(option->isChecked());
    panel.setEditable(false);
    EXPECT_FALSE(option->isEnabled());
    panel.setEditable(true);
    EXPECT_TRUE(option->isEnabled());

    panel.show();
    panel.setCompact(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.shownPollOptions().AskSilentOnce);
    // The low arrangement keeps its two rows: the option sits beside the
    // title, inside the panel, clear of the title and of every control.
    const QRect at = option->geometry();
    EXPECT_TRUE(panel.rect().contains(at));
    EXPECT_GT(at.left(), panel.fontMetrics().horizontalAdvance(panel.title()) + 8);
    for (QWidget* w : panel.findChildren<QWidget*>()) {
        if (w == option || w->isAncestorOf(option) || !w->isVisibleTo(&panel) || option->isAncestorOf(w))
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPushButton*>(w))
            EXPECT_FALSE(at.intersects(QRect(w->mapTo(&panel, QPoint(0, 0)), w->size())))
                << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(4, option->height() / 2));
    EXPECT_FALSE(panel.shownPollOptions().AskSilentOnce);
    panel.setCompact(false);
    EXPECT_FALSE(panel.shownPollOptions().AskSilentOnce);
    // The conditions are not touched by it.
    panel.setConditions({5, 2, 1, 1});
    option->setChecked(true);
    EXPECT_EQ(panel.shown().UnitCount, 5);
    EXPECT_EQ(panel.shown().PortIndex, 2);
}
