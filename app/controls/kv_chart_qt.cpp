#include "controls/kv_chart_qt.h"

#include "controls/up_down_qt.h"
#include "platform/qt_host_qt.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

constexpr int kTickLength = 4;  // px below the plot
constexpr int kDevColumns = 4;  // channel buttons per row

QColor toColour(uint32_t rgb) { return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

uint32_t fromColour(const QColor& c)
{
    return rgbColour(static_cast<uint32_t>(c.red()), static_cast<uint32_t>(c.green()), static_cast<uint32_t>(c.blue()));
}

bool isDark(const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() < 140; }

QString indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

template <class W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// A push button whose caption wraps onto several lines; for the long captions.
class WrapButton final : public QPushButton {
public:
    WrapButton(const QString& text, int preferredWidth, QWidget* parent)
        : QPushButton(text, parent), m_preferredWidth(preferredWidth)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {m_preferredWidth, heightFor(m_preferredWidth)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(textRect(rect()), Qt::AlignCenter | Qt::TextWordWrap, text());
    }

private:
    static QRect textRect(const QRect& r) { return r.adjusted(6, 3, -6, -3); }
    int heightFor(int width) const
    {
        const QRect text = fontMetrics().boundingRect(textRect(QRect(0, 0, width, 1000)), Qt::TextWordWrap, this->text());
        return text.height() + 10;
    }

    int m_preferredWidth;
};

// picCanbus: the dots of the logic on a white surface with the silver grid.
// Dots are painted once into an image; a resize or a clear repaints them all.
class PlotCanvas final : public QWidget {
public:
    PlotCanvas(const KVChartLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
    {
        setObjectName("picCanbus");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The inside of the 1 px border, where plot coordinates live.
    QRect inner() const { return rect().adjusted(1, 1, -1, -1); }
    // Pixel row of a plot Y inside inner(); a dot takes two rows from there.
    int rowOf(int y) const { return int(std::lround(double(y) * (inner().height() - 2) / kPlotHeight)); }
    int columnOf(int x) const { return int(std::lround(double(x) * (inner().width() - 2) / kPlotWidth)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& dots = m_logic.dots();
        if (m_image.size() != inner().size() || m_clearCount != m_logic.clearCount() || m_painted > dots.size())
            rebuild();
        if (m_painted < dots.size()) {
            QPainter image(&m_image);
            for (std::size_t i = m_painted; i < dots.size(); ++i)
                image.fillRect(columnOf(dots[i].x), rowOf(dots[i].y), 2, 2, toColour(dots[i].colour));
            m_painted = dots.size();
        }
        QPainter painter(this);
        painter.drawImage(inner().topLeft(), m_image);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    void rebuild()
    {
        m_image = QImage(inner().size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_image.fill(Qt::white);
        QPainter image(&m_image);
        image.setPen(toColour(kGridColour));
        for (int y : kGridLineY)
            image.drawLine(0, rowOf(y), m_image.width() - 1, rowOf(y));
        m_painted = 0;
        m_clearCount = m_logic.clearCount();
    }

    const KVChartLogic& m_logic;
    QImage m_image;
    std::size_t m_painted = 0;
    int m_clearCount = -1;
};

// The plot with its scale labels: Y labels on the left, X labels and ticks
// under it, "Min" after the last X label. Lays its children out by hand.
class PlotPanel final : public QWidget {
public:
    PlotPanel(const KVChartLogic& logic, QWidget* parent) : QWidget(parent)
    {
        canvas = new PlotCanvas(logic, this);
        for (int i = 0; i <= kXLabelCount; ++i) {
            xLabels[std::size_t(i)] = named(new QLabel(this), indexed("lblXscal", i));
            xLabels[std::size_t(i)]->setAlignment(Qt::AlignCenter);
        }
        xLabels[kXLabelCount]->setText("Min");
        for (int i = 0; i < kYLabelCount; ++i) {
            yLabels[std::size_t(i)] = named(new QLabel(this), indexed("lblYscal", i));
            yLabels[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void relayout()
    {
        const QFontMetrics fm = fontMetrics();
        const int lineHeight = fm.height();
        const int left = fm.horizontalAdvance("-2000") + 6;
        const int right = fm.horizontalAdvance("0000") / 2 + 4 + fm.horizontalAdvance(xLabels[kXLabelCount]->text()) + 2;
        const int top = lineHeight / 2;
        const int bottom = kTickLength + lineHeight + 2;
        canvas->setGeometry(left, top, std::max(10, width() - left - right), std::max(10, height() - top - bottom));

        const QRect inner = canvas->inner().translated(canvas->pos());
        const int labelTop = canvas->geometry().bottom() + kTickLength + 1;
        int lastRight = 0;
        for (int i = 0; i < kXLabelCount; ++i) {
            QLabel* label = xLabels[std::size_t(i)];
            const int w = fm.horizontalAdvance(label->text()) + 4;
            const int centre = inner.left() + canvas->columnOf(i * kPlotDivision) + 1;
            label->setGeometry(centre - w / 2, labelTop, w, lineHeight);
            lastRight = centre - w / 2 + w;
        }
        QLabel* min = xLabels[kXLabelCount];
        min->setGeometry(lastRight + 4, labelTop, fm.horizontalAdvance(min->text()) + 2, lineHeight);
        const std::array<int, kYLabelCount> rows = {0, kPlotHeight / 2, kPlotHeight};
        for (int i = 0; i < kYLabelCount; ++i) {
            const int centre = inner.top() + canvas->rowOf(rows[std::size_t(i)]) + 1;
            yLabels[std::size_t(i)]->setGeometry(0, centre - lineHeight / 2, left - 4, lineHeight);
        }
        update();
    }

    QSize sizeHint() const override { return {460, 230}; }
    QSize minimumSizeHint() const override { return {260, 120}; }

    PlotCanvas* canvas;
    std::array<QLabel*, kXLabelCount + 1> xLabels{};
    std::array<QLabel*, kYLabelCount> yLabels{};

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect inner = canvas->inner().translated(canvas->pos());
        const int y = canvas->geometry().bottom();
        for (int i = 0; i < kXLabelCount; ++i) {
            const int x = inner.left() + canvas->columnOf(i * kPlotDivision) + 1;
            painter.drawLine(x, y - 2, x, y + kTickLength);
        }
    }
};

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

void paintButton(QPushButton* button, std::optional<uint32_t> colour)
{
    QPalette p = QApplication::palette(button);
    if (colour) {
        const QColor c = toColour(*colour);
        p.setColor(QPalette::Button, c);
        p.setColor(QPalette::ButtonText, isDark(c) ? Qt::white : Qt::black);
    }
    button->setPalette(p);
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
    const QColor c = toColour(colour);
    const bool light = luminance(c) > 0.25;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Window, light ? QColor(64, 64, 64) : QApplication::palette().color(QPalette::Window));
    label->setAutoFillBackground(light);
    label->setPalette(p);
}

} // namespace

KVChart::KVChart(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_logic(state, prompter)
{
    setObjectName("KVChart");
    m_picker = [this](uint32_t current) -> std::optional<uint32_t> {
        const QColor chosen = QColorDialog::getColor(toColour(current), this);
        if (!chosen.isValid())
            return std::nullopt;
        return fromColour(chosen);
    };

    auto* panel = new PlotPanel(m_logic, this);
    m_plotPanel = panel;
    m_canvas = panel->canvas;
    m_xLabels = panel->xLabels;
    m_yLabels = panel->yLabels;

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(panel, 1);
    top->addWidget(buildLegend());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top, 1);
    layout->addWidget(buildControls());

    buildSelection();

    m_timer = new QTimer(this);
    m_timer->setObjectName("timChart");
    connect(m_timer, &QTimer::timeout, this, &KVChart::sampleTick);

    refresh();
}

QWidget* KVChart::buildLegend()
{
    auto* area = new QScrollArea(this);
    area->setObjectName("legend");
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    auto* rows = new QWidget(area);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    QFont bold = font();
    bold.setBold(true);
    const int valueWidth = QFontMetrics(bold).horizontalAdvance("-1999.9") + 2;
    auto* pvHead = new QLabel("PV", rows);
    auto* svHead = new QLabel("SV", rows);
    for (QLabel* head : {pvHead, svHead})
        head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(pvHead, 0, 1);
    grid->addWidget(svHead, 0, 2);
    const int nameWidth = fontMetrics().horizontalAdvance("Channel 31") + 4;
    for (int n = 0; n < kMaxUnits; ++n) {
        const auto u = std::size_t(n);
        m_names[u] = named(new QLabel(rows), indexed("lblName", n));
        m_names[u]->setMinimumWidth(nameWidth);
        m_pv[u] = named(new QLabel(rows), indexed("lblPv", n));
        m_sv[u] = named(new QLabel(rows), indexed("lblSV", n));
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
    area->setWidget(rows);
    area->setFixedWidth(rows->sizeHint().width() + area->verticalScrollBar()->sizeHint().width() + 2);
    return area;
}

QWidget* KVChart::buildControls()
{
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* runColumn = new QVBoxLayout;
    m_msg = named(new QLabel(strip), "lblMsg");
    QFont bold = m_msg->font();
    bold.setBold(true);
    m_msg->setFont(bold);
    m_msg->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(kChartRunningText) + 4);
    m_run = named(new QPushButton("Start", strip), "cmdRUN");
    m_stop = named(new QPushButton("Stop", strip), "cmdStop");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_run, m_stop}) {
        b->setMinimumWidth(fontMetrics().horizontalAdvance("Start") + 20);
        buttons->addWidget(b);
    }
    runColumn->addWidget(m_msg);
    runColumn->addLayout(buttons);
    row->addLayout(runColumn);

    m_chartsel = named(new WrapButton("It chooses the item and the channel which executes a chart.",
                                      fontMetrics().horizontalAdvance("channel which executes") + 16, strip),
                       "cmdChartsel");
    row->addWidget(m_chartsel);

    m_xFrame = named(new QGroupBox("X scal", strip), "frmXScale");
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

    m_yFrame = named(new QGroupBox("Y scal", strip), "frmYScale");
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

    connect(m_run, &QPushButton::clicked, this, [this] { m_logic.start(); refresh(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_logic.stop(); refresh(); });
    connect(m_chartsel, &QPushButton::clicked, this, [this] { m_logic.openSelection(); refresh(); });
    connect(m_long, &QRadioButton::clicked, this, [this] { m_logic.chooseLongScale(); refresh(); });
    connect(m_short, &QRadioButton::clicked, this, [this] { m_logic.chooseShortScale(); refresh(); });
    connect(m_periodUpDown, &UpDown::stepped, this, [this](int v) { m_logic.periodStepped(v); refresh(); });
    connect(m_highUpDown, &UpDown::stepped, this, [this](int v) { m_logic.highStepped(v); refresh(); });
    connect(m_lowUpDown, &UpDown::stepped, this, [this](int v) { m_logic.lowStepped(v); refresh(); });
    return strip;
}

void KVChart::buildSelection()
{
    m_selection = named(new QGroupBox("The channel selection to execute a chart", this), "frmChartsel");
    m_selection->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_selection);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    auto* groups = new QHBoxLayout;
    for (int kind = 0; kind < 2; ++kind) {
        auto* group = new QGroupBox(kind == 0 ? "PV chart selection" : "SV chart selection", m_selection);
        auto* grid = new QGridLayout(group);
        grid->setContentsMargins(4, 2, 4, 4);
        grid->setSpacing(2);
        for (int n = 0; n < kMaxUnits; ++n) {
            const int channel = n + kind * kMaxUnits;
            auto* button = named(new QPushButton(group), indexed("cmdDev", channel));
            button->setCheckable(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumWidth(10);
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid->addWidget(button, n / kDevColumns, n % kDevColumns);
            m_dev[std::size_t(channel)] = button;
            connect(button, &QPushButton::clicked, this, [this, channel] {
                m_logic.toggleChannel(channel);
                refresh();
            });
        }
        grid->setRowStretch(kMaxUnits / kDevColumns, 1);
        groups->addWidget(group, 1);
    }
    layout->addLayout(groups, 1);
    auto* bottom = new QHBoxLayout;
    m_color = named(new WrapButton("Select the device number of which color you want to change first, then click "
                                   "this button.",
                                   fontMetrics().horizontalAdvance("Select the device number of which color you want") + 16,
                                   m_selection),
                    "cmdColor");
    m_selend = named(new QPushButton("Selection completed", m_selection), "cmdSelend");
    m_selend->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    bottom->addWidget(m_color, 1);
    bottom->addWidget(m_selend);
    layout->addLayout(bottom);
    m_selection->hide();

    connect(m_color, &QPushButton::clicked, this, [this] { pickColour(); });
    connect(m_selend, &QPushButton::clicked, this, [this] { m_logic.completeSelection(); refresh(); });
}

void KVChart::pickColour()
{
    const std::optional<uint32_t> chosen = m_picker ? m_picker(m_logic.colourTargetColour()) : std::nullopt;
    m_logic.applyPickedColour(chosen);
    refresh();
}

void KVChart::refreshUnitTexts(int unit)
{
    const auto u = std::size_t(unit);
    const KVChartView& v = m_logic.view();
    m_pv[u]->setText(toQt(v.pvText[u]));
    m_sv[u]->setText(toQt(v.svText[u]));
}

void KVChart::refreshUnitRows()
{
    const KVChartView& v = m_logic.view();
    for (int n = 0; n < kMaxUnits; ++n) {
        const auto u = std::size_t(n);
        const QString name = toQt(v.unitName[u]);
        for (QWidget* w : {static_cast<QWidget*>(m_names[u]), static_cast<QWidget*>(m_pv[u]),
                           static_cast<QWidget*>(m_sv[u]), static_cast<QWidget*>(m_dev[u]),
                           static_cast<QWidget*>(m_dev[u + kMaxUnits])})
            w->setVisible(v.unitVisible[u]);
        m_names[u]->setText(name);
        m_dev[u]->setText(name);
        m_dev[u + kMaxUnits]->setText(name);
    }
}

void KVChart::refresh()
{
    const KVChartView& v = m_logic.view();
    const ChartSettings& c = m_logic.settings();
    for (int n = 0; n < kMaxUnits; ++n) {
        refreshUnitTexts(n);
        setTextColour(m_pv[std::size_t(n)], v.pvTextColour[std::size_t(n)]);
        setTextColour(m_sv[std::size_t(n)], v.svTextColour[std::size_t(n)]);
    }
    refreshUnitRows();
    for (std::size_t i = 0; i < kChartChannels; ++i) {
        m_dev[i]->setChecked(c.ChartSelect[i] != 0);
        paintButton(m_dev[i], v.buttonColour[i]);
    }

    m_msg->setText(toQt(v.message));
    m_run->setEnabled(v.runEnabled);
    m_stop->setEnabled(v.stopEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_chartsel, m_xFrame, m_long, m_short, m_speedCaption, m_secCaption, m_period, m_periodUpDown, m_yFrame,
             m_hiCaption, m_loCaption, m_highUpDown, m_lowUpDown, m_high, m_low, m_selection})
        w->setEnabled(v.settingsEnabled);
    m_selection->setVisible(v.selectionVisible);
    if (v.selectionVisible)
        m_selection->raise();
    m_color->setEnabled(v.colorEnabled);

    m_long->setChecked(v.longScale);
    m_short->setChecked(!v.longScale);
    m_period->setText(toQt(v.periodText));
    m_high->setText(toQt(v.highText));
    m_low->setText(toQt(v.lowText));
    m_periodUpDown->setValue(v.periodStep);
    m_highUpDown->setValue(v.highStep);
    m_lowUpDown->setValue(v.lowStep);

    for (std::size_t i = 0; i < kXLabelCount; ++i)
        m_xLabels[i]->setText(toQt(v.xLabels[i]));
    for (std::size_t i = 0; i < kYLabelCount; ++i)
        m_yLabels[i]->setText(toQt(v.yLabels[i]));
    static_cast<PlotPanel*>(m_plotPanel)->relayout();
    m_canvas->update();

    const bool timerRuns = v.timerEnabled && v.timerInterval >= kChartMinTimeMs;
    if (v.timerInterval >= kChartMinTimeMs && m_timer->interval() != v.timerInterval)
        m_timer->setInterval(v.timerInterval);
    if (timerRuns && !m_timer->isActive())
        m_timer->start();
    else if (!timerRuns && m_timer->isActive())
        m_timer->stop();
}

void KVChart::setChannelTexts(int unit, const QString& pv, const QString& sv, int16_t status)
{
    setPvCaption(unit, pv);
    setSvCaption(unit, sv);
    setStatCaption(unit, status);
}

void KVChart::setPvCaption(int unit, const QString& text)
{
    m_logic.setPvCaption(unit, fromQt(text));
    if (unit >= 0 && unit < kMaxUnits)
        refreshUnitTexts(unit);
}

void KVChart::setSvCaption(int unit, const QString& text)
{
    m_logic.setSvCaption(unit, fromQt(text));
    if (unit >= 0 && unit < kMaxUnits)
        refreshUnitTexts(unit);
}

void KVChart::setStatCaption(int unit, int16_t status) { m_logic.setStatCaption(unit, status); }
QString KVChart::pvCaption(int unit) const { return toQt(m_logic.pvCaption(unit)); }
QString KVChart::svCaption(int unit) const { return toQt(m_logic.svCaption(unit)); }
int16_t KVChart::statCaption(int unit) const { return m_logic.statCaption(unit); }

void KVChart::setChartMaxCh(int16_t count)
{
    m_logic.setChartMaxCh(count);
    refreshUnitRows();
}

void KVChart::applyChartSettings()
{
    m_logic.applyChartSettings();
    refresh();
}

void KVChart::auto_run()
{
    m_logic.auto_run();
    refresh();
}

void KVChart::setColourPicker(ColourPicker picker) { m_picker = std::move(picker); }

void KVChart::sampleTick()
{
    m_logic.sample();
    refresh();
}

QSize KVChart::sizeHint() const { return QSize(640, 320).expandedTo(layout()->minimumSize()); }

void KVChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_selection->setGeometry(rect());
}

} // namespace vantrel
