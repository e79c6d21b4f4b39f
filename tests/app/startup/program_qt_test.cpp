// The program put together over a prepared program folder and kv310-sim:
// the start runs through to polling, a button press reaches the unit through
// the line's owner, the on-demand receive runs as the owner's job, and the
// end stops the line.
#include "startup/program_qt.h"

#include "config/comm_conditions_file.h"
#include "config/name_file.h"
#include "config/type_file.h"
#include "controls/chart_file.h"
#include "fakes/qt_app.h"
#include "monitor/main_disp_qt.h"
#include "monitor/view1_qt.h"
#include "platform/binary_file.h"
#include "sim_process.h"
#include "startup/operator_script_qt.h"
#include "startup/threaded_line_qt.h"
#include "temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The windows' loop runs (and lets the line's thread in) until `done`.
bool runUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ThreadedLine::waitUntil([&] { return done() || std::chrono::steady_clock::now() > end; });
    return done();
}

// The data files a program folder holds after its first start: two units,
// unit 0's settings read at start-up.
void prepareFolder(const std::filesystem::path& dir)
{
    CommConditions conditions;
    conditions.UnitCount = 2;
    conditions.ReadSettingsIndex = 0; // "Yes": unit 0 is read at the start, unit 1 when chosen
    ASSERT_TRUE(writeCommConditions(conditions, (dir / kCommConditionsFileName).string()));
    TypeTable types{};
    ASSERT_TRUE(writeFileAtomically((dir / kTypeFileName).string(), encodeTypeTable(types)));
    ProgramState chart;
    setChartDefaults(chart);
    ASSERT_TRUE(writeFileAtomically((dir / kChartFileName).string(), encodeChartFile(chart)));
    const auto names = encodeUnitNames(defaultUnitNames());
    ASSERT_TRUE(names);
    ASSERT_TRUE(writeFileAtomically((dir / kNameFileName).string(), *names));
}

} // namespace

TEST(VantrelProgramWiring, StartsPollsWritesReceivesAndEnds)
{
    qtApp();
    const std::filesystem::path startedIn = std::filesystem::current_path();
    {
        TempFolder folder{"program"};
        SimProcess sim({"--units", "2"});
        folder.linkPort(1, sim.path());
        prepareFolder(folder.path());
        ASSERT_FALSE(::testing::Test::HasFatalFailure());

        StdCommClient comm;
        comm.setLinePaced(false); // the simulator writes each reply at once
        QtPrompter prompter;
        LocalWallClock clock;
        UnattendedBoxes boxes; // a message box nobody expected would otherwise wait for ever
        VantrelProgram program(comm, prompter, clock, folder.path().string(), {"Vantrel"}, &boxes);

        ASSERT_TRUE(program.start());
        ASSERT_NE(program.mainWindow(), nullptr);
        EXPECT_TRUE(program.mainWindow()->isVisible());
        EXPECT_EQ(program.owner().mode(), CommModeValue::Connected);
        EXPECT_TRUE(program.owner().portOpened());
        ProgramState& state = program.state();
        EXPECT_TRUE(runUntil([&] { return !state.devices[1].NeverRead && !state.devices[1].CommFailed; }))
            << "the line's polling reads both units";

        // A button of the monitor goes through the owner to the unit.
        program.mainWindow()->operation(1, Operation::Run);
        EXPECT_EQ(program.owner().pendingJob(), PendingJobValue::Write);
        EXPECT_TRUE(runUntil([&] {
            for (const SimLogEntry& e : sim.logEntries())
                if (e.unit == 1 && e.command == "50" && e.item == "0042")
                    return true;
            return false;
        }));
        EXPECT_TRUE(runUntil([&] { return program.owner().pendingJob() == PendingJobValue::None; }));

        // Choosing a unit not yet received on the 1 channel screen receives it
        // as the owner's job, before the choice returns.
        program.mainWindow()->oneChannelView()->selectUnit(1);
        EXPECT_EQ(state.settings.Origin[1], SettingOrigin::Unit);
        EXPECT_EQ(program.owner().heldJob(), nullptr);

        program.terminate();
        EXPECT_TRUE(program.ending());
        const std::size_t sentAtEnd = sim.logEntries().size();
        program.run(); // returns at once: the program is ending
        QCoreApplication::processEvents();
        EXPECT_LE(sim.logEntries().size(), sentAtEnd + 1) << "the request under way at most";
        EXPECT_TRUE(boxes.closed().empty()) << boxes.closed().front();
    }
    std::filesystem::current_path(startedIn);
}

// Values changed here for a unit never received: choosing it on the main
// window asks first, and the box's No ("Keep my changes") keeps them. The
// setting window's dialogs open over it, not over the main window.
TEST(VantrelProgramWiring, AFirstChoiceAsksAndTheSettingWindowOwnsItsDialogs)
{
    qtApp();
    const std::filesystem::path startedIn = std::filesystem::current_path();
    {
        TempFolder folder{"program-first-choice"};
        SimProcess sim({"--units", "2"});
        folder.linkPort(1, sim.path());
        prepareFolder(folder.path());
        ASSERT_FALSE(::testing::Test::HasFatalFailure());

        StdCommClient comm;
        comm.setLinePaced(false);
        QtPrompter prompter;
        LocalWallClock clock;
        UnattendedBoxes boxes; // closes the question: No
        VantrelProgram program(comm, prompter, clock, folder.path().string(), {"Vantrel"}, &boxes);
        ASSERT_TRUE(program.start());
        ProgramState& state = program.state();
        ASSERT_TRUE(runUntil([&] { return program.owner().heldJob() == nullptr && state.StartupReadDone; }));

        state.settings.unit[1].pattern[0].step[3].StepSV = 777; // e.g. a pattern copied onto it
        state.settings.Origin[1] = SettingOrigin::Changed;
        const std::size_t before = sim.logEntries().size();
        program.mainWindow()->oneChannelView()->selectUnit(1);
        ASSERT_EQ(boxes.closed().size(), 1u);
        EXPECT_NE(boxes.closed()[0].find("were changed here and were not sent"), std::string::npos)
            << boxes.closed()[0];
        EXPECT_EQ(state.settings.unit[1].pattern[0].step[3].StepSV, 777);
        EXPECT_EQ(state.settings.Origin[1], SettingOrigin::Changed);
        for (std::size_t i = before; i < sim.logEntries().size(); ++i)
            EXPECT_FALSE(sim.logEntries()[i].unit == 1 && sim.logEntries()[i].item == "1000") << "received";
        program.mainWindow()->oneChannelView()->selectUnit(1);
        EXPECT_EQ(boxes.closed().size(), 1u) << "asked once";

        // The login before the setting window: no password is registered.
        QTimer::singleShot(0, [] {
            if (QWidget* login = QApplication::activeModalWidget())
                if (auto* ok = login->findChild<QPushButton*>("cmdOK"))
                    ok->click();
        });
        program.mainWindow()->findChild<QAction*>("mnuSetDisp")->trigger();
        QWidget* settingWindow = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "SubDisp_Set" && w->isVisible())
                settingWindow = w;
        ASSERT_NE(settingWindow, nullptr);
        for (const char* entry : {"mnuCom", "mnuYunit", "mnuAllyunit", "mnuSvCopy"}) {
            SCOPED_TRACE(entry);
            QWidget* parent = nullptr;
            QTimer::singleShot(0, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    parent = modal->parentWidget();
                    modal->close();
                }
            });
            settingWindow->findChild<QAction*>(entry)->trigger();
            EXPECT_EQ(parent, settingWindow);
        }
        settingWindow->close();
        program.terminate();
        program.run();
        QCoreApplication::processEvents();
    }
    std::filesystem::current_path(startedIn);
}
