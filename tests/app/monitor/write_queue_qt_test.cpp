// "Writes waiting": what waits, what is on the wire, what ended and how, and
// the cancel of a waiting write.
#include "core/setting_codes.h"
#include "fakes/qt_app.h"
#include "monitor/write_queue_qt.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

WriteRequest cycle(int unit, int16_t seconds)
{
    WriteRequest w;
    w.Unit = static_cast<int16_t>(unit);
    w.Code = SettingCode::Cyc;
    w.Value = seconds;
    return w;
}

QString cell(const QTableWidget* grid, int row, int column) { return grid->item(row, column)->text(); }

} // namespace

TEST(WriteQueueWindow, ListsTheWaitingThenTheEndedAndCancelsOnlyWhatWaits)
{
    test::qtApp();
    ProgramState state;
    state.conditions.UnitCount = 4;
    state.names[2].unit = "Dryer";
    LineOwner owner(state);
    owner.lineUp();
    WriteQueueWindow window(owner, state);
    window.open();
    QTableWidget* grid = window.grid();
    const QLabel* summary = window.findChild<QLabel*>("lblWriteSummary");
    EXPECT_EQ(summary->text(), "No write is waiting.");

    ASSERT_EQ(owner.submitWrite(cycle(2, 25)), LineRefusal::None);
    const uint32_t onTheWire = owner.lastWriteId();
    ASSERT_EQ(owner.submitWrite(cycle(1, 30)), LineRefusal::None);
    const uint32_t second = owner.lastWriteId();
    ASSERT_EQ(owner.submitWrite(cycle(3, 35)), LineRefusal::None);
    ASSERT_EQ(owner.takeWrite()->Id, onTheWire);
    window.refresh();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(cell(grid, 0, 0), "Dryer (unit 2)");
    EXPECT_EQ(cell(grid, 0, 1), "Cyc (item 001B)");
    EXPECT_EQ(cell(grid, 0, 2), "25");
    EXPECT_EQ(cell(grid, 0, 4), "on the wire");
    EXPECT_EQ(cell(grid, 1, 4), "waiting");
    EXPECT_EQ(summary->text(), "3 writes not sent yet (at most 64 wait).");

    // The row on the wire cannot be cancelled: the button stays off for it alone.
    grid->selectRow(0);
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    EXPECT_EQ(window.cancelSelected(), 0);
    grid->selectRow(1);
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    window.cancelButton()->click();
    EXPECT_EQ(owner.findWrite(second), nullptr);

    // Ended ones follow the waiting ones, greyed, with their end; they cannot be selected.
    owner.writeTried(onTheWire, WriteEnd::Done);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(cell(grid, 0, 0), "unit 3");
    EXPECT_TRUE(cell(grid, 1, 4).endsWith(" sent")) << cell(grid, 1, 4).toStdString();
    EXPECT_TRUE(cell(grid, 2, 4).endsWith(" not sent: cancelled")) << cell(grid, 2, 4).toStdString();
    EXPECT_FALSE(grid->item(2, 0)->flags() & Qt::ItemIsSelectable);
}
