/*
 * Shows the line's frames in a table that is refreshed once a second while the window is shown,
 * with a unit filter, a Pause that holds new frames back, and a save of the shown rows to a text
 * file. FrameMonitorWindow pulls frames newer than the last sequence number it saw from LineHealth
 * and passes them, or the held ones on resume, to FrameTableView. The view hands them to
 * FrameTableModel and repaints only what changed. The model keeps a fixed ring of frame slots, as
 * many as LineHealth keeps, plus row pointers into those slots for the frames that pass the
 * filter. FrameCellDelegate paints each cell straight from the model's frame.
 */
#include "monitor/frame_monitor_qt.h"

#include "monitor/line_status_qt.h"
#include "monitor/line_view.h"
#include "platform/binary_file.h"
#include "platform/qt_host_qt.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vantrel {

namespace {

// Once a second: on a busy line a pull brings more rows than the view shows
// and draws all of it, however often it comes; nobody reads 60 frames a
// second as they pass (Pause is for reading).
constexpr int kPullMs = 1000;

// Takes the raw column number because both the delegate and data() call it with index.column();
// the Hex and Text columns use the fixed-width font.
bool monospaced(int column)
{
    return column == static_cast<int>(FrameColumn::Hex) || column == static_cast<int>(FrameColumn::Text);
}

// The delegate's painting and data()'s alignment role both use this, so the two agree on which
// columns hold numbers.
bool rightAligned(FrameColumn column)
{
    return column == FrameColumn::Elapsed || column == FrameColumn::Attempt || column == FrameColumn::Unit;
}

// A failure in red, a reply for another item in brown; the line's turns on
// a ground of their own, to stand out among thousands of frames.
std::optional<QColor> frameForeground(FrameKind kind)
{
    // Frame kinds not listed here get no colour of their own and are drawn in the palette's text
    // colour.
    switch (kind) {
    case FrameKind::NoReply:
    case FrameKind::BadCheck:
    case FrameKind::LineLost: return QColor(0xB0, 0x10, 0x10);
    case FrameKind::OtherItem: return QColor(0x90, 0x60, 0x00);
    case FrameKind::LineOpened: return QColor(0x10, 0x60, 0x10);
    default: return std::nullopt;
    }
}

// Only the line's own turns, lost and opened, get a ground; every other row keeps the view's
// background.
std::optional<QColor> frameBackground(FrameKind kind)
{
    switch (kind) {
    case FrameKind::LineLost: return QColor(0xFF, 0xD7, 0xD7);
    case FrameKind::LineOpened: return QColor(0xD7, 0xF0, 0xD7);
    default: return std::nullopt;
    }
}

// Draws a cell's text at its place, without the style's text layout: a pull
// may draw a whole view of new rows, and laying each cell out for eliding
// cost most of the windows' time while the monitor was open.
class FrameCellDelegate final : public QStyledItemDelegate {
public:
    // The model is not owned; it is only read, to find the frame behind a row. The fixed-width
    // metrics are measured once here rather than for each cell.
    FrameCellDelegate(const FrameTableModel* model, const QFont& mono, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_mono(mono), m_monoMetrics(mono)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An index at or past the model's current rows draws nothing, so a stale index cannot
        // reach frameAt().
        if (!index.isValid() || index.row() >= m_model->rowCount())
            return;
        const Frame& frame = m_model->frameAt(index.row());
        const auto column = static_cast<FrameColumn>(index.column());
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const bool selected = option.state & QStyle::State_Selected;
        // A selected row's highlight replaces the frame's own ground, just as the highlighted text
        // colour replaces its ink below.
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        else if (const auto ground = frameBackground(frame.kind))
            painter->fillRect(option.rect, *ground);

        const QString text = toQt(frameCell(frame, column));
        // An empty cell still shows its ground, filled above, but has no text to measure or draw.
        if (text.isEmpty())
            return;
        const bool mono = monospaced(index.column());
        // The metrics must belong to the font set at the save below, or the width and baseline
        // would be measured for the wrong font.
        const QFontMetrics& metrics = mono ? m_monoMetrics : option.fontMetrics;
        const QRect room = option.rect.adjusted(kMargin, 0, -kMargin, 0);
        const int width = metrics.horizontalAdvance(text);
        // Right-aligned text ends at the room's last pixel: with room from 4 to 95 and text 30
        // wide, x is 66 and the text covers 66..95.
        const int x = rightAligned(column) ? room.right() + 1 - width : room.left();
        // Centres the text line vertically: with a room of height 20 and metrics of height 14 and
        // ascent 11, the baseline is top + 3 + 11.
        const int baseline = room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent();

        // Saved and restored so the font, pen and clip set here do not carry over into the next
        // cell the painter draws.
        painter->save();
        painter->setFont(mono ? m_mono : option.font);
        const auto ink = frameForeground(frame.kind);
        painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                                 : ink.value_or(option.palette.color(group, QPalette::Text)));
        // Text wider than its room is clipped rather than elided; the clip is only set when
        // needed.
        if (width > room.width())
            painter->setClipRect(room, Qt::IntersectClip);
        painter->drawText(QPointF(x, baseline), text);
        painter->restore();
    }

private:
    static constexpr int kMargin = 4;
    const FrameTableModel* m_model;
    QFont m_mono;
    QFontMetrics m_monoMetrics;
};

} // namespace

// The slots are made once at full ring size and never resized, so the row pointers into them stay
// valid.
FrameTableModel::FrameTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_slots(LineHealth::kRingFrames),
      m_mono(QFontDatabase::systemFont(QFontDatabase::FixedFont))
{}

// The ring's oldest frame is at m_head and m_count slots are filled. Every frame from the first
// one newer than the newest held onwards is taken in.
FrameTableModel::Appended FrameTableModel::append(std::vector<Frame> frames)
{
    const size_t capacity = m_slots.size();
    const uint64_t newest = m_count == 0 ? 0 : frameAtIndex(m_count - 1).seq;
    // Only frames not held yet, and of those no more than the slots hold.
    auto fresh = std::find_if(frames.begin(), frames.end(), [newest](const Frame& f) { return f.seq > newest; });
    // More new frames than slots: only the last ones that fit are kept. With 5 slots and 8 new
    // frames, the first 3 are skipped.
    if (static_cast<size_t>(frames.end() - fresh) > capacity)
        fresh = frames.end() - static_cast<ptrdiff_t>(capacity);
    const size_t incoming = static_cast<size_t>(frames.end() - fresh);
    if (incoming == 0)
        return {};

    // The oldest frames whose slots the new ones take: their rows go first,
    // while the rows still point at them.
    const size_t drop = m_count + incoming > capacity ? m_count + incoming - capacity : 0;
    size_t rows = 0;
    if (drop > 0) {
        // When every held frame is dropped, the first frame kept is the first new one. Rows are in
        // sequence order, so the dropped rows form a block at the top.
        const uint64_t firstKept = drop < m_count ? frameAtIndex(drop).seq : fresh->seq;
        while (rows < m_rows.size() && m_rows[rows]->seq < firstKept)
            ++rows;
        if (rows > 0) {
            beginRemoveRows({}, 0, static_cast<int>(rows) - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<ptrdiff_t>(rows));
            endRemoveRows();
        }
        m_head = (m_head + drop) % capacity;
        m_count -= drop;
    }

    // Into the slots after the newest, reused: memory stays as it was made.
    std::vector<const Frame*> shown;
    for (; fresh != frames.end(); ++fresh) {
        // The slot after the newest, counted round the ring; move assignment reuses the slot's
        // storage.
        Frame& slot = m_slots[(m_head + m_count) % capacity];
        slot = std::move(*fresh);
        ++m_count;
        // Only frames that pass the unit filter get a row; the others stay in the ring for a later
        // change of filter.
        if (shows(slot))
            shown.push_back(&slot);
    }
    if (!shown.empty()) {
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(shown.size()) - 1);
        m_rows.insert(m_rows.end(), shown.begin(), shown.end());
        endInsertRows();
    }
    // Rows removed from the top and rows added at the bottom; takeFrames uses both to keep the
    // reader's place and to redraw only the new rows.
    return {static_cast<int>(rows), static_cast<int>(shown.size())};
}

// The rows are rebuilt from the oldest frame to the newest in one model reset, so they stay in
// sequence order as append() expects.
void FrameTableModel::setUnitFilter(int unit)
{
    beginResetModel();
    m_unit = unit;
    m_rows.clear();
    for (size_t i = 0; i < m_count; ++i)
        if (shows(frameAtIndex(i)))
            m_rows.push_back(&frameAtIndex(i));
    endResetModel();
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: an item with a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FrameTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kFrameColumns; }

// The roles make the same font, alignment and colour choices as the delegate's painting.
QVariant FrameTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kFrameColumns)
        return {};
    const auto column = static_cast<FrameColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole: return toQt(frameCell(frameAt(index.row()), column));
    case Qt::FontRole:
        if (monospaced(index.column()))
            return m_mono;
        break;
    case Qt::TextAlignmentRole:
        if (rightAligned(column))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::ForegroundRole:
        if (const auto ink = frameForeground(frameAt(index.row()).kind))
            return *ink;
        break;
    case Qt::BackgroundRole:
        if (const auto ground = frameBackground(frameAt(index.row()).kind))
            return *ground;
        break;
    default: break;
    }
    return {};
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kFrameColumns)
        return QString(kFrameHeaders[section]);
    return {};
}

FrameTableView::FrameTableView(FrameTableModel* model, QWidget* parent) : QTableView(parent), m_frames(model)
{
    setModel(model);
    // The delegate is parented to the view and draws with the model's fixed-width font.
    setItemDelegate(new FrameCellDelegate(model, model->monoFont(), this));
}

FrameTableModel::Appended FrameTableView::takeFrames(std::vector<Frame> frames, bool follow)
{
    // The view would repaint all of itself at each change of rows. Its
    // updates stay off through the change (a scroll then moves nothing
    // either), and the picture is moved once, by as much as the rows in
    // sight moved, and drawn where rows came into sight.
    QWidget* port = viewport();
    // When a caller has already turned updates off, they stay off and the scroll-and-redraw below
    // is left to that caller.
    const bool quiet = !port->testAttribute(Qt::WA_UpdatesDisabled);
    if (quiet)
        port->setAttribute(Qt::WA_UpdatesDisabled, true);
    const int offsetBefore = verticalHeader()->offset();
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const FrameTableModel::Appended appended = m_frames->append(std::move(frames));
    doItemsLayout(); // the scroll range of the rows as they are now
    if (follow)
        bar->setValue(bar->maximum());
    else if (appended.dropped > 0) // the rows the reader looks at stay in place
        bar->setValue(std::max(0, top - appended.dropped));
    if (!quiet)
        return appended;
    port->setAttribute(Qt::WA_UpdatesDisabled, false);

    const int rowHeight = verticalHeader()->defaultSectionSize();
    // The pixel move of the picture. Not following, 30 rows dropped and the offset 30 rows
    // smaller: 0, nothing moves. Following at the bottom with 5 rows added: -5 rows, so the
    // picture moves up.
    const int moved = offsetBefore - verticalHeader()->offset() - appended.dropped * rowHeight;
    if (moved != 0)
        port->scroll(0, moved);
    if (appended.added > 0) {
        // Only the area from the first added row downward is redrawn; when that row lies below the
        // viewport, nothing is.
        const int y = rowViewportPosition(m_frames->rowCount() - appended.added);
        if (y < port->height())
            port->update(0, std::max(0, y), port->width(), port->height() - std::max(0, y));
    }
    return appended;
}

FrameMonitorWindow::FrameMonitorWindow(const LineHealth& health, const ProgramState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), m_health(health), m_state(state)
{
    setObjectName("FrameMonitor");
    setWindowTitle("Frame monitor");

    m_pause = new QPushButton("Pause", this);
    m_pause->setObjectName("cmdPause");
    m_pause->setCheckable(true);
    m_pause->setMinimumWidth(90);
    connect(m_pause, &QPushButton::toggled, this, [this](bool on) { setPaused(on); });

    m_waiting = new QLabel(this);
    m_waiting->setObjectName("lblWaiting");

    auto* unitLabel = new QLabel("Show:", this);
    m_units = new QComboBox(this);
    m_units->setObjectName("cmbUnit");
    m_units->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    unitLabel->setBuddy(m_units);
    // The filter's reset puts the view back at the bottom and makes it follow new frames again.
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_model->setUnitFilter(m_units->itemData(index).toInt());
        m_follow = true;
        // After the view has laid the new rows out: the scroll range is the old one until then.
        QMetaObject::invokeMethod(m_view, &QTableView::scrollToBottom, Qt::QueuedConnection);
        showCounts();
    });

    auto* saveButton = new QPushButton("Save to file\u2026", this);
    saveButton->setObjectName("cmdSave");
    saveButton->setToolTip("Writes the frames shown, one line each, tab-separated, below a line naming the columns");
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });

    m_model = new FrameTableModel(this);
    m_view = new FrameTableView(m_model, this);
    m_view->setObjectName("tblFrames");
    // Scrolled up, the reader reads; back at the bottom, the view follows
    // again. Only a move of the value counts: a view made shorter (the line's
    // banner shown) leaves it below the bottom without a reader's doing.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_follow = value >= m_view->verticalScrollBar()->maximum(); });
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem); // a scroll value is a row
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has this fixed height; takeFrames converts dropped rows into pixels with it.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths from sample texts: resizing to contents would measure 20,000 rows.
    const QFontMetrics fm = m_view->fontMetrics();
    const QFontMetrics mono(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Columns with an empty sample keep the default width; the last column stretches to fill the
    // rest.
    const char* samples[kFrameColumns] = {"00:00:00.000 ",  "Dir",        "Unit", "Item", "Try",
                                          "bad check code", "Elapsed ms", "",     ""};
    for (int c = 0; c < kFrameColumns; ++c)
        if (samples[c][0])
            m_view->setColumnWidth(c, fm.horizontalAdvance(samples[c]) + 16);
    // A standard request and its reply fit in full.
    m_view->setColumnWidth(static_cast<int>(FrameColumn::Hex), mono.horizontalAdvance(QString(3 * 18, 'F')) + 16);

    m_count = new QLabel(this);
    m_count->setObjectName("lblFrameCount");
    m_saveResult = new QLabel(this);
    m_saveResult->setObjectName("lblSaveResult");
    m_saveResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pause);
    top->addWidget(m_waiting);
    top->addSpacing(16);
    top->addWidget(unitLabel);
    top->addWidget(m_units);
    top->addStretch(1);
    top->addWidget(saveButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addSpacing(16);
    bottom->addWidget(m_saveResult, 1);
    m_lineState = makeLineStateLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lineState);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    m_timer = new QTimer(this);
    m_timer->setObjectName("tmrFrames");
    m_timer->setInterval(kPullMs);
    connect(m_timer, &QTimer::timeout, this, &FrameMonitorWindow::pull);

    // A replaceable member so that the choice of file can be made without the dialog; the default
    // name is built from the current time.
    chooseSavePath = [this] {
        const QString name = "frames-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".txt";
        return QFileDialog::getSaveFileName(this, "Save frames", name, "Text files (*.txt);;All files (*)");
    };

    fillUnits();
    showCounts();
    resize(1100, 560); // with its title bar, fits a small laptop screen (1366 x 768) below the menus
}

// The unit list is rebuilt because the unit count or names may have changed. The pull fills the
// table now rather than after the timer's first second.
void FrameMonitorWindow::open()
{
    fillUnits();
    pull();
    // Only a hidden window is placed below the menus; one already shown keeps its place.
    if (!isVisible())
        placeBelowMenus(this, 2);
    show();
    raise();
    activateWindow();
}

void FrameMonitorWindow::fillUnits()
{
    // The unit shown before is kept when it is still listed. Unit 5 with the count now 4 is not
    // found, so the list falls back to All units.
    const int chosen = m_units->count() > 0 ? m_units->currentData().toInt() : -1;
    // At least one unit is listed even with a unit count of 0.
    const int units = std::clamp<int>(m_state.conditions.UnitCount, 1, kMaxUnits);
    // Clearing and refilling the list would fire its index change; the filter is applied once
    // below, and only if it changed.
    QSignalBlocker quiet(m_units);
    m_units->clear();
    m_units->addItem("All units", -1);
    for (int u = 0; u < units; ++u)
        m_units->addItem(toQt(unitChoiceText(u, m_state.names[u].unit)), u);
    const int index = m_units->findData(chosen);
    m_units->setCurrentIndex(index < 0 ? 0 : index);
    if (m_units->currentData().toInt() != m_model->unitFilter()) {
        m_model->setUnitFilter(m_units->currentData().toInt());
        showCounts();
    }
}

void FrameMonitorWindow::pull()
{
    // The line-state label is refreshed on every pull, even when no new frames came.
    showLineState(m_lineState, m_state);
    std::vector<Frame> frames = m_health.framesAfter(m_lastSeq);
    if (frames.empty())
        return;
    // The last sequence number moves on while paused too, so held frames are not fetched again.
    m_lastSeq = frames.back().seq;
    if (m_paused) {
        m_held.insert(m_held.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
        // The held frames are capped at the ring's size, oldest first, since the model could not
        // keep more anyway.
        while (m_held.size() > LineHealth::kRingFrames)
            m_held.pop_front();
        showCounts();
        return;
    }
    takeIn(std::move(frames));
}

void FrameMonitorWindow::takeIn(std::vector<Frame> frames)
{
    m_view->takeFrames(std::move(frames), m_follow);
    showCounts();
}

void FrameMonitorWindow::setPaused(bool paused)
{
    m_paused = paused;
    m_pause->setText(paused ? "Resume" : "Pause");
    // The held frames go in as one append, which keeps only frames newer than the model's newest
    // and no more than its slots.
    if (!paused && !m_held.empty()) {
        std::vector<Frame> held(std::make_move_iterator(m_held.begin()), std::make_move_iterator(m_held.end()));
        m_held.clear();
        takeIn(std::move(held));
    }
    showCounts();
}

void FrameMonitorWindow::showCounts()
{
    m_count->setText(QString("%1 frames shown, %2 kept (at most %3)")
                         .arg(m_model->rowCount())
                         .arg(m_model->heldFrames())
                         .arg(LineHealth::kRingFrames));
    if (!m_paused) {
        m_waiting->clear();
        return;
    }
    // Only held frames that pass the current filter are counted as waiting.
    size_t waiting = 0;
    for (const Frame& f : m_held)
        waiting += m_model->shows(f) ? 1 : 0;
    m_waiting->setText(QString("Paused: %1 new frame%2 waiting").arg(waiting).arg(waiting == 1 ? "" : "s"));
}

void FrameMonitorWindow::save()
{
    const QString chosen = chooseSavePath ? chooseSavePath() : QString();
    if (chosen.isEmpty())
        return;
    // Saves the rows shown, with the current filter applied, in their order, below the column
    // header line.
    std::string text = kFrameFileHeader;
    text += '\n';
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        text += formatFrameLine(m_model->frameAt(row));
        text += '\n';
    }
    const std::string path = QFile::encodeName(chosen).toStdString();
    if (!writeFileAtomically(path, text)) {
        // errno is read at once, before any later call can change it, for the message shown in
        // red.
        const int error = errno;
        m_saveResult->setStyleSheet("color: #a01010;");
        m_saveResult->setText(QString("Not saved: %1: %2.").arg(chosen, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    m_saveResult->setStyleSheet({});
    m_saveResult->setText(QString("%1 frames saved to %2").arg(rows).arg(chosen));
}

void FrameMonitorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs only while the window is shown; while it is hidden nothing is fetched until
    // open() or show starts it again.
    m_timer->start();
}

void FrameMonitorWindow::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace vantrel
