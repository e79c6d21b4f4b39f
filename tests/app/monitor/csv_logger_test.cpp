/*
 * Tests CsvLogger, which writes a quoted CSV line of every unit's SV and PV at a chosen interval,
 * together with its status and hint texts. The logger is driven the way its window drives it: menu
 * handlers pick a default or chosen file name and start or stop a run, setShownInterval and OK set
 * the interval, and tmrLogitv_Timer is checked five times for each second of the FakeHost clock.
 * Settings are stored as records of KV3CHART.DAT, and file failures are reported as one prompter
 * notice until a write succeeds or the run stops. Each test expects one data line for each due
 * second that sees a check, with the due time wrapping at midnight.
 */
#include "monitor/csv_logger.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vantrel;
using vantrel::test::FakeHost;
using vantrel::test::TempFolder;

namespace {

// The question asked before an existing chosen file is replaced.
constexpr const char* kReplaceText =
    "The file of the same name exists. Would you like to replace the existing file with this one?";

using vantrel::test::readBytes;

std::vector<std::string> lines(const std::string& bytes) { return vantrel::test::crlfLines(bytes); }

// The fields of a quoted line (no quotes inside fields in these tests).
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    // A line that is not quoted returns one marker field, so size and field checks fail and show
    // the line.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"')
        return {"<not quoted: " + line + ">"};
    const std::string inner = line.substr(1, line.size() - 2);
    // Splits on the separator "," between fields; the last field runs to npos. Example: "a","b"
    // has the inner text a","b, which gives {a, b}.
    for (size_t from = 0;;) {
        const size_t sep = inner.find("\",\"", from);
        out.push_back(inner.substr(from, sep - from));
        if (sep == std::string::npos)
            break;
        from = sep + 3;
    }
    return out;
}

// In the aggregates, the third entry is the chosen file name and the fourth the run's file. The
// text names only the run's file, by its base name, and uses "line" for a count of 1. It is empty
// when the logger neither runs nor has stopped after a run.
TEST(LogStatusText, SaysFileIntervalAndLinesWhileRunningAndThatItStopped)
{
    struct Case {
        LogStatus status;
        const char* text;
    };
    const Case cases[] = {
        {{true, false, "", "/p/Logging/261212_0907.csv", 1, 1, false},
         "Logging to 261212_0907.csv every 1 s: 1 line written"},
        {{true, false, "", "/p/Logging/a.csv", 1800, 42, false}, "Logging to a.csv every 1800 s: 42 lines written"},
        {{true, false, "", "/p/Logging/a.csv", 5, 0, true},
         "Logging to a.csv every 5 s: 0 lines written (the last line could not be written; trying again)"},
        // The run's file, not the one chosen (or cleared) since.
        {{false, true, "", "/p/Logging/a.csv", 5, 7, false}, "Logging stopped: 7 lines written to a.csv"},
        {{false, true, "/p/b.csv", "/p/Logging/a.csv", 5, 7, false}, "Logging stopped: 7 lines written to a.csv"},
        {{false, false, "/p/Logging/a.csv", "", 5, 0, false}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logStatusText(c.status), c.text);
}

TEST(LogStartHint, DisabledStartSaysWhereToChooseTheFileName)
{
    struct Case {
        bool checked, enabled, defaultName;
        const char* text;
    };
    // These are the start entry's hints for the menu state: no file name (disabled), default name,
    // chosen file run.csv, and running.
    const Case cases[] = {
        {false, false, false, "Choose a file name first: User > Logging > File name > Select file or Default."},
        {false, true, true, "Starts logging to a new file named by the date and time, every 3 s."},
        {false, true, false, "Starts logging to run.csv every 3 s."},
        {true, true, false, "Stops logging."},
    };
    LogStatus status;
    status.fileName = "/p/Logging/run.csv";
    status.intervalSec = 3;
    for (const Case& c : cases) {
        LogMenuState menu;
        menu.LoginChecked = c.checked;
        menu.LoginEnabled = c.enabled;
        menu.LognameDChecked = c.defaultName;
        EXPECT_EQ(logStartHint(menu, status), c.text);
    }
}

// Which units' fields a data line fills: a connected unit only with PV and SV
// both read since the line was opened; a unit beyond the count as it stands.
TEST(CsvDataLine, ConnectedUnitsCarryOnlyPvAndSvReadSinceTheLineOpened)
{
    // One bit per poll item in ReadSinceOpen; a connected unit's values appear only when both bits
    // are set.
    constexpr uint16_t kPv = 1u << kPvPollItem, kSv = 1u << kSvPollItem;
    struct Case {
        const char* name;
        int16_t unitCount;
        uint16_t readSinceOpen;
        LineStatus line;
        bool written;
    };
    const Case cases[] = {
        {"nothing read since the open", 4, 0, LineStatus::Up, false},
        {"PV read, SV not yet", 4, kPv, LineStatus::Up, false},
        {"SV read, PV not yet", 4, kSv, LineStatus::Up, false},
        {"other items only", 4, 0x7FF & ~(kPv | kSv), LineStatus::Up, false},
        {"PV and SV read", 4, kPv | kSv, LineStatus::Up, true},
        {"read, then the line lost", 4, kPv | kSv, LineStatus::Lost, false},
        {"never opened", 4, 0, LineStatus::NotOpened, false},
        {"not connected", 2, 0, LineStatus::Up, true},
        {"not connected, line lost", 2, 0, LineStatus::Lost, true},
    };
    const LocalDateTime when{2026, 12, 12, 10, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        state.conditions.UnitCount = c.unitCount;
        state.line.Status = c.line;
        // Every unit starts with both values read; only unit 3's bits change per case, and its SV
        // and PV differ so its fields can be told apart.
        for (DeviceRow& d : state.devices) {
            d.SV = 300;
            d.PV = 250;
            d.ReadSinceOpen = kPv | kSv;
        }
        state.devices[3].SV = 1000;
        state.devices[3].PV = 1234;
        state.devices[3].ReadSinceOpen = c.readSinceOpen;
        // The 66 fields are date, time, then SV and PV for 32 units: unit u's SV is at 2 + 2u and
        // its PV at 3 + 2u, so unit 3 uses fields 8 and 9. With UnitCount 2, unit 3 is beyond the
        // count and always written.
        const auto f = fields(lines(csvDataLine(state, when)).at(0));
        ASSERT_EQ(f.size(), 66u);
        EXPECT_EQ(f[2 + 3 * 2], c.written ? "1000" : "");
        EXPECT_EQ(f[3 + 3 * 2], c.written ? "1234" : "");
        // A unit beyond the count is never blanked by the line.
        EXPECT_EQ(f[2 + 31 * 2], "300");
    }
}

// Logging and a zero-filled KV3CHART.DAT are made by relative name for the logger's files and
// settings records. The clock starts at 2026-12-12 09:07:05.
class CsvLoggerTest : public ::testing::Test {
protected:
    CsvLoggerTest()
    {
        std::setlocale(LC_ALL, "C");
        std::filesystem::create_directory("Logging");
        std::ofstream("KV3CHART.DAT", std::ios::binary) << std::string(544, '\0');
        host.clock.set(2026, 12, 12, 9, 7, 5);
    }

    std::string logPath(const std::string& name) const { return (folder.path() / "Logging" / name).string(); }
    // One 16-bit settings record of the chart file, or nothing when it cannot be read.
    std::optional<int16_t> record(int r) const { return readChartRecord16("KV3CHART.DAT", r); }

    // All lines after the two header lines.
    std::vector<std::string> dataLines(const std::string& path) const
    {
        auto all = lines(readBytes(path));
        return {all.begin() + std::min<size_t>(2, all.size()), all.end()};
    }
    std::vector<std::string> dataTimes(const std::string& path) const
    {
        std::vector<std::string> times;
        for (const auto& line : dataLines(path))
            times.push_back(fields(line).at(1));
        return times;
    }

    // Chooses the default, date-and-time file name and starts logging; the start itself writes the
    // first line.
    void startDefault()
    {
        logger.mnuLognameD_Click();
        logger.mnulogin_Click();
    }

    // The window's 200 ms timer: five checks in each second, then the clock moves on.
    void runSeconds(int seconds)
    {
        // Each second moves the clock first, so the five checks all see the new second; only one
        // of them may write.
        for (int s = 0; s < seconds; ++s) {
            host.clock.advanceSeconds(1);
            for (int i = 0; i < 5; ++i)
                logger.tmrLogitv_Timer();
        }
    }

    TempFolder folder{"csv-logger"};
    FakeHost host;
    ProgramState state;
    CsvLogger logger{state, host.host, folder.path().string()};
};

TEST_F(CsvLoggerTest, DefaultNameStartWritesHeaderAndOneLineOfAllUnits)
{
    state.conditions.UnitCount = 4;
    state.names[0].unit = "Oven A";
    state.types[0].InputType = 6;
    state.devices[0].SV = 1000;
    state.devices[0].PV = 1234;
    state.types[1].InputType = 13;
    state.settings.unit[1].other.Dp = 2;
    state.devices[1].SV = -5;
    state.devices[1].PV = 12345;
    state.devices[31].PV = 42;
    for (int u = 0; u < 4; ++u)
        state.devices[u].ReadSinceOpen = 0x7FF; // as a full polling pass leaves them
    startDefault();

    // The default name is yyMMdd_HHmm with zero padding: 2026-12-12 09:07 gives 261212_0907.csv.
    const std::string path = logPath("261212_0907.csv");
    EXPECT_EQ(state.log.LogFileName, path);
    const auto all = lines(readBytes(path));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], "\"PV of KV-310 \"");

    const auto header = fields(all[1]);
    // Named units head their columns with SV or PV and the name; unnamed ones have just SV or PV.
    ASSERT_EQ(header.size(), 66u);
    EXPECT_EQ(header[0], "Date");
    EXPECT_EQ(header[1], "Recording time");
    EXPECT_EQ(header[2], "SVOven A");
    EXPECT_EQ(header[3], "PVOven A");
    EXPECT_EQ(header[4], "SV");
    EXPECT_EQ(header[65], "PV");

    const auto data = fields(all[2]);
    ASSERT_EQ(data.size(), 66u);
    const std::vector<std::string> head(data.begin(), data.begin() + 7);
    // The values take each unit's decimal point: unit 0's 1000 and 1234 show as 100.0 and 123.4,
    // unit 1's -5 and 12345 as -0.05 and 123.45. Unit 2's SV shows as 0. Unit 31 is beyond the
    // count, and its PV 42 is written as stored.
    EXPECT_EQ(head, (std::vector<std::string>{"12/12/26", "9:7:5 AM", "100.0", "123.4", "-0.05", "123.45", "0"}));
    EXPECT_EQ(data[65], "42");

    EXPECT_EQ(state.log.LoggingActive, 1);
    // Starting stores 1 in records 134 and 135, matching LoggingActive and the default-name
    // choice.
    EXPECT_EQ(record(134), 1);
    EXPECT_EQ(record(135), 1);
    const LogMenuState& menu = logger.menu();
    EXPECT_TRUE(menu.LoginChecked && menu.TimerOn && menu.LognameDChecked);
    EXPECT_FALSE(menu.LognameEnabled || menu.LogitvEnabled || menu.LognameSChecked);
    EXPECT_TRUE(host.prompter.messages.empty());
}

TEST_F(CsvLoggerTest, StartingTwiceInOneMinuteAppendsToTheDefaultFile)
{
    startDefault();
    host.clock.set(2026, 12, 12, 9, 7, 20);
    logger.mnulogin_Click();
    // Stopping clears record 134, turns off the timer and enables the name and interval entries
    // again.
    EXPECT_EQ(record(134), 0);
    EXPECT_FALSE(logger.menu().TimerOn);
    EXPECT_TRUE(logger.menu().LognameEnabled && logger.menu().LogitvEnabled);
    logger.tmrLogitv_Timer(); // stopped: nothing more

    host.clock.set(2026, 12, 12, 9, 7, 40);
    logger.mnulogin_Click();
    const std::string path = logPath("261212_0907.csv");
    // The same minute gives the same default file: one title, one header and two data lines, not a
    // second header.
    EXPECT_EQ(lines(readBytes(path)).size(), 4u);
    EXPECT_EQ(dataTimes(path), (std::vector<std::string>{"9:7:5 AM", "9:7:40 AM"}));

    // An existing empty file still gets its header.
    std::ofstream(logPath("261212_0908.csv")).close();
    // Stops the run started at 9:07:40, so the start at 9:08:00 opens the new minute's file.
    logger.mnulogin_Click();
    host.clock.set(2026, 12, 12, 9, 8, 0);
    logger.mnulogin_Click();
    const auto fresh = lines(readBytes(logPath("261212_0908.csv")));
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[0], "\"PV of KV-310 \"");
}

TEST_F(CsvLoggerTest, IntervalOfOneSecondWritesOneLinePerSecond)
{
    host.clock.set(2026, 12, 12, 10, 0, 0);
    startDefault();
    runSeconds(10);
    std::vector<std::string> expected;
    // Eleven lines: the start writes 10:0:0 at once, then each of the ten seconds adds one.
    for (int s = 0; s <= 10; ++s)
        expected.push_back("10:0:" + std::to_string(s) + " AM");
    EXPECT_EQ(dataTimes(logPath("261212_1000.csv")), expected);
}

// A second gets one line even when logging starts again within it: the
// program restarted (logging resumed at start-up, which also writes no line
// before anything was read) or logging stopped and started in one run.
TEST_F(CsvLoggerTest, AStartWithinASecondAlreadyLoggedLeavesItToTheNextSecond)
{
    // Stored state as a run left it: default name (mode 1), logging on, a 5-second interval.
    state.log.LogInterval = 5;
    state.log.LogNameMode = 1;
    state.log.LoggingActive = true;
    host.clock.set(2026, 12, 12, 10, 0, 0);
    // Resuming writes only the header. The first line is due in the next second, then every 5
    // seconds.
    logger.resumeLogging({});
    const std::string path = state.log.LogFileName;
    EXPECT_EQ(lines(readBytes(path)).size(), 2u) << "the header only";
    EXPECT_EQ(logger.status().linesWritten, 0);
    runSeconds(1);
    EXPECT_EQ(dataTimes(path), std::vector<std::string>{"10:0:1 AM"});

    // The program ends within 10:00:01 and starts again in it.
    {
        // A new logger on a copy of the stored log state, in the same second 10:00:01 that already
        // has a line.
        ProgramState again;
        again.log = state.log;
        CsvLogger restarted{again, host.host, folder.path().string()};
        restarted.resumeLogging({});
        for (int i = 0; i < 5; ++i)
            restarted.tmrLogitv_Timer();
        EXPECT_EQ(dataTimes(path), std::vector<std::string>{"10:0:1 AM"});
        host.clock.advanceSeconds(1);
        // 10:00:02 is the next second, so it gets a line; from there the next one is due at
        // 10:00:07.
        restarted.tmrLogitv_Timer();
        // The next second, then the interval from there.
        host.clock.advanceSeconds(4);
        // 10:00:06 is not yet due.
        restarted.tmrLogitv_Timer();
        host.clock.advanceSeconds(1);
        restarted.tmrLogitv_Timer();
        restarted.mnulogin_Click();
    }
    EXPECT_EQ(dataTimes(path), (std::vector<std::string>{"10:0:1 AM", "10:0:2 AM", "10:0:7 AM"}));

    // Stopped and started within a second this run logged.
    logger.mnulogin_Click();
    host.clock.set(2026, 12, 12, 10, 0, 30);
    logger.mnulogin_Click();
    logger.mnulogin_Click();
    logger.mnulogin_Click();
    runSeconds(1);
    EXPECT_EQ(dataTimes(path),
              (std::vector<std::string>{"10:0:1 AM", "10:0:2 AM", "10:0:7 AM", "10:0:30 AM", "10:0:31 AM"}));
}

TEST_F(CsvLoggerTest, SixtySecondsStartedBeforeMidnightWaitsForTheWrappedSecond)
{
    host.clock.set(2026, 12, 31, 23, 59, 30);
    logger.setShownInterval(60);
    startDefault();
    // 23:59:30 plus 60 seconds is 86430 seconds, past the day's 86400; the due time wraps to 30
    // and LogDayWrap marks it for the next day.
    EXPECT_EQ(state.log.NextLogTime, 30);
    EXPECT_EQ(state.log.LogDayWrap, true);

    runSeconds(120); // to 00:01:30
    const std::string path = logPath("261231_2359.csv");
    EXPECT_EQ(dataTimes(path), (std::vector<std::string>{"11:59:30 PM", "12:0:30 AM", "12:1:30 AM"}));
    // Each line's date is taken when it is written, so the line after midnight carries the next
    // day's date.
    EXPECT_EQ(fields(dataLines(path).at(1)).at(0), "01/01/27");
}

// The due second passes while the program is busy; the line follows at the next
// check and the one after is due an interval later, also across midnight.
TEST_F(CsvLoggerTest, MissedDueSecondIsWrittenAtTheNextCheck)
{
    struct Case {
        LocalDateTime start;
        int interval, ticksBeforeJump, jump, ticksAfter;
        std::vector<std::string> times;
    };
    // Case 1: due at 10:0:5, the clock jumps from 10:0:4 to 10:0:7, and that line is written late
    // with 10:0:12 due next. Cases 2 and 3 miss the due second across midnight, one with a wrapped
    // due time and one without, and the next is due an interval after the late line.
    const Case cases[] = {
        {{2026, 12, 12, 10, 0, 0}, 5, 4, 3, 5, {"10:0:0 AM", "10:0:7 AM", "10:0:12 AM"}},
        // wrapped due time 00:00:05 missed
        {{2026, 12, 12, 23, 59, 55}, 10, 4, 8, 10, {"11:59:55 PM", "12:0:7 AM", "12:0:17 AM"}},
        // unwrapped due time 23:59:55 missed over midnight
        {{2026, 12, 12, 23, 59, 50}, 5, 4, 8, 5, {"11:59:50 PM", "12:0:2 AM", "12:0:7 AM"}},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, with its own Logging folder and chart file, so no file
        // carries over from an earlier case.
        TempFolder caseFolder{"csv-logger-case"};
        std::filesystem::create_directory("Logging");
        std::ofstream("KV3CHART.DAT", std::ios::binary) << std::string(544, '\0');
        ProgramState caseState;
        CsvLogger caseLogger{caseState, host.host, caseFolder.path().string()};
        host.clock.time = c.start;
        caseLogger.setShownInterval(c.interval);
        caseLogger.mnuLognameD_Click();
        caseLogger.mnulogin_Click();
        const std::string path = caseState.log.LogFileName;
        const auto tick = [&](int seconds) {
            host.clock.advanceSeconds(seconds);
            for (int i = 0; i < 5; ++i)
                caseLogger.tmrLogitv_Timer();
        };
        for (int i = 0; i < c.ticksBeforeJump; ++i)
            tick(1);
        tick(c.jump);
        for (int i = 0; i < c.ticksAfter; ++i)
            tick(1);
        EXPECT_EQ(dataTimes(path), c.times) << c.times.at(0);
    }
}

// The 200 ms checks arrive late when the polling tick is held up by time-outs
// and late replies. Every second that sees a check gets its line, once; only a
// second without any check is skipped, and then the next line is due an
// interval after the late one.
TEST_F(CsvLoggerTest, HeldUpChecksLoseNoSecondThatSawACheck)
{
    struct Case {
        const char* name;
        LocalDateTime start;
        int interval;
        std::vector<int> checksMs; // moments of the checks, in ms after the start
        std::vector<std::string> times;
    };
    // Checks are given in ms, but the clock moves only by whole seconds. In the fourth case no
    // check falls in second 2, so 10:0:2 is skipped and 10:0:3 and 10:0:4 follow.
    const Case cases[] = {
        {"the writing check is the last of its second",
         {2026, 12, 12, 10, 0, 0},
         1,
         {1100, 2050, 2600, 3300, 3500, 4900, 5050},
         {"10:0:0 AM", "10:0:1 AM", "10:0:2 AM", "10:0:3 AM", "10:0:4 AM", "10:0:5 AM"}},
        {"one check in each second",
         {2026, 12, 12, 10, 0, 0},
         1,
         {1000, 2000, 3000, 4000},
         {"10:0:0 AM", "10:0:1 AM", "10:0:2 AM", "10:0:3 AM", "10:0:4 AM"}},
        {"held up across midnight",
         {2026, 12, 12, 23, 59, 58},
         1,
         {1100, 2050, 3900},
         {"11:59:58 PM", "11:59:59 PM", "12:0:0 AM", "12:0:1 AM"}},
        {"a second without any check is not made up",
         {2026, 12, 12, 10, 0, 0},
         1,
         {1100, 1300, 3100, 3300, 4000, 4200},
         {"10:0:0 AM", "10:0:1 AM", "10:0:3 AM", "10:0:4 AM"}},
        {"longer interval, one check per second",
         {2026, 12, 12, 10, 0, 0},
         2,
         {1000, 2000, 3000, 4000, 5000, 6000},
         {"10:0:0 AM", "10:0:2 AM", "10:0:4 AM", "10:0:6 AM"}},
    };
    for (const auto& c : cases) {
        TempFolder caseFolder{"csv-logger-case"};
        std::filesystem::create_directory("Logging");
        std::ofstream("KV3CHART.DAT", std::ios::binary) << std::string(544, '\0');
        ProgramState caseState;
        CsvLogger caseLogger{caseState, host.host, caseFolder.path().string()};
        host.clock.time = c.start;
        caseLogger.setShownInterval(c.interval);
        caseLogger.mnuLognameD_Click();
        caseLogger.mnulogin_Click();
        // The clock's whole second; each check moves it up to the check's second, so two checks in
        // one second see the same time.
        int shownSecond = 0;
        for (int ms : c.checksMs) {
            host.clock.advanceSeconds(ms / 1000 - shownSecond);
            shownSecond = ms / 1000;
            caseLogger.tmrLogitv_Timer();
        }
        EXPECT_EQ(dataTimes(caseState.log.LogFileName), c.times) << c.name;
    }
}

TEST_F(CsvLoggerTest, ChosenFileIsReplacedOnlyAfterTheUserAgrees)
{
    const std::string path = logPath("mine.csv");
    std::ofstream(path, std::ios::binary) << "old data\r\n";
    host.prompter.saveAnswers = {path, path};
    // The first answer declines the replacement, so the dialog is shown again; the second choice
    // of the same file is accepted.
    host.prompter.yesNoAnswers = {false, true};
    logger.mnuLognameS_Click();

    ASSERT_EQ(host.prompter.saveDialogs.size(), 2u);
    const FileDialogRequest& dialog = host.prompter.saveDialogs[0];
    EXPECT_EQ(dialog.filter, "*.csv(csv file)|*.csv");
    EXPECT_EQ(dialog.defaultExtension, "csv");
    EXPECT_EQ(dialog.folder, (folder.path() / "Logging").string());
    ASSERT_EQ(host.prompter.questions.size(), 2u);
    EXPECT_EQ(host.prompter.questions[0].text, kReplaceText);
    EXPECT_EQ(host.prompter.questions[0].icon, QuestionIcon::Warning);
    EXPECT_EQ(readBytes(path), "old data\r\n"); // choosing writes nothing
    // A chosen file leaves record 135 at 0, where the default name stored 1.
    EXPECT_EQ(record(135), 0);
    EXPECT_TRUE(logger.menu().LoginEnabled && logger.menu().LognameSChecked);
    EXPECT_FALSE(logger.menu().LognameDChecked);

    // Starting replaces the agreed file: the old data is gone, and the title, header and first
    // line are written.
    logger.mnulogin_Click();
    auto all = lines(readBytes(path));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], "\"PV of KV-310 \"");

    // Stopping and starting again without a new choice keeps what was logged.
    logger.mnulogin_Click();
    host.clock.set(2026, 12, 12, 9, 30, 0);
    logger.mnulogin_Click();
    EXPECT_EQ(dataTimes(path), (std::vector<std::string>{"9:7:5 AM", "9:30:0 AM"}));
    EXPECT_EQ(host.prompter.unanswered, 0);
}

TEST_F(CsvLoggerTest, NewChosenFileAsksNothingAndCancelDisablesStart)
{
    const std::string path = logPath("new.csv");
    host.prompter.saveAnswers = {path, std::nullopt};
    logger.mnuLognameS_Click();
    EXPECT_TRUE(host.prompter.questions.empty());
    EXPECT_TRUE(logger.menu().LoginEnabled);
    EXPECT_EQ(state.log.LogFileName, path);

    // Cancelling the second dialog clears the name and disables start, so the click below changes
    // nothing and creates no file.
    logger.mnuLognameS_Click();
    EXPECT_FALSE(logger.menu().LoginEnabled);
    logger.mnulogin_Click(); // a disabled entry
    EXPECT_FALSE(logger.menu().LoginChecked);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(record(134), 0);
}

TEST_F(CsvLoggerTest, StartThatCannotWriteLogsOnOnceTheFileCanBeWritten)
{
    host.clock.set(2026, 12, 12, 10, 0, 0);
    std::filesystem::remove("Logging");
    startDefault();
    // The failed start is told once as a notice with the errno, here ENOENT for the missing
    // folder; no message waits for an answer.
    EXPECT_EQ(host.prompter.noticeTexts(),
              std::vector<std::string>{logFileFailureNotice(state.log.LogFileName, ENOENT)});
    EXPECT_TRUE(host.prompter.messages.empty());
    // Still logging, and the stored state says so.
    const LogMenuState& menu = logger.menu();
    EXPECT_TRUE(menu.LoginChecked && menu.TimerOn);
    EXPECT_FALSE(menu.LognameEnabled || menu.LogitvEnabled);
    EXPECT_EQ(state.log.LoggingActive, 1);
    EXPECT_EQ(record(134), 1);
    const std::string path = state.log.LogFileName;

    // The failing seconds 10:0:1 and 10:0:2 add no notice. Once the folder exists, 10:0:3 and
    // 10:0:4 are written, with the header first.
    runSeconds(2);
    EXPECT_EQ(host.prompter.notices.size(), 1u);
    std::filesystem::create_directory("Logging");
    runSeconds(2);
    EXPECT_EQ(host.prompter.notices.size(), 1u);
    EXPECT_EQ(lines(readBytes(path)).at(0), "\"PV of KV-310 \"");
    EXPECT_EQ(dataTimes(path), (std::vector<std::string>{"10:0:3 AM", "10:0:4 AM"}));

    // Stopping clears what was told: a new start that fails says so again.
    logger.mnulogin_Click();
    std::filesystem::remove_all("Logging");
    startDefault();
    EXPECT_EQ(host.prompter.notices.size(), 2u);
}

TEST_F(CsvLoggerTest, LineThatCannotBeWrittenIsToldOnceAndTriedAgainAtEachInterval)
{
    host.clock.set(2026, 12, 12, 10, 0, 0);
    startDefault();
    const std::string path = state.log.LogFileName;
    std::filesystem::remove_all("Logging");
    // The line of 10:0:0 was written; losing the folder makes 10:0:1 and 10:0:2 fail, told once
    // with ENOENT while the timer keeps running.
    runSeconds(2);
    EXPECT_EQ(host.prompter.noticeTexts(), std::vector<std::string>{logFileFailureNotice(path, ENOENT)});
    EXPECT_TRUE(logger.menu().TimerOn);

    // Another kind of failure is told too.
    std::filesystem::create_directories(path); // the log's name taken by a folder
    runSeconds(2);
    EXPECT_EQ(host.prompter.noticeTexts(),
              (std::vector<std::string>{logFileFailureNotice(path, ENOENT), logFileFailureNotice(path, EISDIR)}));

    // With the empty folder gone, 10:0:5 recreates the file: title, header and one line. No new
    // notice.
    std::filesystem::remove(path);
    runSeconds(1);
    EXPECT_EQ(host.prompter.notices.size(), 2u);
    EXPECT_EQ(lines(readBytes(path)).size(), 3u);
    EXPECT_EQ(dataTimes(path), std::vector<std::string>{"10:0:5 AM"});
    EXPECT_TRUE(host.prompter.messages.empty());
}

// linesWritten counts successful lines of the current run only. It stays at 4 through failures,
// keeps its count after the stop, and starts again at 1 with the next run.
TEST_F(CsvLoggerTest, StatusCountsTheLinesOfARunAndItsFailures)
{
    EXPECT_FALSE(logger.status().running || logger.status().stoppedAfterRun);
    host.clock.set(2026, 12, 12, 10, 0, 0);
    startDefault();
    const std::string path = state.log.LogFileName;
    EXPECT_TRUE(logger.status().running);
    EXPECT_EQ(logger.status().runFile, path);
    EXPECT_EQ(logger.status().intervalSec, 1);
    EXPECT_EQ(logger.status().linesWritten, 1);
    runSeconds(3);
    EXPECT_EQ(logger.status().linesWritten, 4);

    std::filesystem::remove_all("Logging");
    runSeconds(2);
    EXPECT_TRUE(logger.status().writeFailing);
    EXPECT_EQ(logger.status().linesWritten, 4);
    std::filesystem::create_directory("Logging");
    runSeconds(1);
    EXPECT_FALSE(logger.status().writeFailing);
    EXPECT_EQ(logger.status().linesWritten, 5);
    EXPECT_EQ(static_cast<long>(dataLines(path).size()), 1L); // the earlier lines went with the folder

    logger.mnulogin_Click();
    EXPECT_FALSE(logger.status().running);
    EXPECT_TRUE(logger.status().stoppedAfterRun);
    EXPECT_EQ(logger.status().linesWritten, 5);
    runSeconds(2);
    EXPECT_EQ(logger.status().linesWritten, 5);
    host.prompter.saveAnswers = {std::nullopt}; // a file dialog cancelled after the run
    logger.mnuLognameS_Click();
    EXPECT_EQ(logger.status().runFile, path);
    EXPECT_TRUE(logger.status().fileName.empty());
    logger.mnuLognameD_Click();

    host.clock.set(2026, 12, 12, 10, 5, 0);
    logger.mnulogin_Click(); // a new run counts from its own first line
    EXPECT_EQ(logger.status().linesWritten, 1);
    // The new run at 10:05 uses a new default file, so runFile changes with it.
    EXPECT_NE(logger.status().runFile, path);
    EXPECT_EQ(logger.status().runFile, state.log.LogFileName);
}

TEST_F(CsvLoggerTest, ReplacementThatFailedIsTriedAgainNotTurnedIntoAnAppend)
{
    const std::string path = logPath("kept.csv");
    std::ofstream(path, std::ios::binary) << "earlier run\r\n";
    host.prompter.saveAnswers = {path};
    host.prompter.yesNoAnswers = {true};
    logger.mnuLognameS_Click();

    // The agreed file is moved aside and a folder takes its name, so the replacing start fails
    // with one notice.
    std::filesystem::rename(path, logPath("aside.csv"));
    std::filesystem::create_directory(path); // cannot be opened for the replacement
    logger.mnulogin_Click();
    EXPECT_EQ(host.prompter.notices.size(), 1u);

    std::filesystem::remove(path);
    std::filesystem::rename(logPath("aside.csv"), path);
    // With the file back, the next line still replaces it (the earlier content is gone); after
    // that one replacement, lines are appended.
    runSeconds(1);
    EXPECT_EQ(readBytes(path).find("earlier run"), std::string::npos);
    EXPECT_EQ(dataLines(path).size(), 1u);
    // Replaced once: the next line is appended.
    runSeconds(1);
    EXPECT_EQ(dataLines(path).size(), 2u);
}

TEST_F(CsvLoggerTest, ResumeFollowsTheStoredModeAndState)
{
    struct Case {
        int16_t mode;
        bool active, defaultChecked, logging, namesLoaded;
    };
    // Mode 1 with logging on resumes: default name checked, timer on, names loaded once. Mode 1
    // with logging off only checks the default name. Mode 0 with logging off leaves everything
    // off.
    const Case cases[] = {
        {1, true, true, true, true},
        {1, false, true, false, false},
        {0, false, false, false, false},
    };
    for (const auto& c : cases) {
        ProgramState s;
        s.log.LogNameMode = c.mode;
        s.log.LoggingActive = c.active;
        s.log.LogInterval = 5;
        CsvLogger resumed{s, host.host, folder.path().string()};
        resumed.mainWindowLoaded();
        int loads = 0;
        // The loader runs before the header is written, so the header uses the name it loads:
        // SVLoaded.
        resumed.resumeLogging([&] {
            ++loads;
            s.names[0].unit = "Loaded";
        });
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " active " << c.active);
        EXPECT_EQ(resumed.menu().ShownInterval, 5);
        EXPECT_EQ(resumed.menu().LognameDChecked, c.defaultChecked);
        EXPECT_FALSE(resumed.menu().LognameSChecked);
        EXPECT_EQ(resumed.menu().LoginEnabled, c.defaultChecked);
        EXPECT_EQ(resumed.menu().LoginChecked, c.logging);
        EXPECT_EQ(resumed.menu().TimerOn, c.logging);
        EXPECT_EQ(loads, c.namesLoaded ? 1 : 0);
        if (c.logging) {
            // The first line follows in the next second, the rest at the interval.
            EXPECT_EQ(s.log.NextLogTime, host.clock.time.secondOfDay() + 1);
            EXPECT_EQ(fields(lines(readBytes(s.log.LogFileName)).at(1)).at(2), "SVLoaded");
        }
    }
    EXPECT_TRUE(host.prompter.saveDialogs.empty());
}

TEST_F(CsvLoggerTest, ResumeWithAChosenFileAsksForItAgain)
{
    state.log.LogNameMode = 0;
    state.log.LoggingActive = 1;
    host.prompter.saveAnswers = {logPath("gone.csv")};
    int loads = 0;
    logger.resumeLogging([&] { ++loads; });
    // Resuming a run with a chosen file shows the save dialog again. Answered with a name that has
    // no file, the run ends: the message is shown, the stored flag is cleared and no file is made,
    // but names were still loaded once.
    EXPECT_EQ(host.prompter.messageTexts(), std::vector<std::string>{"Logging is stopped."});
    EXPECT_FALSE(logger.menu().LoginChecked || logger.menu().TimerOn);
    EXPECT_EQ(state.log.LoggingActive, 0);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(std::filesystem::exists(logPath("gone.csv")));

    // An existing file the user agrees to replace is started afresh.
    const std::string path = logPath("kept.csv");
    std::ofstream(path, std::ios::binary) << "earlier run\r\n";
    ProgramState s;
    s.log.LogNameMode = 0;
    s.log.LoggingActive = 1;
    CsvLogger resumed{s, host.host, folder.path().string()};
    host.prompter.saveAnswers = {path};
    host.prompter.yesNoAnswers = {true};
    // An existing file the user agrees to replace is started afresh. Its first line comes one
    // second later, and record 134 stays 1.
    resumed.resumeLogging({});
    EXPECT_TRUE(resumed.menu().LoginChecked && resumed.menu().TimerOn);
    EXPECT_EQ(readBytes(path).find("earlier run"), std::string::npos);
    host.clock.advanceSeconds(1);
    resumed.tmrLogitv_Timer();
    EXPECT_EQ(dataLines(path).size(), 1u);
    EXPECT_EQ(record(134), 1);
}

TEST_F(CsvLoggerTest, IntervalEntryAndLockedMenusWhileLogging)
{
    logger.mnuLogitv_Click();
    EXPECT_TRUE(logger.menu().IntervalFrameVisible);
    // The shown interval is kept within 1 to 1800 seconds: 0 becomes 1, and 5000 becomes 1800.
    logger.setShownInterval(0);
    EXPECT_EQ(logger.menu().ShownInterval, 1);
    logger.setShownInterval(5000);
    EXPECT_EQ(logger.menu().ShownInterval, 1800);
    logger.setShownInterval(30);
    // OK stores the shown 30 both in the state and in record 136, and hides the interval frame.
    logger.cmdLogitvOK_Click();
    EXPECT_EQ(state.log.LogInterval, 30);
    EXPECT_EQ(record(136), 30);
    EXPECT_FALSE(logger.menu().IntervalFrameVisible);

    // The shown number counts even before OK.
    logger.setShownInterval(7);
    startDefault();
    // The start takes the shown 7 s for its first due time, while the stored interval stays 30.
    EXPECT_EQ(state.log.NextLogTime, host.clock.time.secondOfDay() + 7);
    EXPECT_EQ(state.log.LogInterval, 30);

    // While logging, the interval and file-name entries do nothing: no frame and no dialog, and
    // the default name stays checked.
    logger.mnuLogitv_Click();
    logger.mnuLognameS_Click();
    EXPECT_FALSE(logger.menu().IntervalFrameVisible);
    EXPECT_TRUE(host.prompter.saveDialogs.empty());
    EXPECT_TRUE(logger.menu().LognameDChecked);
}

TEST_F(CsvLoggerTest, SettingRecordsThatCannotBeWrittenShowTheMessage)
{
    std::filesystem::remove("KV3CHART.DAT");
    logger.mnuLognameD_Click();
    logger.setShownInterval(3);
    logger.cmdLogitvOK_Click();
    // Each of the two record writes fails on the missing chart file and shows kFileFailureText
    // once. The file is not created, and the default name stays checked.
    EXPECT_EQ(host.prompter.messageTexts(), std::vector<std::string>(2, kFileFailureText));
    EXPECT_FALSE(std::filesystem::exists("KV3CHART.DAT"));
    EXPECT_TRUE(logger.menu().LognameDChecked);
}

TEST_F(CsvLoggerTest, MainWindowLoadEnablesStartOnlyWithAFileName)
{
    // With no log file name, the main window's load leaves start disabled; once a name is set, it
    // is enabled.
    logger.mainWindowLoaded();
    EXPECT_FALSE(logger.menu().LoginEnabled || logger.menu().LoginChecked);
    state.log.LogFileName = logPath("x.csv");
    logger.mainWindowLoaded();
    EXPECT_TRUE(logger.menu().LoginEnabled);
}

} // namespace
