/*
 * Builds the Qt panels around the chart plot: a push button whose caption wraps, the legend of
 * unit names with their PV and SV values, and the strip of run and scale controls. These widgets
 * keep no chart state of their own. A click, an arrow step or a finished edit that changed its
 * text calls the matching KVChartLogic method and then the `changed` callback. What is shown comes
 * back only through showTexts, showColours, showRows and showView, each reading a KVChartView. The
 * legend places units in groups of kLegendRowsPerGroup rows and refits its size whenever the set
 * of shown rows changes.
 */
#include "controls/kv_chart_panel_qt.h"

#include "controls/kv_chart_widgets_qt.h"
#include "controls/up_down_qt.h"
#include "platform/qt_host_qt.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace vantrel {

namespace {

// The 6-pixel side and 3-pixel top and bottom inset keeps wrapped text off the button's frame;
// paintEvent and heightFor both use it, so the measured height matches the painted text.
QRect wrapTextRect(const QRect& r) { return r.adjusted(6, 3, -6, -3); }

// The record period and bound boxes take typed values; the text is checked
// when editing ends (Enter or leaving the box), as the arrows would check it.
QLineEdit* valueBox(const QString& name, QWidget* parent)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Signs and digits only; the range is the logic's, so a value out of it
    // still ends the edit and is brought into range rather than stuck.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(R"(\s*[-+]?\d{0,6}\s*)"), edit));
    // The width fits the text "-2000" plus 14 pixels for the frame; the height is fixed at 22.
    edit->setFixedSize(edit->fontMetrics().horizontalAdvance("-2000") + 14, 22);
    return edit;
}

// The bound boxes step by 50 and the period box by 1; each step reaches the logic through the
// stepped connections in KVChartControls.
UpDown* upDown(const QString& name, int minimum, int maximum, int step, QWidget* parent)
{
    auto* control = named(new UpDown(parent), name);
    control->setRange(minimum, maximum);
    control->setSingleStep(step);
    return control;
}

// Every value sits on the plot's own white, so an entry reads as its trace
// does and no entry is set apart by its ground.
void setTextColour(QLabel* label, uint32_t colour)
{
    // The Window colour only shows because the PV and SV labels are set to fill their background
    // in the legend constructor.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, chartColour(colour));
    p.setColor(QPalette::Window, kLegendGround);
    label->setPalette(p);
}

} // namespace

WrapButton::WrapButton(const QString& text, int preferredWidth, QWidget* parent)
    : QPushButton(text, parent), m_preferredWidth(preferredWidth)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// minimumSizeHint returns this same size, so a layout never squeezes the button below the height
// of its wrapped caption.
QSize WrapButton::sizeHint() const { return {m_preferredWidth, heightFor(m_preferredWidth)}; }

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The caption is cleared before the style draws, so the style paints only the button face and
    // the text appears once, wrapped, from drawText below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The pen comes from the Active or Disabled group, so a disabled button greys its caption as
    // the style itself would.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(wrapTextRect(rect()), Qt::AlignCenter | Qt::TextWordWrap, text());
}

int WrapButton::heightFor(int width) const
{
    // The 1000-pixel height only keeps the measuring area from limiting the result; the 10 added
    // covers the 3-pixel top and bottom inset and leaves 4 more.
    const QRect area = wrapTextRect(QRect(0, 0, width, 1000));
    return fontMetrics().boundingRect(area, Qt::TextWordWrap, text()).height() + 10;
}

KVChartLegend::KVChartLegend(QWidget* parent) : QScrollArea(parent)
{
    setObjectName("legend");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_rows = new QWidget(this);
    m_grid = new QGridLayout(m_rows);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(1);
    // The parent's font is used so the legend matches the chart. "-1999.9" and "Channel 31" are
    // sample widest texts that size the value and name columns.
    const QFont chartFont = parent ? parent->font() : font();
    QFont bold = chartFont;
    bold.setBold(true);
    const int valueWidth = QFontMetrics(bold).horizontalAdvance("-1999.9") + 4;
    const int nameWidth = QFontMetrics(chartFont).horizontalAdvance("Channel 31") + 4;
    // Row 0 holds the PV and SV heads at columns 2 and 3 of each group; index group * 2 + i puts
    // the second group's heads at 2 and 3, which showRows relies on.
    for (int group = 0; group < kLegendGroups; ++group) {
        const int column = group * kLegendColumns;
        for (int i = 0; i < 2; ++i) {
            auto* head = new QLabel(i == 0 ? "PV" : "SV", m_rows);
            head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->addWidget(head, 0, column + 2 + i);
            m_heads[std::size_t(group * 2 + i)] = head;
        }
    }
    for (int n = 0; n < kMaxUnits; ++n) {
        const auto u = std::size_t(n);
        // Example with 16 rows per group: unit 20 gets row 20 % 16 + 1 = 5 and column 20 / 16 * 5
        // = 5, so its mark, name, PV and SV fill columns 5 to 8 and column 4 stays the gap.
        const int row = n % kLegendRowsPerGroup + 1;
        const int column = n / kLegendRowsPerGroup * kLegendColumns;
        m_marks[u] = named(new QLabel(m_rows), indexedName("lblFail", n));
        m_marks[u]->setFont(bold);
        m_marks[u]->setFixedWidth(QFontMetrics(bold).horizontalAdvance(kLegendFailedMark) + 2);
        QPalette red = m_marks[u]->palette();
        red.setColor(QPalette::WindowText, QColor(200, 0, 0));
        m_marks[u]->setPalette(red);
        m_names[u] = named(new QLabel(m_rows), indexedName("lblName", n));
        m_names[u]->setMinimumWidth(nameWidth);
        m_pv[u] = named(new QLabel(m_rows), indexedName("lblPv", n));
        m_sv[u] = named(new QLabel(m_rows), indexedName("lblSV", n));
        for (QLabel* value : {m_pv[u], m_sv[u]}) {
            value->setFont(bold);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(valueWidth);
            value->setAutoFillBackground(true);
            value->setContentsMargins(0, 0, 2, 0);
        }
        m_grid->addWidget(m_marks[u], row, column);
        m_grid->addWidget(m_names[u], row, column + 1);
        m_grid->addWidget(m_pv[u], row, column + 2);
        m_grid->addWidget(m_sv[u], row, column + 3);
    }
    // Stretching the row below the last unit keeps the rows packed at the top when the area is
    // taller than they need.
    m_grid->setRowStretch(kLegendRowsPerGroup + 1, 1);
    setWidget(m_rows);
    fitToRows();
}

// The legend takes the room its visible rows need: no row is ever scrolled or
// cut off, and the plot gets the rest of the width.
void KVChartLegend::fitToRows()
{
    // The layout is invalidated first so its size hint counts rows that were just shown or hidden.
    m_grid->invalidate();
    const QSize need = m_grid->sizeHint();
    setFixedWidth(need.width() + 2);
    setMinimumHeight(need.height());
}

void KVChartLegend::showTexts(const KVChartView& view, int unit)
{
    const auto u = std::size_t(unit);
    m_pv[u]->setText(toQt(view.pvText[u]));
    m_sv[u]->setText(toQt(view.svText[u]));
    const bool failed = view.unitFailed[u];
    // The mark is empty exactly when the unit was last shown as answering, so equality means the
    // failed state changed; for example failed with an empty mark sets "!", answering with "!"
    // clears it. Tooltips and italics are only rewritten on such a change.
    if (m_marks[u]->text().isEmpty() == failed) {
        m_marks[u]->setText(failed ? kLegendFailedMark : "");
        const QString tip = failed ? kLegendFailedTip : QString();
        for (QLabel* label : {m_marks[u], m_names[u], m_pv[u], m_sv[u]})
            label->setToolTip(tip);
        for (QLabel* value : {m_pv[u], m_sv[u]}) {
            QFont f = value->font();
            f.setItalic(failed);
            value->setFont(f);
        }
    }
}

// Colours are set for all units, shown or not, so a row that appears later already has its colour.
void KVChartLegend::showColours(const KVChartView& view)
{
    for (std::size_t u = 0; u < kMaxUnits; ++u) {
        setTextColour(m_pv[u], view.pvTextColour[u]);
        setTextColour(m_sv[u], view.svTextColour[u]);
    }
}

void KVChartLegend::showRows(const KVChartView& view)
{
    bool secondGroup = false;
    for (std::size_t u = 0; u < kMaxUnits; ++u) {
        for (QLabel* label : {m_marks[u], m_names[u], m_pv[u], m_sv[u]})
            label->setVisible(view.unitVisible[u]);
        m_names[u]->setText(toQt(view.unitName[u]));
        // The second group counts as shown once any visible unit has an index of
        // kLegendRowsPerGroup or more; with 20 units shown, units 16 to 19 bring up heads 2 and 3.
        secondGroup = secondGroup || (view.unitVisible[u] && u >= std::size_t(kLegendRowsPerGroup));
    }
    m_heads[2]->setVisible(secondGroup);
    m_heads[3]->setVisible(secondGroup);
    // Column kLegendColumns - 1 is the first group's gap column; it is only widened when the
    // second group stands beside it.
    m_grid->setColumnMinimumWidth(kLegendColumns - 1, secondGroup ? 10 : 0); // the gap between the groups
    fitToRows();
}

KVChartControls::KVChartControls(KVChartLogic& logic, std::function<void()> changed, QWidget* parent)
    : QWidget(parent), m_logic(logic), m_changed(std::move(changed))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* runColumn = new QVBoxLayout;
    m_msg = named(new QLabel(this), "lblMsg");
    QFont bold = m_msg->font();
    bold.setBold(true);
    m_msg->setFont(bold);
    // The minimum width fits at least the running text, so the strip does not shrink when the
    // message changes to it.
    m_msg->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(kChartRunningText) + 4);
    m_run = named(new QPushButton("Start", this), "cmdRUN");
    m_stop = named(new QPushButton("Stop", this), "cmdStop");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_run, m_stop}) {
        b->setMinimumWidth(fontMetrics().horizontalAdvance("Start") + 20);
        buttons->addWidget(b);
    }
    runColumn->addWidget(m_msg);
    runColumn->addLayout(buttons);
    row->addLayout(runColumn);

    // The preferred width is that of "channel which executes" plus 16, so the long caption wraps
    // onto several lines.
    m_chartsel = named(new WrapButton("It chooses the item and the channel which executes a chart.",
                                      fontMetrics().horizontalAdvance("channel which executes") + 16, this),
                       "cmdChartsel");
    row->addWidget(m_chartsel);

    m_xFrame = named(new QGroupBox("X scal", this), "frmXScale");
    auto* x = new QGridLayout(m_xFrame);
    x->setContentsMargins(6, 2, 6, 4);
    x->setVerticalSpacing(2);
    m_long = named(new QRadioButton("Long", m_xFrame), "optLong");
    m_short = named(new QRadioButton("Short", m_xFrame), "optShort");
    m_speedCaption = named(new QLabel("Record period", m_xFrame), "lblChartSpeed");
    m_period = valueBox("lblChartitv", m_xFrame);
    m_periodUpDown = upDown("updChartitv", kChartMinPeriod, kChartMaxPeriod, 1, m_xFrame);
    m_secCaption = named(new QLabel("(sec)", m_xFrame), "lblSec");
    x->addWidget(m_long, 0, 0);
    // Short spans columns 1 to 3 so it lines up over the period box, its arrows and "(sec)".
    x->addWidget(m_short, 0, 1, 1, 3);
    x->addWidget(m_speedCaption, 1, 0);
    x->addWidget(m_period, 1, 1);
    x->addWidget(m_periodUpDown, 1, 2);
    x->addWidget(m_secCaption, 1, 3);
    row->addWidget(m_xFrame);

    m_yFrame = named(new QGroupBox("Y scal", this), "frmYScale");
    auto* y = new QGridLayout(m_yFrame);
    y->setContentsMargins(6, 2, 6, 4);
    y->setVerticalSpacing(2);
    m_hiCaption = named(new QLabel("High", m_yFrame), "lblHi");
    m_loCaption = named(new QLabel("Low", m_yFrame), "lblLo");
    m_high = valueBox("lblSH", m_yFrame);
    m_low = valueBox("lblSL", m_yFrame);
    m_highUpDown = upDown("updSH", kChartMinBound, kChartMaxBound, 50, m_yFrame);
    m_lowUpDown = upDown("updSL", kChartMinBound, kChartMaxBound, 50, m_yFrame);
    y->addWidget(m_hiCaption, 0, 0);
    y->addWidget(m_high, 0, 1);
    y->addWidget(m_highUpDown, 0, 2);
    y->addWidget(m_loCaption, 1, 0);
    y->addWidget(m_low, 1, 1);
    y->addWidget(m_lowUpDown, 1, 2);
    row->addWidget(m_yFrame);
    row->addStretch(1);

    // Every handler calls the logic first and then m_changed, so the chart is redrawn from the
    // view the logic has just updated.
    connect(m_run, &QPushButton::clicked, this, [this] {
        m_logic.start();
        m_changed();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_logic.stop();
        m_changed();
    });
    connect(m_chartsel, &QPushButton::clicked, this, [this] {
        m_logic.openSelection();
        m_changed();
    });
    connect(m_long, &QRadioButton::clicked, this, [this] {
        m_logic.chooseLongScale();
        m_changed();
    });
    connect(m_short, &QRadioButton::clicked, this, [this] {
        m_logic.chooseShortScale();
        m_changed();
    });
    // A refused text goes back to the value in force when the view is shown again.
    auto typed = [this](QLineEdit* edit, std::function<void(const std::string&)> apply) {
        // editingFinished fires both on Enter and on leaving the box; the modified check skips a
        // text nobody typed into, and the flag is cleared before apply so a second signal for the
        // same edit applies nothing.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, apply = std::move(apply)] {
            if (!edit->isModified())
                return;
            edit->setModified(false);
            apply(fromQt(edit->text()));
            m_changed();
        });
    };
    // The bool the logic returns is not used here; the redraw through m_changed shows whatever
    // value is in force.
    typed(m_period, [this](const std::string& text) { m_logic.periodTyped(text); });
    typed(m_high, [this](const std::string& text) { m_logic.highTyped(text); });
    typed(m_low, [this](const std::string& text) { m_logic.lowTyped(text); });
    connect(m_periodUpDown, &UpDown::stepped, this, [this](int v) {
        m_logic.periodStepped(v);
        m_changed();
    });
    connect(m_highUpDown, &UpDown::stepped, this, [this](int v) {
        m_logic.highStepped(v);
        m_changed();
    });
    connect(m_lowUpDown, &UpDown::stepped, this, [this](int v) {
        m_logic.lowStepped(v);
        m_changed();
    });
}

void KVChartControls::showView(const KVChartView& view)
{
    m_msg->setText(toQt(view.message));
    m_run->setEnabled(view.runEnabled);
    m_stop->setEnabled(view.stopEnabled);
    // All settings controls follow the single settingsEnabled flag, so the frames and their
    // contents are enabled or disabled together.
    for (QWidget* w : std::initializer_list<QWidget*>{m_chartsel, m_xFrame, m_long, m_short, m_speedCaption,
                                                      m_secCaption, m_period, m_periodUpDown, m_yFrame, m_hiCaption,
                                                      m_loCaption, m_highUpDown, m_lowUpDown, m_high, m_low})
        w->setEnabled(view.settingsEnabled);

    // Both radio buttons are set explicitly, so their checks always follow view.longScale.
    m_long->setChecked(view.longScale);
    m_short->setChecked(!view.longScale);
    // setText also clears the box's modified flag, so after a redraw only newly typed text is
    // applied again.
    m_period->setText(toQt(view.periodText));
    m_high->setText(toQt(view.highText));
    m_low->setText(toQt(view.lowText));
    m_periodUpDown->setValue(view.periodStep);
    m_highUpDown->setValue(view.highStep);
    m_lowUpDown->setValue(view.lowStep);
}

} // namespace vantrel
