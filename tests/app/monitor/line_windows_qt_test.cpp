// "Communication status" and "Frame monitor", fed by a LineHealth filled by
// hand: rows and cells, reset, pause and resume, the unit choice, saving.
#include "fakes/qt_app.h"
#include "monitor/frame_monitor_qt.h"
#include "monitor/line_status_qt.h"
#include "monitor/line_view.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace vantrel;
using test::child;

namespace {

const std::string kAck = "\x06" + std::string("0 R0080 0123\x03");
const std::string kRead = "\x02" + std::string("0 R0080\x03");

class LineWindows : public ::testing::Test {
protected:
    LineWindows()
    {
        test::qtApp();
        state.conditions.UnitCount = 3;
        state.names[0].unit = "Oven 1";
        state.names[1].unit = "Kiln";
    }

    // One request: its frames as the line would report them, and its end.
    void request(int unit, const std::vector<FrameKind>& replies, const std::string& reply = kAck)
    {
        health.beginRequest(unit, 0x80);
        int attempt = 0;
        for (FrameKind kind : replies) {
            health.frame(FrameKind::Sent, ++attempt, 0, kRead.data(), kRead.size());
            const std::string bytes = kind == FrameKind::NoReply ? std::string() : reply;
            health.frame(kind, attempt, 12000, bytes.data(), bytes.size());
        }
        health.endRequest(replies.back() == FrameKind::Reply ? reply : std::string());
    }

    ProgramState state;
    LineHealth health;
};

QString cell(QTableWidget* grid, int unit, StatusColumn column)
{
    QTableWidgetItem* item = grid->item(unit, static_cast<int>(column));
    return item ? item->text() : QString("<none>");
}

QString shownCell(FrameMonitorWindow& w, int row, FrameColumn column)
{
    return w.model()->index(row, static_cast<int>(column)).data().toString();
}

// Every row's frame as the save would write it (without the line's sequence numbers).
std::vector<Frame> shownFrames(FrameMonitorWindow& w)
{
    std::vector<Frame> frames;
    for (int row = 0; row < w.model()->rowCount(); ++row) {
        frames.push_back(w.model()->frameAt(row));
        frames.back().seq = 0;
    }
    return frames;
}

} // namespace

TEST_F(LineWindows, StatusShowsEachConnectedUnitAndResets)
{
    request(0, {FrameKind::Reply});
    request(1, {FrameKind::NoReply, FrameKind::Reply});
    request(1, {FrameKind::Reply}, "\x15" + std::string("0 R0080\x03"));

    LineStatusWindow window(health, state);
    window.open();
    auto* grid = child<QTableWidget>(&window, "grdLineStatus");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(window.windowTitle(), "Communication status");
    ASSERT_EQ(grid->rowCount(), 3);

    EXPECT_EQ(cell(grid, 0, StatusColumn::Name), "Oven 1");
    EXPECT_EQ(cell(grid, 0, StatusColumn::Acknowledged), "1");
    EXPECT_EQ(cell(grid, 0, StatusColumn::FailureRate), "0.0 %");
    EXPECT_EQ(cell(grid, 0, StatusColumn::ReplyMedian), "12.0");

    EXPECT_EQ(cell(grid, 1, StatusColumn::Address), "'!' 21h");
    EXPECT_EQ(cell(grid, 1, StatusColumn::Requests), "2");
    EXPECT_EQ(cell(grid, 1, StatusColumn::Acknowledged), "1");
    EXPECT_EQ(cell(grid, 1, StatusColumn::Refused), "1");
    EXPECT_EQ(cell(grid, 1, StatusColumn::NoReply), "1");
    EXPECT_EQ(cell(grid, 1, StatusColumn::Retries), "1");
    EXPECT_EQ(cell(grid, 1, StatusColumn::FailureRate), "66.7 %");
    EXPECT_TRUE(cell(grid, 1, StatusColumn::LastFailure).endsWith(" refused (NAK)"));

    EXPECT_EQ(cell(grid, 2, StatusColumn::Requests), "0");
    EXPECT_EQ(cell(grid, 2, StatusColumn::FailureRate), "-");
    EXPECT_EQ(cell(grid, 2, StatusColumn::ReplyWorst), "-");

    // The failing unit stands out, the others do not.
    const int rate = static_cast<int>(StatusColumn::FailureRate);
    EXPECT_NE(grid->item(1, rate)->background().style(), Qt::NoBrush);
    EXPECT_EQ(grid->item(0, rate)->background().style(), Qt::NoBrush);
    EXPECT_EQ(grid->item(2, rate)->background().style(), Qt::NoBrush);

    // The rows follow the line without a click.
    request(2, {FrameKind::Reply});
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(grid, 2, StatusColumn::Requests) == "1"; }, 10000));

    QTest::mouseClick(child<QPushButton>(&window, "cmdReset"), Qt::LeftButton);
    for (int unit = 0; unit < 3; ++unit) {
        for (StatusColumn c : {StatusColumn::Requests, StatusColumn::Acknowledged, StatusColumn::Refused,
                               StatusColumn::NoReply, StatusColumn::Retries})
            EXPECT_EQ(cell(grid, unit, c), "0") << unit;
        EXPECT_EQ(cell(grid, unit, StatusColumn::FailureRate), "-");
        EXPECT_EQ(cell(grid, unit, StatusColumn::LastFailure), "");
        EXPECT_EQ(grid->item(unit, rate)->background().style(), Qt::NoBrush);
    }

    // More units connected: more rows at the next refresh.
    state.conditions.UnitCount = 5;
    window.open();
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(cell(grid, 4, StatusColumn::Unit), "5");
}

TEST_F(LineWindows, PauseHoldsTheRowsUntilResume)
{
    request(0, {FrameKind::Reply});
    FrameMonitorWindow window(health, state);
    window.open();
    EXPECT_EQ(window.windowTitle(), "Frame monitor");
    ASSERT_EQ(window.model()->rowCount(), 2);
    EXPECT_EQ(shownCell(window, 0, FrameColumn::Outcome), "sent");
    EXPECT_EQ(shownCell(window, 1, FrameColumn::Outcome), "reply");

    auto* pause = child<QPushButton>(&window, "cmdPause");
    auto* waiting = child<QLabel>(&window, "lblWaiting");
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(pause->text(), "Resume");
    request(1, {FrameKind::NoReply, FrameKind::Reply});
    window.pull();
    EXPECT_EQ(window.model()->rowCount(), 2);
    EXPECT_TRUE(waiting->text().contains("4 new frames")) << waiting->text().toStdString();
    // Held while paused, so the ring may go on without losing them.
    request(2, {FrameKind::Reply});
    window.pull();
    EXPECT_TRUE(waiting->text().contains("6 new frames")) << waiting->text().toStdString();

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(pause->text(), "Pause");
    ASSERT_EQ(window.model()->rowCount(), 8);
    EXPECT_EQ(shownCell(window, 3, FrameColumn::Outcome), "no reply");
    EXPECT_EQ(shownCell(window, 3, FrameColumn::Unit), "2");
    EXPECT_EQ(shownCell(window, 7, FrameColumn::Unit), "3");
    EXPECT_TRUE(waiting->text().isEmpty());
    EXPECT_TRUE(child<QLabel>(&window, "lblFrameCount")->text().contains("8 frames shown"));
}

TEST_F(LineWindows, TheUnitChoiceShowsOneUnitsFrames)
{
    request(0, {FrameKind::Reply});
    request(1, {FrameKind::NoReply, FrameKind::Reply});
    health.frame(FrameKind::NoReply, 1, 5000, "\x06", 1); // a late reply, outside any request
    FrameMonitorWindow window(health, state);
    window.open();
    auto* units = child<QComboBox>(&window, "cmbUnit");
    ASSERT_EQ(units->count(), 4);
    EXPECT_EQ(units->itemText(0), "All units");
    EXPECT_EQ(units->itemText(1), "Unit 1 \u2014 Oven 1");
    EXPECT_EQ(units->itemText(3), "Unit 3");
    EXPECT_EQ(window.model()->rowCount(), 7);

    units->setCurrentIndex(2);
    ASSERT_EQ(window.model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(shownCell(window, row, FrameColumn::Unit), "2");
    // New frames of another unit stay out of the view.
    request(0, {FrameKind::Reply});
    request(1, {FrameKind::Reply});
    window.pull();
    EXPECT_EQ(window.model()->rowCount(), 6);

    units->setCurrentIndex(0);
    EXPECT_EQ(window.model()->rowCount(), 11);
}

TEST_F(LineWindows, TheMonitorKeepsTheRingsWorthOfRowsAndFollowsTheBottom)
{
    FrameMonitorWindow window(health, state);
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto push = [this](int count) {
        for (int i = 0; i < count; ++i)
            request(i % 2, {FrameKind::Reply});
    };
    push(7500); // 15,000 frames
    window.pull();
    QScrollBar* bar = window.view()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    push(5000);
    window.pull();
    ASSERT_EQ(window.model()->rowCount(), static_cast<int>(LineHealth::kRingFrames));
    EXPECT_EQ(window.model()->frameAt(0).seq, 5001u);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled up, the view stays on the frames the reader looks at while the oldest go.
    bar->setValue(100);
    const uint64_t topSeq = window.model()->frameAt(window.view()->rowAt(0)).seq;
    push(10);
    window.pull();
    EXPECT_EQ(window.model()->frameAt(0).seq, 5021u);
    EXPECT_EQ(window.model()->frameAt(window.view()->rowAt(0)).seq, topSeq);
    EXPECT_LT(bar->value(), bar->maximum());

    child<QComboBox>(&window, "cmbUnit")->setCurrentIndex(2);
    ASSERT_EQ(window.model()->rowCount(), 10000);
    EXPECT_EQ(window.model()->frameAt(0).seq, 5023u);
    // Another choice starts at its newest frame, and follows from there.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    push(2);
    window.pull();
    EXPECT_EQ(window.model()->frameAt(window.model()->rowCount() - 1).seq, 25024u);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LineWindows, SaveWritesTheFramesShownAndReadsBack)
{
    request(0, {FrameKind::Reply});
    request(1, {FrameKind::NoReply, FrameKind::BadCheck, FrameKind::Reply});
    FrameMonitorWindow window(health, state);
    window.open();
    child<QComboBox>(&window, "cmbUnit")->setCurrentIndex(2);
    ASSERT_EQ(window.model()->rowCount(), 6);

    test::TempFolder folder("frames");
    const QString path = QString::fromStdString((folder.path() / "frames.txt").string());
    window.chooseSavePath = [&] { return path; };
    QTest::mouseClick(child<QPushButton>(&window, "cmdSave"), Qt::LeftButton);

    std::ifstream in(path.toStdString());
    std::vector<Frame> read;
    std::string line;
    while (std::getline(in, line)) {
        const auto frame = parseFrameLine(line);
        ASSERT_TRUE(frame) << line;
        read.push_back(*frame);
    }
    EXPECT_EQ(read, shownFrames(window));
    const QString result = child<QLabel>(&window, "lblSaveResult")->text();
    EXPECT_TRUE(result.contains("6 frames")) << result.toStdString();
    EXPECT_TRUE(result.contains(path)) << result.toStdString();

    // A folder's name is no file's: the reason comes from the system.
    window.chooseSavePath = [&] { return QString::fromStdString(folder.path().string()); };
    QTest::mouseClick(child<QPushButton>(&window, "cmdSave"), Qt::LeftButton);
    const QString failure = child<QLabel>(&window, "lblSaveResult")->text();
    EXPECT_TRUE(failure.contains(std::strerror(EISDIR))) << failure.toStdString();
    EXPECT_FALSE(failure.contains("saved to"));

    // A cancelled dialog writes nothing and says nothing new.
    window.chooseSavePath = [] { return QString(); };
    QTest::mouseClick(child<QPushButton>(&window, "cmdSave"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&window, "lblSaveResult")->text(), failure);
}

TEST_F(LineWindows, BothWindowsFitASmallLaptopScreen)
{
    state.conditions.UnitCount = kMaxUnits;
    LineStatusWindow status(health, state);
    FrameMonitorWindow frames(health, state);
    for (QWidget* w : {static_cast<QWidget*>(&status), static_cast<QWidget*>(&frames)}) {
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(least.width(), 1366 - 16) << w->objectName().toStdString();
        EXPECT_LE(least.height(), 768 - 60) << w->objectName().toStdString();
        EXPECT_LE(w->width(), 1366 - 16) << w->objectName().toStdString();
        EXPECT_LE(w->height(), 768 - 60) << w->objectName().toStdString();
    }
    // Every unit's row without scrolling.
    status.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    EXPECT_EQ(status.grid()->rowAt(status.grid()->viewport()->height() - 1), -1);
}

// With the line down nothing is counted and no frame comes: both windows say
// why, as the main window does, and stop saying it once the line is back.
TEST_F(LineWindows, BothWindowsTellALineThatIsDown)
{
    LineStatusWindow status(health, state);
    FrameMonitorWindow frames(health, state);
    status.open();
    frames.open();
    auto lineState = [](QWidget& window) { return child<QLabel>(&window, "lblLineState"); };
    EXPECT_FALSE(lineState(status)->isVisible());
    EXPECT_FALSE(lineState(frames)->isVisible());

    state.line = {LineStatus::NotOpened, "COM1", "No such file or directory"};
    status.refresh();
    frames.pull();
    for (QWidget* window : {static_cast<QWidget*>(&status), static_cast<QWidget*>(&frames)}) {
        ASSERT_TRUE(lineState(*window)->isVisible());
        EXPECT_EQ(lineState(*window)->text().toStdString(), lineStateText(state.line));
    }

    state.line = {};
    status.refresh();
    frames.pull();
    EXPECT_FALSE(lineState(status)->isVisible());
    EXPECT_FALSE(lineState(frames)->isVisible());
}

// A unit polling passes over after one unanswered item is marked, while the
// option is on; the others, and every unit with the option off, are not.
TEST_F(LineWindows, StatusMarksTheUnitsAskedOneItemAPass)
{
    state.devices[1].AskedOneItem = true;
    LineStatusWindow window(health, state);
    window.open();
    auto* grid = child<QTableWidget>(&window, "grdLineStatus");
    ASSERT_NE(grid, nullptr);
    const int unitColumn = static_cast<int>(StatusColumn::Unit);
    auto marks = [&] {
        std::vector<std::string> shown;
        for (int unit = 0; unit < 3; ++unit)
            shown.push_back(cell(grid, unit, StatusColumn::Unit).toStdString() + "|" +
                            grid->item(unit, unitColumn)->toolTip().toStdString());
        return shown;
    };
    EXPECT_EQ(marks(), (std::vector<std::string>{"1|", "2|", "3|"}));

    state.pollOptions.AskSilentOnce = true;
    window.refresh();
    EXPECT_EQ(marks(), (std::vector<std::string>{"1|", "2 *|silent, asked one item per pass", "3|"}));
    // The note under the rows says what the mark means.
    EXPECT_TRUE(child<QLabel>(&window, "lblLineStatusNote")
                    ->text()
                    .endsWith("* after a unit: silent, asked one "
                              "item per pass."));

    // Back to all items: the mark goes at the next refresh.
    state.devices[1].AskedOneItem = false;
    window.refresh();
    EXPECT_EQ(marks(), (std::vector<std::string>{"1|", "2|", "3|"}));
}
