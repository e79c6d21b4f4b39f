// The operator run inside the program: the script on its timer, message boxes
// no one answers closed and noted, and the report written when the run ends.
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "platform/binary_file.h"
#include "startup/loop_sleep_qt.h"
#include "startup/operator_script_qt.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <memory>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// What an operator run is started with: the records, the line's owner and the
// transfer dialog of a chain of `units`.
struct RunRig {
    explicit RunRig(int units) { state.conditions.UnitCount = units; }
    std::unique_ptr<OperatorRun> start(const std::string& script)
    {
        return startOperatorScript({"Vantrel", "--operator-script", QString::fromStdString(script)}, state, line,
                                   host.prompter, dialog, boxes);
    }

    ProgramState state;
    FakeHost host;
    LineOwner line{state};
    TransferDialog dialog{state, line, &host.prompter};
    UnattendedBoxes boxes;
};

} // namespace

TEST(OperatorRunWindow, RunsTheScriptClosesUnansweredBoxesAndReportsAtTheEnd)
{
    qtApp();
    TempFolder folder{"operator-run"};
    const std::string script = (folder.path() / "operator.txt").string();
    const std::string saved = (folder.path() / "two.dat").string();
    writeBytes(script, "at 0 save 2 " + saved + "\n");
    RunRig rig(4);
    ProgramState& state = rig.state;
    FakeHost& host = rig.host;
    LineOwner& line = rig.line;
    TransferDialog& dialog = rig.dialog;
    UnattendedBoxes& boxes = rig.boxes;

    EXPECT_EQ(startOperatorScript({"Vantrel"}, state, line, host.prompter, dialog, boxes), nullptr);
    writeBytes((folder.path() / "bad.txt").string(), "at 0 fly\n");
    EXPECT_EQ(startOperatorScript(
                  {"Vantrel", "--operator-script", QString::fromStdString((folder.path() / "bad.txt").string())}, state,
                  line, host.prompter, dialog, boxes),
              nullptr);

    {
        auto run = rig.start(script);
        ASSERT_NE(run, nullptr);
        state.devices[1].CommFailed = true;
        QMessageBox box(QMessageBox::Information, "Vantrel", "Nobody\r\nhome");
        bool answered = false;
        QTimer::singleShot(0, [&] {
            box.exec();
            answered = true;
        });
        QElapsedTimer guard;
        guard.start();
        while ((!answered || !fileExists(saved)) && guard.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(answered);
        // Unit 1 came back before the end; unit 3 failed after the last look.
        state.devices[1].CommFailed = false;
        state.devices[3].CommFailed = true;
    }

    const std::string report = readBytes(script + ".report");
    EXPECT_NE(report.find("max_event_loop_block_ms: "), std::string::npos) << report;
    EXPECT_NE(report.find("script_lines_done: 1/1\nscript_finished: yes\n"), std::string::npos) << report;
    EXPECT_NE(report.find("comm_failed_units: 3\ncomm_failed_seen_units: 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("closed_box: Nobody  home\n"), std::string::npos) << report;
    EXPECT_NE(report.find("at 0 save 2 " + saved + ": done\n"), std::string::npos) << report;
}

// Before the script runs (the start-up), only message boxes are closed: the
// start-up's own dialogs stay for the program to handle.
TEST(OperatorRunWindow, FromTheStartMessageBoxesAreClosedAndNoted)
{
    qtApp();
    UnattendedBoxes boxes;
    EXPECT_TRUE(unattendedRun({"Vantrel", "--operator-script", "x.txt"}));
    EXPECT_FALSE(unattendedRun({"Vantrel", "--unpaced-line"}));

    QMessageBox box(QMessageBox::Warning, "Vantrel", "The folder is read-only.");
    EXPECT_EQ(box.exec(), QMessageBox::Ok); // closed: not held until someone answers
    ASSERT_EQ(boxes.closed().size(), 1u);
    EXPECT_EQ(boxes.closed()[0], "The folder is read-only.");

    QDialog dialog;
    dialog.setObjectName("startDialog");
    bool stillOpen = false;
    QTimer::singleShot(1000, [&] {
        stillOpen = dialog.isVisible();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(boxes.closed().size(), 1u);
}

// The report's longest block is a handler that holds the loop, however long
// the loop slept waiting for events (how the time is counted is LoopBlocks'
// test; here, that the program's loop feeds it).
TEST(OperatorRunWindow, TheLongestBlockIsAHandlerNotASleep)
{
    qtApp();
    TempFolder folder{"operator-block"};
    const std::string script = (folder.path() / "operator.txt").string();
    writeBytes(script, "at 60 op 0 run\n"); // not reached
    RunRig rig(1);

    auto run = rig.start(script);
    ASSERT_NE(run, nullptr);
    // A second of a loop with nothing to do but its own timers, and one
    // handler that holds it.
    QTimer::singleShot(300, [] {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 200) {
        }
    });
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    run.reset();

    const std::string report = readBytes(script + ".report");
    const size_t at = report.find("max_event_loop_block_ms: ");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_GE(std::stoi(report.substr(at + 25)), 200) << report;
    EXPECT_NE(report.find("max_event_loop_block_after: "), std::string::npos) << report;
}

// The loop's sleep is seen: an idle wait is told as sleep, and never as more
// than the time that passed.
TEST(OperatorRunWindow, AnIdleLoopIsToldAsSleep)
{
    qtApp();
    LoopSleep sleep;
    sleep.takeSleptMs();
    QElapsedTimer passed;
    passed.start();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    const double slept = sleep.takeSleptMs();
    EXPECT_GT(slept, 0);
    EXPECT_LE(slept, static_cast<double>(passed.elapsed()) + 1);
    EXPECT_EQ(sleep.takeSleptMs(), 0) << "taken once";
}
