/*
 * A tool window that lists the line owner's waiting writes, followed by the last kEndedShown
 * writes that ended, with a button to cancel selected waiting writes. It listens to the LineOwner:
 * every write event or line change rebuilds the whole table through refresh, but only while the
 * window is visible, and open refreshes before showing so a hidden window catches up. writeEnded
 * also records each ended write in m_ended, newest first, so the history builds up even while the
 * window is hidden. Each row's Unit cell carries the write id in UserRole, or 0 for ended rows,
 * and selection, button state and cancelling all read it back from there.
 */
#include "monitor/write_queue_qt.h"

#include "monitor/line_status_qt.h"
#include "platform/qt_host_qt.h"
#include "settings/write_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace vantrel {

namespace {

// The enumerators serve as table column numbers, and kColumns is their count.
enum Column { Unit, Item, Value, Since, State, kColumns };
constexpr const char* kHeaders[kColumns] = {"Unit", "Item", "Value", "Since", "State"};

QString clockText(int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm:ss"); }

} // namespace

WriteQueueWindow::WriteQueueWindow(LineOwner& owner, const ProgramState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), m_owner(owner), m_state(state)
{
    setObjectName("WriteQueue");
    setWindowTitle("Writes waiting");

    m_lineState = makeLineStateLabel(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName("lblWriteSummary");

    m_grid = new QTableWidget(0, kColumns, this);
    m_grid->setObjectName("grdWrites");
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    QStringList headers;
    for (const char* h : kHeaders)
        headers << h;
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics fm = m_grid->fontMetrics();
    // Widths come from sample texts in the grid font plus padding, so the columns fit typical
    // content without measuring the rows.
    m_grid->setColumnWidth(Unit, fm.horizontalAdvance("MMMMMMMMMMMM (unit 00)") + 12);
    m_grid->setColumnWidth(Item, fm.horizontalAdvance("StepSV, pattern 0 step 0 (item 0000)") + 12);
    m_grid->setColumnWidth(Value, fm.horizontalAdvance("High/Low limits alarm") + 12);
    m_grid->setColumnWidth(Since, fm.horizontalAdvance("00:00:00") + 16);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });

    auto* note = new QLabel("Writes go to the units in the order they were given, one unit's after another's. "
                            "A newer value for the same item replaces one still waiting. The last " +
                                QString::number(kEndedShown) + " writes that ended are listed below the waiting ones.",
                            this);
    note->setObjectName("lblWriteNote");
    note->setWordWrap(true);

    m_cancel = new QPushButton("Cancel write", this);
    m_cancel->setObjectName("cmdCancelWrite");
    m_cancel->setToolTip("Takes the selected waiting writes back: they are not sent");
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelSelected(); });
    auto* close = new QPushButton("Close", this);
    close->setObjectName("cmdClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(m_cancel, 0, Qt::AlignBottom);
    bottom->addWidget(close, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lineState);
    layout->addWidget(m_summary);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    m_grid->setColumnWidth(State,
                           fm.horizontalAdvance("00:00:00 not sent: the line was down or the program ended") + 12);
    // The starting window width is the sum of the column widths plus 40 for the frame and margins.
    int width = 40;
    for (int c = 0; c < kColumns; ++c)
        width += m_grid->columnWidth(c);
    resize(width, 420);

    // The window is registered as a listener before the first refresh, and the destructor
    // unregisters it.
    m_owner.listen(*this);
    refresh();
}

WriteQueueWindow::~WriteQueueWindow() { m_owner.unlisten(*this); }

void WriteQueueWindow::open()
{
    refresh();
    // Placement happens only when the window is not already shown, so a window the user has moved
    // stays where it is.
    if (!isVisible())
        placeBelowMenus(this, 2);
    show();
    raise();
    activateWindow();
}

void WriteQueueWindow::refresh()
{
    // Selection kept by write id across the rebuild.
    std::set<uint32_t> selected;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        selected.insert(m_grid->item(index.row(), Unit)->data(Qt::UserRole).toUInt());

    const std::vector<WriteRequest> waiting = m_owner.writes();
    // Waiting rows come first and ended rows after them, so row r below waiting.size() is waiting
    // write r; the reselection below relies on this.
    const int rows = static_cast<int>(waiting.size() + m_ended.size());
    m_grid->setRowCount(rows);
    int row = 0;
    auto put = [&](const WriteRequest& w, const QString& since, const QString& state, bool live) {
        const QString cells[kColumns] = {toQt(writeUnitText(m_state, w.Unit)), toQt(writeItemText(w)),
                                         toQt(writeValueText(m_state, w)), since, state};
        for (int c = 0; c < kColumns; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            if (!live) {
                // Ended rows are greyed out, cannot be selected and carry id 0, so they never
                // count as cancellable.
                cell->setForeground(QBrush(QColor(0x70, 0x70, 0x70)));
                cell->setFlags(cell->flags() & ~Qt::ItemIsSelectable);
            }
            m_grid->setItem(row, c, cell);
        }
        m_grid->item(row, Unit)->setData(Qt::UserRole, live ? w.Id : 0u);
        ++row;
    };
    // Signals are blocked so the rebuild and reselection do not fire itemSelectionChanged row by
    // row; updateButtons runs once at the end.
    m_grid->blockSignals(true);
    for (const WriteRequest& w : waiting) {
        QString state = w.Id == m_owner.writeOnWire() ? "on the wire" : "waiting";
        // A write with two unanswered tries reads, for example, "waiting, 2 of kWriteAttempts
        // attempts unanswered".
        if (w.Attempts > 0)
            state += QString(", %1 of %2 attempts unanswered").arg(w.Attempts).arg(kWriteAttempts);
        put(w, clockText(w.QueuedAtMs), state, true);
    }
    for (const Ended& e : m_ended)
        put(e.write, clockText(e.write.QueuedAtMs), clockText(e.atMs) + " " + toQt(std::string(writeEndText(e.end))),
            false);
    for (int r = 0; r < static_cast<int>(waiting.size()); ++r)
        if (selected.count(waiting[static_cast<size_t>(r)].Id))
            m_grid->selectRow(r);
    m_grid->blockSignals(false);

    showLineState(m_lineState, m_state);
    // One write gives "1 write not sent yet" and three give "3 writes"; the plural s is added only
    // when the count is not 1.
    m_summary->setText(waiting.empty() ? QString("No write is waiting.")
                                       : QString("%1 write%2 not sent yet (at most %3 wait).")
                                             .arg(waiting.size())
                                             .arg(waiting.size() == 1 ? "" : "s")
                                             .arg(kWriteQueueLimit));
    updateButtons();
}

void WriteQueueWindow::updateButtons()
{
    bool any = false;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows()) {
        const uint32_t id = m_grid->item(index.row(), Unit)->data(Qt::UserRole).toUInt();
        // Cancel is enabled only if some selected row is a waiting write other than the one on the
        // wire; ended rows carry id 0 and never count.
        any = any || (id != 0 && id != m_owner.writeOnWire());
    }
    m_cancel->setEnabled(any);
}

int WriteQueueWindow::cancelSelected()
{
    std::vector<uint32_t> ids;
    // Ids are gathered before any cancelling, so the cancel loop does not read the table; the
    // result counts only the ids that cancelWrite accepted.
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        ids.push_back(m_grid->item(index.row(), Unit)->data(Qt::UserRole).toUInt());
    int cancelled = 0;
    for (uint32_t id : ids)
        cancelled += m_owner.cancelWrite(id) ? 1 : 0;
    refresh();
    return cancelled;
}

void WriteQueueWindow::changed()
{
    // A hidden window skips the rebuild, and open refreshes it before showing.
    if (isVisible())
        refresh();
}

void WriteQueueWindow::writeQueued(const WriteRequest&) { changed(); }

void WriteQueueWindow::writeStarted(const WriteRequest&) { changed(); }

void WriteQueueWindow::writeEnded(const WriteRequest& write, WriteEnd end)
{
    // The newest ended write goes to the front, and the oldest is dropped once the list holds more
    // than kEndedShown.
    m_ended.push_front({write, end, QDateTime::currentMSecsSinceEpoch()});
    if (m_ended.size() > static_cast<size_t>(kEndedShown))
        m_ended.pop_back();
    changed();
}

void WriteQueueWindow::lineChanged(const LineState&, bool) { changed(); }

} // namespace vantrel
