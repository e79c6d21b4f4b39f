/*
 * Tests how a grid format string becomes columns, and how ClearHistory resets the history ring. A
 * format segment is split on '|'. A leading '^' centres it, '>' right-aligns it, and no mark
 * aligns it left. The width is the segment's length without the mark, trailing blanks included.
 */
#include "config/history_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantrel {
namespace {

TEST(HistoryView, HeaderFormatGivesFourLeftAlignedColumnsSizedByTheirBlanks)
{
    const auto columns = parseGridFormat(kHistoryGridFormat);
    ASSERT_EQ(columns.size(), 4u);
    const char* titles[] = {"Date", "Time", "Device name", "Contents"};
    // These widths are the character counts of each segment of kHistoryGridFormat, blanks
    // included.
    const int widths[] = {13, 14, 32, 69};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(columns[c].title, titles[c]);
        EXPECT_EQ(columns[c].widthChars, widths[c]);
        EXPECT_EQ(columns[c].align, GridAlign::Left);
    }
}

TEST(HistoryView, FormatAlignmentMarksAndPlainSegments)
{
    // "^Mid  " gives width 5: the mark is dropped, the two blanks count. The trailing '|' leaves
    // an empty fourth segment, so a fourth column with an empty title.
    const auto columns = parseGridFormat("^Mid  |>Right|Plain|");
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].align, GridAlign::Centre);
    EXPECT_EQ(columns[0].title, "Mid");
    EXPECT_EQ(columns[0].widthChars, 5);
    EXPECT_EQ(columns[1].align, GridAlign::Right);
    EXPECT_EQ(columns[2].align, GridAlign::Left);
    EXPECT_EQ(columns[2].title, "Plain");
    EXPECT_EQ(columns[3].title, "");
}

TEST(HistoryView, ClearBlanksTheRingAndRestartsAtRowOne)
{
    // On the heap: clang 14 under the sanitizers crashes compiling this one as a local.
    const auto table = std::make_unique<HistoryTable>();
    HistoryTable& history = *table;
    // The row counter and both the first and a far ring entry are set, so the test can tell a
    // reset from a no-op.
    history.HistoryRow = 57;
    history.HistoryFileName = "History/His_2026_12_12_9_7.txt";
    history.rows[0] = {"2026/12/12", "9:07:00 AM", "Channel 0", "Alarm 1(P.END) was turned on."};
    history.rows[99] = {"a", "b", "c", "d"};

    ClearHistory(history);

    EXPECT_EQ(history.HistoryRow, 1);
    for (const auto& row : history.rows)
        EXPECT_EQ(row, (std::array<std::string, 4>{}));
    // Clearing keeps the file name; only the rows and the row counter are reset.
    EXPECT_EQ(history.HistoryFileName, "History/His_2026_12_12_9_7.txt");
}

} // namespace
} // namespace vantrel
