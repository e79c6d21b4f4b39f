// The start window's condition frame: unlocking moves nothing, Cancel locks it
// again with the stored conditions.
#include "config/comm_conditions_file.h"
#include "config/poll_options_file.h"
#include "controls/up_down_qt.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "startup/opuning_qt.h"
#include "temp_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vantrel;
using test::child;

namespace {

constexpr const char* kControls[] = {"lblConectDev", "updConectDev", "cmbPort", "cmbSpeed", "cmbRead", "PrgWait"};

// Fixture that makes the application, gives the state the stored conditions {5, 2, 1, 1} and opens
// the window over a fake prompter. From these values the tests expect UnitCount 5, SpeedIndex 1
// and the read list at index 1.
struct OpuningWindow {
    OpuningWindow()
    {
        // The application object must exist before any widget is built.
        test::qtApp();
        state.conditions = {5, 2, 1, 1};
        window = std::make_unique<Opuning>(state, fake.prompter);
        // Records any request to end the program, so the tests can check that neither OK nor
        // Cancel ends it here.
        window->endProgram = [this] { ended = true; };
        window->show();
        // Showing the window and running pending events lets the layout place every widget before
        // any place is read.
        QCoreApplication::processEvents();
    }
    // Rectangle of a named child in the window's own coordinates. A missing child fails the
    // expectation and yields an empty rectangle, so later comparisons fail instead of crashing.
    QRect place(const char* name) const
    {
        QWidget* w = child(window.get(), name);
        EXPECT_NE(w, nullptr) << name;
        // Mapping the widget's origin into the window makes widgets nested in different layouts
        // comparable.
        return w ? QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()) : QRect();
    }
    // Snapshot of every control in kControls, taken while locked, to compare with the unlocked
    // places.
    std::map<std::string, QRect> places() const
    {
        std::map<std::string, QRect> all;
        for (const char* name : kControls)
            all[name] = place(name);
        return all;
    }
    // Unlocks through the same menu action a user triggers. Processing events lets the buttons
    // appear and the layout settle before places are measured.
    void unlock()
    {
        window->findChild<QAction*>("mnuComChg")->trigger();
        QCoreApplication::processEvents();
    }

    ProgramState state;
    test::FakeHost fake;
    std::unique_ptr<Opuning> window;
    bool ended = false;
};

TEST(Opuning, UnlockingTheConditionsMovesNoControl)
{
    OpuningWindow w;
    const auto locked = w.places();
    auto* ok = child<QPushButton>(w.window.get(), "cmdCommOK");
    // While the conditions are locked, the OK button is hidden.
    ASSERT_TRUE(ok->isHidden());
    w.unlock();
    ASSERT_TRUE(ok->isVisible());
    // Unlocked, the lists become editable.
    EXPECT_TRUE(child(w.window.get(), "cmbSpeed")->isEnabled());
    for (const char* name : kControls)
        EXPECT_EQ(w.place(name), locked.at(name)) << name;
    // The buttons have a place of their own, under the lists.
    for (const char* button : {"cmdCommOK", "cmdCommCancel"}) {
        // Each button must lie wholly below the read list and inside the window, so showing the
        // buttons cannot push any listed control.
        EXPECT_GT(w.place(button).top(), w.place("cmbRead").bottom()) << button;
        EXPECT_TRUE(w.window->rect().contains(w.place(button))) << button;
    }
}

TEST(Opuning, CancelLocksTheConditionsAsStored)
{
    OpuningWindow w;
    w.unlock();
    QWidget* win = w.window.get();
    // Steps the count from the stored 5 towards 8, and moves both lists away from their stored
    // index 1.
    child<UpDown>(win, "updConectDev")->stepBy(3);
    child<QComboBox>(win, "cmbSpeed")->setCurrentIndex(3);
    child<QComboBox>(win, "cmbRead")->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(win, "cmdCommCancel"), Qt::LeftButton);

    EXPECT_FALSE(child(win, "cmbSpeed")->isEnabled());
    EXPECT_TRUE(child(win, "cmdCommOK")->isHidden());
    EXPECT_TRUE(child(win, "cmdCommCancel")->isHidden());
    // The count shows the stored 5 again, not the edited value.
    EXPECT_EQ(child<QLineEdit>(win, "lblConectDev")->text(), "5");
    EXPECT_EQ(child<QComboBox>(win, "cmbSpeed")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(win, "cmbRead")->currentIndex(), 1);
    // Cancel leaves the program state as it was, as well as the window.
    EXPECT_EQ(w.state.conditions.UnitCount, 5);
    EXPECT_EQ(w.state.conditions.SpeedIndex, 1);
    // Cancel raises no box and does not end the program.
    EXPECT_TRUE(w.fake.prompter.messages.empty());
    EXPECT_FALSE(w.ended);

    // Unlocked again, the stored values are what is edited.
    w.unlock();
    child<UpDown>(win, "updConectDev")->stepBy(1);
    // 5 + 1 = 6 shows that editing restarts from the stored value, not from the cancelled 8.
    EXPECT_EQ(child<QLineEdit>(win, "lblConectDev")->text(), "6");
}

// The polling option changed alone is stored in its own file and used at
// once: the conditions are as stored, so the program goes on.
TEST(Opuning, ThePollingOptionAloneIsStoredWithoutARestart)
{
    test::TempFolder folder{"opuning-poll"};
    OpuningWindow w;
    // The conditions file is written and its bytes kept, so the test can show that OK rewrites
    // nothing in it when only the option changed.
    ASSERT_TRUE(writeCommConditions(w.state.conditions));
    const std::string record = test::readBytes(kCommConditionsFileName);
    QWidget* win = w.window.get();
    auto* option = child<QCheckBox>(win, "chkAskSilentOnce");
    ASSERT_NE(option, nullptr);
    // The option is locked together with the conditions.
    EXPECT_FALSE(option->isEnabled());
    w.unlock();
    option->setChecked(true);
    QTest::mouseClick(child<QPushButton>(win, "cmdCommOK"), Qt::LeftButton);

    EXPECT_FALSE(w.ended);
    EXPECT_TRUE(w.fake.prompter.messages.empty());
    EXPECT_TRUE(w.state.pollOptions.AskSilentOnce);
    // The option is stored in the poll options file and also set in memory at once.
    EXPECT_TRUE(decodePollOptions(test::readBytes(kPollOptionsFileName))->AskSilentOnce);
    EXPECT_EQ(test::readBytes(kCommConditionsFileName), record);
    // After OK the frame is locked again, option included.
    EXPECT_FALSE(option->isEnabled());

    // Cancel shows the option in use again.
    w.unlock();
    option->setChecked(false);
    QTest::mouseClick(child<QPushButton>(win, "cmdCommCancel"), Qt::LeftButton);
    // Cancel puts back the value in use (true), not the unticked edit.
    EXPECT_TRUE(option->isChecked());
    EXPECT_TRUE(w.state.pollOptions.AskSilentOnce);
}

} // namespace
