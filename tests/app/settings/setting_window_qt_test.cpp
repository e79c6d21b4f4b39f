// The setting window: what it shows for a unit's type record and state, the
// keypad and the drop-downs writing through it, its menus; and against
// kv310-sim the on-demand receive and single writes as the unit saw them.
#include "core/setting_codes.h"
#include "core/setting_defaults.h"
#include "core/unit_bits.h"
#include "device/device_commands.h"
#include "device/std_comm_client.h"
#include "fakes/fake_host.h"
#include "fakes/gated_line.h"
#include "fakes/qt_app.h"
#include "fakes/sim_line.h"
#include "fakes/window_hooks.h"
#include "korrin/korrin_comm.h"
#include "monitor/polling_cycle.h"
#include "settings/keypad.h"
#include "settings/setting_window_model.h"
#include "settings/setting_window_qt.h"
#include "settings/tenkey_qt.h"
#include "sim_process.h"
#include "startup/communicate.h"
#include "temp_folder.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace vantrel;
using test::child;

namespace {

namespace SC = SettingCode;

class SettingWindow : public ::testing::Test {
protected:
    SettingWindow()
    {
        state.conditions.UnitCount = 3;
        for (int u = 0; u < kMaxUnits; ++u)
            state.names[u].unit = "Unit " + std::to_string(u);
        state.settings.UnitsVisitedMask = ~0u; // settings are not received on demand here
    }

    void openOn(int unit, int pattern = 0)
    {
        Datainitial(state);
        window.open(unit, pattern);
    }
    template <class T = QWidget> T* w(const char* name)
    {
        T* found = child<T>(&window, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Shown on its page, whichever page is in front.
    bool shown(const char* name)
    {
        for (QWidget* x = w(name); x && x != &window; x = x->parentWidget())
            if (x->isHidden() && !qobject_cast<QStackedWidget*>(x->parentWidget()))
                return false;
        return true;
    }
    QString text(const char* name) { return w<QLabel>(name)->text(); }
    void typeOnKeypad(const QString& digits)
    {
        for (QChar c : digits)
            child<QPushButton>(&tenkey, QString("Ten_key(%1)").arg(c).toUtf8().constData())->click();
    }
    void keypadOK() { child<QPushButton>(&tenkey, "cmdOK")->click(); }

    QApplication& app = test::qtApp();
    ProgramState state;
    test::FakeHost host;
    LineOwner line{state};
    Keypad keypad{state, line, host.prompter};
    SubDisp_Tenkey tenkey{keypad};
    test::RecordingSettingWindowHooks hooks;
    SubDisp_Set window{state, line, host.prompter, tenkey, hooks};
};

TEST_F(SettingWindow, OpensWithTheConnectedUnitsAndTheMainWindowsChoice)
{
    state.conditions.UnitCount = 3;
    openOn(2, 4);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "KV-310 The setting screen");
    auto* names = w<QComboBox>("cmbName");
    ASSERT_EQ(names->count(), 3);
    EXPECT_EQ(names->itemText(2), "Unit 2");
    EXPECT_EQ(names->currentIndex(), 2);
    EXPECT_EQ(w<QComboBox>("cmbSelptn")->currentText(), "Pattern 4");
    EXPECT_EQ(state.edit.EditUnit, 2);
    EXPECT_EQ(state.edit.EditPattern, 4);
    EXPECT_EQ(text("lblStatus"), "Default when startup");
    // Values as stored, with the item's decimals: block P 25 is 2.5 %.
    EXPECT_EQ(text("lblP(0)"), "2.5");
    EXPECT_EQ(text("lblI(9)"), "200");
    EXPECT_FALSE(shown("txtSetWait"));
    EXPECT_FALSE(shown("frmComerrSet"));

    // A main window unit beyond the connected ones falls back to the last.
    window.close();
    state.conditions.UnitCount = 2;
    openOn(5);
    EXPECT_EQ(w<QComboBox>("cmbName")->count(), 2);
    EXPECT_EQ(window.shownUnit(), 1);
}

TEST_F(SettingWindow, ShowsOnlyWhatTheUnitsTypeHas)
{
    // A DC input without OUT2, loop break, transmission or time signals, of the
    // second model, with alarm 1 as pattern end output and alarm 2 off.
    TypeRecord& t = state.types[1];
    t.InputType = 12;
    t.Alarm1Type = kPatternEndAlarmType;
    t.Alarm2Type = 1;
    t.DxOption = 0;
    t.LaAbsent = true;
    t.TxAbsent = true;
    t.TsAbsent = true;
    t.OnOffAllowed = false;
    openOn(1);
    for (const char* name : {"lblStlh", "lblStll", "cmbDp", "lblA2(0)", "lblA2hy", "lblFalm2", "frmOTout95A"})
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"lblA1(0)",   "lblA1(9)", "lblA1hy", "lblA1dy",  "lblFalm1", "lblPB(3)",  "lblOlhb(0)",
                             "lblOllb(0)", "lblFPb",   "lblCycb", "cmbCact",  "lblHysb",  "lblDb",     "lblFOlhb",
                             "lblFOllb",   "lblLpt",   "lblLph",  "frmOTtrs", "frmTsbk",  "cmbTS1sel", "cmbTS5sel"})
        EXPECT_FALSE(shown(name)) << name;

    // The same unit as a thermocouple with every option fitted, standard model.
    window.close();
    t = TypeRecord{};
    t.DxOption = 2;
    t.LaAbsent = t.TxAbsent = t.TsAbsent = false;
    openOn(1);
    for (const char* name : {"lblPB(3)", "lblFPb", "cmbCact", "lblLpt", "frmOTtrs", "frmTsbk", "cmbTS3sel"})
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"lblStlh", "cmbDp", "frmOTout95A", "lblA1(0)"})
        EXPECT_FALSE(shown(name)) << name;
}

// A clipped choice can read as another one ("Stops performing program and
// turns..." for either way of stopping): every drop-down shows its longest choice whole.
TEST_F(SettingWindow, EveryDropDownShowsItsLongestChoiceInFull)
{
    openOn(0);
    window.show();
    int checked = 0;
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (box->objectName() == "cmbName" || box->objectName() == "cmbSelptn")
            continue;
        QString longest;
        for (int i = 0; i < box->count(); ++i)
            longest = std::max(longest, box->itemText(i),
                               [](const QString& a, const QString& b) { return a.size() < b.size(); });
        EXPECT_GE(box->sizeHint().width(), box->fontMetrics().horizontalAdvance(longest) + 16)
            << box->objectName().toStdString();
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 15);
}

TEST_F(SettingWindow, AnAlarmTypeChangeShowsItsItemsAtOnceAndIsWritten)
{
    openOn(0, 3);
    state.settings.unit[0].other.Al3f = 0;
    window.SetDispUpDate();
    ASSERT_FALSE(shown("lblA3(0)"));
    auto* al3f = w<QComboBox>("cmbAl3f");
    al3f->setCurrentIndex(9);
    emit al3f->activated(9);
    EXPECT_TRUE(shown("lblA3(0)"));
    EXPECT_TRUE(shown("lblFalm3"));
    EXPECT_EQ(state.settings.unit[0].other.Al3f, 9);
    ASSERT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line.pendingWrite()->Unit, 0);
    EXPECT_EQ(line.pendingWrite()->Code, SC::Al3f);
    EXPECT_EQ(line.pendingWrite()->Value, 9);

    // The pattern link writes into the shown pattern.
    vantrel::test::writeSent(line);
    auto* chain = w<QComboBox>("cmbChain");
    chain->setCurrentIndex(1);
    emit chain->activated(1);
    EXPECT_EQ(state.settings.unit[0].pattern[3].Chain, 1);
    EXPECT_EQ(line.pendingWrite()->Pattern, 3);
    EXPECT_EQ(line.pendingWrite()->Code, SC::Chain);
}

TEST_F(SettingWindow, NothingCanBeEditedWhileTheUnitTunes)
{
    state.devices[1].Status = StatusBit::AutoTuning;
    openOn(1);
    for (const char* name : {"lblSV(0)", "lblTmM(9)", "lblP(4)", "lblFSv", "cmbDp", "cmbChain", "cmbAl3f"})
        EXPECT_FALSE(w(name)->isEnabled()) << name;
    EXPECT_FALSE(window.openKeypadOn("lblSV(0)"));
    EXPECT_FALSE(tenkey.isVisible());

    // Tuning ends: the next monitor refresh gives the controls back.
    state.devices[1].Status = 0;
    window.refreshCommError();
    EXPECT_TRUE(w("lblSV(0)")->isEnabled());
    EXPECT_TRUE(w("cmbAl3f")->isEnabled());
}

TEST_F(SettingWindow, ADoubleClickOpensTheKeypadOnThatItem)
{
    openOn(1, 2);
    QTest::mouseDClick(w("lblSV(3)"), Qt::LeftButton);
    ASSERT_TRUE(tenkey.isVisible());
    EXPECT_EQ(keypad.code(), SC::StepSV);
    EXPECT_EQ(child<QLabel>(&tenkey, "lblLimit")->text(),
              "Main setting low limit to main setting high limit (-200 to 1370)");

    // An entry within Sl..Sh is stored, shown and queued for the unit.
    typeOnKeypad("350");
    keypadOK();
    EXPECT_FALSE(tenkey.isVisible());
    EXPECT_EQ(state.settings.unit[1].pattern[2].step[3].StepSV, 350);
    EXPECT_EQ(text("lblSV(3)"), "350");
    EXPECT_EQ(line.pendingWrite()->Code, SC::StepSV);
    EXPECT_EQ(line.pendingWrite()->Pattern, 2);
    EXPECT_EQ(line.pendingWrite()->Index, 3);

    // The keyboard reaches it too: Enter on a focused label.
    w("lblP(1)")->setFocus();
    QTest::keyClick(w("lblP(1)"), Qt::Key_Return);
    EXPECT_TRUE(tenkey.isVisible());
    EXPECT_EQ(keypad.code(), SC::P);
    tenkey.cmdCAN_Click();
}

TEST_F(SettingWindow, AnEntryFinishedAfterTurningToAnotherPatternShowsWhereItBelongs)
{
    openOn(1, 2);
    ASSERT_TRUE(window.openKeypadOn("lblSV(4)"));
    auto* patterns = w<QComboBox>("cmbSelptn");
    patterns->setCurrentIndex(3);
    emit patterns->activated(3);
    typeOnKeypad("77");
    keypadOK();
    EXPECT_EQ(state.settings.unit[1].pattern[2].step[4].StepSV, 77);
    EXPECT_EQ(text("lblSV(4)"), QString::number(state.settings.unit[1].pattern[3].step[4].StepSV));
}

TEST_F(SettingWindow, AnOutOfRangeEntryIsRefusedAndNothingIsStored)
{
    openOn(1);
    const int16_t before = state.settings.unit[1].pattern[0].step[0].StepSV;
    ASSERT_TRUE(window.openKeypadOn("lblSV(0)"));
    typeOnKeypad("1371"); // Sh of a K input is 1370
    keypadOK();
    EXPECT_TRUE(tenkey.isVisible());
    EXPECT_EQ(host.prompter.messageTexts().back(), "The value is out of the range.");
    EXPECT_EQ(state.settings.unit[1].pattern[0].step[0].StepSV, before);
    EXPECT_EQ(line.pendingJob(), PendingJobValue::None);
    tenkey.cmdCAN_Click();
}

// A stored value the unit would refuse (from a file, say) is shown as it is
// held, in red, with the range in its tool tip; a value put right is shown
// plain again.
TEST_F(SettingWindow, AStoredValueOutOfItsRangeIsShownAsHeldAndMarked)
{
    openOn(1);
    auto* label = w<QLabel>("lblSV(2)");
    // The label's own background, left of its right-aligned text.
    auto background = [&] { return label->grab().toImage().pixelColor(8, label->height() / 2); };
    const QColor plain = background();
    ASSERT_EQ(label->toolTip(), "Double-click (or Enter) to change");

    state.settings.unit[1].pattern[0].step[2].StepSV = 9999; // a K input takes -200..1370
    window.SetDispUpDate();
    EXPECT_EQ(text("lblSV(2)"), "9999");
    EXPECT_EQ(label->toolTip(), "Out of the range -200 to 1370: the unit would refuse this value, and a send is "
                                "refused until it is corrected.\nDouble-click (or Enter) to change");
    EXPECT_EQ(background(), QColor(0xff, 0xd6, 0xd6));
    EXPECT_EQ(host.prompter.messageTexts(),
              std::vector<std::string>{"The value is out of the range.\r\nGoes back to a former value."});
    EXPECT_EQ(w<QLabel>("lblSV(3)")->toolTip(), "Double-click (or Enter) to change"); // its neighbour is not

    state.settings.unit[1].pattern[0].step[2].StepSV = 1370;
    window.SetDispUpDate();
    EXPECT_EQ(text("lblSV(2)"), "1370");
    EXPECT_EQ(label->toolTip(), "Double-click (or Enter) to change");
    EXPECT_EQ(background(), plain);
    EXPECT_EQ(host.prompter.messages.size(), 1u);
}

// A 1366 x 768 screen holds the window with its title bar, and every label
// can be scrolled into sight on its page, whatever the screen leaves.
TEST_F(SettingWindow, FitsTheScreenWithEveryLabelReachable)
{
    // A type with every option, so no frame is hidden.
    state.types[0].TsAbsent = false;
    state.types[0].OnOffAllowed = false;
    openOn(0);
    const QSize least = window.minimumSizeHint();
    EXPECT_LE(least.width(), 1366);
    EXPECT_LE(least.height(), 768 - 60) << "room for a title bar and a panel";
    const QRect room = window.screen()->availableGeometry();
    EXPECT_LE(window.width(), room.width());
    EXPECT_LT(window.height(), room.height());

    auto* tabs = w<QTabWidget>("SSTab1");
    const struct {
        int page;
        const char* label;
    } ends[] = {{0, "lblRep"}, {0, "lblTs8(9)"}, {1, "lblTsoffM(15)"}, {2, "lblCtim"}, {3, "lblFOrat"}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.label);
        tabs->setCurrentIndex(e.page);
        auto* area = qobject_cast<QScrollArea*>(tabs->currentWidget());
        ASSERT_NE(area, nullptr);
        QLabel* label = w<QLabel>(e.label);
        area->ensureWidgetVisible(label);
        QCoreApplication::processEvents();
        EXPECT_FALSE(label->visibleRegion().isEmpty());
    }
}

// The keypad opened from this window belongs to it, not to the main window
// it would raise over it; it outlives the window all the same.
TEST_F(SettingWindow, TheKeypadOpensOverThisWindow)
{
    QWidget mainWindow;
    tenkey.setParent(&mainWindow, tenkey.windowFlags());
    {
        SubDisp_Set second{state, line, host.prompter, tenkey, hooks};
        Datainitial(state);
        second.open(0, 0);
        ASSERT_TRUE(second.openKeypadOn("lblSV(1)"));
        EXPECT_EQ(tenkey.parentWidget(), &second);
        EXPECT_TRUE(tenkey.isVisible());
        tenkey.cmdCAN_Click();
    }
    EXPECT_EQ(tenkey.parentWidget(), &mainWindow);
    tenkey.setParent(nullptr, tenkey.windowFlags());
}

TEST_F(SettingWindow, ARedrawNeverChangesAQueuedWrite)
{
    openOn(2, 5);
    ASSERT_TRUE(window.openKeypadOn("lblTmH(1)"));
    typeOnKeypad("7");
    keypadOK();
    ASSERT_EQ(line.pendingJob(), PendingJobValue::Write);
    const WriteRequest queued = *line.pendingWrite();

    // The user turns to another unit and pattern before the write went out.
    window.close();
    openOn(0, 1);
    window.SetDispUpDate();
    EXPECT_EQ(line.pendingJob(), PendingJobValue::Write);
    EXPECT_EQ(line.pendingWrite()->Unit, queued.Unit);
    EXPECT_EQ(line.pendingWrite()->Pattern, queued.Pattern);
    EXPECT_EQ(line.pendingWrite()->Code, SC::Tm);
    EXPECT_EQ(line.pendingWrite()->Index, 1);
    EXPECT_EQ(line.pendingWrite()->Value, 7 * 60);
}

TEST_F(SettingWindow, ShowsTheUnitsCommunicationErrorAndAWaitingWrite)
{
    openOn(1);
    state.devices[1].CommFailed = true;
    window.refreshCommError();
    EXPECT_TRUE(shown("frmComerrSet"));
    EXPECT_EQ(text("lblComerr4"), "Error in the communication of KV-310 to be choosing.");
    state.devices[1].CommFailed = false;
    window.refreshCommError();
    EXPECT_FALSE(shown("frmComerrSet"));

    window.showSetWait(true);
    EXPECT_TRUE(shown("txtSetWait"));
    window.showSetWait(false);
    EXPECT_FALSE(shown("txtSetWait"));
}

TEST_F(SettingWindow, TheStepTimeCaptionsFollowTheUnitsTimeUnit)
{
    openOn(0);
    auto caption = [&](const char* label) {
        // The caption is the label in the grid's first column of the label's row.
        QWidget* l = w(label);
        auto* grid = qobject_cast<QGridLayout*>(l->parentWidget()->layout());
        int row = 0, column = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(l), &row, &column, &rs, &cs);
        return qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->text();
    };
    EXPECT_EQ(caption("lblTmH(0)"), "Step time [h]");
    EXPECT_EQ(caption("lblTmM(0)"), "Step time [min]");
    auto* tmsel = w<QComboBox>("cmbTmsel");
    emit tmsel->activated(1);
    EXPECT_EQ(caption("lblTmH(0)"), "Step time [min]");
    EXPECT_EQ(caption("lblTmM(0)"), "Step time [sec]");
}

TEST_F(SettingWindow, MenuEntriesReachTheirWindows)
{
    openOn(0);
    // The opening asks for the shown unit's settings (received only if they never were).
    EXPECT_EQ(hooks.unitsOf("receiveUnitSettings"), std::vector<int>{0});
    hooks.calls.clear();
    for (const char* name :
         {"mnuDevCopy", "mnuSvCopy", "mnuYunit", "mnuAllyunit", "mnuCom", "mnuSSet", "mnupsel", "mnuPrint"})
        child<QAction>(&window, name)->trigger();
    EXPECT_EQ(hooks.names(),
              (std::vector<std::string>{"openUnitCopy", "openScreenCopy", "openOneUnitFile", "openAllUnitsFile",
                                        "openTransfer", "openUnitTypes", "choosePrinter", "printWindow"}));
    // The printer is chosen over this window, and this window is printed.
    EXPECT_EQ(hooks.windows, (std::vector<QWidget*>{&window, &window}));
    child<QAction>(&window, "mnuEnd")->trigger();
    EXPECT_FALSE(window.isVisible());
}

// Against the simulator: the on-demand receive and the single writes, the
// line's work run as ticks of its thread on a gated line.
class SettingWindowOnSim : public ::testing::Test {
protected:
    ~SettingWindowOnSim() override
    {
        if (comm)
            comm->setFrameHook({});
    }
    void start(std::vector<std::string> simArgs)
    {
        test::startSimLine(folder, std::move(simArgs), sim, comm);
        state.conditions.UnitCount = 2;
        state.conditions.ReadSettingsIndex = 1;
        state.names[1].unit = "Kiln";
        Datainitial(state);
        commands = std::make_unique<DeviceCommands>(state, line, *comm, fake.host);
        polling = std::make_unique<PollingCycle>(*commands);
        gated = std::make_unique<test::GatedLine>(*commands);
        redraws.settings = [this] { window.SetDispUpDate(); };
        line->listen(redraws);
        gated->tick([this] {
            ConnectAtStartup(state, *comm, *commands, fake.prompter);
            startMonitoring(line, *comm);
        });
        // As if the settings were read at start-up: unit 0 was, unit 1 not yet.
        state.StartupReadDone = true;
        state.settings.UnitsVisitedMask = 1;
        state.settings.Origin[0] = SettingOrigin::Unit;
        // The windows queue the read, as the program does once the user had
        // a word about unsent values; the line's next tick runs it.
        hooks.duringReceive = [this](int unit) {
            if (ReceiveOnFirstChoose(state, fake.prompter, unit))
                gated->readUnitSettings(unit);
        };
    }
    bool tickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            gated->tick([this] { polling->tick(); });
            QCoreApplication::processEvents();
        }
        return true;
    }
    std::vector<test::SimLogEntry> writes() const
    {
        std::vector<test::SimLogEntry> found;
        for (const test::SimLogEntry& e : sim->logEntries())
            if (e.command == "50")
                found.push_back(e);
        return found;
    }
    int reads(int unit, const std::string& item) const
    {
        int count = 0;
        for (const test::SimLogEntry& e : sim->logEntries())
            count += e.unit == unit && e.command == "20" && e.item == item;
        return count;
    }
    // Keypad entry on a label, sent to the unit; the write the simulator got.
    test::SimLogEntry enter(const char* label, const QString& digits)
    {
        EXPECT_TRUE(window.openKeypadOn(label)) << label;
        for (QChar c : digits)
            child<QPushButton>(&tenkey, QString("Ten_key(%1)").arg(c).toUtf8().constData())->click();
        const std::size_t before = writes().size();
        child<QPushButton>(&tenkey, "cmdOK")->click();
        EXPECT_EQ(line->pendingJob(), PendingJobValue::Write) << label;
        EXPECT_TRUE(tickUntil([&] { return line->pendingJob() == PendingJobValue::None; })) << label;
        const std::vector<test::SimLogEntry> now = writes();
        return now.size() > before ? now.back() : test::SimLogEntry{};
    }

    QApplication& app = test::qtApp();
    test::TempFolder folder{"setting-window-sim"};
    std::unique_ptr<test::SimProcess> sim;
    ProgramState state;
    test::FakeHost fake;
    test::FakeLineOwner line{state, fake};
    test::RedrawEvents redraws;
    std::unique_ptr<StdCommClient> comm;
    std::unique_ptr<DeviceCommands> commands;
    std::unique_ptr<PollingCycle> polling;
    std::unique_ptr<test::GatedLine> gated;
    Keypad keypad{state, line, fake.prompter};
    SubDisp_Tenkey tenkey{keypad};
    test::RecordingSettingWindowHooks hooks;
    SubDisp_Set window{state, line, fake.prompter, tenkey, hooks};
};

TEST_F(SettingWindowOnSim, OpeningOnAUnitNotYetReceivedReceivesItOnce)
{
    start({"--units", "2"});
    // While the unit is received, what the window holds for it is not shown
    // as its values: looked at whenever a request of it is on the wire.
    bool dimmed = true, said = true;
    int looks = 0;
    comm->setFrameHook([&](const LineFrame& f) {
        if (f.kind != KC_FRAME_SENT || f.attempt != 1)
            return;
        gated->windows([&] {
            ++looks;
            dimmed = dimmed && !child<QTabWidget>(&window, "SSTab1")->isEnabled();
            said = said && child<QLabel>(&window, "lblStatus")->text() == "Receiving the settings of Kiln...";
        });
    });
    window.open(1, 0);
    comm->setFrameHook({});
    EXPECT_GT(looks, 1000);
    EXPECT_TRUE(dimmed);
    EXPECT_TRUE(said);
    EXPECT_TRUE(child<QTabWidget>(&window, "SSTab1")->isEnabled());
    // Every pattern item once, the first one included, then the unit counts as read.
    EXPECT_EQ(reads(1, "1000"), 1);
    EXPECT_EQ(reads(1, "7901"), 10);
    EXPECT_EQ(reads(1, "0047"), 1);
    EXPECT_EQ(child<QLabel>(&window, "lblStatus")->text(), "The reading value of the KV-310");
    // Nothing was held that the receive replaced: no question.
    EXPECT_TRUE(fake.prompter.questions.empty());
    // Chosen again: nothing is asked twice.
    window.close();
    window.open(1, 0);
    EXPECT_EQ(reads(1, "1000"), 1);
}

// A pattern copied on the screen onto a unit not yet received: its first
// choice asks before the unit's values replace it.
TEST_F(SettingWindowOnSim, AFirstChoiceAsksBeforeReplacingValuesNotSent)
{
    start({"--units", "2"});
    const struct {
        const char* name;
        bool receive;
    } cases[] = {{"keep my changes", false}, {"receive", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.settings.UnitsVisitedMask &= ~(1u << 1);
        state.settings.unit[1].pattern[0].step[3].StepSV = 777;
        state.settings.Origin[1] = SettingOrigin::Changed;
        fake.prompter.questions.clear();
        fake.prompter.yesNoAnswers = {c.receive};
        const int readsBefore = reads(1, "1000");

        window.open(1, 0);
        ASSERT_EQ(fake.prompter.questions.size(), 1u);
        EXPECT_EQ(fake.prompter.questions[0].no, "Keep my changes");
        EXPECT_EQ(reads(1, "1000") - readsBefore, c.receive ? 1 : 0);
        const QString sv = child<QLabel>(&window, "lblSV(3)")->text();
        const QString status = child<QLabel>(&window, "lblStatus")->text();
        if (c.receive) {
            EXPECT_NE(sv, "777");
            EXPECT_NE(state.settings.unit[1].pattern[0].step[3].StepSV, 777);
            EXPECT_EQ(status, "The reading value of the KV-310");
        } else {
            EXPECT_EQ(sv, "777");
            EXPECT_EQ(state.settings.unit[1].pattern[0].step[3].StepSV, 777);
            EXPECT_EQ(status, "Changed here, not sent to the KV-310");
        }
        // Chosen: a later choice neither asks nor receives.
        window.close();
        window.open(1, 0);
        EXPECT_EQ(fake.prompter.questions.size(), 1u);
        EXPECT_EQ(reads(1, "1000") - readsBefore, c.receive ? 1 : 0);
        window.close();
    }
}

TEST_F(SettingWindowOnSim, ASilentUnitEndsTheReceiveEarlyAndIsNotClaimedRead)
{
    start({"--units", "2", "--silent", "1"});
    window.open(1, 0);
    int patternItems = 0;
    for (const test::SimLogEntry& e : sim->logEntries())
        patternItems += e.unit == 1 && e.item.front() == '1';
    EXPECT_GT(patternItems, 0);
    EXPECT_LT(patternItems, 20); // of 1600: given up after its first items
    // A box that waits for nobody: the window and the polling go on under it.
    EXPECT_TRUE(fake.prompter.messages.empty());
    const std::vector<std::string> messages = fake.prompter.noticeTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "The setting values of Kiln could not be received. The values shown are not the unit's.");
    EXPECT_EQ(messages.size(), 1u) << messages.front();
    EXPECT_EQ(child<QLabel>(&window, "lblStatus")->text(), "Default when startup");
    EXPECT_NE(state.settings.Origin[1], SettingOrigin::Unit);
}

TEST_F(SettingWindowOnSim, KeypadEntriesReachTheUnitAsSingleWrites)
{
    start({"--units", "2"});
    window.open(1, 2);
    struct Case {
        const char* label;
        QString digits;
        const char* item;
        const char* data;
    };
    const Case cases[] = {
        {"lblSV(3)", "350", "1230", "015E"}, // pattern 2, step 3
        {"lblTmH(4)", "2", "1241", "0078"},  // 2 h and the shown 0 min
        {"lblTmM(4)", "5", "1241", "007D"},  // the shown 2 h and 5 min: 125
        {"lblP(2)", "125", "2200", "007D"},  // 12.5 % in block 2
        {"lblFI", "300", "0003", "012C"},
    };
    for (const Case& c : cases) {
        const test::SimLogEntry e = enter(c.label, c.digits);
        EXPECT_EQ(e.unit, 1) << c.label;
        EXPECT_EQ(e.item, c.item) << c.label;
        EXPECT_EQ(e.data, c.data) << c.label;
        EXPECT_EQ(e.reply, "ACK") << c.label;
    }
    EXPECT_EQ(state.settings.unit[1].pattern[2].step[4].Tm, 125);
}

TEST_F(SettingWindowOnSim, ADropDownChangeIsWrittenAtOnce)
{
    start({"--units", "2"});
    window.open(1, 0);
    auto* lock = child<QComboBox>(&window, "cmbLock");
    ASSERT_NE(lock, nullptr);
    const int changed = lock->currentIndex() == 1 ? 0 : 1;
    lock->setCurrentIndex(changed);
    emit lock->activated(changed);
    ASSERT_TRUE(tickUntil([&] { return line->pendingJob() == PendingJobValue::None; }));
    const std::vector<test::SimLogEntry> w = writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back().unit, 1);
    EXPECT_EQ(w.back().item, "0031");
    EXPECT_EQ(w.back().data, changed ? "0001" : "0000");
}

} // namespace
