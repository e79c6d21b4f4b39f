/*
 * Shows every connected unit as one row of a table: name, pattern, step, PV, SV, time, alarm
 * status and run and stop buttons. The constructor builds a row for each of the kMaxUnits units
 * once. refresh() shows only the first UnitCount rows and restyles them from the shared
 * ProgramState. fitToWindow, called on resize and on every refresh, widens columns and heightens
 * rows to the room available, and clicks act on the row's own unit through MonitorActions.
 */
#include "monitor/view32_qt.h"

#include "core/format_value.h"
#include "core/unit_bits.h"
#include "core/unit_lamps.h"
#include "monitor/monitor_widgets_qt.h"
#include "platform/qt_host_qt.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kRowHeight = 17;

// Every data cell is a fixed-size sunken panel on white, its text vertically centred.
QLabel* valueLabel(QWidget* parent, const QString& name, int width, Qt::Alignment align = Qt::AlignRight)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFixedSize(width, kRowHeight);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMargin(0);
    l->setIndent(3); // a contents margin would move the frame inside the cell
    setColors(l, palette::kWhite);
    return l;
}

QLabel* heading(const QString& text, int width)
{
    // Made without a parent: the head layout gives it one once that layout is placed in the view.
    auto* l = new QLabel(text);
    l->setFixedWidth(width);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Widths at scale 1. fitToWindow multiplies them, up to 2.5 times.
constexpr int kNameWidth = 130, kPtnWidth = 40, kStpWidth = 40, kValueWidth = 70, kTimeWidth = 60, kStatusWidth = 60,
              kButtonWidth = 52;
// The least widths of the columns, in row order (name ... status, RUN, STOP).
constexpr std::array<int, 9> kBaseWidths = {kNameWidth, kPtnWidth,    kStpWidth,    kValueWidth, kValueWidth,
                                            kTimeWidth, kStatusWidth, kButtonWidth, kButtonWidth};
constexpr int kSpacing = 4;
// The right-hand room where the frames of the main window open.
constexpr int kFrameRoom = 320;
// Row height is held between kRowHeight (17) and this.
constexpr int kTallestRow = 34;
// A unit never read has no number to show; an empty cell in a list of rows
// would read as one not drawn yet.
const QString kNoValue = QStringLiteral("----");

} // namespace

AllMon32View::AllMon32View(ProgramState& state, MonitorActions& actions, QWidget* parent)
    : MonitorView(state, actions, parent)
{
    setObjectName("AllMon32View");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(1);
    // Rows are sized from the room they are given (fitToWindow), so their
    // current size must not hold the window at its size.
    outer->setSizeConstraint(QLayout::SetNoConstraint);

    auto* head = new QHBoxLayout;
    head->setSpacing(kSpacing);
    const char* captions[] = {"Channel name", "PTN", "STEP", "PV", "SV", "TIME", "Status"};
    // Headings cover the first seven columns only; the RUN and STOP buttons have none.
    for (size_t c = 0; c < m_headings.size(); ++c) {
        m_headings[c] = heading(captions[c], kBaseWidths[c]);
        head->addWidget(m_headings[c]);
    }
    head->addStretch(1);
    outer->addLayout(head);

    // Rows exist for all possible units. refresh hides those beyond UnitCount instead of building
    // or deleting rows.
    for (int u = 0; u < kMaxUnits; ++u) {
        Row& r = m_rows[u];
        r.frame = new QFrame(this);
        r.frame->setObjectName(indexedName("frmAM32", u));
        auto* h = new QHBoxLayout(r.frame);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(kSpacing);
        r.name = valueLabel(r.frame, indexedName("lblAM32ch", u), kNameWidth, Qt::AlignLeft);
        r.ptn = new ClickLabel(r.frame);
        r.ptn->setObjectName(indexedName("lblAM32ptn", u));
        r.ptn->setFixedSize(kPtnWidth, kRowHeight);
        r.ptn->setAlignment(Qt::AlignCenter);
        r.ptn->setFrameShape(QFrame::Panel);
        r.ptn->setFrameShadow(QFrame::Sunken);
        r.ptn->setToolTip("Double-click to choose the pattern to run");
        setColors(r.ptn, palette::kWhite);
        r.stp = valueLabel(r.frame, indexedName("lblAM32stp", u), kStpWidth, Qt::AlignHCenter);
        r.pv = valueLabel(r.frame, indexedName("lblAM32pv", u), kValueWidth);
        r.sv = valueLabel(r.frame, indexedName("lblAM32sv", u), kValueWidth);
        r.time = valueLabel(r.frame, indexedName("lblAM32time", u), kTimeWidth, Qt::AlignHCenter);
        // Fixed text, lit or not by showLamp from the unit's anyAlarm.
        r.status = valueLabel(r.frame, indexedName("lblAM32a1", u), kStatusWidth, Qt::AlignHCenter);
        r.status->setText("ALARM");
        r.run = new QPushButton("RUN", r.frame);
        r.run->setObjectName(indexedName("cmdAM32run", u));
        r.stop = new QPushButton("STOP", r.frame);
        r.stop->setObjectName(indexedName("cmdAM32stop", u));
        for (QPushButton* b : {r.run, r.stop}) {
            b->setFixedSize(kButtonWidth, kRowHeight);
            b->setFocusPolicy(Qt::NoFocus);
        }
        r.comerr = new QLabel("Communication error", r.frame);
        r.comerr->setObjectName(indexedName("lblComerr", u));
        setColors(r.comerr, palette::kRed, palette::kWhite);
        r.comerr->setContentsMargins(4, 0, 4, 0);
        r.comerr->setVisible(false);
        for (QWidget* w : std::initializer_list<QWidget*>{r.name, r.ptn, r.stp, r.pv, r.sv, r.time, r.status, r.run,
                                                          r.stop, r.comerr})
            h->addWidget(w);
        // Program-only cells keep their column when hidden, so PV stays under "PV".
        for (QWidget* w : std::initializer_list<QWidget*>{r.ptn, r.stp, r.time})
            keepPlaceWhenHidden(w);
        h->addStretch(1);
        outer->addWidget(r.frame);

        // Each lambda holds its row's unit by value, so RUN and STOP act on that row regardless of
        // any other choice.
        connect(r.run, &QPushButton::clicked, this, [this, u] { m_actions.operation(u, Operation::Run); });
        connect(r.stop, &QPushButton::clicked, this, [this, u] { m_actions.operation(u, Operation::Stop); });
        // Checked here because refresh disables the cell when patternSelectAllowed refuses a
        // choice.
        connect(r.ptn, &ClickLabel::doubleClicked, this, [this, u] {
            if (m_rows[u].ptn->isEnabled())
                m_actions.choosePattern(u);
        });
    }
    // Keeps the rows packed under the heading when fewer units are shown.
    outer->addStretch(1);
    // Fills names for all kMaxUnits rows, hidden ones included, so a row shows its name as soon as
    // it is shown.
    namesChanged();
}

// Columns widen with the window, clear of the frames' room on the right;
// rows grow taller, with larger type, when fewer units share the height.
void AllMon32View::fitToWindow()
{
    // The base width is the nine columns plus a gap each: 574 + 36 = 610. A 1400-pixel view whose
    // error text is 130 wide leaves 938, a scale of about 1.54, so the name column becomes 199.
    int base = 0;
    for (int w : kBaseWidths)
        base += w + kSpacing;
    // A failed unit's error text follows its row and needs its room too.
    const int room = width() - 12 - kFrameRoom - m_rows[0].comerr->sizeHint().width();
    const double scale = std::clamp(double(room) / base, 1.0, 2.5);
    const int units = std::max<int>(1, m_state.conditions.UnitCount);
    const int free = height() - 8 - m_headings[0]->sizeHint().height() - 4;
    // Free height is shared by the connected units: 400 pixels over 8 units gives 49, held at 34;
    // over 32 units gives 11, raised to 17.
    const int rowHeight = std::clamp(free / units - 1, kRowHeight, kTallestRow);
    // refresh calls this on every pass, so nothing is resized or refonted unless the scale or row
    // height moved.
    if (scale == m_scale && rowHeight == m_rowHeight)
        return;
    m_scale = scale;
    m_rowHeight = rowHeight;
    auto widthOf = [scale](size_t column) { return int(kBaseWidths[column] * scale); };
    for (size_t c = 0; c < m_headings.size(); ++c)
        m_headings[c]->setFixedWidth(widthOf(c));
    QFont valueFont = font();
    // Type is two thirds of the row height, never under 13 pixels: 34-pixel rows get 22, 17-pixel
    // rows get 13.
    valueFont.setPixelSize(std::max(13, rowHeight * 2 / 3));
    QFont boldFont = valueFont;
    boldFont.setBold(true);
    for (Row& r : m_rows) {
        const std::array<QWidget*, 9> cells = {r.name, r.ptn, r.stp, r.pv, r.sv, r.time, r.status, r.run, r.stop};
        for (size_t c = 0; c < cells.size(); ++c) {
            cells[c]->setFixedSize(widthOf(c), rowHeight);
            cells[c]->setFont(valueFont);
        }
        r.pv->setFont(boldFont);
        r.sv->setFont(boldFont);
        // Only its height is fixed; the error text keeps its natural width, which the room sum
        // above reserves.
        r.comerr->setFixedHeight(rowHeight);
    }
}

QSize AllMon32View::minimumSizeHint() const
{
    int base = 12;
    for (int w : kBaseWidths)
        base += w + kSpacing;
    // Scale 1 with every possible row at its least height, whatever UnitCount is, plus the heading
    // and margins.
    return {base, 8 + m_headings[0]->sizeHint().height() + 1 + kMaxUnits * (kRowHeight + 1)};
}

void AllMon32View::resizeEvent(QResizeEvent* event)
{
    MonitorView::resizeEvent(event);
    fitToWindow();
}

void AllMon32View::namesChanged()
{
    for (int u = 0; u < kMaxUnits; ++u)
        setTextIfChanged(m_rows[u].name, toQt(m_state.names[u].unit));
}

// Sized first, as a change in UnitCount changes the row height without any resize.
void AllMon32View::refresh()
{
    fitToWindow();
    for (int u = 0; u < kMaxUnits; ++u) {
        Row& r = m_rows[u];
        const bool connected = u < m_state.conditions.UnitCount;
        r.frame->setVisible(connected);
        if (!connected)
            continue;
        const DeviceRow& d = m_state.devices[u];
        r.comerr->setVisible(d.CommFailed);
        const MonitorTexts t = monitorTexts(m_state, u);
        const int16_t status = d.Status;
        const bool program = hasStatus(status, StatusBit::ProgramMode);
        const bool running = hasStatus(status, StatusBit::Running);
        // A unit never read shows "----" in PV and SV rather than texts of values it has not sent.
        setTextIfChanged(r.pv, d.NeverRead ? kNoValue : toQt(t.pv));
        setTextIfChanged(r.sv, d.NeverRead ? kNoValue : toQt(t.sv));
        setTextIfChanged(r.ptn, toQt(t.pattern));
        setTextIfChanged(r.stp, toQt(t.step));
        setTextIfChanged(r.time, toQt(t.time));
        // Program-only columns.
        r.ptn->setVisible(program);
        r.stp->setVisible(program);
        r.time->setVisible(program);
        // RUN and STOP stay visible outside program mode but cannot be pressed.
        r.run->setEnabled(program);
        r.stop->setEnabled(program);
        r.ptn->setEnabled(patternSelectAllowed(m_state, u));

        setColors(r.name, running ? palette::kGreen : palette::kWhite);
        setColors(r.ptn, hasStatus(status, StatusBit::Holding) ? palette::kYellow : palette::kWhite);
        // Values held from before a unit stopped answering are greyed where
        // they stand, not only flagged at the row's far end; its status bits
        // are as old, so no tuning red either.
        if (d.CommFailed)
            setColors(r.pv, palette::kGrey, palette::kPurple);
        else if (hasStatus(status, StatusBit::AutoTuning))
            setColors(r.pv, palette::kRed, palette::kWhite);
        else
            setColors(r.pv, palette::kWhite, palette::kPurple);
        setColors(r.sv, d.CommFailed ? palette::kGrey : palette::kWhite);
        showStepColours(r.stp, status);
        showLamp(r.status, unitLamps(m_state, u).anyAlarm);
        // The text colour is a darker grey when the buttons are disabled.
        setColors(r.run, running ? palette::kLightGreen : palette::kGrey,
                  program ? palette::kBlack : palette::kGrey.darker(150));
        setColors(r.stop, palette::kGrey, program ? palette::kBlack : palette::kGrey.darker(150));
    }
}

} // namespace vantrel
