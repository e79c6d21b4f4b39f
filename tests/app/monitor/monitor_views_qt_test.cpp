// The main window's three monitor views, driven by a hand-filled ProgramState:
// texts and colours, visibility rules, the writes the controls queue and their
// refusals, the unit choice of the 1 channel screen.
#include "config/poll_options_file.h"
#include "controls/chart_file.h"
#include "controls/kv_chart_qt.h"
#include "controls/mv_ber_graph_qt.h"
#include "controls/up_down_qt.h"
#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "fakes/qt_app.h"
#include "fakes/window_hooks.h"
#include "file_bytes.h"
#include "monitor/csv_logger.h"
#include "monitor/main_disp_qt.h"
#include "monitor/monitor_widgets_qt.h"
#include "monitor/operation_commands.h"
#include "monitor/step_profile_qt.h"
#include "monitor/wait_disp_qt.h"
#include "platform/qt_host_qt.h"
#include "platform/record_file.h"
#include "temp_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace vantrel;
using test::child;
using vantrel::test::writeSent;

namespace {

// Bits of the device status word as these tests set them. Bit 5 (kStepMark) inverts the STEP cell
// on every view and, in the time case below, turns a step time of 3600 into "00:00".
constexpr int16_t kProgram = 0x01, kManual = 0x02, kTuning = 0x04, kRunning = 0x08, kHolding = 0x10, kStepMark = 0x20;

// Colours are read from the widget's palette, so a colour set through a style sheet alone would
// not show here. The views' colours are checked through these two helpers.
QColor background(QWidget* w) { return w->palette().color(QPalette::Window); }
QColor foreground(QWidget* w) { return w->palette().color(QPalette::WindowText); }

// Drives the main window with no line thread and no device. Each test fills ProgramState by hand,
// picks a view with a show helper, and reads the widgets back by their object names.
class MonitorViews : public ::testing::Test {
protected:
    // Every unit up to kMaxUnits gets a name and eight time-signal names, even though only 16 are
    // counted. A later test can then raise UnitCount without naming the new units. The default
    // status is program mode, so the program controls start enabled.
    MonitorViews()
    {
        test::qtApp();
        state.conditions.UnitCount = 16;
        for (int u = 0; u < kMaxUnits; ++u) {
            state.names[u].unit = "Unit " + std::to_string(u);
            for (int t = 0; t < 8; ++t)
                state.names[u].timeSignal[t] = "Sig" + std::to_string(u) + "." + std::to_string(t + 1);
            state.devices[u].Status = kProgram;
        }
        // The logger and the window use the system temp folder as the program folder. Tests that
        // must check files on disk build their own window instead (see LoggingWindow).
        disp = std::make_unique<MainDisp>(
            MainDispContext{state, fake.host, line, logger, std::filesystem::temp_directory_path().string(), hooks});
        // NameSet runs before show so that the page bar, the combo box and the frame titles
        // already match the 16 units when the window first lays out.
        disp->NameSet();
        disp->show();
        tab1 = child<QTabWidget>(disp.get(), "SSTab1");
        tab2 = child<QTabWidget>(disp.get(), "SSTab2");
    }

    // Index 0 of SSTab1 and SSTab2 is the 32-channel view. CRTAllMon is called by hand because
    // nothing here runs a polling pass to redraw the views.
    void show32()
    {
        tab1->setCurrentIndex(0);
        tab2->setCurrentIndex(0);
        disp->CRTAllMon();
    }
    // The 8-channel view is index 1 of SSTab2. Each TabStrip1 page holds eight units, so page p
    // frame f shows unit 8 * p + f. For example, unit 9 sits on page 1, frame 1.
    void show8(int page = 0)
    {
        tab1->setCurrentIndex(0);
        tab2->setCurrentIndex(1);
        child<QTabBar>(disp.get(), "TabStrip1")->setCurrentIndex(page);
        disp->CRTAllMon();
    }
    // The 1 channel screen is index 1 of SSTab1. Its unit is chosen through cmbName, whose index
    // is the unit number. That choice starts a receive through the hooks, as
    // ChoosingAUnitReceivesItsSettingsWithTheChoiceHeld shows.
    void show1(int unit)
    {
        tab1->setCurrentIndex(1);
        child<QComboBox>(disp.get(), "cmbName")->setCurrentIndex(unit);
        disp->CRTAllMon();
    }

    // A missing widget fails the test with its name but still returns null, so a caller's next use
    // of it ends the test.
    QWidget* w(const std::string& name) const
    {
        QWidget* found = child<QWidget>(disp.get(), name.c_str());
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Labels and buttons answer with their caption. Any other widget answers with an empty string,
    // so a name that points at the wrong kind of widget shows up as a mismatch.
    QString textOf(const std::string& name) const
    {
        QWidget* c = w(name);
        if (auto* l = qobject_cast<QLabel*>(c))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            return b->text();
        return {};
    }
    // Visibility is measured against the window and not the screen. Hidden parents count, but a
    // window that is not on screen does not.
    bool shown(const std::string& name) const { return w(name)->isVisibleTo(disp.get()); }

    // Member order matters: state is built before the line, the logger and the window, all of
    // which take it by reference. disp is declared last, so it is destroyed first.
    ProgramState state;
    test::FakeHost fake;
    LineOwner line{state};
    CsvLogger logger{state, fake.host, std::filesystem::temp_directory_path().string()};
    test::RecordingMainDispHooks hooks;
    std::unique_ptr<MainDisp> disp;
    QTabWidget* tab1 = nullptr;
    QTabWidget* tab2 = nullptr;
};

// ---- values and colours ------------------------------------------------------

TEST_F(MonitorViews, ValuesAreFormattedByTheUnitsInputOnEveryView)
{
    // The decimals come from the unit's input type and its Dp setting together. Type 6 shows one
    // decimal even with Dp 0, and type 22 turns -5 into "-0.5".
    struct Case {
        int inputType, dp;
        int16_t pv;
        const char* text;
    };
    // Worked case: type 12 with Dp 2 puts 1234 as "12.34". Type 0 with Dp 0 leaves it as "1234".
    const Case cases[] = {{12, 2, 1234, "12.34"},
                          {6, 0, 1234, "123.4"},
                          {0, 0, 1234, "1234"},
                          {13, 3, -1234, "-1.234"},
                          {22, 0, -5, "-0.5"}};
    // One unit is reused for every case. Each case rewrites the type, the Dp, the PV and the SV,
    // so no value carries over from the case before.
    for (const Case& c : cases) {
        const int unit = 1;
        state.types[unit].InputType = static_cast<int16_t>(c.inputType);
        state.settings.unit[unit].other.Dp = static_cast<int16_t>(c.dp);
        state.devices[unit].PV = c.pv;
        // SV is set equal to PV so that the same expected text checks both the PV and SV cells on
        // the 8-channel view and the 1 channel screen.
        state.devices[unit].SV = c.pv;
        show32();
        EXPECT_EQ(textOf("lblAM32pv(1)"), c.text) << c.inputType;
        show8();
        EXPECT_EQ(textOf("lblAMrpv(1)"), c.text) << c.inputType;
        EXPECT_EQ(textOf("lblAMrsv(1)"), c.text) << c.inputType;
        show1(unit);
        EXPECT_EQ(textOf("lblSelpv"), c.text) << c.inputType;
        EXPECT_EQ(textOf("lblSelsv"), c.text) << c.inputType;
    }
}

// STEP is the high nibble of PatternStep on every view. The PATTERN cell shows RunPattern while
// the unit is stopped and the low nibble while it runs: case 1 gives "4", case 4 gives "7".
TEST_F(MonitorViews, TimeStepPatternAndOutputs)
{
    DeviceRow& d = state.devices[2];
    // MV1 505 and MV2 -50 are in tenths, shown as "50.5" and "-5.0". The bar graphs keep the raw
    // values.
    d.MV1 = 505;
    d.MV2 = -50;
    d.PatternStep = 0x37; // step 3 of pattern 7
    d.RunPattern = 4;
    struct Case {
        int16_t stepTime, status;
        const char *time, *pattern;
    };
    // Step times split into two two-digit fields by 60: 59 gives "00:59", 125 gives "02:05", and
    // 3600 gives "60:00". With the step mark set, 3600 shows "00:00" instead.
    const Case cases[] = {{59, kProgram, "00:59", "4"},
                          {3600, kProgram, "60:00", "4"},
                          {3600, kProgram | kStepMark, "00:00", "4"},
                          {125, kProgram | kRunning, "02:05", "7"}};
    for (const Case& c : cases) {
        d.StepTime = c.stepTime;
        d.Status = c.status;
        show8();
        EXPECT_EQ(textOf("lblAMrtime(2)"), c.time);
        EXPECT_EQ(textOf("lblAMrptn(2)"), c.pattern);
        EXPECT_EQ(textOf("lblAMrstp(2)"), "3");
        EXPECT_EQ(textOf("lblAMrmv1(2)"), "50.5");
        EXPECT_EQ(textOf("lblAMrmv2(2)"), "-5.0");
        show1(2);
        EXPECT_EQ(textOf("lblSeltime"), c.time);
        EXPECT_EQ(textOf("lblSelptn"), c.pattern);
        EXPECT_EQ(textOf("lblSelstp"), "3");
        EXPECT_EQ(textOf("lblSelmv1"), "50.5");
        EXPECT_EQ(child<MV_BerGraph>(disp.get(), "MV_Ber1")->mvValue(), 505);
        EXPECT_EQ(child<MV_BerGraph>(disp.get(), "MV_Ber2")->mvValue(), -50);
    }
}

TEST_F(MonitorViews, ButtonsAndLabelsShowTheStatusWord)
{
    // These colours are spelled out as RGB values here, while later tests use the palette
    // constants. Either way, a changed constant would show up as a mismatch.
    const QColor grey(192, 192, 192), lightGreen(128, 255, 128), yellow(255, 255, 0), orange(255, 128, 0),
        green(0, 255, 0), red(255, 0, 0), white(255, 255, 255), black(0, 0, 0), purple(192, 0, 192);
    struct Case {
        int16_t status;
        const char *prgCaption, *runCaption, *muCaption, *modeLabel, *runLabel;
        QColor prg, run, mu, selManu, hold, at;
    };
    // Captions name the operation a press would do. In program mode the PRG button reads "FIX",
    // and while running the RUN button reads "STOP". The mode label keeps its trailing spaces.
    const Case cases[] = {
        {kProgram, "FIX", "RUN", "MANU", "PROGRAM    ", "STOP", lightGreen, grey, lightGreen, grey, grey, grey},
        {0, "PROG", "RUN", "MANU", "FIX MODE", "STOP", grey, grey, lightGreen, grey, grey, grey},
        {kProgram | kRunning | kHolding, "FIX", "STOP", "MANU", "PROGRAM    ", "RUN", lightGreen, lightGreen,
         lightGreen, grey, yellow, grey},
        {kManual | kTuning, "PROG", "RUN", "AUTO", "FIX MODE", "STOP", grey, grey, grey, orange, grey, yellow},
    };
    // Unit 9 is frame 1 of page 1, so the 8-channel widgets use index (1) while the 32-channel
    // widgets use index (9).
    const int unit = 9; // page "8 to 15", frame 1
    for (const Case& c : cases) {
        state.devices[unit].Status = c.status;
        show8(1);
        EXPECT_EQ(textOf("cmdAMprg(1)"), c.prgCaption);
        EXPECT_EQ(textOf("cmdAMrun(1)"), c.runCaption);
        EXPECT_EQ(textOf("cmdAMmu(1)"), c.muCaption);
        EXPECT_EQ(textOf("lblAMprgfix(1)"), c.modeLabel);
        EXPECT_EQ(textOf("lblAMrunstp(1)"), c.runLabel);
        EXPECT_EQ(background(w("cmdAMprg(1)")), c.prg);
        EXPECT_EQ(background(w("cmdAMrun(1)")), c.run);
        EXPECT_EQ(background(w("cmdAMmu(1)")), c.mu);
        EXPECT_EQ(background(w("cmdAMhold(1)")), c.hold);
        EXPECT_EQ(background(w("cmdAMat(1)")), c.at);
        // The manual-output frame is shown only while the manual bit is set, on both the 8-channel
        // view and the 1 channel screen.
        EXPECT_EQ(shown("frmAllmanu(1)"), bool(c.status & kManual));

        show1(unit);
        EXPECT_EQ(background(w("cmdSelprg")), c.prg);
        EXPECT_EQ(background(w("cmdSelrun")), c.run);
        // MANU on the 1 channel screen has its own colour column. It is orange in manual, where
        // the 8-channel MANU button turns grey.
        EXPECT_EQ(background(w("cmdSelmanu")), c.selManu);
        EXPECT_EQ(background(w("cmdSelhold")), c.hold);
        EXPECT_EQ(background(w("cmdSelat")), c.at);
        EXPECT_EQ(shown("frmSelmanu"), bool(c.status & kManual));

        show32();
        EXPECT_EQ(background(w("cmdAM32run(9)")), c.run);
        // Only the 32-channel PV cell marks tuning, with white text on red. Otherwise the cell has
        // purple text on white.
        const bool tuning = c.status & kTuning;
        EXPECT_EQ(background(w("lblAM32pv(9)")), tuning ? red : white);
        EXPECT_EQ(foreground(w("lblAM32pv(9)")), tuning ? white : purple);
        EXPECT_EQ(background(w("lblAM32ptn(9)")), (c.status & kHolding) ? yellow : white);
        EXPECT_EQ(background(w("lblAM32ch(9)")), (c.status & kRunning) ? green : white);
    }
    // STEP inverted while bit 5 is set, on every view.
    state.devices[unit].Status = kProgram | kStepMark;
    // Bit 5 alone, with nothing running, is enough to invert the STEP cell.
    show8(1);
    EXPECT_EQ(background(w("lblAMrstp(1)")), black);
    EXPECT_EQ(foreground(w("lblAMrstp(1)")), white);
    show1(unit);
    EXPECT_EQ(background(w("lblSelstp")), black);
    // Clearing the bit and redrawing must bring the white cell back. A view that only ever sets
    // the inverse would fail here.
    state.devices[unit].Status = kProgram;
    show1(unit);
    EXPECT_EQ(background(w("lblSelstp")), white);
}

// The cell is rendered with grab(), and its border pixels are counted. Any border pixel lighter
// than grey 160 counts as a light edge.
TEST_F(MonitorViews, AnInvertedStepCellHasNoLightEdge)
{
    // The sunken frame's highlight edge is white; on a black cell it showed as a sliver.
    const int unit = 3;
    state.devices[unit].Status = kProgram | kStepMark;
    struct View {
        std::function<void()> show;
        std::string cell;
    };
    // The same inverted cell is checked on all three views, each reached through its own show
    // helper.
    const View views[] = {
        {[&] { show32(); }, "lblAM32stp(3)"},
        {[&] { show8(); }, "lblAMrstp(3)"},
        {[&] { show1(unit); }, "lblSelstp"},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.cell);
        v.show();
        const QImage image = w(v.cell)->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // The digit sits in the middle; the edges, a few pixels deep, are frame and background.
        constexpr int kEdge = 5;
        int light = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool edge = x < kEdge || x >= image.width() - kEdge || y == 0 || y == image.height() - 1;
                // The bool adds 1 for each light pixel on the edge. A single light sliver anywhere
                // on the edge fails the test.
                light += edge && qGray(image.pixel(x, y)) > 160;
            }
        EXPECT_EQ(light, 0);
    }
}

// Each lamp is lit by one bit: AlarmBits 0x0001 lights OUT1 green, and 0x0008, 0x0040 and 0x0100
// light A2, loop break and underscale in red. TimeSignalBits 0x81 lights TS1 and TS8, bits 0 and
// 7.
TEST_F(MonitorViews, LampsFollowTheirBits)
{
    const QColor green(0, 255, 0), red(255, 0, 0), white(255, 255, 255);
    TypeRecord& type = state.types[3];
    // DxOption, LaAbsent, TsAbsent and Alarm2Type are set so that OUT2, loop break, the time
    // signals and A2 are all shown. A hidden lamp would otherwise pass a colour check it never
    // drew.
    type.DxOption = 1;
    type.LaAbsent = 0;
    type.TsAbsent = 0;
    type.Alarm2Type = 1;
    // An Al4f value of 13 relabels the fourth alarm lamp "PE", while A3 keeps its own caption.
    state.settings.unit[3].other.Al4f = 13; // pattern end output
    DeviceRow& d = state.devices[3];
    d.AlarmBits = 0x0001 | 0x0008 | 0x0040 | 0x0100; // OUT1, A2, loop break, underscale
    d.TimeSignalBits = 0x81;                         // TS1, TS8
    show8();
    EXPECT_EQ(background(w("lblAMc1(3)")), green);
    EXPECT_EQ(background(w("lblAMc2(3)")), white);
    EXPECT_EQ(background(w("lblAMa1(3)")), white);
    EXPECT_EQ(background(w("lblAMa2(3)")), red);
    EXPECT_EQ(foreground(w("lblAMa2(3)")), white);
    EXPECT_EQ(background(w("lblAMlp(3)")), red);
    EXPECT_EQ(background(w("lblAMsb(3)")), red);
    EXPECT_EQ(textOf("lblAMa4(3)"), "PE");
    EXPECT_EQ(textOf("lblAMa3(3)"), "A3");
    EXPECT_EQ(background(w("lblAMts1(3)")), green);
    EXPECT_EQ(background(w("lblAMts2(3)")), white);
    EXPECT_EQ(background(w("lblAMts8(3)")), green);

    show1(3);
    // The lamp row of the 1 channel screen in index order. Index 0 is OUT1, index 3 is A2 and
    // index 6 is loop break, as the hiding test below ties them. Index 5 carries the PE caption.
    const std::array<QColor, 8> act{green, white, white, red, white, white, red, red};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(background(w("lblSelact(" + std::to_string(i) + ")")), act[i]) << i;
    EXPECT_EQ(textOf("lblSelact(5)"), "PE");
    EXPECT_EQ(background(w("lblSelts(0)")), green);
    EXPECT_EQ(background(w("lblSelts(7)")), green);
    EXPECT_EQ(background(w("lblSelts(3)")), white);

    show32();
    EXPECT_EQ(background(w("lblAM32a1(3)")), red);
    // On the 32-channel view, OUT1 and OUT2 alone (bits 0 and 1) leave the alarm lamp white. The
    // lamp only turns red for an alarm bit.
    d.AlarmBits = 0x0003; // only the outputs: no alarm in the status lamp
    show32();
    EXPECT_EQ(background(w("lblAM32a1(3)")), white);
}

// The two cases are opposites: every option absent, then every option present. Each control's
// visibility must flip along with its own flag between them.
TEST_F(MonitorViews, ControlsOfMissingOptionsAreHidden)
{
    TypeRecord& type = state.types[0];
    struct Case {
        int16_t dx;
        bool laAbsent, tsAbsent;
        int16_t alarm2;
    };
    for (const Case& c : {Case{0, true, true, 0}, Case{2, false, false, 5}}) {
        type.DxOption = c.dx;
        type.LaAbsent = c.laAbsent;
        type.TsAbsent = c.tsAbsent;
        type.Alarm2Type = c.alarm2;
        show8();
        // Any non-zero DxOption counts as a second output. Case 2 uses 2 rather than 1 to show
        // this.
        const bool out2 = c.dx != 0;
        EXPECT_EQ(shown("lblAMrmv2(0)"), out2);
        EXPECT_EQ(shown("lblAMmv2(0)"), out2);
        EXPECT_EQ(shown("lblAMc2(0)"), out2);
        EXPECT_EQ(shown("lblAMlp(0)"), c.laAbsent == 0);
        EXPECT_EQ(shown("lblAMa2(0)"), c.alarm2 != 0);
        EXPECT_EQ(shown("lblAMts5(0)"), c.tsAbsent == 0);
        show1(0);
        EXPECT_EQ(shown("frmSelC2"), out2);
        EXPECT_EQ(shown("lblSelact(1)"), out2);
        EXPECT_EQ(shown("lblSelact(3)"), c.alarm2 != 0);
        EXPECT_EQ(shown("lblSelact(6)"), c.laAbsent == 0);
        EXPECT_EQ(shown("lblSelts(4)"), c.tsAbsent == 0);
        EXPECT_EQ(shown("frmSelts"), c.tsAbsent == 0);
        EXPECT_EQ(shown("lblSout(2)"), out2);
    }
}

TEST_F(MonitorViews, FixedValueModeHidesTheProgramControls)
{
    state.types[4].TsAbsent = 0;
    // Fixed-value mode is status 0, and program mode is the program bit alone. No other bits are
    // set, so only the program bit decides the result.
    for (const int16_t status : {int16_t(0), kProgram}) {
        const bool program = status & kProgram;
        state.devices[4].Status = status;
        show8();
        for (const char* name : {"lblAMrptn(4)", "lblAMrstp(4)", "lblAMrtime(4)", "lblAMtime(4)", "lblAMts1(4)"})
            EXPECT_EQ(shown(name), program) << name;
        for (const char* name : {"cmdAMrun(4)", "cmdAMhold(4)", "cmdAMadv(4)", "cmdAMbadv(4)"}) {
            // In fixed-value mode the program buttons stay on screen but are disabled. PRG stays
            // enabled so the user can switch back.
            EXPECT_EQ(w(name)->isEnabled(), program) << name;
            // A disabled button must not look like the pressable ones.
            EXPECT_NE(w(name)->palette().color(QPalette::Disabled, QPalette::ButtonText),
                      w(name)->palette().color(QPalette::Active, QPalette::ButtonText))
                << name;
        }
        EXPECT_TRUE(w("cmdAMprg(4)")->isEnabled());
        show1(4);
        for (const char* name : {"lblSelptn", "lblSelstp", "lblSeltime", "picSprog", "lblStpNo(0)", "lblStpNo(9)",
                                 "frmSelts", "lblSelts(0)", "lblSelts(7)", "cmdSelrun", "cmdSelhold", "cmdSeladv",
                                 "cmdSelbadv", "lblSelblk(0)", "lblSwait"})
            EXPECT_EQ(shown(name), program) << name;
        // The PID cells show in both modes, because fixed-value mode reads the fixed parameters
        // (see ParametersOfTheExecutingStep).
        EXPECT_TRUE(shown("lblSelpid(0)"));
        show32();
        EXPECT_EQ(shown("lblAM32ptn(4)"), program);
        EXPECT_EQ(shown("lblAM32time(4)"), program);
        EXPECT_EQ(w("cmdAM32run(4)")->isEnabled(), program);
    }
}

// ---- communication errors and unit count ------------------------------------

TEST_F(MonitorViews, AFailedUnitShowsItsErrorWhileTheOthersUpdate)
{
    // Unit 2 failed with PV 11. Unit 3 answers and moves from 100 to 200 between two redraws.
    state.devices[2].CommFailed = 1;
    state.devices[2].PV = 11;
    state.devices[3].PV = 100;
    show8();
    show32();
    show1(2);
    state.devices[3].PV = 200; // the next pass: only the good unit's value moved
    show32();
    EXPECT_TRUE(shown("lblComerr(2)"));
    EXPECT_FALSE(shown("lblComerr(3)"));
    EXPECT_EQ(textOf("lblAM32pv(3)"), "200");
    // A failed unit keeps the last value it had. The cell is not cleared to zero.
    EXPECT_EQ(textOf("lblAM32pv(2)"), "11");
    show8();
    EXPECT_TRUE(shown("lblComerr2(2)"));
    EXPECT_FALSE(shown("lblComerr2(3)"));
    EXPECT_EQ(textOf("lblAMrpv(3)"), "200");
    show1(2);
    // The 1 channel screen shows the error as one frame for the chosen unit. It follows the
    // choice: shown for unit 2 and hidden for unit 3.
    EXPECT_TRUE(shown("frmComerr"));
    show1(3);
    EXPECT_FALSE(shown("frmComerr"));

    // Clearing the flag alone hides the marker on the next redraw. Nothing else needs resetting.
    state.devices[2].CommFailed = 0; // it answered again
    show8();
    EXPECT_FALSE(shown("lblComerr2(2)"));
}

// The 32-channel row says "----" for a unit never read instead of its zeros,
// and greys the PV and SV a failed unit still holds from before.
TEST_F(MonitorViews, ThirtyTwoChannelRowsMarkValuesNeverReadOrHeldFromBefore)
{
    const QColor white = palette::kWhite, grey = palette::kGrey, red = palette::kRed;
    struct Case {
        const char* name;
        bool neverRead, failed;
        int16_t status;
        const char *pv, *sv;
        QColor pvBack, svBack;
        const char* pv8; // the same unit on the 8-channel page
    };
    // The failed cases keep the PV and SV texts but grey both cells. Greying wins over the red
    // tuning colour. A unit that was never read shows "----" on the 32-channel row and an empty
    // cell on the 8-channel page.
    const Case cases[] = {
        {"read and answering", false, false, kProgram, "25", "300", white, white, "25"},
        {"read and tuning", false, false, kTuning, "25", "300", red, white, "25"},
        {"held from before", false, true, kProgram, "25", "300", grey, grey, "25"},
        {"held from before, tuning then", false, true, kTuning, "25", "300", grey, grey, "25"},
        {"never read", true, true, 0, "----", "----", grey, grey, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites all five fields of unit 5, so one case's flags do not leak into the
        // next.
        DeviceRow& d = state.devices[5];
        d.PV = 25;
        d.SV = 300;
        d.Status = c.status;
        d.NeverRead = c.neverRead;
        d.CommFailed = c.failed;
        show32();
        EXPECT_EQ(textOf("lblAM32pv(5)"), c.pv);
        EXPECT_EQ(textOf("lblAM32sv(5)"), c.sv);
        EXPECT_EQ(background(w("lblAM32pv(5)")), c.pvBack);
        EXPECT_EQ(background(w("lblAM32sv(5)")), c.svBack);
        EXPECT_EQ(shown("lblComerr(5)"), c.failed);
        // The neighbours keep their own values and colours.
        EXPECT_EQ(textOf("lblAM32pv(4)"), "0");
        EXPECT_EQ(background(w("lblAM32pv(4)")), white);
        show8();
        EXPECT_EQ(textOf("lblAMrpv(5)"), c.pv8);
    }
}

TEST_F(MonitorViews, ALineNeverOpenedShowsItsStateAndNoValuesAsIfRead)
{
    state.devices[0].PV = 0;
    // A line that never opened marks unit 0 as failed and shows "----", although its PV of 0 is
    // unchanged. The status texts of the 8-channel frame go blank as well.
    line.lineDown(LineStatus::NotOpened, "No such file or directory");
    show32();
    EXPECT_TRUE(shown("lblLineState"));
    // The state text is the same string that lineStateText builds from state.line, so the label
    // shows the line's own reason.
    EXPECT_EQ(textOf("lblLineState").toStdString(), lineStateText(state.line));
    EXPECT_TRUE(shown("lblComerr(0)"));
    EXPECT_EQ(textOf("lblAM32pv(0)"), "----");
    show8();
    EXPECT_EQ(textOf("lblAMrpv(0)"), "");
    EXPECT_EQ(textOf("lblAMprgfix(0)"), "");
    EXPECT_EQ(textOf("lblAMrunstp(0)"), "");
    EXPECT_TRUE(shown("lblComerr2(0)"));

    // The line back and the unit read: the state text goes, the values come.
    line.lineUp();
    state.devices[0].NeverRead = false;
    state.devices[0].CommFailed = false;
    state.devices[0].PV = 123;
    show8();
    EXPECT_FALSE(shown("lblLineState"));
    EXPECT_EQ(textOf("lblAMrpv(0)"), "123");
    EXPECT_FALSE(textOf("lblAMprgfix(0)").isEmpty());
}

TEST_F(MonitorViews, PagesShowOnlyConnectedUnits)
{
    // With page 1 in front and the count dropping to 5, page 1 no longer exists. The bar falls
    // back to page 0, whose first frame must be retitled for unit 0.
    show8(1); // "8 to 15", then the count falls: its page goes, the first one shows
    state.conditions.UnitCount = 5;
    disp->NameSet();
    disp->CRTAllMon();
    EXPECT_EQ(child<QTabBar>(disp.get(), "TabStrip1")->currentIndex(), 0);
    EXPECT_EQ(child<QGroupBox>(disp.get(), "frmAllMon(0)")->title(), "Unit 0");
    // Frames 5 to 7 of page 0 would hold units 5 to 7, which are not connected, so they are
    // hidden.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shown("frmAllMon(" + std::to_string(i) + ")"), i < 5) << i;
    show8(0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shown("frmAllMon(" + std::to_string(i) + ")"), i < 5) << i;
    show32();
    EXPECT_TRUE(shown("frmAM32(4)"));
    EXPECT_FALSE(shown("frmAM32(5)"));
    // The unit choice of the 1 channel screen is refilled by NameSet to hold exactly UnitCount
    // entries.
    EXPECT_EQ(child<QComboBox>(disp.get(), "cmbName")->count(), 5);
}

// A page beyond the unit count cannot be chosen; a larger count gives it back.
TEST_F(MonitorViews, PagesBeyondTheUnitCountAreDisabled)
{
    // Page p (units 8p to 8p+7) is enabled only when UnitCount exceeds 8p. For example, 17 units
    // enable pages 0 to 2, and 16 units stop at page 1.
    const struct {
        int16_t units;
        std::array<bool, 4> enabled;
    } cases[] = {
        {1, {true, false, false, false}}, {8, {true, false, false, false}}, {9, {true, true, false, false}},
        {16, {true, true, false, false}}, {17, {true, true, true, false}},  {24, {true, true, true, false}},
        {25, {true, true, true, true}},   {32, {true, true, true, true}},   {5, {true, false, false, false}},
    };
    auto* pages = child<QTabBar>(disp.get(), "TabStrip1");
    show8(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        state.conditions.UnitCount = c.units;
        disp->NameSet();
        disp->CRTAllMon();
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(pages->isTabEnabled(p), c.enabled[p]) << "page " << p;
            // A disabled page has a tooltip that says why, and an enabled page has none. The two
            // checks together tie the tooltip to the enabled state.
            EXPECT_EQ(pages->tabToolTip(p).isEmpty(), c.enabled[p]) << "page " << p;
        }
    }

    // A click on a disabled page leaves the shown page, and its frames, as they were.
    state.conditions.UnitCount = 5;
    disp->NameSet();
    // The click goes through QTest at the tab's centre, so it runs through QTabBar's own handling
    // of a disabled tab rather than a direct setCurrentIndex.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(2).center());
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(child<QGroupBox>(disp.get(), "frmAllMon(0)")->title(), "Unit 0");

    // Grown while another view is in front: the page can be chosen at once.
    show32();
    // NameSet alone must enable the new page while the 32-channel view is in front. No CRTAllMon
    // is called before isTabEnabled is checked.
    state.conditions.UnitCount = 20;
    disp->NameSet();
    EXPECT_TRUE(pages->isTabEnabled(2));
    show8(2);
    EXPECT_EQ(pages->currentIndex(), 2);
    // Page 2 covers units 16 to 23. With 20 units, frames 0 to 3 (units 16 to 19) show and frame 4
    // does not.
    EXPECT_TRUE(shown("frmAllMon(3)"));
    EXPECT_FALSE(shown("frmAllMon(4)"));
}

// The frames open where they hide no value, on every view the user may be
// looking at, with the line's state shown above the views or not.
TEST_F(MonitorViews, TheFramesCoverNoValue)
{
    state.conditions.UnitCount = 32;
    // Unit 0 running in program mode keeps the program-only widgets of the 1 channel screen on
    // show, so they are part of the overlap check.
    state.devices[0].Status = kProgram | kRunning; // the time-signal frame of the 1 channel screen in view
    disp->NameSet();
    auto* comm = child<QGroupBox>(disp.get(), "frmCommInit");
    auto* log = child<QGroupBox>(disp.get(), "frmLogitv");
    ASSERT_NE(comm, nullptr);
    ASSERT_NE(log, nullptr);
    const struct {
        const char* view;
        std::function<void()> show;
        QSize window;
        bool lineDown;
    } cases[] = {
        {"32 channels", [this] { show32(); }, {1300, 700}, false},
        {"32 channels, least window", [this] { show32(); }, {0, 0}, false},
        {"8 channels", [this] { show8(); }, {1300, 700}, false},
        {"8 channels, line down", [this] { show8(); }, {1300, 700}, true},
        {"8 channels, least window", [this] { show8(); }, {0, 0}, false},
        {"1 channel", [this] { show1(0); }, {1300, 700}, false},
    };
    // Maps a rectangle given in a widget's own coordinates into the window's coordinates. All the
    // overlap tests compare rectangles in that one space.
    auto onWindow = [this](const QWidget* w, const QRect& r) {
        return r.translated(w->mapTo(disp.get(), QPoint(0, 0)));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        // A lost line shows lblLineState above the views, which moves them down. The frames must
        // still clear every value in that layout.
        state.line = c.lineDown ? LineState{LineStatus::Lost, "COM1", "device disconnected"} : LineState{};
        // A {0, 0} window is expanded to the least size hint, so the "least window" cases use the
        // smallest size the window allows.
        disp->resize(c.window.expandedTo(disp->minimumSizeHint()));
        c.show();
        disp->findChild<QAction*>("mnuLogitv")->trigger();
        disp->findChild<QAction*>("mnuComm")->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(comm->isVisible());
        ASSERT_TRUE(log->isVisible());
        const QRect commRect = onWindow(comm, comm->rect());
        const QRect logRect = onWindow(log, log->rect());
        EXPECT_FALSE(commRect.intersects(logRect));
        // Values, captions, lamps, buttons and the 8-channel frames with their names.
        std::vector<std::pair<std::string, QRect>> shownItems;
        for (QWidget* w : disp->findChildren<QWidget*>()) {
            // Items counted as values are labels, buttons and the 8-channel frames. Unnamed
            // widgets are skipped, and so are the frames' own children.
            const bool item = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                              w->objectName().startsWith("frmAllMon");
            // What a scrolled list holds out of view is not covered either.
            const QRect seen = w->visibleRegion().boundingRect();
            if (!item || !w->isVisible() || seen.isEmpty() || w->objectName().isEmpty() || comm->isAncestorOf(w) ||
                log->isAncestorOf(w) || w == comm || w == log)
                continue;
            shownItems.emplace_back(w->objectName().toStdString(), onWindow(w, seen));
        }
        for (QTabBar* bar : disp->findChildren<QTabBar*>())
            for (int t = 0; bar->isVisible() && t < bar->count(); ++t)
                shownItems.emplace_back("tab " + bar->tabText(t).toStdString(), onWindow(bar, bar->tabRect(t)));
        // Fewer than 100 items would mean the view was hidden or empty, and the check would then
        // pass without testing anything.
        EXPECT_GT(shownItems.size(), 100u); // the view's values were in front
        EXPECT_EQ(shown("lblLineState"), c.lineDown);
        EXPECT_TRUE(disp->rect().contains(commRect));
        EXPECT_TRUE(disp->rect().contains(logRect));
        for (const auto& [name, rect] : shownItems) {
            EXPECT_FALSE(commRect.intersects(rect)) << "condition frame over " << name;
            EXPECT_FALSE(logRect.intersects(rect)) << "logging frame over " << name;
        }
        // Only the condition frame is closed. The logging frame stays open into the next case,
        // which tests that it is placed again for the new view.
        QTest::mouseClick(child<QPushButton>(comm, "cmdCommCancel"), Qt::LeftButton);
        ASSERT_FALSE(comm->isVisible());
        // The logging frame stays open and follows the next view.
    }
}

// Cancel closes the frame and keeps the conditions; the next opening shows them again.
TEST_F(MonitorViews, TheConditionFrameCancelsWithoutAChange)
{
    // The aggregate fills UnitCount, PortIndex, SpeedIndex and ReadSettingsIndex in that order, as
    // the checks after Cancel read them back.
    state.conditions = {6, 1, 0, 1};
    show32();
    auto* frame = child<QGroupBox>(disp.get(), "frmCommInit");
    disp->findChild<QAction*>("mnuComm")->trigger();
    ASSERT_TRUE(frame->isVisible());
    // Every field is changed before Cancel: ten steps up on the count, a new port, speed and read
    // choice. A field stored too early would then show up in the checks.
    child<UpDown>(frame, "updConectDev")->stepBy(10);
    child<QComboBox>(frame, "cmbPort")->setCurrentIndex(4);
    child<QComboBox>(frame, "cmbSpeed")->setCurrentIndex(3);
    child<QComboBox>(frame, "cmbRead")->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(frame, "cmdCommCancel"), Qt::LeftButton);

    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(state.conditions.UnitCount, 6);
    EXPECT_EQ(state.conditions.PortIndex, 1);
    EXPECT_EQ(state.conditions.SpeedIndex, 0);
    EXPECT_EQ(state.conditions.ReadSettingsIndex, 1);
    EXPECT_TRUE(fake.prompter.messages.empty());
    // The count is still 6, so row 6 (the seventh unit) stays hidden.
    EXPECT_FALSE(shown("frmAM32(6)"));

    // The frame is filled again from state.conditions on each opening, not from what was last
    // typed into it.
    disp->findChild<QAction*>("mnuComm")->trigger();
    EXPECT_EQ(child<QLineEdit>(frame, "lblConectDev")->text(), "6");
    EXPECT_EQ(child<QComboBox>(frame, "cmbPort")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(frame, "cmbSpeed")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(frame, "cmbRead")->currentIndex(), 1);
}

// OK stores the polling option beside the conditions and the line uses it
// from its next request; the next opening shows it.
TEST_F(MonitorViews, TheConditionFrameStoresThePollingOption)
{
    test::TempFolder folder{"main-poll"};
    show32();
    auto* frame = child<QGroupBox>(disp.get(), "frmCommInit");
    disp->findChild<QAction*>("mnuComm")->trigger();
    auto* option = child<QCheckBox>(frame, "chkAskSilentOnce");
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->isChecked());
    option->setChecked(true);
    QTest::mouseClick(child<QPushButton>(frame, "cmdCommOK"), Qt::LeftButton);

    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(state.pollOptions.AskSilentOnce);
    // Both files are read by a relative name, so they are looked up in the working directory.
    EXPECT_TRUE(decodePollOptions(test::readBytes(kPollOptionsFileName))->AskSilentOnce);
    // The conditions file must stay at its single 8-byte record. The polling option goes to its
    // own file and is not appended there.
    EXPECT_EQ(std::filesystem::file_size("KV3INIT.DAT"), 8u) << "the conditions keep their one record";
    EXPECT_TRUE(fake.prompter.messages.empty());

    disp->findChild<QAction*>("mnuComm")->trigger();
    EXPECT_TRUE(option->isChecked());
}

// The rows spread over the width the window gives them, and fewer units get taller rows.
TEST_F(MonitorViews, TheThirtyTwoChannelRowsUseTheWindow)
{
    show32();
    // childrenRect gives the width the row's cells take up, not the width of the row widget
    // itself.
    auto rowWidth = [this] { return child<QWidget>(disp.get(), "frmAM32(0)")->childrenRect().width(); };
    auto pvHeight = [this] { return w("lblAM32pv(0)")->height(); };
    const struct {
        QSize window;
        int16_t units;
    } cases[] = {{{1300, 700}, 32}, {{1800, 700}, 32}, {{1300, 700}, 8}};
    std::vector<int> widths, heights;
    for (const auto& c : cases) {
        state.conditions.UnitCount = c.units;
        disp->resize(c.window.expandedTo(disp->minimumSizeHint()));
        disp->CRTAllMon();
        QCoreApplication::processEvents();
        widths.push_back(rowWidth());
        heights.push_back(pvHeight());
        // PV stays under its heading at every size.
        const QWidget* pv = w("lblAM32pv(0)");
        // The last connected row must be shown and end inside the AllMon32View, so no row is cut
        // off at either count.
        EXPECT_TRUE(shown("frmAM32(" + std::to_string(c.units - 1) + ")"));
        EXPECT_LE(w("frmAM32(" + std::to_string(c.units - 1) + ")")->geometry().bottom(), w("AllMon32View")->height());
        EXPECT_GT(pv->width(), 0);
    }
    // With a 1300-pixel window the row must use at least 780 pixels, three fifths of it.
    EXPECT_GE(widths[0], 1300 * 3 / 5);
    EXPECT_GT(widths[1], widths[0] + 300) << "a wider window widens the columns";
    EXPECT_EQ(heights[0], heights[1]) << "32 rows keep their height";
    // Eight rows must be at least half again as tall as 32 rows. For example, a 20-pixel PV cell
    // at 32 units needs at least 30 pixels at 8.
    EXPECT_GE(heights[2], heights[0] * 3 / 2) << "8 rows are taller";
    EXPECT_GT(w("lblAM32pv(0)")->font().pixelSize(), 13);
}

TEST_F(MonitorViews, APageShowsItsUnitsNamesAndValuesAtOnce)
{
    state.conditions.UnitCount = 32;
    state.devices[26].PV = 777;
    show8(0);
    // The page change alone, without another polling pass.
    child<QTabBar>(disp.get(), "TabStrip1")->setCurrentIndex(3);
    EXPECT_EQ(child<QGroupBox>(disp.get(), "frmAllMon(2)")->title(), "Unit 26");
    EXPECT_EQ(textOf("lblAMrpv(2)"), "777");
    EXPECT_EQ(child<QTabBar>(disp.get(), "TabStrip1")->tabText(3), "24 to 31");
}

// ---- operation buttons ------------------------------------------------------------

TEST_F(MonitorViews, EachButtonQueuesItsWriteForItsUnit)
{
    struct Case {
        const char* button;
        int view; // 32, 8 (page 1) or 1 (cmbName 10)
        int16_t status;
        int code, value;
    };
    // The 8-channel buttons toggle: RUN writes RunStop 0 while running, and HOLD while holding
    // writes RunStop 1 to leave the hold. The 32-channel RUN and STOP buttons always write 1 and
    // 0, whatever the status.
    const Case cases[] = {
        {"cmdAMrun(2)", 8, kProgram, SettingCode::RunStop, 1},
        {"cmdAMrun(2)", 8, kProgram | kRunning, SettingCode::RunStop, 0},
        {"cmdAMhold(2)", 8, kProgram | kRunning, SettingCode::Hold, 1},
        {"cmdAMhold(2)", 8, kProgram | kRunning | kHolding, SettingCode::RunStop, 1},
        {"cmdAMadv(2)", 8, kProgram, SettingCode::Advance, 1},
        {"cmdAMbadv(2)", 8, kProgram, SettingCode::BackAdvance, 1},
        {"cmdAMprg(2)", 8, kProgram, SettingCode::ProgramFixed, 0},
        {"cmdAMprg(2)", 8, 0, SettingCode::ProgramFixed, 1},
        {"cmdAMat(2)", 8, kTuning, SettingCode::AutoTune, 0},
        {"cmdAMmu(2)", 8, 0, SettingCode::AutoManual, 1},
        {"cmdAMmu(2)", 8, kManual, SettingCode::AutoManual, 0},
        {"cmdSelrun", 1, kProgram, SettingCode::RunStop, 1},
        {"cmdSelhold", 1, kProgram | kHolding, SettingCode::RunStop, 1},
        {"cmdSeladv", 1, kProgram, SettingCode::Advance, 1},
        {"cmdSelbadv", 1, kProgram, SettingCode::BackAdvance, 1},
        {"cmdSelprg", 1, kProgram, SettingCode::ProgramFixed, 0},
        {"cmdSelat", 1, 0, SettingCode::AutoTune, 1},
        {"cmdSelmanu", 1, 0, SettingCode::AutoManual, 1},
        {"cmdAM32run(10)", 32, kProgram | kRunning, SettingCode::RunStop, 1},
        {"cmdAM32stop(10)", 32, kProgram, SettingCode::RunStop, 0},
    };
    // Unit 10 is page 1 frame 2 on the 8-channel view, hence the (2) buttons, and it is index 10
    // on the 32-channel view.
    const int unit = 10;
    for (const Case& c : cases) {
        state.devices[unit].Status = c.status;
        // Each case starts from a line with no job pending and a cleared edit, so the checks see
        // only this click's write.
        writeSent(line);
        state.edit = {};
        if (c.view == 8)
            show8(1);
        else if (c.view == 1)
            show1(unit);
        else
            show32();
        auto* b = child<QPushButton>(disp.get(), c.button);
        ASSERT_NE(b, nullptr) << c.button;
        b->click();
        EXPECT_EQ(line.pendingJob(), PendingJobValue::Write) << c.button;
        EXPECT_EQ(line.pendingWrite()->Unit, unit) << c.button;
        EXPECT_EQ(line.pendingWrite()->Code, c.code) << c.button;
        EXPECT_EQ(line.pendingWrite()->Value, c.value) << c.button;
    }
    EXPECT_TRUE(fake.prompter.messages.empty());
}

TEST_F(MonitorViews, RefusedOperationsSayWhyAndQueueNothing)
{
    struct Case {
        const char* button;
        int view;
        int16_t status;
    };
    // The unit refuses three things with no write sent: advancing or going back a step while
    // tuning, and a program/fixed switch while in manual.
    const Case cases[] = {{"cmdAMadv(3)", 8, kProgram | kTuning}, {"cmdAMbadv(3)", 8, kProgram | kTuning},
                          {"cmdAMprg(3)", 8, kProgram | kManual}, {"cmdSeladv", 1, kProgram | kTuning},
                          {"cmdSelbadv", 1, kProgram | kTuning},  {"cmdSelprg", 1, kManual}};
    for (const Case& c : cases) {
        state.devices[3].Status = c.status;
        writeSent(line);
        state.edit = {};
        fake.prompter.messages.clear();
        if (c.view == 8)
            show8(0);
        else
            show1(3);
        child<QPushButton>(disp.get(), c.button)->click();
        EXPECT_EQ(line.pendingJob(), PendingJobValue::None) << c.button;
        // The refusal comes from the window as a box with kOperationRefused and nothing else.
        EXPECT_EQ(fake.prompter.messageTexts(), std::vector<std::string>{kOperationRefused}) << c.button;
    }
}

TEST_F(MonitorViews, TheLastPressBeforeTheTickWins)
{
    show8(0);
    state.devices[1].Status = kProgram;
    state.devices[6].Status = kProgram;
    // Two presses with no tick between them leave one pending write, that of the second press. The
    // first is replaced, not queued.
    child<QPushButton>(disp.get(), "cmdAMrun(1)")->click();
    child<QPushButton>(disp.get(), "cmdAMat(6)")->click();
    EXPECT_EQ(line.pendingWrite()->Unit, 6);
    EXPECT_EQ(line.pendingWrite()->Code, SettingCode::AutoTune);
}

// ---- manual output ------------------------------------------------------------------

TEST_F(MonitorViews, TheManualSpinControlWritesOnlyInManualOutput)
{
    const int unit = 5;
    for (const char* spinName : {"updAMman(5)", "updSelman"}) {
        // An output high limit (FOlh) of 100 gives a spin maximum of 1000. The spin counts in
        // tenths, so ManualMV 250 reads "25.0".
        state.settings.unit[unit].fixed.FOll = 0;
        state.settings.unit[unit].fixed.FOlh = 100;
        state.devices[unit].ManualMV = 250;
        state.devices[unit].ManualMVSync = true;
        state.devices[unit].Status = 0; // automatic output
        writeSent(line);
        const bool onPage = std::string(spinName) != "updSelman";
        onPage ? show8(0) : show1(unit);
        auto* spin = child<ManualOutputSpin>(disp.get(), spinName);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), 250) << "follows the device while in sync";
        EXPECT_EQ(spin->text(), "25.0");
        EXPECT_EQ(spin->maximum(), 1000);

        // The value change is ignored in automatic output: no write is queued, and ManualMV and
        // its sync flag are left alone.
        spin->setValue(300); // automatic: ignored
        EXPECT_EQ(line.pendingJob(), PendingJobValue::None) << spinName;
        EXPECT_EQ(state.devices[unit].ManualMV, 250) << spinName;
        EXPECT_TRUE(state.devices[unit].ManualMVSync);

        state.devices[unit].Status = kManual;
        onPage ? show8(0) : show1(unit);
        EXPECT_EQ(spin->value(), 250) << "the refresh puts the device's value back";
        // In manual, a change both queues the ManualOutput write and stores 420 in ManualMV.
        // Clearing ManualMVSync stops later redraws from overwriting the spin.
        spin->setValue(420);
        EXPECT_EQ(line.pendingJob(), PendingJobValue::Write) << spinName;
        EXPECT_EQ(line.pendingWrite()->Unit, unit);
        EXPECT_EQ(line.pendingWrite()->Code, SettingCode::ManualOutput);
        EXPECT_EQ(line.pendingWrite()->Value, 420);
        EXPECT_EQ(state.devices[unit].ManualMV, 420);
        EXPECT_FALSE(state.devices[unit].ManualMVSync);

        // The device still reports the old value until the write is sent.
        state.devices[unit].ManualMV = 250;
        onPage ? show8(0) : show1(unit);
        EXPECT_EQ(spin->value(), 420) << "not overwritten while the user adjusts it";
    }
}

TEST_F(MonitorViews, TheManualValueLabelOpensTheKeypadOnlyInManualOutput)
{
    state.devices[2].Status = kManual;
    show8(0);
    // The first double-click comes while in manual and opens the keypad for unit 2. The second
    // comes after the return to automatic and must open nothing, so one call is expected.
    QTest::mouseDClick(w("lblAMmanu(2)"), Qt::LeftButton);
    // A double-click that arrives after the unit went back to automatic output.
    state.devices[2].Status = 0;
    show1(2);
    // The signal is emitted directly, so the guard inside the slot is tested without the mouse.
    emit child<ClickLabel>(disp.get(), "lblSelmanumv")->doubleClicked();
    EXPECT_EQ(hooks.unitsOf("openKeypadForManualOutput"), std::vector<int>{2});
}

// ---- pattern choice -----------------------------------------------------------------

TEST_F(MonitorViews, PatternLabelsOpenTheKeypadOnlyWhileStoppedAndAutomatic)
{
    struct Case {
        int16_t status;
        bool opens;
    };
    // The keypad opens only when the program is stopped and in automatic output. Running or manual
    // disables the 8-channel pattern label and opens nothing from any view.
    for (const Case& c : {Case{kProgram, true}, Case{kProgram | kRunning, false}, Case{kProgram | kManual, false}}) {
        state.devices[11].Status = c.status;
        // A pending write and a filled edit stand in for a press still waiting for the tick.
        // Opening the keypad must not change the edit.
        line.submitWrite({}); // a write still waiting for the tick
        state.edit.EditUnit = 4;
        state.edit.EditCode = SettingCode::RunStop;
        hooks.calls.clear();
        show8(1);
        // Unit 11 is page 1 frame 3, and index 11 on the 32-channel view.
        EXPECT_EQ(w("lblAMrptn(3)")->isEnabled(), c.opens);
        QTest::mouseDClick(w("lblAMrptn(3)"), Qt::LeftButton);
        show1(11);
        QTest::mouseDClick(w("lblSelptn"), Qt::LeftButton);
        show32();
        QTest::mouseDClick(w("lblAM32ptn(11)"), Qt::LeftButton);
        const std::vector<int> expected = c.opens ? std::vector<int>{11, 11, 11} : std::vector<int>{};
        EXPECT_EQ(hooks.unitsOf("openKeypadForPattern"), expected) << c.status;
        // Opening the keypad leaves the waiting write alone.
        EXPECT_EQ(state.edit.EditUnit, 4);
        EXPECT_EQ(state.edit.EditCode, SettingCode::RunStop);
    }
}

// ---- the 1 channel screen -----------------------------------------------------------

// The line's thread runs the receive; the window waits for it with its events
// running, so the choice is held until it has ended.
TEST_F(MonitorViews, ChoosingAUnitReceivesItsSettingsWithTheChoiceHeld)
{
    auto* names = child<QComboBox>(disp.get(), "cmbName");
    std::vector<bool> choiceEnabled; // during each receive
    // The hook runs inside each receive and records whether the unit choice was enabled at that
    // moment.
    hooks.duringReceive = [&](int) { choiceEnabled.push_back(names->isEnabled()); };
    tab1->setCurrentIndex(1);
    const int refreshes = hooks.refreshes;
    names->setCurrentIndex(7);
    EXPECT_EQ(hooks.unitsOf("receiveUnitSettings"), std::vector<int>{7});
    EXPECT_EQ(choiceEnabled, std::vector<bool>{false});
    EXPECT_TRUE(names->isEnabled());
    // The receive is waited for inside setCurrentIndex: the hook has run and the combo is enabled
    // again before the next line.
    EXPECT_EQ(disp->selectedUnit(), 7);
    EXPECT_GT(hooks.refreshes, refreshes) << "the views show what was received";

    // A choice that arrives during a receive anyway starts no receive of its own.
    hooks.duringReceive = [&](int) { names->setCurrentIndex(5); };
    // The nested choice of 5, made during the receive for 3, starts no receive of its own. The
    // list of receives holds only 7 and 3.
    names->setCurrentIndex(3);
    EXPECT_EQ(hooks.unitsOf("receiveUnitSettings"), (std::vector<int>{7, 3}));
    EXPECT_TRUE(names->isEnabled());
    hooks.duringReceive = {};

    // Losing the choice selects unit 0 again.
    names->setCurrentIndex(-1);
    EXPECT_EQ(names->currentIndex(), 0);
    EXPECT_EQ(disp->selectedUnit(), 0);
    EXPECT_EQ(hooks.unitsOf("receiveUnitSettings").back(), 0);

    // Fewer units: the list is refilled and a choice beyond it falls back to 0.
    names->setCurrentIndex(12);
    state.conditions.UnitCount = 6;
    disp->NameSet();
    EXPECT_EQ(names->count(), 6);
    EXPECT_EQ(names->itemText(5), "Unit 5");
    EXPECT_EQ(disp->selectedUnit(), 0);
    EXPECT_EQ(hooks.unitsOf("receiveUnitSettings").back(), 0);
}

TEST_F(MonitorViews, TimeSignalLampsCarryTheSelectedUnitsNames)
{
    state.types[6].TsAbsent = 0;
    show1(6);
    EXPECT_EQ(textOf("lblSelts(0)"), "Sig6.1");
    EXPECT_EQ(textOf("lblSelts(7)"), "Sig6.8");
    // Tsnameset alone relabels the lamps from state.names, with no view switch.
    state.names[6].timeSignal[2] = "Door";
    disp->Tsnameset();
    EXPECT_EQ(textOf("lblSelts(2)"), "Door");
}

TEST_F(MonitorViews, TheTimeSignalNameButtonIsGuardedByTheLogin)
{
    // With the login refused, the click reaches loginGuard and stops there. Once it is granted,
    // the names window opens for the chosen unit 4.
    hooks.loginGranted = false;
    state.types[4].TsAbsent = 0;
    show1(4);
    hooks.calls.clear();
    auto* button = child<QPushButton>(disp.get(), "cmdTSname");
    button->click();
    EXPECT_EQ(hooks.names(), std::vector<std::string>{"loginGuard"});
    hooks.loginGranted = true;
    button->click();
    EXPECT_EQ(hooks.unitsOf("openTimeSignalNames"), std::vector<int>{4});
}

TEST_F(MonitorViews, ParametersOfTheExecutingStep)
{
    const int unit = 7;
    state.types[unit].InputType = 6; // one decimal
    state.types[unit].TsAbsent = 0;
    state.types[unit].DxOption = 1;
    UnitSettings& s = state.settings.unit[unit];
    StepSettings& st = s.pattern[2].step[4];
    // The step's block numbers pick the rows: Pbk 3 picks the PID block, Abk 5 the alarm block,
    // Obk 6 the output block and Wbk 8 the wait block. Ts[0] 9 picks time-signal block 9.
    st.Pbk = 3;
    st.Abk = 5;
    st.Obk = 6;
    st.Wbk = 8;
    st.Ts[0] = 9;
    // Shown with input type 6: P 125 as "12.5", I 240 unchanged, PB 15 as "1.5". Wait 30 shows as
    // "3.0" and alarm A1 505 as "50.5". The output high limit 90 and rate 12 are shown whole.
    s.block[3] = {.P = 125, .I = 240, .D = 60, .Arw = 70, .PB = 15};
    s.block[5].A1 = 505;
    s.block[6].Olh = 90;
    s.block[6].Orat = 12;
    s.block[8].Wait = 30;
    // Times split by 60: Tson 65 gives "01:05" and Tsoff 150 gives "02:30".
    s.tsblock[9] = {.Tsoff = 150, .Tson = 65};
    s.fixed.FP = 33;
    s.fixed.FOlh = 80;
    state.devices[unit].Status = kProgram | kRunning;
    // The high nibble 4 is the step and the low nibble 2 is the pattern, so the settings come from
    // pattern[2].step[4].
    state.devices[unit].PatternStep = 0x42; // pattern 2, step 4
    show1(unit);
    EXPECT_EQ(textOf("lblSelblk(0)"), "3");
    EXPECT_EQ(textOf("lblSelpid(0)"), "12.5");
    EXPECT_EQ(textOf("lblSelpid(1)"), "240");
    EXPECT_EQ(textOf("lblSelpid(4)"), "1.5");
    EXPECT_EQ(textOf("lblSelblk(1)"), "5");
    EXPECT_EQ(textOf("lblSelalm(0)"), "50.5");
    EXPECT_EQ(textOf("lblSout(0)"), "90");
    EXPECT_EQ(textOf("lblSout(4)"), "12");
    EXPECT_EQ(textOf("lblSelblk(3)"), "8");
    EXPECT_EQ(textOf("lblSwait"), "3.0");
    EXPECT_EQ(textOf("lblStson(0)"), "01:05");
    EXPECT_EQ(textOf("lblStsoff(0)"), "02:30");

    // Fixed-value mode runs on the fixed-value parameters.
    state.devices[unit].Status = 0;
    show1(unit);
    EXPECT_EQ(textOf("lblSelpid(0)"), "3.3");
    EXPECT_EQ(textOf("lblSout(0)"), "80");
}

TEST_F(MonitorViews, TheStepProfileMarksTheCurrentStepWhileRunningInAutomatic)
{
    const int unit = 1;
    UnitSettings& s = state.settings.unit[unit];
    s.other.Sl = 0;
    s.other.Sh = 1000;
    s.other.Stsv = 0;
    // The SV limits 0 and 1000 span the drawing's height. Steps 6 to 9 fall back to 0, at the same
    // height as the start SV.
    const std::array<int16_t, 10> svs{100, 500, 500, 1000, 800, 300, 0, 0, 0, 0};
    for (int i = 0; i < kSteps; ++i)
        s.pattern[3].step[i].StepSV = svs[i];
    // Pattern 0's step 0 is set to the top limit, so a profile drawn from the wrong pattern would
    // move pts[1].
    s.pattern[0].step[0].StepSV = 1000; // another pattern: must not be drawn
    DeviceRow& d = state.devices[unit];
    // Step 2 of pattern 3 is running, and the marker is expected on it only while running in
    // automatic.
    d.PatternStep = 0x23; // pattern 3, step 2
    struct Case {
        int16_t status;
        std::optional<int> marker;
    };
    for (const Case& c : {Case{kProgram | kRunning, 2}, Case{kProgram | kRunning | kManual, std::nullopt},
                          Case{kProgram, std::nullopt}}) {
        d.Status = c.status;
        d.RunPattern = 3;
        show1(unit);
        auto* profile = child<StepProfile>(disp.get(), "picSprog");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->marker(), c.marker) << c.status;
        const std::vector<QPointF> pts = profile->points();
        // The profile has eleven points: the start SV, then the ten steps in order. pts[i + 1] is
        // step i.
        ASSERT_EQ(pts.size(), 11u);
        // Higher set values are drawn higher; equal ones level; the limits span the height.
        EXPECT_LT(pts[4].y(), pts[2].y()); // step 3 (1000) above step 1 (500)
        EXPECT_DOUBLE_EQ(pts[2].y(), pts[3].y());
        EXPECT_GT(pts[1].y(), pts[2].y());
        EXPECT_DOUBLE_EQ(pts[0].y(), pts[7].y()); // start SV 0 and step 6 at 0
        EXPECT_LT(pts[0].x(), pts[10].x());
    }
}

TEST_F(MonitorViews, TheChartIsFedAfterEveryPassEvenBehindAnotherTab)
{
    // Three units: the chart shows name labels 0 to 2 and hides label 3 onward.
    state.conditions.UnitCount = 3;
    state.types[2].InputType = 6;
    state.devices[2].PV = 1234;
    state.devices[2].SV = 1000;
    state.devices[2].Status = kProgram | kStepMark;
    show32(); // the 1 channel screen is not in front
    auto* chart = child<KVChart>(disp.get(), "KVChart1");
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(child(chart, "lblName(2)")->isHidden()); // three units shown
    EXPECT_TRUE(child(chart, "lblName(3)")->isHidden());
    // The chart's captions use the unit's input type: PV 1234 and SV 1000 with type 6 read "123.4"
    // and "100.0". The status word is passed through whole.
    EXPECT_EQ(chart->pvCaption(2), "123.4");
    EXPECT_EQ(chart->svCaption(2), "100.0");
    EXPECT_EQ(chart->statCaption(2), kProgram | kStepMark);
}

// ---- the wait window ------------------------------------------------------------

TEST(WaitWindow, ShowsTheOnDemandReceiveAndItsProgress)
{
    test::qtApp();
    ProgramState state;
    state.conditions.UnitCount = 4;
    LineOwner line(state);
    // A connected, open line lets readUnitSettings send on the fake link and not refuse.
    line.setMode(CommModeValue::Connected);
    line.lineUp();
    test::FakeHost fake;
    test::FakeLink link;
    WaitDisp wait;
    // The WaitDisp follows the line's receive through these events and is shown and hidden with
    // it.
    const WaitDispEvents followed(wait, line);
    std::vector<bool> shownStates;
    DeviceCommands commands(state, line, link, fake.host);
    test::GatedLine gated(commands);
    // Whether the window was up at each request of the receive (as the
    // windows see it while the request is on the wire), and after it.
    auto look = [&] {
        // Records only changes in visibility, so {true, false} means it was shown for every
        // request of the receive and hidden once it ended.
        if (shownStates.empty() || shownStates.back() != wait.isVisible())
            shownStates.push_back(wait.isVisible());
    };
    // Each request runs the windows' events before answering with value 0001, so the wait window
    // is sampled while the request is on the wire.
    link.responder = [&](const test::SentRequest& r) {
        gated.windows(look);
        return test::ackValue(r.item, "0001");
    };
    EXPECT_EQ(gated.readUnitSettings(3), ReceiveResult::Complete);
    gated.windows(look);
    EXPECT_EQ(shownStates, (std::vector<bool>{true, false}));
    // A full receive of one unit's settings takes more than 1000 requests here, which is enough
    // for the progress bar to step.
    EXPECT_GT(link.sent.size(), 1000u);
    EXPECT_EQ(wait.windowTitle(), "Wait for a moment");
    EXPECT_EQ(wait.progress()->objectName(), "PrgWait");
    EXPECT_EQ(wait.progress()->value(), wait.progress()->maximum()); // the bar reached its end
    EXPECT_TRUE(wait.isModal());
}

// Room for a window frame and a task bar on a 1366 x 768 screen, on every view.
TEST_F(MonitorViews, TheWindowFitsASmallLaptopScreen)
{
    for (int tab : {0, 1}) {
        tab1->setCurrentIndex(tab);
        const QSize least = disp->minimumSizeHint().expandedTo(disp->minimumSize());
        // 16 pixels of width are left for the window frame and 60 pixels of height for the frame
        // and a task bar, checked for both values of SSTab1.
        EXPECT_LE(least.width(), 1366 - 16) << "tab " << tab;
        EXPECT_LE(least.height(), 768 - 60) << "tab " << tab;
        EXPECT_LE(disp->width(), 1366 - 16);
        EXPECT_LE(disp->height(), 768 - 60);
    }
}

// The line's windows have a menu of their own, between User and Help.
TEST_F(MonitorViews, TheLineMenuOpensTheLinesWindows)
{
    QStringList menus;
    for (QAction* a : disp->menuBar()->actions())
        menus << a->menu()->objectName();
    // A menu entry without a submenu would make a->menu() null. The order shows the Line menu
    // between mnuUSE and mnuHelp.
    EXPECT_EQ(menus, (QStringList{"mnuFI", "mnuSET", "mnuDisp", "mnuUSE", "mnuLine", "mnuHelp"}));
    EXPECT_EQ(disp->findChild<QMenu*>("mnuLine")->title(), "Line(&L)");

    QAction* status = disp->findChild<QAction*>("mnuLineStatus");
    QAction* frames = disp->findChild<QAction*>("mnuFrameMonitor");
    ASSERT_TRUE(status && frames);
    EXPECT_EQ(status->text(), "Communication status(&S)");
    EXPECT_EQ(frames->text(), "Frame monitor(&F)");
    hooks.calls.clear();
    frames->trigger();
    status->trigger();
    // The hooks are called in trigger order, frame monitor first. Neither entry asks for the
    // login.
    EXPECT_EQ(hooks.names(), (std::vector<std::string>{"openFrameMonitor", "openLineStatus"}));
}

// Every menu entry reaches its window; the ones behind the login ask it first
// and open nothing when it is refused.
TEST_F(MonitorViews, MenuEntriesReachTheirWindowsBehindTheLoginWhereGuarded)
{
    const struct {
        const char* entry;
        const char* hook;
        bool guarded;
    } entries[] = {
        {"mnupsel", "choosePrinter", false},        {"mnuPrint", "printWindow", false},
        {"mnuName", "openChannelNames", true},      {"mnuSetDisp", "openSettingWindow", true},
        {"mnuHyst", "openHistory", false},          {"mnuPassChg", "openPasswordRegistration", false},
        {"mnuLineStatus", "openLineStatus", false}, {"mnuFrameMonitor", "openFrameMonitor", false},
        {"mnuWriteQueue", "openWriteQueue", false}, {"mnuPublish", "openPublishing", true},
        {"mnuAbout", "openVersion", false},
    };
    // Every entry is run with the login granted and then refused. Unguarded entries must call
    // their hook both times, and guarded ones only when granted.
    for (const bool granted : {true, false}) {
        hooks.loginGranted = granted;
        for (const auto& e : entries) {
            SCOPED_TRACE(std::string(e.entry) + (granted ? ", login granted" : ", login refused"));
            hooks.calls.clear();
            QAction* action = disp->findChild<QAction*>(e.entry);
            ASSERT_NE(action, nullptr);
            action->trigger();
            std::vector<std::string> expected;
            if (e.guarded)
                expected.push_back("loginGuard");
            if (!e.guarded || granted)
                expected.push_back(e.hook);
            EXPECT_EQ(hooks.names(), expected);
        }
    }
    // The printer is chosen over the main window, and the main window is printed.
    EXPECT_EQ(hooks.windows, (std::vector<QWidget*>{disp.get(), disp.get(), disp.get(), disp.get()}));
}

// End and the window's close ask first; only a Yes asks the program to quit.
TEST_F(MonitorViews, ClosingAsksAndOnlyAYesQuits)
{
    struct Case {
        const char* how;
        bool yes;
    };
    // Only the third case answers Yes. The first two test the menu and the window's own close with
    // a No.
    for (const Case& c : {Case{"End", false}, Case{"close", false}, Case{"End", true}}) {
        SCOPED_TRACE(std::string(c.how) + (c.yes ? ", Yes" : ", No"));
        hooks.calls.clear();
        fake.prompter.questions.clear();
        fake.prompter.yesNoAnswers = {c.yes};
        if (std::string(c.how) == "End")
            disp->findChild<QAction*>("mnuEnd")->trigger();
        else
            disp->close();
        ASSERT_EQ(fake.prompter.questions.size(), 1u);
        EXPECT_EQ(fake.prompter.questions[0].text, "Do you want to close the Vantrel? ");
        EXPECT_EQ(fake.prompter.questions[0].title, "Vantrel completion");
        EXPECT_EQ(hooks.names(), c.yes ? std::vector<std::string>{"requestQuit"} : std::vector<std::string>{});
        // A Yes only asks the program to quit. The window stays up, as the program ends it later.
        EXPECT_TRUE(disp->isVisible()) << "the program closes the window when it ends";
    }
    // Once the quit was asked for, the window's close goes through without a second question.
    fake.prompter.questions.clear();
    // After requestQuit, close is accepted straight away and asks no second question.
    EXPECT_TRUE(disp->close());
    EXPECT_TRUE(fake.prompter.questions.empty());
}

// Writes not sent yet are named in the close question: closing drops them.
TEST_F(MonitorViews, TheCloseQuestionNamesTheWritesNotSentYet)
{
    line.lineUp();
    WriteRequest run;
    run.Unit = 3;
    run.Code = SettingCode::RunStop;
    run.Value = 1;
    // The write must be accepted onto the open line before End, so that the close question has
    // something to list.
    ASSERT_EQ(line.submitWrite(run), LineRefusal::None);
    fake.prompter.yesNoAnswers = {false};
    disp->findChild<QAction*>("mnuEnd")->trigger();
    ASSERT_EQ(fake.prompter.questions.size(), 1u);
    // The pending write is listed by the unit's name and number, the code's name, its item number
    // and the value. Unit 3's name is "Unit 3" from the fixture.
    EXPECT_EQ(fake.prompter.questions[0].text,
              "Do you want to close the Vantrel? \n\nThese values have not been written to the units yet; closing "
              "drops them:\nUnit 3 (unit 3): RunStop (item 0042) = 1");
    EXPECT_TRUE(line.writesWaiting()) << "No: nothing is dropped";
}

// A main window with its logger over a program folder holding KV3CHART.DAT.
struct LoggingWindow {
    // The Logging subfolder and a chart file written from the defaults, with the given interval,
    // exist before the logger is built. The window is created later by open, after the test has
    // prepared the logger.
    LoggingWindow(const char* folderName, int16_t units, int16_t interval) : folder(folderName)
    {
        test::qtApp();
        std::filesystem::create_directory(folder.path() / "Logging");
        state.conditions.UnitCount = units;
        setChartDefaults(state);
        state.log.LogInterval = interval;
        // The chart file is written in binary mode, so encodeChartFile's bytes reach the disk
        // unchanged.
        std::ofstream(folder.path() / "KV3CHART.DAT", std::ios::binary) << encodeChartFile(state);
        logger = std::make_unique<CsvLogger>(state, fake.host, folder.path().string());
    }
    MainDisp& open()
    {
        disp =
            std::make_unique<MainDisp>(MainDispContext{state, fake.host, line, *logger, folder.path().string(), hooks});
        return *disp;
    }

    test::TempFolder folder;
    ProgramState state;
    test::FakeHost fake;
    LineOwner line{state};
    std::unique_ptr<CsvLogger> logger;
    test::RecordingMainDispHooks hooks;
    std::unique_ptr<MainDisp> disp;
};

// The logging entries show what the logger holds after each click.
TEST(LoggingMenus, FollowTheLoggerThroughStartAndStop)
{
    LoggingWindow w("logmenu", 1, 1);
    // The logger is told the window is loaded before the window exists, so the window must take
    // its menu state from the logger when it is built.
    w.logger->mainWindowLoaded();
    MainDisp& disp = w.open();
    QAction* start = disp.findChild<QAction*>("mnulogin");
    QAction* name = disp.findChild<QMenu*>("mnuLogname")->menuAction();
    QAction* nameDefault = disp.findChild<QAction*>("mnuLognameD");
    QAction* interval = disp.findChild<QAction*>("mnuLogitv");

    // After a default name, Start is enabled. While logging, the name and interval entries are
    // disabled. Stopping enables them again, and Start stays enabled throughout.
    const struct {
        const char* click;
        QAction* entry;
        bool started, startEnabled, nameEnabled, intervalEnabled;
    } steps[] = {
        {"default name", nameDefault, false, true, true, true},
        {"start", start, true, true, false, false},
        {"stop", start, false, true, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        step.entry->trigger();
        const LogMenuState& m = w.logger->menu();
        EXPECT_EQ(m.LoginChecked, step.started);
        // The check mark on Start follows the logger's LoginChecked both ways.
        EXPECT_EQ(start->isChecked(), step.started);
        EXPECT_EQ(start->isEnabled(), step.startEnabled);
        EXPECT_EQ(name->isEnabled(), step.nameEnabled);
        EXPECT_EQ(interval->isEnabled(), step.intervalEnabled);
        // The default-name choice stays checked through start and stop.
        EXPECT_TRUE(nameDefault->isChecked());
    }
    EXPECT_TRUE(w.fake.prompter.messages.empty());
}

TEST(LoggingIntervalFrame, ShowsStepsAndStoresTheIntervalClearOfTheViews)
{
    LoggingWindow w("logitv", 32, 5);
    // The frame's shown value comes from the logger's shown interval, here 5, which is set before
    // the window is built.
    w.logger->setShownInterval(w.state.log.LogInterval);
    MainDisp& disp = w.open();
    disp.resize(1180, 720);
    disp.show();
    disp.CRTAllMon();

    auto* frame = child<QGroupBox>(&disp, "frmLogitv");
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isVisible());
    disp.findChild<QAction*>("mnuLogitv")->trigger();
    ASSERT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->title(), "Loging time interval setting");
    auto* shownValue = child<QLabel>(frame, "lblLogitv");
    EXPECT_EQ(shownValue->text(), "5");

    // Over no row of the 32-unit monitor, not even the last one.
    const QRect onWindow(frame->mapTo(&disp, QPoint(0, 0)), frame->size());
    for (const char* name : {"frmAM32(0)", "frmAM32(31)"}) {
        QWidget* row = child(&disp, name);
        const QRect rowRect(row->mapTo(&disp, QPoint(0, 0)), row->childrenRect().size());
        EXPECT_FALSE(onWindow.intersects(rowRect)) << name;
    }

    auto* updown = child<UpDown>(frame, "updLogitv");
    // Ten steps down from 5 stop at the least interval, 1. Then 29 steps up from 1 give 30, with
    // no upper stop reached.
    updown->stepBy(-10); // held at the least interval
    EXPECT_EQ(shownValue->text(), "1");
    updown->stepBy(29);
    EXPECT_EQ(shownValue->text(), "30");
    // The up-down changes only the shown value. state.log and the file change only on OK.
    EXPECT_EQ(w.state.log.LogInterval, 5); // not in force before OK
    QTest::mouseClick(child<QPushButton>(frame, "cmdLogitvOK"), Qt::LeftButton);
    EXPECT_EQ(w.state.log.LogInterval, 30);
    // OK also writes the new interval into KV3CHART.DAT, where it is read back from the record at
    // offset 136.
    EXPECT_EQ(readChartRecord16((w.folder.path() / "KV3CHART.DAT").string(), 136), 30);
    EXPECT_FALSE(frame->isVisible());
}

} // namespace
