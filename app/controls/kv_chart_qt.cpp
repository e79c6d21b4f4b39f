/*
 * Assembles the trend chart widget around a KVChartLogic. The plot and the legend sit side by
 * side, the control strip sits below them, and a channel selection frame lies over the whole
 * widget. Every button action and timer tick goes to the logic first and then calls refresh.
 * refresh reads the logic's view and settings and pushes them to each child, including the timer's
 * interval and running state. The caption setters redraw only the affected legend row instead of
 * doing a full refresh. The colour picker is a replaceable function, a QColorDialog by default,
 * and its result is handed to the logic.
 */
#include "controls/kv_chart_qt.h"

#include "controls/kv_chart_panel_qt.h"
#include "controls/kv_chart_plot_qt.h"
#include "controls/kv_chart_widgets_qt.h"
#include "platform/qt_host_qt.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

namespace vantrel {

namespace {

constexpr int kDevColumns = 4; // channel buttons per row

// Converts a dialog colour back through rgbColour into the form the logic stores.
uint32_t fromColour(const QColor& c)
{
    return rgbColour(static_cast<uint32_t>(c.red()), static_cast<uint32_t>(c.green()), static_cast<uint32_t>(c.blue()));
}

// Weighted luminance with weights 0.299, 0.587 and 0.114; below 140 of 255 the button text turns
// white. Pure blue gives about 29 and counts as dark; pure green gives about 150 and does not.
bool isDark(const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() < 140; }

void paintButton(QPushButton* button, std::optional<uint32_t> colour)
{
    // Starting from the application palette makes a channel without a colour go back to the
    // default look instead of keeping an earlier colour.
    QPalette p = QApplication::palette(button);
    if (colour) {
        const QColor c = chartColour(*colour);
        p.setColor(QPalette::Button, c);
        p.setColor(QPalette::ButtonText, isDark(c) ? Qt::white : Qt::black);
    }
    button->setPalette(p);
}

} // namespace

KVChart::KVChart(ProgramState& state, Prompter& prompter, QWidget* parent) : QWidget(parent), m_logic(state, prompter)
{
    setObjectName("KVChart");
    // A cancelled dialog returns an invalid QColor, which is reported as nullopt.
    m_picker = [this](uint32_t current) -> std::optional<uint32_t> {
        const QColor chosen = QColorDialog::getColor(chartColour(current), this);
        if (!chosen.isValid())
            return std::nullopt;
        return fromColour(chosen);
    };

    m_plot = new KVChartPlot(m_logic, this);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(m_plot, 1);
    m_legend = new KVChartLegend(this);
    top->addWidget(m_legend);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top, 1);
    m_controls = new KVChartControls(
        m_logic, [this] { refresh(); }, this);
    layout->addWidget(m_controls);

    // Must run before refresh, which reads m_dev, m_selection and m_color.
    buildSelection();

    m_timer = new QTimer(this);
    m_timer->setObjectName("timChart");
    connect(m_timer, &QTimer::timeout, this, &KVChart::sampleTick);

    // The first refresh runs only after the timer exists, because refresh configures it.
    refresh();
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
            // PV buttons take channels 0..kMaxUnits-1 and SV buttons the next kMaxUnits, matching
            // the channel index passed to toggleChannel.
            const int channel = n + kind * kMaxUnits;
            auto* button = named(new QPushButton(group), indexedName("cmdDev", channel));
            button->setCheckable(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumWidth(10);
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            // Four per row: unit 10 goes to row 2, column 2.
            grid->addWidget(button, n / kDevColumns, n % kDevColumns);
            m_dev[std::size_t(channel)] = button;
            connect(button, &QPushButton::clicked, this, [this, channel] {
                m_logic.toggleChannel(channel);
                refresh();
            });
        }
        // The stretch row after the last button row keeps the buttons packed at the top.
        grid->setRowStretch(kMaxUnits / kDevColumns, 1);
        groups->addWidget(group, 1);
    }
    layout->addLayout(groups, 1);
    auto* bottom = new QHBoxLayout;
    m_color =
        named(new WrapButton("Select the device number of which color you want to change first, then click "
                             "this button.",
                             fontMetrics().horizontalAdvance("Select the device number of which color you want") + 16,
                             m_selection),
              "cmdColor");
    m_selend = named(new QPushButton("Selection completed", m_selection), "cmdSelend");
    m_selend->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    bottom->addWidget(m_color, 1);
    bottom->addWidget(m_selend);
    layout->addLayout(bottom);
    // The frame starts hidden; refresh shows it when the view sets selectionVisible.
    m_selection->hide();

    connect(m_color, &QPushButton::clicked, this, [this] { pickColour(); });
    connect(m_selend, &QPushButton::clicked, this, [this] {
        m_logic.completeSelection();
        refresh();
    });
}

void KVChart::pickColour()
{
    // Without a picker the logic still gets nullopt, as if the dialog had been cancelled.
    const std::optional<uint32_t> chosen = m_picker ? m_picker(m_logic.colourTargetColour()) : std::nullopt;
    m_logic.applyPickedColour(chosen);
    refresh();
}

void KVChart::refreshUnitRows()
{
    const KVChartView& v = m_logic.view();
    m_legend->showRows(v);
    for (std::size_t u = 0; u < kMaxUnits; ++u) {
        const QString name = toQt(v.unitName[u]);
        // A unit's PV and SV buttons share one visibility and one caption.
        for (QPushButton* dev : {m_dev[u], m_dev[u + kMaxUnits]}) {
            dev->setVisible(v.unitVisible[u]);
            dev->setText(name);
        }
    }
}

void KVChart::refresh()
{
    const KVChartView& v = m_logic.view();
    const ChartSettings& c = m_logic.settings();
    for (int n = 0; n < kMaxUnits; ++n)
        m_legend->showTexts(v, n);
    m_legend->showColours(v);
    refreshUnitRows();
    for (std::size_t i = 0; i < kChartChannels; ++i) {
        m_dev[i]->setChecked(c.ChartSelect[i]);
        paintButton(m_dev[i], v.buttonColour[i]);
    }

    m_controls->showView(v);
    m_selection->setEnabled(v.settingsEnabled);
    m_selection->setVisible(v.selectionVisible);
    if (v.selectionVisible)
        m_selection->raise();
    m_color->setEnabled(v.colorEnabled);

    m_plot->showView(v);

    // An interval below kChartMinTimeMs keeps the timer stopped and leaves its interval unchanged.
    const bool timerRuns = v.timerEnabled && v.timerInterval >= kChartMinTimeMs;
    // The interval is set only when it changes, because setInterval restarts a running QTimer and
    // would reset it on every refresh.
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
    // Only a valid unit number has a legend row to redraw.
    if (validUnit(unit))
        m_legend->showTexts(m_logic.view(), unit);
}

void KVChart::setSvCaption(int unit, const QString& text)
{
    m_logic.setSvCaption(unit, fromQt(text));
    if (validUnit(unit))
        m_legend->showTexts(m_logic.view(), unit);
}

// A status change redraws no legend row.
void KVChart::setStatCaption(int unit, int16_t status) { m_logic.setStatCaption(unit, status); }

void KVChart::setUnitFailed(int unit, bool failed)
{
    m_logic.setUnitFailed(unit, failed);
    if (validUnit(unit))
        m_legend->showTexts(m_logic.view(), unit);
}
QString KVChart::pvCaption(int unit) const { return toQt(m_logic.pvCaption(unit)); }
QString KVChart::svCaption(int unit) const { return toQt(m_logic.svCaption(unit)); }
int16_t KVChart::statCaption(int unit) const { return m_logic.statCaption(unit); }

void KVChart::setChartMaxCh(int16_t count)
{
    m_logic.setChartMaxCh(count);
    // Only the unit rows change here, so the lighter refreshUnitRows is enough.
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

// Never smaller than the layout's minimum size.
QSize KVChart::sizeHint() const { return QSize(640, 320).expandedTo(layout()->minimumSize()); }

void KVChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The selection frame is not in the layout and covers the whole widget, so it has to follow
    // every resize by hand.
    m_selection->setGeometry(rect());
}

} // namespace vantrel
