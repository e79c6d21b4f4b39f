/*
 * Builds the Communication status window: a read-only table with one row per connected unit, a
 * note, a Reset button and a red line-state banner above the grid. A one-second timer runs only
 * while the window is shown and calls refresh. Refresh reads a LineHealth snapshot and rewrites
 * only the cells whose text changed. The constructor fixes the column widths once from sample
 * widest texts, and fitToUnits sizes the window from those widths and the row count, capped at
 * kLargestSize. The file also supplies the placement and line-state helpers that the Line menu
 * windows share.
 */
#include "monitor/line_status_qt.h"

#include "monitor/line_view.h"
#include "monitor/polling_cycle.h"
#include "platform/qt_host_qt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kRefreshMs = 1000;
constexpr QSize kLargestSize(1340, 700);
constexpr const char* kNote = "Counters: since the program started or the last Reset. Failed (1 min): attempts "
                              "without a good reply, and refusals, of the last minute's attempts. Reply time: "
                              "from the request sent to the last character of its reply received, over the "
                              "last minute.";

// Names and failure text read from the left and the unit number and address are centred. Every
// other column is numeric and aligns right, so the digits line up.
Qt::Alignment alignmentOf(StatusColumn column)
{
    switch (column) {
    case StatusColumn::Name:
    case StatusColumn::LastFailure: return Qt::AlignLeft | Qt::AlignVCenter;
    case StatusColumn::Unit:
    case StatusColumn::Address: return Qt::AlignCenter;
    default: return Qt::AlignRight | Qt::AlignVCenter;
    }
}

} // namespace

void placeBelowMenus(QWidget* window, int nth)
{
    const QWidget* parent = window->parentWidget();
    // A hidden or missing parent gives no frame of reference, so the window keeps its current
    // position.
    if (!parent || !parent->isVisible())
        return;
    // Below the menu bar and the view tabs, where the units' rows begin.
    const QPoint corner = parent->mapToGlobal(QPoint(0, 0));
    // Each later window steps 40 px right and 30 px down so that windows do not stack exactly. For
    // nth 1 that is the parent's corner plus (60, 90).
    QPoint at(corner.x() + 20 + 40 * nth, corner.y() + 60 + 30 * nth);
    if (const QScreen* screen = parent->screen()) {
        const QRect room = screen->availableGeometry();
        // The frame round the window counts too; before it is first shown the
        // window system has not said how much it is: room for a title bar.
        QSize outer = window->frameGeometry().size();
        // If the frame size equals the client size, the window system has not reported a frame
        // yet.
        if (outer == window->size())
            outer += QSize(8, 36);
        // The clamps keep the whole outer frame on the available screen. The max handles a window
        // wider or taller than the screen: its left or top edge sticks to the screen edge, and
        // clamp never gets an upper bound below its lower bound. Example: a screen 1366 wide and
        // an outer width of 900 limit x to 466.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    }
    window->move(at);
}

QLabel* makeLineStateLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName("lblLineState");
    label->setStyleSheet("QLabel { background: #ffd7d7; color: #900000; font-weight: bold; padding: 3px; }");
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    return label;
}

void showLineState(QLabel* label, const ProgramState& state)
{
    const std::string text = lineStateText(state.line);
    label->setText(toQt(text));
    // Empty text means the line is up, so the banner hides instead of showing an empty red strip.
    label->setVisible(!text.empty());
}

LineStatusWindow::LineStatusWindow(LineHealth& health, const ProgramState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), m_health(health), m_state(state)
{
    setObjectName("LineStatus");
    setWindowTitle("Communication status");

    // The grid starts with no rows, and refresh sets the row count from the connected units.
    m_grid = new QTableWidget(0, kStatusColumns, this);
    m_grid->setObjectName("grdLineStatus");
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    // Rows kept tight: 32 units fit a laptop screen without scrolling.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 3);
    QStringList headers;
    for (const char* h : kStatusHeaders)
        headers << h;
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* note = new QLabel(QString(kNote) + " * after a unit: " + kAskedOneItemText + ".", this);
    note->setObjectName("lblLineStatusNote");
    note->setWordWrap(true);

    auto* reset = new QPushButton("Reset", this);
    reset->setObjectName("cmdReset");
    reset->setToolTip("Sets every unit's counters and last-minute figures to zero");
    reset->setMinimumWidth(90);
    // Refreshing straight after the reset shows the zeroed counters at once, not up to a second
    // later.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_health.reset();
        refresh();
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(reset, 0, Qt::AlignBottom);
    m_lineState = makeLineStateLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lineState);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    m_timer = new QTimer(this);
    m_timer->setObjectName("tmrLineStatus");
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &LineStatusWindow::refresh);

    // Columns sized to a full row of figures, so that a row does not jump as numbers grow.
    refresh();
    // Each column takes the wider of its sample text and its header's size hint, plus 12 px. The
    // samples are a twelve-M name, a long failure text, a quoted address with hex, and seven
    // digits for the counters.
    const QFontMetrics fm = m_grid->fontMetrics();
    for (int c = 0; c < kStatusColumns; ++c) {
        const auto column = static_cast<StatusColumn>(c);
        const char* widest = column == StatusColumn::Name          ? "MMMMMMMMMMMM"
                             : column == StatusColumn::LastFailure ? "00:00:00 reply for another item"
                             : column == StatusColumn::Address     ? "'M' 00h"
                                                                   : "0000000";
        m_grid->setColumnWidth(
            c, std::max(fm.horizontalAdvance(widest), m_grid->horizontalHeader()->sectionSizeHint(c)) + 12);
    }
    // The full width adds the columns, a vertical scroll bar, 4 px and the left margin on both
    // sides, so that every column fits without horizontal scrolling.
    m_fullWidth = 4 + m_grid->verticalScrollBar()->sizeHint().width() + 2 * layout->contentsMargins().left();
    for (int c = 0; c < kStatusColumns; ++c)
        m_fullWidth += m_grid->columnWidth(c);
    fitToUnits();
}

void LineStatusWindow::fitToUnits()
{
    // The connected units (at least a few rows) where a small laptop screen
    // (1366 x 768) allows; the grid scrolls beyond.
    const int rows = std::max<int>(m_grid->rowCount(), 8);
    // Room for the line's state too, so that the rows do not scroll when it shows.
    const int height = m_grid->horizontalHeader()->sizeHint().height() +
                       rows * m_grid->verticalHeader()->defaultSectionSize() + 80 + m_lineState->sizeHint().height() +
                       6;
    // The height is the header, plus the rows times the row height, plus 80 px for the note and
    // button, plus the banner and 6 px. Each dimension is capped separately at 1340 x 700, and
    // rows beyond that scroll inside the grid.
    resize(QSize(m_fullWidth, height).boundedTo(kLargestSize));
}

void LineStatusWindow::open()
{
    refresh();
    // Only a window that is being shown again is resized and placed. A window that is already
    // visible keeps the size and position the reader gave it.
    if (!isVisible()) {
        fitToUnits();
        placeBelowMenus(this, 1);
    }
    show();
    raise();
    activateWindow();
}

void LineStatusWindow::refresh()
{
    // UnitCount is clamped to 1..kMaxUnits, so the grid always has a row and u stays below
    // kMaxUnits when indexing names and the snapshot.
    const int units = std::clamp<int>(m_state.conditions.UnitCount, 1, kMaxUnits);
    if (m_grid->rowCount() != units)
        m_grid->setRowCount(units);
    showLineState(m_lineState, m_state);
    const auto health = m_health.snapshot();
    // The snapshot and the clock are read once per pass, so every row is judged at the same
    // moment.
    const int64_t now = m_health.nowMs();
    for (int u = 0; u < units; ++u) {
        const LineStatusRow row =
            lineStatusRow(u, m_state.names[u].unit, health[u], now, askedOneItemAPass(m_state, u));
        for (int c = 0; c < kStatusColumns; ++c) {
            QTableWidgetItem* cell = m_grid->item(u, c);
            // Cells are created on first use, for example for rows added after a count change, and
            // get their column's alignment then; later passes reuse them.
            if (!cell) {
                cell = new QTableWidgetItem;
                cell->setTextAlignment(alignmentOf(static_cast<StatusColumn>(c)));
                m_grid->setItem(u, c, cell);
            }
            const QString text = toQt(row.cells[c]);
            // Text is written only when it differs, so unchanged cells are not redrawn every
            // second.
            if (cell->text() != text)
                cell->setText(text);
        }
        QTableWidgetItem* unitCell = m_grid->item(u, static_cast<int>(StatusColumn::Unit));
        const QString tip = row.askedOneItem ? QString(kAskedOneItemText) : QString();
        if (unitCell->toolTip() != tip)
            unitCell->setToolTip(tip);
        // A unit failing now stands out; its all-time counters may be old news.
        for (StatusColumn c : {StatusColumn::FailureRate, StatusColumn::Unit}) {
            // Both cells take the red tint while the unit has any failure in the last minute.
            // Default brushes restore them once it has none.
            QTableWidgetItem* cell = m_grid->item(u, static_cast<int>(c));
            cell->setBackground(row.failingNow ? QBrush(QColor(0xF4, 0xC7, 0xC3)) : QBrush());
            cell->setForeground(row.failingNow ? QBrush(QColor(0xA0, 0x10, 0x10)) : QBrush());
        }
    }
}

void LineStatusWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With the timer stopped while the window is hidden, a closed window takes no snapshots.
    m_timer->start();
}

void LineStatusWindow::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace vantrel
