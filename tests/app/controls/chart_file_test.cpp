/*
 * Tests the loading and writing of KV3CHART.DAT, a 544-byte file of 136 four-byte little-endian
 * records holding the chart colours, scale, period, bounds, channel selection, running flag and
 * logging settings. loadChartSettings comes first. It creates a missing file from defaults or
 * reads a good one into ProgramState. On a damaged file it keeps a copy beside it, defaults only
 * the bad values or all of them, rewrites the file and shows one message. Each per-control write
 * then changes only its own records, or rewrites the whole file when the file on disk is not
 * whole. Relative file names resolve inside a temporary folder, and message boxes are collected by
 * a scripted prompter.
 */
#include "controls/chart_file.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/binary_file.h"
#include "platform/file_messages.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

namespace vantrel {
namespace {

using test::bytesOf;
using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

// Each test gets its own temporary folder, a default ProgramState and a prompter that keeps the
// message boxes for checking instead of showing them.
class ChartFileTest : public ::testing::Test {
protected:
    test::TempFolder folder{"chart-file"};
    ProgramState state;
    ScriptedPrompter prompter;

    // Returns record r, counted from 1, as its four raw bytes; for example record 67 starts at
    // offset 4 * 66 = 264.
    static std::string record(const std::string& bytes, int r) { return bytes.substr(4 * (r - 1), 4); }
};

TEST_F(ChartFileTest, MissingFileIsCreatedWithDefaultsAndReadsBack)
{
    // A non-default interval shows that creating the file also resets the logging interval in the
    // state, checked below to be 1.
    state.log.LogInterval = 77;
    EXPECT_EQ(loadChartSettings(state, prompter), ChartLoadResult::Created);
    EXPECT_TRUE(prompter.messages.empty());

    // 544 bytes are 136 records of 4 bytes: 1 to 32 hold PV colours, 33 to 64 SV colours that
    // start as copies of the PV ones, 65 to 68 the scale, period and bounds, 69 to 132 the
    // selection, and 133 onward the running flag and logging settings.
    const std::string bytes = readBytes(kChartFileName);
    ASSERT_EQ(bytes.size(), 544u);
    struct Expected {
        int record;
        std::string bytes;
    };
    // 400 is 0x0190, so record 67 reads 0x90 0x01 in little-endian order.
    const Expected expected[] = {
        {1, bytesOf({128, 128, 128, 0})},  // PV 0 grey
        {2, bytesOf({255, 0, 0, 0})},      // PV 1 red
        {10, bytesOf({192, 64, 0, 0})},    // PV 9
        {23, bytesOf({0, 0, 0, 0})},       // PV 22 black
        {32, bytesOf({128, 128, 255, 0})}, // PV 31
        {33, bytesOf({128, 128, 128, 0})}, // SV 32 = PV 0
        {64, bytesOf({128, 128, 255, 0})}, // SV 63 = PV 31
        {65, bytesOf({1, 0, 0, 0})},       // long scale
        {66, bytesOf({5, 0, 0, 0})},       // 5 s
        {67, bytesOf({0x90, 0x01, 0, 0})}, // 400
        {68, bytesOf({0, 0, 0, 0})},       {69, bytesOf({0, 0, 0, 0})},  {132, bytesOf({0, 0, 0, 0})},
        {133, bytesOf({0, 0, 0, 0})},      {134, bytesOf({0, 0, 0, 0})}, {135, bytesOf({0, 0, 0, 0})},
        {136, bytesOf({1, 0, 0, 0})},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(record(bytes, e.record), e.bytes) << "record " << e.record;
    EXPECT_EQ(state.log.LogInterval, 1);

    // A fresh state with a wrong ChartHigh proves the value comes from the file; loading also sets
    // the last good bounds from it.
    ProgramState loaded;
    loaded.chart.ChartHigh = 5;
    EXPECT_EQ(loadChartSettings(loaded, prompter), ChartLoadResult::Loaded);
    EXPECT_EQ(encodeChartFile(loaded), bytes);
    EXPECT_EQ(loaded.chart.ChartHigh, 400);
    EXPECT_EQ(loaded.chart.LastGoodHigh, 400);
}

TEST_F(ChartFileTest, LoadFillsChartAndLoggingSettings)
{
    setChartDefaults(state);
    state.chart.ChartColors[40] = 0x00123456;
    state.chart.ChartSelect[63] = 1;
    state.chart.ChartLongScale = 0;
    state.chart.ChartPeriodSec = 60;
    state.chart.ChartHigh = 2000;
    state.chart.ChartLow = -200;
    state.chart.ChartRunning = 1;
    state.log.LoggingActive = 1;
    state.log.LogNameMode = 1;
    state.log.LogInterval = 1800;
    std::string image = encodeChartFile(state);
    // Byte 530 is the third byte of record 133, the running flag, so the load must still read 1
    // from its low 16 bits.
    image[4 * 132 + 2] = '\xFF'; // the unused half of a 16-bit record is ignored
    writeBytes(kChartFileName, image);

    ProgramState loaded;
    ASSERT_EQ(loadChartSettings(loaded, prompter), ChartLoadResult::Loaded);
    EXPECT_EQ(loaded.chart.ChartColors[40], 0x00123456u);
    EXPECT_EQ(loaded.chart.ChartSelect[63], 1);
    EXPECT_EQ(loaded.chart.ChartSelect[62], 0);
    EXPECT_EQ(loaded.chart.ChartLongScale, 0);
    EXPECT_EQ(loaded.chart.ChartPeriodSec, 60);
    EXPECT_EQ(loaded.chart.ChartHigh, 2000);
    EXPECT_EQ(loaded.chart.ChartLow, -200);
    EXPECT_EQ(loaded.chart.LastGoodHigh, 2000);
    EXPECT_EQ(loaded.chart.LastGoodLow, -200);
    EXPECT_EQ(loaded.chart.ChartRunning, 1);
    EXPECT_EQ(loaded.log.LoggingActive, 1);
    EXPECT_EQ(loaded.log.LogNameMode, 1);
    EXPECT_EQ(loaded.log.LogInterval, 1800);
}

TEST_F(ChartFileTest, EachControlWritesOnlyItsRecords)
{
    // The first load creates the default file, which every case then edits in place, so later
    // cases start from the records earlier ones wrote.
    ASSERT_EQ(loadChartSettings(state, prompter), ChartLoadResult::Created);
    struct Case {
        const char* what;
        std::function<void(ProgramState&)> change;
        std::function<bool(ProgramState&, Prompter&)> write;
        int first, last;
        std::string firstBytes;
    };
    // Expected bytes are little-endian: 0x00C0FFEE is EE FF C0 00, 1500 is 0x05DC, and -150 is
    // 0xFF6A sign-extended to 0xFFFFFF6A. Channel 40 is record 41, and the 64 selection flags fill
    // records 69 to 132.
    const Case cases[] = {
        {"colour of SV 40", [](ProgramState& s) { s.chart.ChartColors[40] = 0x00C0FFEE; },
         [](ProgramState& s, Prompter& p) { return writeChartColor(s, p, 40); }, 41, 41,
         bytesOf({0xEE, 0xFF, 0xC0, 0})},
        {"short scale", [](ProgramState& s) { s.chart.ChartLongScale = 0; },
         [](ProgramState& s, Prompter& p) { return writeChartLongScale(s, p); }, 65, 65, bytesOf({0, 0, 0, 0})},
        {"period 30", [](ProgramState& s) { s.chart.ChartPeriodSec = 30; },
         [](ProgramState& s, Prompter& p) { return writeChartPeriod(s, p); }, 66, 66, bytesOf({30, 0, 0, 0})},
        {"high 1500", [](ProgramState& s) { s.chart.ChartHigh = 1500; },
         [](ProgramState& s, Prompter& p) { return writeChartHigh(s, p); }, 67, 67, bytesOf({0xDC, 0x05, 0, 0})},
        {"low -150", [](ProgramState& s) { s.chart.ChartLow = -150; },
         [](ProgramState& s, Prompter& p) { return writeChartLow(s, p); }, 68, 68, bytesOf({0x6A, 0xFF, 0xFF, 0xFF})},
        {"selection",
         [](ProgramState& s) {
             s.chart.ChartSelect[0] = 1;
             s.chart.ChartSelect[63] = 1;
         },
         [](ProgramState& s, Prompter& p) { return writeChartSelection(s, p); }, 69, 132, bytesOf({1, 0, 0, 0})},
        {"running", [](ProgramState& s) { s.chart.ChartRunning = 1; },
         [](ProgramState& s, Prompter& p) { return writeChartRunning(s, p); }, 133, 133, bytesOf({1, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = readBytes(kChartFileName);
        // Another value changed in memory only must not reach the file.
        state.chart.ChartColors[0] = 0x00010203;
        c.change(state);
        ASSERT_TRUE(c.write(state, prompter));
        const std::string after = readBytes(kChartFileName);
        ASSERT_EQ(after.size(), 544u);
        EXPECT_EQ(record(after, c.first), c.firstBytes);
        // The last record is checked against encodeChartRecord, so the end of a range is compared
        // with how the state itself encodes it.
        EXPECT_EQ(record(after, c.last), encodeChartRecord(state, c.last));
        // Every record outside first..last must be unchanged, which also proves the in-memory
        // change to ChartColors[0] never reached record 1.
        for (int r = 1; r <= kChartRecordCount; ++r) {
            if (r < c.first || r > c.last) {
                EXPECT_EQ(record(after, r), record(before, r)) << "record " << r;
            }
        }
        // Putting the default colour back keeps the state matching record 1 on the file between
        // cases.
        state.chart.ChartColors[0] = kDefaultPvColors[0];
    }
    EXPECT_TRUE(prompter.messages.empty());
}

// A 100-byte file is not a whole chart file, so a single-record write cannot patch it: the whole
// state is written instead and the short file is kept as KV3CHART.DAT.damaged.
TEST_F(ChartFileTest, SingleWriteWithoutWholeFileRewritesIt)
{
    setChartDefaults(state);
    state.chart.ChartRunning = 1;
    writeBytes(kChartFileName, std::string(100, '\0'));
    ASSERT_TRUE(writeChartRunning(state, prompter));
    EXPECT_EQ(readBytes(kChartFileName), encodeChartFile(state));
    EXPECT_EQ(readBytes("KV3CHART.DAT.damaged"), std::string(100, '\0')) << "the short file is kept beside";
}

TEST_F(ChartFileTest, WriteFailureShowsFileMessage)
{
    setChartDefaults(state);
    // The path names a folder that does not exist, so the write fails; it returns false and shows
    // the file failure message once.
    EXPECT_FALSE(writeChartHigh(state, prompter, "no-such-folder/KV3CHART.DAT"));
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kFileFailureText});
}

// Settings a user made, none of them the default, so a value reset shows.
ProgramState userChart()
{
    ProgramState s;
    setChartDefaults(s);
    for (int ch = 0; ch < kChartChannels; ++ch) {
        // Each channel gets its own colour and every third channel (0, 3, 6, ...) is selected, so
        // resetting any one colour or flag changes the encoding.
        s.chart.ChartColors[static_cast<std::size_t>(ch)] = 0x00102030u + static_cast<uint32_t>(ch);
        s.chart.ChartSelect[static_cast<std::size_t>(ch)] = ch % 3 == 0;
    }
    s.chart.ChartLongScale = 0;
    s.chart.ChartPeriodSec = 10;
    s.chart.ChartHigh = 800;
    s.chart.ChartLow = -100;
    s.chart.LastGoodHigh = 800;
    s.chart.LastGoodLow = -100;
    s.chart.ChartRunning = true;
    s.log.LoggingActive = true;
    s.log.LogNameMode = 1;
    s.log.LogInterval = 60;
    return s;
}

TEST_F(ChartFileTest, DamagedFileIsKeptBesideAndOnlyItsBadValuesAreDefaulted)
{
    const std::string valid = encodeChartFile(userChart());
    using Values = std::vector<std::pair<int, int32_t>>; // record, value
    // Copies the valid image and overwrites each listed record with a 32-bit little-endian value.
    auto with = [&](const Values& values) {
        std::string image = valid;
        for (const auto& [record, value] : values)
            putInt32LE(image, static_cast<std::size_t>(4 * (record - 1)), value);
        return image;
    };
    // A fixed seed keeps the noise the same on every run.
    std::mt19937 random(5);
    std::string noise;
    for (int i = 0; i < kChartFileSize; ++i)
        noise.push_back(static_cast<char>(random() & 0xFF));
    Values nineColours, eightColours;
    // Channels 0, 7, ..., 56 get a colour with its top byte set, which is out of range. With nine
    // such values the load falls back to all defaults, while the first eight alone are each
    // defaulted with the rest still read.
    for (int ch = 0; ch < 9; ++ch)
        nineColours.push_back({kChartColorRecord + ch * 7, 0x01000000});
    eightColours.assign(nineColours.begin(), nineColours.begin() + 8);

    auto allDefaults = [](ProgramState& s) { setChartDefaults(s); };
    // Either bound being bad resets both to the default 400 and 0, together with the last good
    // bounds.
    auto defaultBounds = [](ProgramState& s) {
        s.chart.ChartHigh = s.chart.LastGoodHigh = 400;
        s.chart.ChartLow = s.chart.LastGoodLow = 0;
    };
    struct Case {
        const char* what;
        std::string image;
        std::function<void(ProgramState&)> reset; // applied to the user's settings
    };
    // Channel 37 is an SV channel, so its default is the PV default of channel 37 - 32 = 5. High
    // -100 equals the user's lower bound, so it is not above it. 0xFFFF read as a 16-bit value is
    // -1.
    const Case cases[] = {
        {"short file", valid.substr(0, 543), allDefaults},
        {"random bytes", noise, allDefaults},
        {"all zeros", std::string(kChartFileSize, '\0'), allDefaults},
        {"nine values out of range", with(nineColours), allDefaults},
        {"colour with top byte", with({{kChartColorRecord + 37, 0x01000000}}),
         [](ProgramState& s) { s.chart.ChartColors[37] = kDefaultPvColors[5]; }},
        {"eight colours out of range", with(eightColours),
         [](ProgramState& s) {
             // SV channels take the default of channel ch * 7 % 32, so channel 35 gets that of
             // channel 3.
             for (int ch = 0; ch < 8; ++ch)
                 s.chart.ChartColors[static_cast<std::size_t>(ch * 7)] =
                     kDefaultPvColors[static_cast<std::size_t>(ch * 7 % 32)];
         }},
        {"long scale 2", with({{kChartLongScaleRecord, 2}}), [](ProgramState& s) { s.chart.ChartLongScale = 1; }},
        {"period 0 and log interval 0", with({{kChartPeriodRecord, 0}, {kLogIntervalRecord, 0}}),
         [](ProgramState& s) {
             s.chart.ChartPeriodSec = 5;
             s.log.LogInterval = 1;
         }},
        {"period 61", with({{kChartPeriodRecord, 61}}), [](ProgramState& s) { s.chart.ChartPeriodSec = 5; }},
        {"high not above low", with({{kChartHighRecord, -100}}), defaultBounds},
        {"high 2001", with({{kChartHighRecord, 2001}}), defaultBounds},
        {"low -201", with({{kChartLowRecord, -201}}), defaultBounds},
        {"selection 2", with({{kChartSelectRecord + 63, 2}}), [](ProgramState& s) { s.chart.ChartSelect[63] = false; }},
        {"running -1", with({{kChartRunningRecord, 0xFFFF}}), [](ProgramState& s) { s.chart.ChartRunning = false; }},
        {"logging active 5", with({{kLogActiveRecord, 5}}), [](ProgramState& s) { s.log.LoggingActive = false; }},
        {"name mode 2", with({{kLogNameModeRecord, 2}}), [](ProgramState& s) { s.log.LogNameMode = 0; }},
        {"log interval 1801", with({{kLogIntervalRecord, 1801}}), [](ProgramState& s) { s.log.LogInterval = 1; }},
    };
    // The copy goes beside the file in the temporary folder, and the message names it by this full
    // path.
    const std::string copyPath = (folder.path() / "KV3CHART.DAT.damaged").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(kChartFileName, c.image);
        // A stale copy already in place shows that the damaged image replaces any earlier copy.
        writeBytes(copyPath, "an older copy");
        ProgramState fresh;
        // A non-default period proves the result comes from the load, not from what the state held
        // before.
        fresh.chart.ChartPeriodSec = 9;
        ScriptedPrompter boxes;

        EXPECT_EQ(loadChartSettings(fresh, boxes), ChartLoadResult::Damaged);

        ProgramState expected = userChart();
        c.reset(expected);
        ProgramState defaults;
        setChartDefaults(defaults);
        // The sentence about salvaged values is expected only when some user value survived, that
        // is when the expected state differs from all defaults.
        const bool partly = encodeChartFile(expected) != encodeChartFile(defaults);
        EXPECT_EQ(readBytes(copyPath), c.image);
        EXPECT_EQ(boxes.messageTexts(),
                  std::vector<std::string>{
                      "The file KV3CHART.DAT is damaged. Its default settings are used. " +
                      std::string(partly ? "Only the values that were out of range get them; the other settings "
                                           "were read. "
                                         : "") +
                      "The damaged file was kept as " + copyPath + "."});
        EXPECT_EQ(encodeChartFile(fresh), encodeChartFile(expected));
        // After a repair the last good bounds must equal the repaired bounds as well.
        EXPECT_EQ(fresh.chart.LastGoodHigh, expected.chart.ChartHigh);
        EXPECT_EQ(fresh.chart.LastGoodLow, expected.chart.ChartLow);
        // The file is rewritten with the repaired settings.
        EXPECT_EQ(readBytes(kChartFileName), encodeChartFile(expected));
    }
}

TEST_F(ChartFileTest, DamagedFileThatCannotBeCopiedIsLeftAsItIs)
{
    std::string image = encodeChartFile(userChart());
    putInt32LE(image, 4 * (kChartPeriodRecord - 1), 99);
    writeBytes(kChartFileName, image);
    // A directory with the copy's name makes keeping the copy fail.
    std::filesystem::create_directory("KV3CHART.DAT.damaged");

    EXPECT_EQ(loadChartSettings(state, prompter), ChartLoadResult::Damaged);

    const DamagedCopy notKept{(folder.path() / "KV3CHART.DAT.damaged").string(), false};
    // The message reports that the copy was not kept and that one value was defaulted; the file
    // itself stays untouched.
    EXPECT_EQ(prompter.messageTexts(),
              std::vector<std::string>{damagedFileMessage(kChartFileName, notKept, salvagedChartSentence(1))});
    EXPECT_EQ(readBytes(kChartFileName), image);
    // Only the period, 99, was out of range and got its default of 5; the user's logging setting
    // was still read.
    EXPECT_EQ(state.chart.ChartPeriodSec, 5);
    EXPECT_TRUE(state.log.LoggingActive);
}

} // namespace
} // namespace vantrel
