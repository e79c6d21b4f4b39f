// "Communication status" and "Frame monitor", fed by a LineHealth filled by
// hand: rows and cells, reset, pause and resume, the unit choice, saving.
#include "fakes/qt_app.h"
#include "monitor/frame_monitor_qt.h"
#include "monitor/line_status_qt.h"
#include "monitor/line_view.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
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
    // `count` answered requests, to units 0 and 1 in turn.
    void push(int count)
    {
        for (int i = 0; i < count; ++i)
            request(i % 2, {FrameKind::Reply});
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
    EXPECT_EQ(cell(grid, 0, StatusColumn::Unit), "0"); // by index, as every other window
    EXPECT_EQ(cell(grid, 4, StatusColumn::Unit), "4");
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
    EXPECT_EQ(shownCell(window, 3, FrameColumn::Unit), "1");
    EXPECT_EQ(shownCell(window, 7, FrameColumn::Unit), "2");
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
    EXPECT_EQ(units->itemText(1), "Unit 0 \u2014 Oven 1");
    EXPECT_EQ(units->itemText(3), "Unit 2");
    EXPECT_EQ(window.model()->rowCount(), 7);

    units->setCurrentIndex(2);
    ASSERT_EQ(window.model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(shownCell(window, row, FrameColumn::Unit), "1");
    // New frames of another unit stay out of the view; the line's turns concern every unit.
    request(0, {FrameKind::Reply});
    health.lineTurned(FrameKind::LineLost, "COM1: gone");
    health.lineTurned(FrameKind::LineOpened, "COM1");
    request(1, {FrameKind::Reply});
    window.pull();
    ASSERT_EQ(window.model()->rowCount(), 8);
    EXPECT_EQ(shownCell(window, 4, FrameColumn::Outcome), "line lost");
    EXPECT_EQ(shownCell(window, 4, FrameColumn::Text), "COM1: gone");
    EXPECT_EQ(shownCell(window, 5, FrameColumn::Outcome), "line opened");

    units->setCurrentIndex(0);
    EXPECT_EQ(window.model()->rowCount(), 13);
}

TEST_F(LineWindows, TheMonitorKeepsTheRingsWorthOfRowsAndFollowsTheBottom)
{
    FrameMonitorWindow window(health, state);
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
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
    std::string firstLine;
    std::getline(in, firstLine);
    // The columns named, with their units and the numbering of units.
    EXPECT_EQ(firstLine, kFrameFileHeader);
    EXPECT_NE(firstLine.find("Unit (0-31)"), std::string::npos);
    EXPECT_NE(firstLine.find("Elapsed (ms)"), std::string::npos);
    in.seekg(0);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const FrameFile file = parseFrameFile(text);
    EXPECT_EQ(file.badLine, 0);
    EXPECT_EQ(file.form, FrameLineForm::Headed);
    const std::vector<Frame>& read = file.frames;
    // In the window's units: the row's elapsed ms.
    ASSERT_GE(read.size(), 2u);
    EXPECT_NE(text.find("\t12.000\t"), std::string::npos) << text;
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

namespace {

// The area of the viewport painted, in rows, since the last reset.
class PaintedRows final : public QObject {
public:
    PaintedRows(QWidget* viewport, int rowHeight) : m_rowHeight(rowHeight) { viewport->installEventFilter(this); }
    double rows() const { return static_cast<double>(m_pixels) / m_width / m_rowHeight; }
    void reset() { m_pixels = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto* paint = static_cast<QPaintEvent*>(event);
            m_width = static_cast<QWidget*>(watched)->width();
            for (const QRect& r : paint->region())
                m_pixels += static_cast<int64_t>(r.width()) * r.height();
        }
        return false;
    }

private:
    int m_rowHeight;
    int m_width = 1;
    int64_t m_pixels = 0;
};

// What the screen shows of the frames' view, against the view drawn afresh.
bool viewShowsItsRows(FrameMonitorWindow& window)
{
    QWidget* port = window.view()->viewport();
    const QRect inWindow(port->mapTo(&window, QPoint(0, 0)), port->size());
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().copy(inWindow);
    const QImage fresh = port->grab().toImage();
    return shown.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A pull draws the rows that came into sight, not the whole view, and what is
// on the screen is what a full repaint would draw: while the view follows,
// while the oldest frames go, and while the reader has scrolled up.
TEST_F(LineWindows, APullDrawsOnlyTheRowsNewOnScreen)
{
    FrameMonitorWindow window(health, state);
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FrameTableView* view = window.view();
    PaintedRows painted(view->viewport(), view->verticalHeader()->defaultSectionSize());
    auto pushAndPull = [&](int requests) {
        for (int i = 0; i < requests; ++i)
            request(i % 3, {FrameKind::Reply});
        QCoreApplication::processEvents();
        painted.reset();
        window.pull();
        QCoreApplication::processEvents();
    };
    pushAndPull(200);
    const int rowsInSight = view->viewport()->height() / view->verticalHeader()->defaultSectionSize();
    ASSERT_GT(rowsInSight, 10);

    struct Step {
        const char* name;
        std::function<void()> before;
        int requests;
    };
    QScrollBar* bar = view->verticalScrollBar();
    const std::vector<Step> steps = {
        {"following", [] {}, 2},
        {"following, the ring full", [&] { pushAndPull(static_cast<int>(LineHealth::kRingFrames) / 2); }, 2},
        {"scrolled up, the ring full", [&] { bar->setValue(bar->maximum() - 300); }, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        QCoreApplication::processEvents();
        const uint64_t lastSeq = health.lastSeq();
        pushAndPull(step.requests);
        EXPECT_EQ(window.model()->heldFrames(), std::min<size_t>(lastSeq + 4, LineHealth::kRingFrames));
        // Four new frames: four rows and their edges, far from a view's worth.
        EXPECT_LE(painted.rows(), 6.0);
        EXPECT_TRUE(viewShowsItsRows(window));
    }
    EXPECT_FALSE(window.following());
    EXPECT_LT(bar->value(), bar->maximum());
}

// The line's banner makes the view shorter at a loss; the view follows the
// frames through the loss and after the reopening all the same.
TEST_F(LineWindows, TheMonitorFollowsThroughALoss)
{
    FrameMonitorWindow window(health, state);
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto pull = [&] {
        window.pull();
        QCoreApplication::processEvents(); // the banner's layout, as the event loop would
    };
    QScrollBar* bar = window.view()->verticalScrollBar();
    push(300);
    pull();
    ASSERT_EQ(bar->value(), bar->maximum());

    state.line = {LineStatus::Lost, "COM1", "Input/output error"};
    health.lineTurned(FrameKind::LineLost, "COM1: Input/output error");
    pull();
    EXPECT_TRUE(child<QLabel>(&window, "lblLineState")->isVisible());
    state.line = {};
    health.lineTurned(FrameKind::LineOpened, "COM1");
    push(20);
    pull();
    pull();

    EXPECT_TRUE(window.following());
    EXPECT_EQ(bar->value(), bar->maximum());
    const int last = window.model()->rowCount() - 1;
    EXPECT_EQ(window.model()->frameAt(last).seq, health.lastSeq());
    EXPECT_LT(window.view()->rowViewportPosition(last), window.view()->viewport()->height());
    const int openedRow = last - 40; // 20 requests since
    EXPECT_EQ(shownCell(window, openedRow, FrameColumn::Outcome), "line opened");
    EXPECT_EQ(shownCell(window, openedRow - 1, FrameColumn::Outcome), "line lost");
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
    EXPECT_EQ(marks(), (std::vector<std::string>{"0|", "1|", "2|"}));

    state.pollOptions.AskSilentOnce = true;
    window.refresh();
    EXPECT_EQ(marks(), (std::vector<std::string>{"0|", "1 *|silent, asked one item per pass", "2|"}));
    // The note under the rows says what the mark means.
    EXPECT_TRUE(child<QLabel>(&window, "lblLineStatusNote")
                    ->text()
                    .endsWith("* after a unit: silent, asked one "
                              "item per pass."));

    // Back to all items: the mark goes at the next refresh.
    state.devices[1].AskedOneItem = false;
    window.refresh();
    EXPECT_EQ(marks(), (std::vector<std::string>{"0|", "1|", "2|"}));
}
