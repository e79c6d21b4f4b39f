/*
 * Shows the alarm history table in a read-only four-column grid with Clear and Return buttons. The
 * constructor sizes and titles the columns from the header format and fills the grid once. open
 * and refresh copy the shared ProgramState history into the grid again. Clear empties that history
 * before redrawing.
 */
#include "config/history_window_qt.h"

#include "config/history_view.h"
#include "platform/qt_host_qt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel {

namespace {

constexpr int kGridColumns = 4;

// Left, and any value the switch does not handle, falls through to left alignment.
Qt::Alignment alignmentOf(GridAlign align)
{
    switch (align) {
    case GridAlign::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case GridAlign::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

SubDisp_History::SubDisp_History(ProgramState& state, QWidget* parent) : QWidget(parent, Qt::Window), m_state(state)
{
    setObjectName("SubDisp_History");
    setWindowTitle("Alarm history");

    m_grid = new QTableWidget(kHistoryGridRows, kGridColumns, this);
    m_grid->setObjectName("MSFlexGrid1");
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);

    // The header format's blanks set the widths, measured in average characters.
    const auto columns = parseGridFormat(kHistoryGridFormat);
    // A segment of 14 characters at an average of 7 pixels gives 14 * 7 + 8 = 106 pixels, the
    // extra 8 leaving cell padding.
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    int gridWidth = m_grid->verticalHeader()->sizeHint().width() + 4;
    // A format with fewer segments than columns leaves the remaining columns without header and
    // width; extra segments are ignored.
    for (int c = 0; c < kGridColumns && c < static_cast<int>(columns.size()); ++c) {
        auto* header = new QTableWidgetItem(toQt(columns[c].title));
        header->setTextAlignment(alignmentOf(columns[c].align));
        m_grid->setHorizontalHeaderItem(c, header);
        const int width = columns[c].widthChars * charWidth + 8;
        m_grid->setColumnWidth(c, width);
        gridWidth += width;
    }
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Adding the vertical scroll bar's width keeps every column visible while the scroll bar is
    // shown.
    m_grid->setMinimumSize(gridWidth + m_grid->verticalScrollBar()->sizeHint().width(), 360);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    static const char* const captions[] = {"Clear", "Return"};
    // Indexes run 1..2 to match Command1_Click, so captions is read at index - 1.
    for (int index = 1; index <= 2; ++index) {
        auto* b = new QPushButton(captions[index - 1], this);
        b->setObjectName(QString("Command1(%1)").arg(index));
        b->setMinimumWidth(90);
        connect(b, &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    refresh();
}

void SubDisp_History::refresh()
{
    for (int row = 0; row < kHistoryGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const QString text =
                row < kHistoryRows
                    ? toQt(m_state.history.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                    : QString();
            QTableWidgetItem* cell = m_grid->item(row, column);
            // Cells are created on the first refresh and take their column header's alignment;
            // later refreshes only replace the text.
            if (!cell) {
                cell = new QTableWidgetItem;
                const QTableWidgetItem* header = m_grid->horizontalHeaderItem(column);
                cell->setTextAlignment(header ? Qt::Alignment(header->textAlignment())
                                              : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
                m_grid->setItem(row, column, cell);
            }
            cell->setText(text);
        }
    }
}

void SubDisp_History::open()
{
    refresh();
    show();
    raise();
    activateWindow();
}

void SubDisp_History::Command1_Click(int index)
{
    if (index == 1) {
        ClearHistory(m_state.history);
        refresh();
    } else if (index == 2) {
        close();
    }
}

} // namespace vantrel
