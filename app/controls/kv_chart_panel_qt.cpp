#include "controls/kv_chart_panel_qt.h"

#include "controls/kv_chart_widgets_qt.h"
#include "controls/up_down_qt.h"
#include "platform/qt_host_qt.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace vantrel {

namespace {

QRect wrapTextRect(const QRect& r) { return r.adjusted(6, 3, -6, -3); }

QLabel* valueBox(const QString& name, QWidget* parent)
{
    auto* label = named(new QLabel(parent), name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    label->setFixedSize(label->fontMetrics().horizontalAdvance("-2000") + 10, 22);
    return label;
}

UpDown* upDown(const QString& name, int minimum, int maximum, int step, QWidget* parent)
{
    auto* control = named(new UpDown(parent), name);
    control->setRange(minimum, maximum);
    control->setSingleStep(step);
    return control;
}

// Relative luminance of a colour as screens show it (0 black .. 1 white).
double luminance(const QColor& c)
{
    auto linear = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// A light trace colour (yellow, cyan, lime) cannot be read on the window's
// grey: such a value gets a dark ground, the others the window's own. Past a
// luminance of 0.25 the dark ground gives the better contrast.
void setTextColour(QLabel* label, uint32_t colour)
{
    const QColor c = chartColour(colour);
    const bool light = luminance(c) > 0.25;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Window, light ? QColor(64, 64, 64) : QApplication::palette().color(QPalette::Window));
    label->setAutoFillBackground(light);
    label->setPalette(p);
}

} // namespace

WrapButton::WrapButton(const QString& text, int preferredWidth, QWidget* parent)
    : QPushButton(text, parent), m_preferredWidth(preferredWidth)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize WrapButton::sizeHint() const { return {m_preferredWidth, heightFor(m_preferredWidth)}; }

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(wrapTextRect(rect()), Qt::AlignCenter | Qt::TextWordWrap, text());
}

int WrapButton::heightFor(int width) const
{
    const QRect area = wrapTextRect(QRect(0, 0, width, 1000));
    return fontMetrics().boundingRect(area, Qt::TextWordWrap, text()).height() + 10;
}

KVChartLegend::KVChartLegend(QWidget* parent) : QScrollArea(parent)
{
    setObjectName("legend");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* rows = new QWidget(this);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    const QFont chartFont = parent ? parent->font() : font();
    QFont bold = chartFont;
    bold.setBold(true);
    const int valueWidth = QFontMetrics(bold).horizontalAdvance("-1999.9") + 2;
    auto* pvHead = new QLabel("PV", rows);
    auto* svHead = new QLabel("SV", rows);
    for (QLabel* head : {pvHead, svHead})
        head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(pvHead, 0, 1);
    grid->addWidget(svHead, 0, 2);
    const int nameWidth = QFontMetrics(chartFont).horizontalAdvance("Channel 31") + 4;
    for (int n = 0; n < kMaxUnits; ++n) {
        const auto u = std::size_t(n);
        m_names[u] = named(new QLabel(rows), indexedName("lblName", n));
        m_names[u]->setMinimumWidth(nameWidth);
        m_pv[u] = named(new QLabel(rows), indexedName("lblPv", n));
        m_sv[u] = named(new QLabel(rows), indexedName("lblSV", n));
        for (QLabel* value : {m_pv[u], m_sv[u]}) {
            value->setFont(bold);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(valueWidth);
        }
        grid->addWidget(m_names[u], n + 1, 0);
        grid->addWidget(m_pv[u], n + 1, 1);
        grid->addWidget(m_sv[u], n + 1, 2);
    }
    grid->setRowStretch(kMaxUnits + 1, 1);
    grid->setColumnStretch(0, 1);
    setWidget(rows);
    setFixedWidth(rows->sizeHint().width() + verticalScrollBar()->sizeHint().width() + 2);
}

void KVChartLegend::showTexts(const KVChartView& view, int unit)
{
    const auto u = std::size_t(unit);
    m_pv[u]->setText(toQt(view.pvText[u]));
    m_sv[u]->setText(toQt(view.svText[u]));
}

void KVChartLegend::showColours(const KVChartView& view)
{
    for (std::size_t u = 0; u < kMaxUnits; ++u) {
        setTextColour(m_pv[u], view.pvTextColour[u]);
        setTextColour(m_sv[u], view.svTextColour[u]);
    }
}

void KVChartLegend::showRows(const KVChartView& view)
{
    for (std::size_t u = 0; u < kMaxUnits; ++u) {
        for (QLabel* label : {m_names[u], m_pv[u], m_sv[u]})
            label->setVisible(view.unitVisible[u]);
        m_names[u]->setText(toQt(view.unitName[u]));
    }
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
    for (QWidget* w : std::initializer_list<QWidget*>{m_chartsel, m_xFrame, m_long, m_short, m_speedCaption,
                                                      m_secCaption, m_period, m_periodUpDown, m_yFrame, m_hiCaption,
                                                      m_loCaption, m_highUpDown, m_lowUpDown, m_high, m_low})
        w->setEnabled(view.settingsEnabled);

    m_long->setChecked(view.longScale);
    m_short->setChecked(!view.longScale);
    m_period->setText(toQt(view.periodText));
    m_high->setText(toQt(view.highText));
    m_low->setText(toQt(view.lowText));
    m_periodUpDown->setValue(view.periodStep);
    m_highUpDown->setValue(view.highStep);
    m_lowUpDown->setValue(view.lowStep);
}

} // namespace vantrel
