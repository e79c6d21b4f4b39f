/*
 * Tests the alarm history. createHistoryFile names a per-minute file under History, writes its two
 * header lines and sets the next grid row to 1. History_Write turns an event code and a unit into
 * a four-column table row and a quoted CR LF line in the file. AlarmChk compares a unit's alarm
 * and time-signal bits with its latches and writes one event for each bit that changed. Each test
 * starts from a fixed clock and two unit names, runs start-up first, then reads back both the ring
 * of rows and the file's bytes; write failures are expected as prompter notices, not messages.
 */
#include "monitor/alarm_history.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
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

// The date in the first line comes from the fixture's start-up clock, 2026-12-12, and stays the
// same for later writes to the same file.
constexpr const char* kHeader = "\"KV-310 Alarm history\",\"    Data  : \",\"12/12/26\"\r\n"
                                "\"Time\",\"Channel\",\"Contain\"\r\n";

using vantrel::test::readBytes;

std::vector<std::string> lines(const std::string& bytes) { return vantrel::test::crlfLines(bytes); }

// The "C" locale keeps the formatted texts independent of the machine. History is made by relative
// name, and the file-name check below expects it inside folder.path(). Units 0 and 3 get the names
// the expected lines use; the clock starts at 09:07:05.
class AlarmHistoryTest : public ::testing::Test {
protected:
    AlarmHistoryTest()
    {
        std::setlocale(LC_ALL, "C");
        std::filesystem::create_directory("History");
        host.clock.set(2026, 12, 12, 9, 7, 5);
        names(0, "Oven A");
        names(3, "Zone 4");
    }

    void names(int unit, const std::string& name) { state.names[static_cast<size_t>(unit)].unit = name; }
    DeviceRow& unit(int u) { return state.devices[static_cast<size_t>(u)]; }
    // Rows are 1-based like the grid: row 1 is rows[0]. The columns are date, time, unit name and
    // event text, as the first-read test shows.
    const std::array<std::string, 4>& row(int gridRow) const
    {
        return state.history.rows[static_cast<size_t>(gridRow - 1)];
    }
    std::string historyFile() const { return state.history.HistoryFileName; }
    // Drops the two header lines; the min keeps a missing or one-line file from starting past its
    // end.
    std::vector<std::string> eventLines() const
    {
        auto all = lines(readBytes(historyFile()));
        return {all.begin() + std::min<size_t>(2, all.size()), all.end()};
    }

    TempFolder folder{"alarm-history"};
    FakeHost host;
    ProgramState state;
};

TEST_F(AlarmHistoryTest, StartUpFileNameAndHeaderBytes)
{
    // The name takes year, month, day, hour and minute without zero padding and drops the seconds,
    // so 09:07:05 gives His_2026_12_12_9_7.txt.
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    EXPECT_EQ(historyFile(), (folder.path() / "History" / "His_2026_12_12_9_7.txt").string());
    EXPECT_EQ(readBytes(historyFile()), kHeader);
    EXPECT_EQ(state.history.HistoryRow, 1);

    // 59 seconds still map to minute 7, and midnight gives hour 0, never 12 as in the event times.
    EXPECT_EQ(historyFileName({2024, 3, 5, 9, 7, 59}), "His_2024_3_5_9_7.txt");
    EXPECT_EQ(historyFileName({2026, 1, 1, 0, 0, 0}), "His_2026_1_1_0_0.txt");
    EXPECT_EQ(historyFileName({2026, 10, 31, 23, 59, 0}), "His_2026_10_31_23_59.txt");
}

// Both starts fall in 09:07, so they get the same file name; the second appends without writing a
// second header.
TEST_F(AlarmHistoryTest, SecondStartInTheSameMinuteKeepsTheFirstRunsHistory)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    History_Write(state, host.host, "Alarm1", 0, true);

    host.clock.set(2026, 12, 12, 9, 7, 50);
    ProgramState second;
    second.names = state.names;
    ASSERT_TRUE(createHistoryFile(second, host.host, folder.path().string()));
    ASSERT_EQ(second.history.HistoryFileName, historyFile());
    History_Write(second, host.host, "Alarm1", 0, false);

    // One header: the second start's lines follow the first one's.
    EXPECT_EQ(readBytes(historyFile()), std::string(kHeader) +
                                            "\"9:7:5 AM\",\"Oven A\",\"Alarm 1(P.END) was turned on.\"\r\n"
                                            "\"9:7:50 AM\",\"Oven A\",\"Alarm 1(P.END) was turned off.\"\r\n");
}

TEST_F(AlarmHistoryTest, FileStartUpCouldNotWriteGetsItsHeaderWithTheFirstLine)
{
    // Without the History folder start-up fails, but the file name is still set, so later writes
    // aim at the same file.
    std::filesystem::remove("History");
    EXPECT_FALSE(createHistoryFile(state, host.host, folder.path().string()));
    EXPECT_FALSE(historyFile().empty());
    // Start-up tells this failure in its own words; the same failure is not told twice.
    History_Write(state, host.host, "Alarm1", 0, true);
    EXPECT_TRUE(host.prompter.messages.empty());
    EXPECT_TRUE(host.prompter.notices.empty());
    EXPECT_FALSE(std::filesystem::exists(historyFile()));

    std::filesystem::create_directory("History");
    host.clock.set(2026, 12, 13, 0, 0, 1); // the header keeps the start-up date
    History_Write(state, host.host, "Alarm1", 0, false);
    // Once the folder exists, the first successful write adds the header with the start-up date
    // 12/12/26 and the event time 12:0:1 AM (hour 0 is shown as 12).
    EXPECT_EQ(readBytes(historyFile()),
              std::string(kHeader) + "\"12:0:1 AM\",\"Oven A\",\"Alarm 1(P.END) was turned off.\"\r\n");
}

// One table entry: the alarm or time-signal bits to set, and the on and off texts they must
// produce.
struct BitCase {
    int16_t alarmBits, timeSignalBits;
    const char* on;
    const char* off;
};

// Each source bit raises its own event with the fixed texts.
TEST_F(AlarmHistoryTest, EveryBitRaisesItsEventOnAndOff)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    const BitCase cases[] = {
        {1 << 2, 0, "Alarm 1(P.END) was turned on.", "Alarm 1(P.END) was turned off."},
        {1 << 3, 0, "Alarm 2(P.END) was turned on.", "Alarm 2(P.END) was turned off."},
        {1 << 4, 0, "Alarm 3(P.END) was turned on.", "Alarm 3(P.END) was turned off."},
        {1 << 5, 0, "Alarm 4(P.END) was turned on.", "Alarm 4(P.END) was turned off."},
        {1 << 6, 0, "Loop break alarm was turned on.", "Loop break alarm was turned off."},
        {1 << 7, 0, "PV was in the state of overscale.", "PV turned normal from overscale."},
        {1 << 8, 0, "PV was in the state of underscale.", "PV turned normal from underscale."},
        {0, 1 << 0, "Time signal 1(RUN) was turned on.", "Time signal 1(RUN) was turned off."},
        {0, 1 << 1, "Time signal 2(HOLD) was turned on.", "Time signal 2(HOLD) was turned off."},
        {0, 1 << 2, "Time signal 3(WAIT) was turned on.", "Time signal 3(WAIT) was turned off."},
        {0, 1 << 3, "Time signal 4(FAST) was turned on.", "Time signal 4(FAST) was turned off."},
        {0, 1 << 4, "Time signal 5(STOP) was turned on.", "Time signal 5(STOP) was turned off."},
        {0, 1 << 5, "Time signal 6 was turned on.", "Time signal 6 was turned off."},
        {0, 1 << 6, "Time signal 7 was turned on.", "Time signal 7 was turned off."},
        {0, static_cast<int16_t>(1 << 7), "Time signal 8 was turned on.", "Time signal 8 was turned off."},
    };
    // The names given to time signals do not change the texts.
    state.names[3].timeSignal[0] = "Heater";
    // before is the 1-based row the next event fills. For the first case it is 1: the on event
    // goes to row 1 and the off event to row 2, leaving HistoryRow at 3 for the next case.
    for (const auto& c : cases) {
        const int16_t before = state.history.HistoryRow;
        unit(3).AlarmBits = c.alarmBits;
        unit(3).TimeSignalBits = c.timeSignalBits;
        AlarmChk(state, host.host, 3);
        AlarmChk(state, host.host, 3); // unchanged bits: nothing new
        ASSERT_EQ(state.history.HistoryRow, before + 1) << c.on;
        EXPECT_EQ(row(before)[3], c.on);
        unit(3).AlarmBits = 0;
        unit(3).TimeSignalBits = 0;
        AlarmChk(state, host.host, 3);
        ASSERT_EQ(state.history.HistoryRow, before + 2) << c.off;
        EXPECT_EQ(row(before + 1)[3], c.off);
        EXPECT_EQ(row(before + 1)[2], "Zone 4");
    }
    // 15 cases, each with one on and one off line, make 30 lines after the header.
    EXPECT_EQ(eventLines().size(), 30u);
    // Bits outside the table raise nothing.
    unit(3).AlarmBits = static_cast<int16_t>(0xFE03);
    unit(3).TimeSignalBits = static_cast<int16_t>(0xFF00);
    AlarmChk(state, host.host, 3);
    EXPECT_EQ(eventLines().size(), 30u);
    EXPECT_TRUE(host.prompter.messages.empty());
}

// With all latches still clear, only the set bit becomes an event. Its latch, index 0 for alarm 1,
// then holds the bit so the next read stays quiet.
TEST_F(AlarmHistoryTest, FirstReadRecordsOnlyBitsThatAreOn)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    unit(0).AlarmBits = 1 << 2;
    AlarmChk(state, host.host, 0);
    EXPECT_EQ(eventLines(), std::vector<std::string>{"\"9:7:5 AM\",\"Oven A\",\"Alarm 1(P.END) was turned on.\""});
    EXPECT_EQ(row(1),
              (std::array<std::string, 4>{"2026/12/12", "9:7:5 AM", "Oven A", "Alarm 1(P.END) was turned on."}));
    EXPECT_EQ(state.devices[0].AlarmLatch[0], true);
}

// 13:05:09 appears as 1:5:9 PM. Both events come from one read and are written in the table's
// order, alarm 1 before overscale.
TEST_F(AlarmHistoryTest, TwoBitsInOneReadGiveAlarmOneThenOverscale)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    host.clock.set(2026, 12, 12, 13, 5, 9);
    unit(0).AlarmBits = (1 << 2) | (1 << 7);
    AlarmChk(state, host.host, 0);
    EXPECT_EQ(eventLines(), (std::vector<std::string>{
                                "\"1:5:9 PM\",\"Oven A\",\"Alarm 1(P.END) was turned on.\"",
                                "\"1:5:9 PM\",\"Oven A\",\"PV was in the state of overscale.\"",
                            }));
    EXPECT_EQ(row(1)[3], "Alarm 1(P.END) was turned on.");
    EXPECT_EQ(row(2)[3], "PV was in the state of overscale.");
}

// The table holds 100 rows and always leaves the row after the newest event blank. So it keeps 99
// events, and the oldest is dropped first.
TEST_F(AlarmHistoryTest, RingOfOneHundredKeepsABlankRowAfterTheNewest)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    for (int i = 1; i <= 100; ++i) {
        // Event i happens at 10:(i/60):(i%60), so event 2 is at 10:0:2. Odd events use LP, which
        // the first file line shows as the loop break alarm.
        host.clock.set(2026, 12, 12, 10, i / 60, i % 60);
        History_Write(state, host.host, i % 2 ? "LP" : "UPS", 0, true);
        if (i < 100) {
            EXPECT_EQ(row(i + 1), (std::array<std::string, 4>{})) << "after event " << i;
        }
    }
    // Event 100 filled row 100 and HistoryRow wrapped to 1; that row was blanked, so row 2 now
    // holds the oldest event left.
    EXPECT_EQ(state.history.HistoryRow, 1);
    EXPECT_EQ(row(2)[1], "10:0:2 AM");

    host.clock.set(2026, 12, 12, 11, 0, 0);
    // Event 101 fills row 1, blanks row 2, and leaves HistoryRow at 2. The file is not a ring: all
    // 101 lines stay in it.
    History_Write(state, host.host, "DOWNS", 3, true);
    EXPECT_EQ(row(1),
              (std::array<std::string, 4>{"2026/12/12", "11:0:0 AM", "Zone 4", "PV was in the state of underscale."}));
    EXPECT_EQ(row(2), (std::array<std::string, 4>{}));
    EXPECT_EQ(row(3)[1], "10:0:3 AM");
    EXPECT_EQ(state.history.HistoryRow, 2);

    const auto events = eventLines();
    ASSERT_EQ(events.size(), 101u);
    EXPECT_EQ(events.front(), "\"10:0:1 AM\",\"Oven A\",\"Loop break alarm was turned on.\"");
    EXPECT_EQ(events.back(), "\"11:0:0 AM\",\"Zone 4\",\"PV was in the state of underscale.\"");
}

// The table keeps names in UTF-8, but the file gets single-byte text: é becomes one byte, and a
// character with no byte becomes '?'.
TEST_F(AlarmHistoryTest, NamesAreWrittenInTheFileCodePage)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    names(1, "Four \xC3\xA9t\xC3\xA9"); // UTF-8 "Four été"
    names(2, "\xE7\x82\x89"
             "2"); // a character the code page lacks
    History_Write(state, host.host, "TS8", 1, false);
    History_Write(state, host.host, "TS1", 2, true);
    // An event code outside the table still writes a line and fills a row, with an empty text.
    History_Write(state, host.host, "NoSuchEvent", 1, true);
    EXPECT_EQ(readBytes(historyFile()), std::string(kHeader) +
                                            "\"9:7:5 AM\",\"Four \xE9t\xE9\",\"Time signal 8 was turned off.\"\r\n"
                                            "\"9:7:5 AM\",\"?2\",\"Time signal 1(RUN) was turned on.\"\r\n"
                                            "\"9:7:5 AM\",\"Four \xE9t\xE9\",\"\"\r\n");
    EXPECT_EQ(row(1)[2], "Four \xC3\xA9t\xC3\xA9"); // the table keeps UTF-8
    EXPECT_EQ(row(3)[3], "");
}

TEST_F(AlarmHistoryTest, FileFailureIsToldOnceWithoutWaitingAndDetectionGoesOn)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    std::filesystem::remove(historyFile());
    // A folder in the file's place makes the open fail with EISDIR.
    std::filesystem::create_directory(historyFile()); // cannot be opened as a file

    unit(0).AlarmBits = (1 << 2) | (1 << 3);
    AlarmChk(state, host.host, 0);
    // Inside the polling tick nothing may wait for an answer.
    EXPECT_TRUE(host.prompter.messages.empty());
    EXPECT_EQ(host.prompter.noticeTexts(), std::vector<std::string>{historyFileFailureNotice(historyFile(), EISDIR)});
    EXPECT_EQ(row(2)[3], "Alarm 2(P.END) was turned on.");
    // The events still reach the table (rows 1 and 2, next row 3) even though the file took
    // neither.
    EXPECT_EQ(state.history.HistoryRow, 3);

    // The latches moved on: the same bits raise nothing at the next read.
    AlarmChk(state, host.host, 0);
    EXPECT_EQ(host.prompter.notices.size(), 1u);

    // A write that works clears the failure; the file gets its header back.
    std::filesystem::remove(historyFile());
    // With only alarm 2 still on, alarm 1 turns off, and that single write recreates the file with
    // its header.
    unit(0).AlarmBits = 1 << 3;
    AlarmChk(state, host.host, 0);
    EXPECT_EQ(host.prompter.notices.size(), 1u);
    EXPECT_EQ(readBytes(historyFile()),
              std::string(kHeader) + "\"9:7:5 AM\",\"Oven A\",\"Alarm 1(P.END) was turned off.\"\r\n");

    // So the next failure is told again.
    std::filesystem::remove(historyFile());
    std::filesystem::create_directory(historyFile());
    unit(0).AlarmBits = 0;
    AlarmChk(state, host.host, 0);
    EXPECT_EQ(host.prompter.notices.size(), 2u);
    EXPECT_TRUE(host.prompter.messages.empty());
}

TEST_F(AlarmHistoryTest, UnitOutsideTheTableIsIgnored)
{
    ASSERT_TRUE(createHistoryFile(state, host.host, folder.path().string()));
    // 32 and -1 are outside the unit table. History_Write returns false, AlarmChk does nothing,
    // and neither row nor line is added.
    EXPECT_FALSE(History_Write(state, host.host, "Alarm1", 32, true));
    AlarmChk(state, host.host, -1);
    AlarmChk(state, host.host, 32);
    EXPECT_EQ(state.history.HistoryRow, 1);
    EXPECT_TRUE(eventLines().empty());
}

} // namespace
