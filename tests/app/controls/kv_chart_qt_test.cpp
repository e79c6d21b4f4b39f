/*
 * Tests the Qt chart window by building a KVChart over a ProgramState that holds chart defaults
 * and default unit names, with those settings already saved to the chart file in a temporary
 * folder. Each test drives the child controls by their object names. It then checks captions,
 * enabled state, the sampling timer, the legend layout and plotted pixels, and the records the
 * chart writes back to its file. The fixture builds the chart only on first use, so a test can
 * change `state` before its first `chart()` or `get()` call and the new chart takes those values
 * up.
 */
#include "controls/kv_chart_qt.h"

#include "config/name_file.h"
#include "controls/chart_file.h"
#include "controls/up_down_qt.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "platform/binary_file.h"
#include "temp_folder.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vantrel {
namespace {

using test::child;
using test::readBytes;
using test::writeBytes;

// Unpacks a colour whose red sits in the low byte, green in the next and blue in the third. For
// example, 0x302010 gives QColor(0x10, 0x20, 0x30).
QColor qColour(uint32_t rgb) { return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

// Gives each test a fresh folder, state and prompter. The chart widget itself is created lazily by
// `chart()`.
class KVChartTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last, after `m_chart`. The chart file therefore stays in
    // place for as long as the chart exists.
    test::TempFolder folder{"chart"};

    // Writes the encoded default settings before any chart exists. The chart thus starts from a
    // known file, and `fileRecord` has something to read even before a control writes.
    void SetUp() override
    {
        test::qtApp();
        setChartDefaults(state);
        state.names = defaultUnitNames();
        // Saved after both defaults are set, so the file matches the state the chart is built
        // from.
        writeBytes(kChartFileName, encodeChartFile(state));
    }

    // Any call to `get`, `click` or `clickArrow` creates the chart here. State edits meant for the
    // chart must come before the first of those calls.
    KVChart& chart()
    {
        if (!m_chart) {
            m_chart = std::make_unique<KVChart>(state, prompter);
            // Resized to its size hint and shown, so that geometry, `isVisibleTo` and grab checks
            // see a laid-out window.
            m_chart->applyChartSettings();
            m_chart->resize(m_chart->sizeHint());
            m_chart->show();
        }
        return *m_chart;
    }

    // A missing child is reported by name as a test failure, and null is still returned to the
    // caller.
    template <class T = QWidget> T* get(const char* name)
    {
        T* found = child<T>(&chart(), name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name) { get<QAbstractButton>(name)->click(); }
    // Finds the tool button named "up" or "down" inside the named UpDown.
    void clickArrow(const char* upDown, const char* arrow) { child<QToolButton>(get(upDown), arrow)->click(); }

    // Records are numbered from 1, each taking 4 bytes, so record 3 is read at byte offset 8. The
    // file is read again on each call and so reflects the chart's latest write.
    static int32_t fileRecord(int record)
    {
        return *getInt32LE(readBytes(kChartFileName), static_cast<std::size_t>(4 * (record - 1)));
    }

    ProgramState state;
    test::ScriptedPrompter prompter;

private:
    std::unique_ptr<KVChart> m_chart;
};

TEST_F(KVChartTest, ChildControlsCarryTheirNamesAndCaptions)
{
    struct Caption {
        const char* name;
        const char* text;
    };
    // clang-format off
    const Caption labels[] = {
        {"lblMsg", "Chart stanby"}, {"lblSec", "(sec)"},  {"lblChartSpeed", "Record period"},
        {"lblHi", "High"},          {"lblLo", "Low"},
        {"lblXscal(11)", "Min"},    {"lblXscal(10)", "750"}, {"lblYscal(1)", "200"}, {"lblPv(0)", "0"},
        {"lblSV(31)", "0"},
    };
    // clang-format on
    for (const Caption& c : labels)
        EXPECT_EQ(get<QLabel>(c.name)->text(), c.text) << c.name;
    // These three values are QLineEdit boxes rather than labels, because they can be typed into.
    const Caption boxes[] = {{"lblChartitv", "5"}, {"lblSH", "400"}, {"lblSL", "0"}};
    for (const Caption& c : boxes)
        EXPECT_EQ(get<QLineEdit>(c.name)->text(), c.text) << c.name;
    const Caption buttons[] = {
        {"cmdRUN", "Start"},
        {"cmdStop", "Stop"},
        {"cmdChartsel", "It chooses the item and the channel which executes a chart."},
        {"optLong", "Long"},
        {"optShort", "Short"},
        {"cmdColor", "Select the device number of which color you want to change first, then click this button."},
        {"cmdSelend", "Selection completed"},
    };
    for (const Caption& c : buttons)
        EXPECT_EQ(get<QAbstractButton>(c.name)->text(), c.text) << c.name;
    const Caption frames[] = {
        {"frmXScale", "X scal"}, {"frmYScale", "Y scal"}, {"frmChartsel", "The channel selection to execute a chart"}};
    for (const Caption& c : frames)
        EXPECT_EQ(get<QGroupBox>(c.name)->title(), c.text) << c.name;

    struct Range {
        const char* name;
        int minimum, maximum, value;
    };
    // Each row holds the arrows' minimum, maximum and starting value. The starting values match
    // the boxes above.
    const Range ranges[] = {{"updChartitv", 1, 60, 5}, {"updSH", -200, 2000, 400}, {"updSL", -200, 2000, 0}};
    for (const Range& r : ranges) {
        auto* upDown = get<UpDown>(r.name);
        EXPECT_EQ((std::array{upDown->minimum(), upDown->maximum(), upDown->value()}),
                  (std::array{r.minimum, r.maximum, r.value}))
            << r.name;
    }
    for (int i = 0; i < kChartChannels; ++i)
        EXPECT_NE(child<QPushButton>(&chart(), QStringLiteral("cmdDev(%1)").arg(i).toUtf8().constData()), nullptr) << i;
    EXPECT_NE(get<QWidget>("picCanbus"), nullptr);
    EXPECT_NE(chart().findChild<QTimer*>("timChart"), nullptr);
    EXPECT_TRUE(get<QRadioButton>("optLong")->isChecked());
    // The channel selection frame starts hidden and is opened only by `cmdChartsel`.
    EXPECT_FALSE(get("frmChartsel")->isVisibleTo(&chart()));
}

TEST_F(KVChartTest, StartWithNoChannelShowsTheMessageAndStaysInStandby)
{
    // The defaults select no channel, so Start refuses, shows one message and leaves the timer
    // off.
    click("cmdRUN");
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{"The channel for chart plotting was not chosen."});
    EXPECT_FALSE(chart().findChild<QTimer*>("timChart")->isActive());
    EXPECT_EQ(get<QLabel>("lblMsg")->text(), "Chart stanby");
    EXPECT_TRUE(get("cmdRUN")->isEnabled());
}

TEST_F(KVChartTest, SelectionFrameChoosesChannelsAndColours)
{
    chart().setChartMaxCh(8);
    // The picker captures `picked` by reference, so resetting it later makes the same picker
    // return a cancel.
    std::optional<uint32_t> picked = rgbColour(10, 20, 30);
    uint32_t offered = 0;
    chart().setColourPicker([&](uint32_t current) {
        offered = current;
        return picked;
    });

    click("cmdChartsel");
    EXPECT_TRUE(get("frmChartsel")->isVisibleTo(&chart()));
    EXPECT_FALSE(get("cmdRUN")->isEnabled());
    EXPECT_FALSE(get("cmdStop")->isEnabled());
    EXPECT_FALSE(get("cmdColor")->isEnabled());
    // The button face is taken before any selection, so it can be compared once channel 36 is
    // deselected.
    const QColor face = get<QPushButton>("cmdDev(3)")->palette().color(QPalette::Button);

    click("cmdDev(3)");
    EXPECT_TRUE(get<QPushButton>("cmdDev(3)")->isChecked());
    EXPECT_EQ(get("cmdDev(3)")->palette().color(QPalette::Button), qColour(kDefaultPvColors[3]));
    // The colour button is enabled only while a selected channel is the current one.
    EXPECT_TRUE(get("cmdColor")->isEnabled());

    click("cmdColor");
    EXPECT_EQ(offered, kDefaultPvColors[3]);
    EXPECT_EQ(get("cmdDev(3)")->palette().color(QPalette::Button), QColor(10, 20, 30));
    // Picking a colour writes it to the channel's colour record straight away, not only when the
    // selection is finished.
    EXPECT_EQ(fileRecord(kChartColorRecord + 3), static_cast<int32_t>(rgbColour(10, 20, 30)));

    picked.reset(); // a cancelled picker keeps the colour
    click("cmdColor");
    EXPECT_EQ(get("cmdDev(3)")->palette().color(QPalette::Button), QColor(10, 20, 30));

    click("cmdDev(36)");
    // A second click deselects the channel. Its face returns to the plain one and the colour
    // button is disabled again.
    click("cmdDev(36)");
    EXPECT_EQ(get("cmdDev(36)")->palette().color(QPalette::Button), face);
    EXPECT_FALSE(get("cmdColor")->isEnabled());

    click("cmdSelend");
    EXPECT_FALSE(get("frmChartsel")->isVisibleTo(&chart()));
    EXPECT_TRUE(get("cmdRUN")->isEnabled());
    EXPECT_TRUE(get("cmdStop")->isEnabled());
    EXPECT_EQ(get("lblPv(3)")->palette().color(QPalette::WindowText), QColor(10, 20, 30));
    // Only the PV text takes the picked colour, while the SV text keeps the default for channel 3.
    EXPECT_EQ(get("lblSV(3)")->palette().color(QPalette::WindowText), qColour(kDefaultPvColors[3]));
    // Only the low 16 bits of a select record hold the on/off flag.
    EXPECT_EQ(fileRecord(kChartSelectRecord + 3) & 0xFFFF, 1);
    EXPECT_EQ(fileRecord(kChartSelectRecord + 36) & 0xFFFF, 0);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(KVChartTest, StartAndStopDriveTheTimerAndLockTheSettings)
{
    // Set before the first `get()`, so the chart is built with channel 0 selected.
    state.chart.ChartSelect[0] = 1;
    clickArrow("updChartitv", "down");
    click("cmdRUN");
    auto* timer = chart().findChild<QTimer*>("timChart");
    EXPECT_TRUE(timer->isActive());
    // The period stepped down from 5 to 4 seconds gives a 4000 ms timer.
    EXPECT_EQ(timer->interval(), 4000);
    EXPECT_EQ(get<QLabel>("lblMsg")->text(), "Chart running");
    // On the long scale, X label i reads 15 × i × period. With a period of 4, label 1 therefore
    // shows 60.
    EXPECT_EQ(get<QLabel>("lblXscal(1)")->text(), "60");
    for (const char* name : {"cmdRUN", "cmdChartsel", "frmXScale", "optShort", "updChartitv", "lblChartitv",
                             "frmYScale", "updSH", "updSL", "lblSH", "lblSL", "frmChartsel"})
        EXPECT_FALSE(get(name)->isEnabled()) << name;
    EXPECT_TRUE(get("cmdStop")->isEnabled());

    click("cmdStop");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(get<QLabel>("lblMsg")->text(), "Chart stanby");
    for (const char* name : {"cmdRUN", "cmdChartsel", "frmXScale", "updChartitv", "updSH", "updSL"})
        EXPECT_TRUE(get(name)->isEnabled()) << name;
}

TEST_F(KVChartTest, ArrowsChangeTheLabelsAndWriteTheirRecords)
{
    clickArrow("updChartitv", "up");
    EXPECT_EQ(get<QLineEdit>("lblChartitv")->text(), "6");
    EXPECT_EQ(fileRecord(kChartPeriodRecord), 6);
    // The period rises from 5 to 6, so label 10 shows 15 × 10 × 6 = 900.
    EXPECT_EQ(get<QLabel>("lblXscal(10)")->text(), "900");

    click("optShort");
    EXPECT_EQ(fileRecord(kChartLongScaleRecord), 0);
    // On the short scale, label i reads i × period, so label 10 shows 10 × 6 = 60.
    EXPECT_EQ(get<QLabel>("lblXscal(10)")->text(), "60");

    clickArrow("updSL", "up");
    // The low bound steps by 50, from 0 to 50.
    EXPECT_EQ(get<QLineEdit>("lblSL")->text(), "50");
    EXPECT_EQ(fileRecord(kChartLowRecord), 50);

    // Down to the lower bound: the last good upper bound comes back, arrows included.
    for (int i = 0; i < 7; ++i)
        clickArrow("updSH", "down");
    // Six steps take the high bound from 400 to 100. The seventh would give 50, which equals the
    // low bound, so it is undone.
    EXPECT_EQ(get<QLineEdit>("lblSH")->text(), "100");
    clickArrow("updSH", "down");
    EXPECT_EQ(get<QLineEdit>("lblSH")->text(), "100");
    EXPECT_EQ(get<UpDown>("updSH")->value(), 100);
    // The refused step leaves the arrow value, the box and the file record all at 100.
    EXPECT_EQ(fileRecord(kChartHighRecord), 100);
    EXPECT_EQ(get<QLabel>("lblYscal(0)")->text(), "100");
    clickArrow("updSH", "up");
    EXPECT_EQ(get<QLineEdit>("lblSH")->text(), "150");
    EXPECT_TRUE(prompter.messages.empty());
}

// The three boxes take typed values through the arrows' checks; the arrows
// then step on from the typed value.
TEST_F(KVChartTest, TypedValuesAreCheckedAsTheArrowsCheckThem)
{
    struct Case {
        const char* box;
        const char* typed;
        const char* shown; // after Enter
        const char* upDown;
        int record;
    };
    // Each case runs on from the previous one, since 2000 stays as the high bound that the
    // low-bound cases are checked against.
    const Case cases[] = {
        {"lblSH", "1234", "1234", "updSH", kChartHighRecord},
        {"lblSH", "5000", "2000", "updSH", kChartHighRecord}, // clamped as the up arrow stops
        {"lblSL", "2000", "0", "updSL", kChartLowRecord},     // meets the upper bound: undone
        {"lblSL", "-999", "-200", "updSL", kChartLowRecord},
        {"lblSH", "", "2000", "updSH", kChartHighRecord}, // no number: refused
        {"lblSH", "-", "2000", "updSH", kChartHighRecord},
        {"lblChartitv", "0", "1", "updChartitv", kChartPeriodRecord},
        {"lblChartitv", "45", "45", "updChartitv", kChartPeriodRecord},
    };
    for (const Case& c : cases) {
        auto* box = get<QLineEdit>(c.box);
        box->setFocus();
        box->selectAll();
        // `selectAll` lets the typed text replace the old value instead of appending to it.
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), c.shown) << c.box << " " << c.typed;
        // The UpDown value must follow the box, so the arrows then step from the typed value.
        EXPECT_EQ(get<UpDown>(c.upDown)->value(), std::atoi(c.shown)) << c.box << " " << c.typed;
        EXPECT_EQ(fileRecord(c.record), std::atoi(c.shown)) << c.box << " " << c.typed;
    }
    EXPECT_EQ(get<QLabel>("lblYscal(0)")->text(), "2000"); // the empty plot shows the typed scale
    EXPECT_EQ(get<QLabel>("lblYscal(2)")->text(), "-200");
    // The period of 45 on the long scale gives 15 × 10 × 45 = 6750.
    EXPECT_EQ(get<QLabel>("lblXscal(10)")->text(), "6750");
    clickArrow("updSH", "down");
    // The arrow steps 50 down from the typed 2000.
    EXPECT_EQ(get<QLineEdit>("lblSH")->text(), "1950");

    // Leaving the box ends the edit as Enter does.
    chart().activateWindow();
    // Focus moves only within an active window, so the focus-out edit needs activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chart()));
    auto* low = get<QLineEdit>("lblSL");
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, "100");
    // Moving focus away from the low box, with no Enter pressed, commits the typed 100.
    get<QLineEdit>("lblSH")->setFocus();
    EXPECT_EQ(low->text(), "100");
    EXPECT_EQ(fileRecord(kChartLowRecord), 100);
    EXPECT_TRUE(prompter.messages.empty());
}

// A full chain: all 32 rows stand inside the legend at the size the chart has on
// the main window, every value on the same ground, a silent unit marked.
TEST_F(KVChartTest, LegendFitsAllUnitsOnOneGroundAndMarksSilentUnits)
{
    chart().setChartMaxCh(kMaxUnits);
    const QSize roomOnMainWindow(815, 410);
    // The chart's minimum height must fit in the room it has on the main window, or it could not
    // be shown at that size.
    EXPECT_LE(chart().minimumSizeHint().height(), roomOnMainWindow.height());
    chart().resize(roomOnMainWindow);
    // Lets the layout settle after the resize, before any positions are measured.
    QApplication::processEvents();
    auto* legend = get<QScrollArea>("legend");
    const QRect seen = legend->viewport()->rect();
    for (int n = 0; n < kMaxUnits; ++n)
        for (const char* name : {"lblName", "lblPv", "lblSV"}) {
            const QString child = QStringLiteral("%1(%2)").arg(name).arg(n);
            auto* label = test::child<QLabel>(&chart(), child.toUtf8().constData());
            ASSERT_NE(label, nullptr) << child.toStdString();
            // Each label's rectangle, mapped into the viewport, must lie wholly inside it, so no
            // row needs scrolling to be seen.
            const QRect at(label->mapTo(legend->viewport(), QPoint(0, 0)), label->size());
            EXPECT_TRUE(seen.contains(at)) << child.toStdString();
            EXPECT_TRUE(label->isVisible()) << child.toStdString();
        }

    // Light and dark trace colours alike sit on one ground.
    QColor ground;
    for (int n = 0; n < kMaxUnits; ++n)
        for (const char* name : {"lblPv", "lblSV"}) {
            const QString child = QStringLiteral("%1(%2)").arg(name).arg(n);
            // The corner pixel of each grabbed value label is its background. Every label must
            // share the first one seen.
            const QColor at =
                test::child<QLabel>(&chart(), child.toUtf8().constData())->grab().toImage().pixelColor(0, 0);
            if (!ground.isValid())
                ground = at;
            EXPECT_EQ(at, ground) << child.toStdString();
        }

    // Unit 5 gets a value before it is marked silent, so the test can check that the value is
    // kept.
    chart().setChannelTexts(5, "123.4", "150.0", 0);
    chart().setUnitFailed(5, true);
    EXPECT_FALSE(get<QLabel>("lblFail(5)")->text().isEmpty());
    EXPECT_FALSE(get<QLabel>("lblFail(5)")->toolTip().isEmpty());
    // The fail mark is per unit, so unit 4 stays blank.
    EXPECT_TRUE(get<QLabel>("lblFail(4)")->text().isEmpty());
    EXPECT_EQ(get<QLabel>("lblPv(5)")->text(), "123.4"); // the last value stays, marked
    EXPECT_TRUE(get<QLabel>("lblPv(5)")->font().italic());
    EXPECT_FALSE(get<QLabel>("lblPv(4)")->font().italic());
    chart().setUnitFailed(5, false);
    EXPECT_TRUE(get<QLabel>("lblFail(5)")->text().isEmpty());
    EXPECT_FALSE(get<QLabel>("lblPv(5)")->font().italic());
}

TEST_F(KVChartTest, FeedingShowsConnectedUnitsAndTheirTexts)
{
    // Set before the chart is built, so its name reaches both the legend and the buttons.
    state.names[1].unit = "Kiln 2";
    chart().setChartMaxCh(2);
    chart().setChannelTexts(1, "123.4", "150.0", 0x20);
    EXPECT_EQ(get<QLabel>("lblPv(1)")->text(), "123.4");
    EXPECT_EQ(get<QLabel>("lblSV(1)")->text(), "150.0");
    // The status passed with the texts is stored and read back as given.
    EXPECT_EQ(chart().statCaption(1), 0x20);
    EXPECT_EQ(get<QLabel>("lblName(1)")->text(), "Kiln 2");
    EXPECT_EQ(get<QPushButton>("cmdDev(1)")->text(), "Kiln 2");
    // Buttons 32 apart share unit 1's name, so both cmdDev(1) and cmdDev(33) show it.
    EXPECT_EQ(get<QPushButton>("cmdDev(33)")->text(), "Kiln 2");
    for (const char* name : {"lblName(1)", "lblPv(1)", "lblSV(1)", "cmdDev(1)", "cmdDev(33)"})
        EXPECT_FALSE(get(name)->isHidden()) << name;
    // With two units in use, unit 2 and its buttons at 2 and 34 stay hidden.
    for (const char* name : {"lblName(2)", "lblPv(2)", "lblSV(2)", "cmdDev(2)", "cmdDev(34)"})
        EXPECT_TRUE(get(name)->isHidden()) << name;
}

// The plotted trace is on the surface where its value belongs: the top rows for
// the upper bound, the bottom rows for the lower bound.
TEST_F(KVChartTest, DotsAreDrawnAtTheirValuesRow)
{
    // These are set before the chart is built: channel 6 is selected and the short scale is used.
    state.chart.ChartSelect[6] = 1; // blue
    state.chart.ChartLongScale = 0;
    const QColor blue = qColour(kDefaultPvColors[6]);
    struct Case {
        const char* value;
        bool top;
    };
    for (const Case c : {Case{"400", true}, Case{"0", false}}) {
        // Each case starts from a cleared plot, so dots from the first value cannot land in the
        // second grab.
        chart().auto_run(); // a fresh plot
        chart().setPvCaption(6, c.value);
        // Twenty ticks should leave at least 20 pixels in the trace colour.
        for (int i = 0; i < 20; ++i)
            chart().sampleTick();
        const QImage image = get("picCanbus")->grab().toImage();
        int found = 0, misplaced = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == blue) {
                    ++found;
                    // 400 is the default upper bound and 0 the lower bound. Their dots must fall
                    // within the top or bottom three rows.
                    const bool inTopRows = y <= 2, inBottomRows = y >= image.height() - 3;
                    misplaced += c.top ? !inTopRows : !inBottomRows;
                }
        EXPECT_GE(found, 20) << c.value;
        EXPECT_EQ(misplaced, 0) << c.value;
    }
}

TEST_F(KVChartTest, AutoRunRestartsAStoredRunningChart)
{
    state.chart.ChartSelect[40] = 1;
    // A stored running flag makes `auto_run` start the timer without Start being clicked.
    state.chart.ChartRunning = 1;
    chart().auto_run();
    EXPECT_TRUE(chart().findChild<QTimer*>("timChart")->isActive());
    EXPECT_EQ(get<QLabel>("lblMsg")->text(), "Chart running");
    chart().sampleTick();
    EXPECT_EQ(chart().logic().dots().size(), 1u);
    // Calling `auto_run` again clears the dots gathered so far.
    chart().auto_run();
    EXPECT_TRUE(chart().logic().dots().empty());
}

} // namespace
} // namespace vantrel
