/*
 * Tests the SubDisp_History window that shows the alarm-history ring in a four-column grid. SetUp
 * creates a history file in a temp folder through the fake host. recordEvents writes events
 * through History_Write, advancing the fake clock one second before each. So each event's time
 * text is unique and can be looked up by event number. The cell and blankRow helpers number grid
 * rows from 1, like HistoryRow.
 */
#include "config/history_window_qt.h"

#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "monitor/alarm_history.h"
#include "platform/date_format.h"
#include "temp_folder.h"

#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::child;
using test::readBytes;

class HistoryWindowTest : public ::testing::Test {
protected:
    test::TempFolder folder{"history-window"};

    void SetUp() override
    {
        // The Qt application must exist before any widget is built.
        test::qtApp();
        // The History subfolder is created before createHistoryFile, which writes the file inside
        // it.
        std::filesystem::create_directory(folder.path() / "History");
        ASSERT_TRUE(createHistoryFile(state, fake.host, folder.path().string()));
        // Each unit gets a known name, so the device-name column can be checked as "Unit n".
        for (int u = 0; u < kMaxUnits; ++u)
            state.names[u].unit = "Unit " + std::to_string(u);
    }

    // Event n (1-based) is recorded one second after event n - 1, on unit n % 32.
    void recordEvents(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++events;
            // Advancing first makes every event's time differ from the last. The text is captured
            // before the write, so it matches what History_Write stamps.
            fake.clock.advanceSeconds(1);
            times.push_back(QString::fromStdString(formatTime12(fake.clock.now())));
            // Odd events write "Alarm1" and even events "TS3"; the grid shows them as the alarm 1
            // and time signal 3 sentences.
            ASSERT_TRUE(History_Write(state, fake.host, events % 2 ? "Alarm1" : "TS3", events % kMaxUnits, true));
        }
    }
    static QString cell(const QTableWidget* grid, int gridRow, int column)
    {
        // Grid rows are 1-based here, so row n is item index n - 1. A row that has no item reads
        // as empty text.
        const QTableWidgetItem* item = grid->item(gridRow - 1, column);
        return item ? item->text() : QString();
    }
    static bool blankRow(const QTableWidget* grid, int gridRow)
    {
        for (int c = 0; c < 4; ++c) {
            if (!cell(grid, gridRow, c).isEmpty())
                return false;
        }
        return true;
    }

    ProgramState state;
    test::FakeHost fake;
    int events = 0;
    // The leading empty entry makes times[n] line up with 1-based event numbers.
    QStringList times{QString()}; // times[n]: the time text of event n
};

TEST_F(HistoryWindowTest, GridHasTheHeaderAndOneRowPerRingEntryPlusABlankOne)
{
    SubDisp_History window(state);
    auto* grid = child<QTableWidget>(&window, "MSFlexGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(window.windowTitle(), "Alarm history");
    // 101 rows: the 100-entry ring plus one blank row.
    EXPECT_EQ(grid->rowCount(), 101);
    ASSERT_EQ(grid->columnCount(), 4);
    const char* titles[] = {"Date", "Time", "Device name", "Contents"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), titles[c]);
    // The header's blanks give the contents column the most room, the date column the least.
    EXPECT_LT(grid->columnWidth(0), grid->columnWidth(2));
    EXPECT_LT(grid->columnWidth(2), grid->columnWidth(3));
    EXPECT_EQ(child<QPushButton>(&window, "Command1(1)")->text(), "Clear");
    EXPECT_EQ(child<QPushButton>(&window, "Command1(2)")->text(), "Return");
}

TEST_F(HistoryWindowTest, HundredFirstEventTakesRowOneAndBlanksRowTwo)
{
    // 100 events fill rows 1 to 100, and row 101 stays blank.
    recordEvents(100);
    SubDisp_History window(state);
    window.open();
    EXPECT_TRUE(window.isVisible());
    const QTableWidget* grid = window.grid();
    EXPECT_EQ(cell(grid, 1, 1), times[1]);
    EXPECT_EQ(cell(grid, 100, 1), times[100]);
    EXPECT_EQ(cell(grid, 100, 2), "Unit 4"); // event 100 on unit 100 % 32
    EXPECT_TRUE(blankRow(grid, 101));

    // Event 101 wraps to row 1, and the row after it is blanked. Rows 3 to 100 keep events 3 to
    // 100.
    recordEvents(1);
    window.refresh();
    EXPECT_EQ(cell(grid, 1, 0), QString::fromStdString(formatYearMonthDay(fake.clock.now())));
    EXPECT_EQ(cell(grid, 1, 1), times[101]);
    // 101 % 32 is 5.
    EXPECT_EQ(cell(grid, 1, 2), "Unit 5");
    EXPECT_EQ(cell(grid, 1, 3), "Alarm 1(P.END) was turned on.");
    EXPECT_TRUE(blankRow(grid, 2));
    // Row 3 holds event 3, which is odd and so an alarm. Row 4 holds event 4, which is even and so
    // a time signal.
    EXPECT_EQ(cell(grid, 3, 1), times[3]);
    EXPECT_EQ(cell(grid, 3, 3), "Alarm 1(P.END) was turned on.");
    EXPECT_EQ(cell(grid, 4, 3), "Time signal 3(WAIT) was turned on.");
    EXPECT_EQ(cell(grid, 100, 1), times[100]);
    EXPECT_TRUE(blankRow(grid, 101));
}

TEST_F(HistoryWindowTest, ClearEmptiesTheGridAndTheNextEventStartsAtRowOne)
{
    recordEvents(7);
    // Clearing must not touch the history file, so its bytes are saved for comparison.
    const std::string fileBefore = readBytes(state.history.HistoryFileName);
    SubDisp_History window(state);
    window.open();
    child<QPushButton>(&window, "Command1(1)")->click();

    // The Clear button resets the ring counter to 1 and blanks all 101 grid rows.
    EXPECT_EQ(state.history.HistoryRow, 1);
    for (int row = 1; row <= 101; ++row)
        EXPECT_TRUE(blankRow(window.grid(), row)) << row;
    EXPECT_EQ(readBytes(state.history.HistoryFileName), fileBefore);

    recordEvents(1);
    window.refresh();
    // Event 8 is the next one and lands in row 1, with every other row blank.
    EXPECT_EQ(cell(window.grid(), 1, 1), times[8]);
    for (int row = 2; row <= 101; ++row)
        EXPECT_TRUE(blankRow(window.grid(), row)) << row;

    // The Return button hides the window.
    child<QPushButton>(&window, "Command1(2)")->click();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace vantrel
