// The main window wired like the program against kv310-sim: the start-up and
// the first polling passes on the views, and every operation button's write as
// the simulator received it, with the refusals that send nothing.
#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "fakes/fake_host.h"
#include "fakes/gated_line.h"
#include "fakes/qt_app.h"
#include "fakes/sim_line.h"
#include "fakes/window_hooks.h"
#include "monitor/csv_logger.h"
#include "monitor/main_disp_qt.h"
#include "monitor/operation_commands.h"
#include "monitor/polling_cycle.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "temp_folder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int16_t kProgram = 0x01, kManual = 0x02, kTuning = 0x04, kRunning = 0x08, kHolding = 0x10;
constexpr int16_t kModeBits = kProgram | kManual | kTuning | kRunning | kHolding;
constexpr const char* kNakMessage = "The operation is invalid, or the setting is out of the range.\r\n"
                                    "Is the setting mode now?";

QColor background(QWidget* w) { return w->palette().color(QPalette::Window); }
QColor foreground(QWidget* w) { return w->palette().color(QPalette::WindowText); }

std::string dataHex(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

std::vector<SimLogEntry> writesIn(const std::vector<SimLogEntry>& log)
{
    std::vector<SimLogEntry> writes;
    for (const SimLogEntry& e : log)
        if (e.command == "50")
            writes.push_back(e);
    return writes;
}

class MainDispOnSim : public ::testing::Test {
protected:
    // Three units; unit 1 reads in tenths (input type 6) as registered in the
    // type file, as the simulator is told.
    void start(std::vector<std::string> simArgs)
    {
        qtApp();
        startSimLine(folder, std::move(simArgs), sim, comm);
        state.conditions.UnitCount = 3;
        state.conditions.ReadSettingsIndex = 1; // "No"
        state.types[1].InputType = 6;
        for (int u = 0; u < 3; ++u)
            state.names[u].unit = "Oven " + std::to_string(u);
        commands = std::make_unique<DeviceCommands>(state, line, *comm, fake.host);
        polling = std::make_unique<PollingCycle>(*commands);
        gated = std::make_unique<GatedLine>(*commands);
        logger = std::make_unique<CsvLogger>(state, fake.host, folder.path().string());
        disp =
            std::make_unique<MainDisp>(MainDispContext{state, fake.host, line, *logger, folder.path().string(), hooks});
        redraws.monitor = [this] {
            ++passes;
            disp->CRTAllMon();
        };
        line->listen(redraws);
        gated->tick([this] { ConnectAtStartup(state, *comm, *commands, fake.prompter); });
        disp->NameSet();
        disp->show();
        disp->CRTAllMon();
        gated->tick([this] { startMonitoring(line, *comm); });
        tab1 = child<QTabWidget>(disp.get(), "SSTab1");
        tab2 = child<QTabWidget>(disp.get(), "SSTab2");
    }

    // Ticks of the line's thread, the windows' events between them, until
    // `done`; false after the deadline.
    bool tickUntil(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            gated->tick([this] { polling->tick(); });
            QCoreApplication::processEvents();
        }
        return true;
    }
    void passEnds(int count)
    {
        const int target = passes + count;
        ASSERT_TRUE(tickUntil([&] { return passes >= target; }));
    }
    // Two pass ends: at least one whole pass over every unit after a write.
    void wholePass() { passEnds(2); }

    void show32()
    {
        tab1->setCurrentIndex(0);
        tab2->setCurrentIndex(0);
        disp->CRTAllMon();
    }
    void show8()
    {
        tab1->setCurrentIndex(0);
        tab2->setCurrentIndex(1);
        child<QTabBar>(disp.get(), "TabStrip1")->setCurrentIndex(0);
        disp->CRTAllMon();
    }

    QWidget* w(const std::string& name) const
    {
        QWidget* found = child<QWidget>(disp.get(), name.c_str());
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const std::string& name) const
    {
        auto* l = qobject_cast<QLabel*>(w(name));
        return l ? l->text() : QString();
    }
    bool shown(const std::string& name) const { return w(name)->isVisibleTo(disp.get()); }

    TempFolder folder{"maindisp-sim"};
    std::unique_ptr<SimProcess> sim;
    ProgramState state;
    FakeHost fake;
    FakeLineOwner line{state, fake};
    RedrawEvents redraws;
    std::unique_ptr<StdCommClient> comm;
    std::unique_ptr<DeviceCommands> commands;
    std::unique_ptr<PollingCycle> polling;
    std::unique_ptr<GatedLine> gated;
    std::unique_ptr<CsvLogger> logger;
    RecordingMainDispHooks hooks;
    std::unique_ptr<MainDisp> disp;
    QTabWidget* tab1 = nullptr;
    QTabWidget* tab2 = nullptr;
    int passes = 0;
};

} // namespace

// Logging is seen on the window: a disabled Start says what it needs first, the
// status line says where and how often logging runs, and that it stopped.
TEST_F(MainDispOnSim, LoggingShowsItsHintAndItsStatusLine)
{
    start({"--units", "3"});
    std::filesystem::create_directory(folder.path() / "Logging");
    auto* login = disp->findChild<QAction*>("mnulogin");
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isEnabled());
    EXPECT_EQ(login->toolTip(), "Choose a file name first: User > Logging > File name > Select file or Default.");
    EXPECT_EQ(login->statusTip(), login->toolTip());
    EXPECT_FALSE(shown("lblLogState"));

    disp->findChild<QAction*>("mnuLognameD")->trigger();
    EXPECT_TRUE(login->isEnabled());
    EXPECT_EQ(login->toolTip(), "Starts logging to a new file named by the date and time, every 1 s.");

    login->trigger();
    const QString file = QString::fromStdString(std::filesystem::path(state.log.LogFileName).filename().string());
    EXPECT_TRUE(shown("lblLogState"));
    EXPECT_EQ(text("lblLogState"), "Logging to " + file + " every 1 s: 1 line written");
    EXPECT_EQ(login->toolTip(), "Stops logging.");

    login->trigger();
    EXPECT_TRUE(shown("lblLogState"));
    EXPECT_EQ(text("lblLogState"), "Logging stopped: 1 line written to " + file);
}

TEST_F(MainDispOnSim, StartUpShowsLiveValuesAndTheSilentUnitsError)
{
    start({"--units", "3", "--input-type", "1=6", "--silent", "2"});
    EXPECT_TRUE(line->portOpened());
    EXPECT_TRUE(sim->logLines().empty()); // reading "No": nothing before monitoring
    EXPECT_TRUE(fake.prompter.messages.empty());

    show32();
    passEnds(1); // monitoring starts at unit 0
    EXPECT_EQ(state.devices[0].CommFailed, 0);
    EXPECT_EQ(state.devices[1].CommFailed, 0);
    EXPECT_EQ(state.devices[2].CommFailed, 1);
    // A unit at rest reads room temperature: whole degrees on unit 0, tenths on unit 1.
    const int16_t pv0 = state.devices[0].PV, pv1 = state.devices[1].PV;
    EXPECT_GT(pv0, 0);
    EXPECT_GT(pv1, 50);
    EXPECT_EQ(text("lblAM32pv(0)"), QString::number(pv0));
    EXPECT_EQ(text("lblAM32pv(1)"), QString::number(pv1 / 10.0, 'f', 1));
    EXPECT_TRUE(text("lblAM32pv(1)").contains('.'));
    EXPECT_FALSE(text("lblAM32pv(0)").contains('.'));
    EXPECT_EQ(text("lblAM32ch(1)"), "Oven 1");
    // Stopped, not tuning, no alarm.
    for (const char* pv : {"lblAM32pv(0)", "lblAM32pv(1)"}) {
        EXPECT_EQ(background(w(pv)), palette::kWhite) << pv;
        EXPECT_EQ(foreground(w(pv)), palette::kPurple) << pv;
    }
    EXPECT_EQ(background(w("lblAM32ch(0)")), palette::kWhite);
    EXPECT_FALSE(shown("lblComerr(0)"));
    EXPECT_FALSE(shown("lblComerr(1)"));
    EXPECT_TRUE(shown("lblComerr(2)"));
    EXPECT_EQ(background(w("lblComerr(2)")), palette::kRed);
    // The silent unit was never read: no zeros in its place.
    EXPECT_EQ(text("lblAM32pv(2)"), "----");
    EXPECT_EQ(text("lblAM32sv(2)"), "----");
    EXPECT_TRUE(w("cmdAM32run(0)")->isEnabled()); // program mode, as read

    show8();
    EXPECT_EQ(text("lblAMrpv(1)"), QString::number(state.devices[1].PV / 10.0, 'f', 1));
    EXPECT_EQ(text("lblAMrpv(2)"), "");
    EXPECT_FALSE(shown("lblComerr2(0)"));
    EXPECT_TRUE(shown("lblComerr2(2)"));

    // The next pass still reaches the answering units around the silent one.
    const size_t before = sim->logEntries().size();
    passEnds(1);
    const auto log = sim->logEntries();
    int answered[3] = {}, unanswered[3] = {};
    for (size_t i = before; i < log.size(); ++i) {
        ASSERT_GE(log[i].unit, 0);
        (log[i].reply == "ACK" ? answered : unanswered)[log[i].unit]++;
    }
    EXPECT_GE(answered[0], 11);
    EXPECT_GE(answered[1], 11);
    EXPECT_EQ(answered[2], 0);
    EXPECT_GE(unanswered[2], 11);
    EXPECT_EQ(unanswered[0] + unanswered[1], 0);
    EXPECT_EQ(text("lblAMrpv(0)"), QString::number(state.devices[0].PV));
    EXPECT_TRUE(shown("lblComerr2(2)"));
    EXPECT_TRUE(fake.prompter.messages.empty());
}

TEST_F(MainDispOnSim, EachOperationButtonWritesWhatTheStatusCallsFor)
{
    // No silent unit here: every status refresh needs a whole pass.
    start({"--units", "3", "--input-type", "1=6"});
    wholePass();
    ASSERT_EQ(state.devices[0].Status & kModeBits, kProgram);

    // Pattern 0 gets two steps so that RUN, HOLD, ADV and BADV have a program to act on.
    for (int step = 0; step < 2; ++step) {
        WriteRequest write;
        write.Code = SettingCode::Tm;
        write.Index = static_cast<int16_t>(step);
        write.Value = 30;
        ASSERT_EQ(line->submitWrite(write), LineRefusal::None);
        ASSERT_TRUE(tickUntil([&] { return line->pendingJob() == PendingJobValue::None; }));
    }
    ASSERT_EQ(writesIn(sim->logEntries()).size(), 2u);
    for (const SimLogEntry& e : writesIn(sim->logEntries()))
        ASSERT_EQ(e.reply, "ACK") << e.item;

    enum View { V32, V8 };
    struct Step {
        View view;
        const char* button;
        const char* item; // nullptr: refused, nothing sent
        int data;
        const char* reply;
        const char* message; // nullptr: no box
        int16_t statusAfter; // program/manual/tuning/running/holding bits
    };
    const Step steps[] = {
        // Auto-tuning needs control, which a stopped program has not: the unit refuses.
        {V8, "cmdAMat(0)", "000E", 1, "NAK", kNakMessage, kProgram},
        {V32, "cmdAM32run(0)", "0042", 1, "ACK", nullptr, kProgram | kRunning},
        // No mode switch while running.
        {V8, "cmdAMprg(0)", "0041", 0, "NAK", kNakMessage, kProgram | kRunning},
        {V32, "cmdAM32stop(0)", "0042", 0, "ACK", nullptr, kProgram},
        {V8, "cmdAMrun(0)", "0042", 1, "ACK", nullptr, kProgram | kRunning},
        {V8, "cmdAMhold(0)", "0043", 1, "ACK", nullptr, kProgram | kRunning | kHolding},
        {V8, "cmdAMhold(0)", "0042", 1, "ACK", nullptr, kProgram | kRunning}, // RUN leaves the hold
        {V8, "cmdAMadv(0)", "0044", 1, "ACK", nullptr, kProgram | kRunning},
        {V8, "cmdAMbadv(0)", "0045", 1, "ACK", nullptr, kProgram | kRunning},
        {V8, "cmdAMat(0)", "000E", 1, "ACK", nullptr, kProgram | kRunning | kTuning},
        {V8, "cmdAMadv(0)", nullptr, 0, nullptr, kOperationRefused, kProgram | kRunning | kTuning},
        {V8, "cmdAMbadv(0)", nullptr, 0, nullptr, kOperationRefused, kProgram | kRunning | kTuning},
        {V8, "cmdAMat(0)", "000E", 0, "ACK", nullptr, kProgram | kRunning},
        {V8, "cmdAMrun(0)", "0042", 0, "ACK", nullptr, kProgram}, // toggles: running, so stop
        {V8, "cmdAMprg(0)", "0041", 0, "ACK", nullptr, 0},
        {V8, "cmdAMmu(0)", "000B", 1, "ACK", nullptr, kManual},
        {V8, "cmdAMprg(0)", nullptr, 0, nullptr, kOperationRefused, kManual},
        {V8, "cmdAMmu(0)", "000B", 0, "ACK", nullptr, 0},
        {V8, "cmdAMprg(0)", "0041", 1, "ACK", nullptr, kProgram},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        const int16_t statusBefore = state.devices[0].Status & kModeBits;
        const size_t writesBefore = writesIn(sim->logEntries()).size();
        // The unit's refusal is a box that waits for nobody; a refused press waits for its OK.
        const auto boxes = [this] { return fake.prompter.messages.size() + fake.prompter.notices.size(); };
        const size_t boxesBefore = boxes();
        const int patternStepBefore = (state.devices[0].PatternStep >> 4) & 0x0F;
        s.view == V32 ? show32() : show8();
        auto* button = qobject_cast<QAbstractButton*>(w(s.button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(tickUntil([&] { return line->pendingJob() == PendingJobValue::None; }));
        wholePass();

        const auto writes = writesIn(sim->logEntries());
        if (s.item) {
            ASSERT_EQ(writes.size(), writesBefore + 1);
            EXPECT_EQ(writes.back().unit, 0);
            EXPECT_EQ(writes.back().item, s.item);
            EXPECT_EQ(writes.back().data, dataHex(s.data));
            EXPECT_EQ(writes.back().reply, s.reply);
        } else {
            EXPECT_EQ(writes.size(), writesBefore);
            EXPECT_EQ(state.devices[0].Status & kModeBits, statusBefore);
        }
        if (s.message) {
            ASSERT_EQ(boxes(), boxesBefore + 1);
            const bool fromTheUnit = std::string(s.message) == kNakMessage;
            EXPECT_EQ((fromTheUnit ? fake.prompter.notices : fake.prompter.messages).back().text, s.message);
        } else {
            EXPECT_EQ(boxes(), boxesBefore);
        }
        EXPECT_EQ(state.devices[0].Status & kModeBits, s.statusAfter);

        // ADV and BADV move the step; the views follow the status word.
        const int patternStep = (state.devices[0].PatternStep >> 4) & 0x0F;
        if (s.item && std::string(s.item) == "0044") {
            EXPECT_EQ(patternStep, patternStepBefore + 1);
        } else if (s.item && std::string(s.item) == "0045") {
            EXPECT_EQ(patternStep, patternStepBefore - 1);
        }
        show32();
        const int16_t st = state.devices[0].Status;
        EXPECT_EQ(background(w("lblAM32ch(0)")), (st & kRunning) ? palette::kGreen : palette::kWhite);
        EXPECT_EQ(background(w("lblAM32ptn(0)")), (st & kHolding) ? palette::kYellow : palette::kWhite);
        EXPECT_EQ(background(w("lblAM32pv(0)")), (st & kTuning) ? palette::kRed : palette::kWhite);
        EXPECT_EQ(w("cmdAM32run(0)")->isEnabled(), (st & kProgram) != 0);
    }
    // Unit 1 and 2 were never written to.
    for (const SimLogEntry& e : writesIn(sim->logEntries()))
        EXPECT_EQ(e.unit, 0);
}
