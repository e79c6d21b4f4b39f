// The CSV log and the history file on a disk that really fills up: only whole
// lines, each header once, polling and logging going on by themselves.
#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "file_bytes.h"
#include "monitor/alarm_history.h"
#include "monitor/csv_logger.h"
#include "monitor/polling_cycle.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "small_disk.h"
#include "test_skip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <optional>

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int kUnits = 2;
constexpr size_t kCsvFields = 2 + 2 * kMaxUnits;

// The fields of one quoted line; none when the line is not made of whole
// quoted fields (a half line with the next one glued on).
std::optional<std::vector<std::string>> quotedFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        if (at >= line.size() || line[at] != '"')
            return std::nullopt;
        std::string field;
        for (++at;; ++at) {
            if (at >= line.size())
                return std::nullopt;
            if (line[at] == '"') {
                if (at + 1 < line.size() && line[at + 1] == '"') {
                    field += '"';
                    ++at;
                    continue;
                }
                break;
            }
            field += line[at];
        }
        fields.push_back(field);
        if (++at == line.size())
            return fields;
        if (line[at] != ',')
            return std::nullopt;
        ++at;
    }
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk.whyNot().empty())
            VANTREL_SKIP() << "no small disk for this test: " << disk.whyNot();
        std::setlocale(LC_ALL, "C");
        std::filesystem::create_directory(disk.root() / "Logging");
        std::filesystem::create_directory(disk.root() / "History");
        writeBytes(disk.root() / "KV3CHART.DAT", std::string(544, '\0'));
        fake.clock.set(2026, 12, 12, 13, 27, 0);

        state.conditions.UnitCount = kUnits;
        line->lineUp();
        line->setMode(CommModeValue::Connected);
        state.names[0].unit = "Kiln";
        // Alarm 1 of unit 0 turns on and off at every status read: one history line each time.
        link.responder = [this](const SentRequest& r) {
            int16_t value = 0;
            if (r.item == "0086" && r.addr[0] == 0x20)
                value = static_cast<int16_t>((alarmReads++ % 2) ? 0 : 1 << 2);
            return ackValue(r.item, hex4(value));
        };
    }

    // One second of the program: the windows' logging timer's five checks,
    // a full pass of the line's ticks after each.
    void runSeconds(int seconds)
    {
        for (int s = 0; s < seconds; ++s) {
            fake.clock.advanceSeconds(1);
            for (int check = 0; check < 5; ++check) {
                gated.windows([this] { logger.tmrLogitv_Timer(); });
                for (int i = 0; i < kUnits * kMonitorItemCount; ++i)
                    gated.tick([this] { cycle.tick(); });
            }
        }
    }
    void startLogging()
    {
        state.log.LogNameMode = 1;
        state.log.LoggingActive = true;
        logger.resumeLogging({});
    }
    std::filesystem::path csvPath() const { return state.log.LogFileName; }
    std::filesystem::path historyPath() const { return state.history.HistoryFileName; }

    SmallDisk disk;
    std::string folder{disk.root().string()}; // the program folder
    ProgramState state;
    FakeHost fake;
    FakeLink link;
    int alarmReads = 0;
    FakeLineOwner line{state, fake};
    DeviceCommands commands{state, line, link, fake.host};
    PollingCycle cycle{commands};
    GatedLine gated{commands};
    CsvLogger logger{state, fake.host, folder};
};

// The CSV file's lines: header lines 1 and 2 once, then data lines of whole fields.
std::vector<std::string> checkedCsvTimes(const std::filesystem::path& path)
{
    const std::string bytes = readBytes(path);
    const auto lines = crlfLines(bytes);
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2)
        return {};
    EXPECT_EQ(lines[0], "\"PV of KV-310 \"");
    std::vector<std::string> times;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto fields = quotedFields(lines[i]);
        EXPECT_TRUE(fields && fields->size() == kCsvFields) << "line " << i << ": " << lines[i];
        if (!fields || fields->size() != kCsvFields)
            continue;
        EXPECT_EQ((*fields)[0] == "Date", i == 1) << "line " << i;
        if (i > 1)
            times.push_back((*fields)[1]);
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    return times;
}

// The history file's event lines after its two header lines (present once).
size_t checkedHistoryEvents(const std::filesystem::path& path)
{
    const std::string bytes = readBytes(path);
    const auto lines = crlfLines(bytes);
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2)
        return 0;
    EXPECT_EQ(lines[0], "\"KV-310 Alarm history\",\"    Data  : \",\"12/12/26\"");
    EXPECT_EQ(lines[1], "\"Time\",\"Channel\",\"Contain\"");
    for (size_t i = 2; i < lines.size(); ++i) {
        const auto fields = quotedFields(lines[i]);
        EXPECT_TRUE(fields && fields->size() == 3 && (*fields)[1] == "Kiln" &&
                    (*fields)[2].rfind("Alarm 1(P.END) was turned o", 0) == 0)
            << "line " << i << ": " << lines[i];
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    return lines.size() - 2;
}

} // namespace

TEST_F(FullDisk, FillingUpLeavesWholeLinesWhilePollingGoesOnAndBothFilesResume)
{
    ASSERT_TRUE(createHistoryFile(state, fake.host, folder));
    startLogging();
    runSeconds(3);
    ASSERT_TRUE(fake.prompter.notices.empty());

    ASSERT_TRUE(disk.fill());
    const size_t sentBefore = link.sent.size();
    runSeconds(40); // long enough for each file's last page to run out
    // Polling went on through the failures, which were told once each without waiting.
    EXPECT_EQ(link.sent.size() - sentBefore, 40u * 5 * kUnits * kMonitorItemCount);
    EXPECT_THAT(fake.prompter.noticeTexts(),
                ::testing::UnorderedElementsAre(logFileFailureNotice(csvPath(), ENOSPC),
                                                historyFileFailureNotice(historyPath(), ENOSPC)));
    EXPECT_TRUE(fake.prompter.messages.empty());
    EXPECT_TRUE(logger.menu().TimerOn);
    const auto timesWhileFull = checkedCsvTimes(csvPath());
    const size_t eventsWhileFull = checkedHistoryEvents(historyPath());
    ASSERT_LT(timesWhileFull.size(), 4u + 40u) << "the disk never filled up";
    ASSERT_LT(eventsWhileFull, static_cast<size_t>(alarmReads));

    disk.freeSpace();
    runSeconds(3);
    const auto times = checkedCsvTimes(csvPath());
    ASSERT_EQ(times.size(), timesWhileFull.size() + 3);
    // The gap shows in the times: the lines after it are those of the last seconds.
    EXPECT_EQ(std::vector<std::string>(times.end() - 3, times.end()),
              (std::vector<std::string>{"1:27:44 PM", "1:27:45 PM", "1:27:46 PM"}));
    EXPECT_EQ(checkedHistoryEvents(historyPath()), eventsWhileFull + 3u * 5);
    EXPECT_EQ(fake.prompter.notices.size(), 2u);
}

TEST_F(FullDisk, StartedOnAFullDiskBothFilesBeginWithTheirHeaderOnceSpaceReturns)
{
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(createHistoryFile(state, fake.host, folder)); // start-up tells this one itself
    startLogging();
    const size_t sentBefore = link.sent.size();
    runSeconds(3);
    EXPECT_EQ(link.sent.size() - sentBefore, 3u * 5 * kUnits * kMonitorItemCount);
    EXPECT_EQ(fake.prompter.noticeTexts(), std::vector<std::string>{logFileFailureNotice(csvPath(), ENOSPC)});
    EXPECT_TRUE(fake.prompter.messages.empty());
    // Logging is on, and stored as on; neither file was left empty without its header.
    EXPECT_TRUE(logger.menu().LoginChecked && logger.menu().TimerOn);
    EXPECT_EQ(readChartRecord16((disk.root() / "KV3CHART.DAT").string(), kLogActiveRecord), 1);
    EXPECT_FALSE(std::filesystem::exists(csvPath()));
    EXPECT_FALSE(std::filesystem::exists(historyPath()));

    disk.freeSpace();
    runSeconds(2);
    EXPECT_EQ(checkedCsvTimes(csvPath()), (std::vector<std::string>{"1:27:4 PM", "1:27:5 PM"}));
    EXPECT_EQ(checkedHistoryEvents(historyPath()), 2u * 5);
    EXPECT_EQ(fake.prompter.notices.size(), 1u);
}
