/*
 * Tests files of fixed-length records counted from 1. Chart records are four bytes holding a
 * 16-bit value, and 16- and 32-bit values can sit in records of any given length. Reads give an
 * empty optional for a missing file, a cut record or an index outside the file. Writes refuse a
 * record that would leave unwritten records before it. The same file layer appends CSV lines,
 * writing the header only into a new or empty file, replaces whole files and builds quoted CSV
 * lines.
 */
#include "core/chart_records.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

#include "file_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantrel;
using vantrel::test::readBytes;
using vantrel::test::TempFolder;
using vantrel::test::writeBytes;

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test starts with its own folder.
    TempFolder folder{"record-file"};
    const std::string chart = "KV3CHART.DAT";
};

TEST_F(RecordFileTest, ChartRecordWritesItsFourBytesOnly)
{
    // 544 bytes are 136 four-byte records. Record 134 starts at (134-1)*4 = 532 and record 136 at
    // 540, and only those four bytes of each may change.
    writeBytes(chart, std::string(544, '\xAA'));
    ASSERT_TRUE(writeChartRecord16(chart, 134, -2));
    ASSERT_TRUE(writeChartRecord16(chart, 136, 1800));

    std::string expected(544, '\xAA');
    expected.replace(532, 4, std::string("\xFE\xFF\x00\x00", 4));
    expected.replace(540, 4, std::string("\x08\x07\x00\x00", 4));
    EXPECT_EQ(readBytes(chart), expected);
    EXPECT_EQ(readChartRecord16(chart, 134), -2);
    EXPECT_EQ(readChartRecord16(chart, 136), 1800);
    // Record 1 still holds the fill, read back as a signed 16-bit value.
    EXPECT_EQ(readChartRecord16(chart, 1), static_cast<int16_t>(0xAAAA));
}

TEST_F(RecordFileTest, ThirtyTwoBitRecordsOfOtherLengths)
{
    ASSERT_TRUE(writeRecord32("eight.dat", 8, 1, 0x12345678));
    ASSERT_TRUE(writeRecord16("eight.dat", 8, 2, 0x0102));
    // A 32-bit value fills the first four of the eight bytes and the rest stay zero; reading that
    // record as 16 bits gives its low half.
    EXPECT_EQ(readBytes("eight.dat"), std::string("\x78\x56\x34\x12\0\0\0\0\x02\x01\0\0\0\0\0\0", 16));
    EXPECT_EQ(readRecord32("eight.dat", 8, 1), 0x12345678);
    EXPECT_EQ(readRecord32("eight.dat", 8, 2), 0x0102);
    EXPECT_EQ(readRecord16("eight.dat", 8, 1), 0x5678);
    EXPECT_FALSE(writeRecord("eight.dat", 2, 1, {1, 2, 3})); // longer than a record
}

TEST_F(RecordFileTest, MissingShortOrOutOfRangeReadsAsNothing)
{
    EXPECT_FALSE(readChartRecord16("missing.dat", 1).has_value());
    // 534 bytes hold record 133 whole (bytes 528 to 531) but only two bytes of record 134 (532 and
    // 533).
    writeBytes(chart, std::string(534, '\0')); // record 134 cut after two bytes
    EXPECT_FALSE(readChartRecord16(chart, 134).has_value());
    EXPECT_TRUE(readChartRecord16(chart, 133).has_value());
    EXPECT_FALSE(readChartRecord16(chart, 0).has_value());
    EXPECT_FALSE(readChartRecord16(chart, 137).has_value());
    EXPECT_FALSE(readRecord16(chart, 4, -1).has_value());
}

TEST_F(RecordFileTest, NeverLeavesAGapOfZeroRecords)
{
    // A lost chart file must not come back as 133 zero records.
    EXPECT_FALSE(writeChartRecord16(chart, 135, 1));
    EXPECT_FALSE(std::filesystem::exists(chart));

    writeBytes(chart, std::string(100, '\x11'));
    // 100 bytes are 25 records, so writing record 134 would leave a gap, and the file must stay
    // byte for byte as it was.
    EXPECT_FALSE(writeChartRecord16(chart, 134, 1));
    EXPECT_EQ(readBytes(chart), std::string(100, '\x11'));
    EXPECT_FALSE(writeChartRecord16(chart, 137, 1));

    // Record 1 may create the file; the record right after the end extends it.
    ASSERT_TRUE(writeRecord16("init.dat", 8, 1, 1));
    // Record 2 lies right after the end of an 8-byte file, so it extends the file to 16 bytes.
    ASSERT_TRUE(writeRecord16("init.dat", 8, 2, 2));
    EXPECT_EQ(std::filesystem::file_size("init.dat"), 16u);
    EXPECT_FALSE(writeRecord16("no-folder/init.dat", 8, 1, 1));
}

TEST_F(RecordFileTest, AppendWritesTheHeaderOnlyIntoANewOrEmptyFile)
{
    ASSERT_TRUE(appendToFile("log.csv", "line1\r\n", "head\r\n"));
    ASSERT_TRUE(appendToFile("log.csv", "line2\r\n", "head\r\n"));
    EXPECT_EQ(readBytes("log.csv"), "head\r\nline1\r\nline2\r\n");

    writeBytes("empty.csv", "");
    ASSERT_TRUE(appendToFile("empty.csv", "line\r\n", "head\r\n"));
    EXPECT_EQ(readBytes("empty.csv"), "head\r\nline\r\n");

    ASSERT_TRUE(replaceFile("log.csv", "new\r\n"));
    EXPECT_EQ(readBytes("log.csv"), "new\r\n");

    std::filesystem::create_directory("adir");
    EXPECT_FALSE(appendToFile("adir", "x"));
    EXPECT_FALSE(appendToFile("no-folder/log.csv", "x"));
    EXPECT_FALSE(replaceFile("no-folder/log.csv", "x"));
}

TEST_F(RecordFileTest, QuotedCsvLine)
{
    EXPECT_EQ(quotedCsvLine({"Time", "Channel", "Contain"}), "\"Time\",\"Channel\",\"Contain\"\r\n");
    // Windows-1252, "?" for what it lacks, an inner quote doubled.
    EXPECT_EQ(quotedCsvLine({"caf\xC3\xA9",
                             "\xE7\x82\x89"
                             "1",
                             "a\"b", ""}),
              "\"caf\xE9\",\"?1\",\"a\"\"b\",\"\"\r\n");
}

} // namespace
