/*
 * Holds the trend chart's behaviour apart from its widgets. KVChartLogic keeps a view model,
 * m_view, that the widgets read, a list of plotted dots, and the chart fields of the shared
 * ProgramState, writing each setting to the chart file as it changes. Free helpers turn typed text
 * into clamped step values, bounds into a Y scale and pixel rows, and the period and scale choice
 * into axis labels. A run is start(), then sample() on each timer tick until the plot is full or
 * stop() is called. Stepped and typed settings and opening the selection are ignored while
 * running, and the selection is opened, toggled and completed in that order.
 */
#include "controls/kv_chart_logic.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vantrel {

namespace {

bool validChannel(int channel) { return channel >= 0 && channel < kChartChannels; }

} // namespace

// Blank or non-numeric text gives nullopt. A number too large for long long saturates before
// clamping; for example, "99999999999999999999" with range 1..60 gives 60.
std::optional<int> typedStepValue(const std::string& text, int minimum, int maximum)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t") + 1;
    const char* begin = text.data() + first;
    const char* end = text.data() + last;
    // from_chars does not take a leading '+', so it is skipped. "+-5" keeps its '+' and is
    // rejected, and so is a lone "+".
    if (*begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Trailing characters such as "12a" are rejected, because stop must reach the end of the text.
    if (stop != end || error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        value = *begin == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return static_cast<int>(std::clamp<long long>(value, minimum, maximum));
}

ChartYScale makeYScale(int16_t scaleHi, int16_t scaleLo)
{
    ChartYScale scale;
    scale.ScaleHi = scaleHi;
    scale.ScaleLo = scaleLo;
    // This is the number of value units per pixel row; for example, bounds 400 and 0 give 400 /
    // kPlotHeight.
    scale.ValuePerUnit = static_cast<float>(scaleHi - scaleLo) / static_cast<float>(kPlotHeight);
    return scale;
}

int16_t plotY(const ChartYScale& scale, double value)
{
    // A value above the top is pinned to row 1, and a value below the bottom to row kPlotHeight.
    if (value > scale.ScaleHi)
        return 1;
    if (value < scale.ScaleLo)
        return kPlotHeight;
    // Only a value equal to both bounds of a pair that is not ascending gets here.
    if (!(scale.ValuePerUnit > 0.0f))
        return 0;
    // Rows count down from ScaleHi. With bounds 400 and 0, the value 200 lands halfway down the
    // plot.
    const double y = (scale.ScaleHi - value) / static_cast<double>(scale.ValuePerUnit);
    return std::clamp<int16_t>(roundToInt16(y), 0, kPlotHeight);
}

std::array<int32_t, kXLabelCount> xScaleLabels(bool shortScale, int32_t intervalMs)
{
    const double periodSec = intervalMs / 1000.0;
    // At the same period, the short scale's divisor is 15 times the long scale's, so the long
    // scale's labels span 15 times as much time.
    const double divisor = shortScale ? 9000.0 : 600.0;
    std::array<int32_t, kXLabelCount> labels{};
    for (int i = 0; i < kXLabelCount; ++i)
        labels[static_cast<std::size_t>(i)] = roundToInt32(i * static_cast<double>(kPlotWidth) / divisor * periodSec);
    return labels;
}

std::array<int32_t, kYLabelCount> yScaleLabels(int16_t scaleHi, int16_t scaleLo)
{
    // Integer division truncates toward zero, as the middle label wants.
    return {scaleHi, (scaleHi - scaleLo) / 2 + scaleLo, scaleLo};
}

KVChartLogic::KVChartLogic(ProgramState& state, Prompter& prompter, std::string chartFile)
    : m_state(state), m_prompter(prompter), m_chartFile(std::move(chartFile))
{
    m_view.pvText.fill("0");
    m_view.svText.fill("0");
    for (int n = 0; n < kMaxUnits; ++n)
        m_view.unitName[static_cast<std::size_t>(n)] = m_state.names[static_cast<std::size_t>(n)].unit;
    m_view.longScale = m_state.chart.ChartLongScale != 0;
    color_set();
    // Fills the channel colours and axis labels from the loaded settings before the widgets first
    // read them.
    previewScaleWhileEmpty();
}

void KVChartLogic::setPvCaption(int unit, std::string text)
{
    if (validUnit(unit))
        m_view.pvText[static_cast<std::size_t>(unit)] = std::move(text);
}

void KVChartLogic::setSvCaption(int unit, std::string text)
{
    if (validUnit(unit))
        m_view.svText[static_cast<std::size_t>(unit)] = std::move(text);
}

void KVChartLogic::setStatCaption(int unit, int16_t status)
{
    if (validUnit(unit))
        m_statWords[static_cast<std::size_t>(unit)] = status;
}

void KVChartLogic::setUnitFailed(int unit, bool failed)
{
    if (validUnit(unit))
        m_view.unitFailed[static_cast<std::size_t>(unit)] = failed;
}

const std::string& KVChartLogic::pvCaption(int unit) const
{
    static const std::string none;
    return validUnit(unit) ? m_view.pvText[static_cast<std::size_t>(unit)] : none;
}

const std::string& KVChartLogic::svCaption(int unit) const
{
    static const std::string none;
    return validUnit(unit) ? m_view.svText[static_cast<std::size_t>(unit)] : none;
}

int16_t KVChartLogic::statCaption(int unit) const
{
    return validUnit(unit) ? m_statWords[static_cast<std::size_t>(unit)] : int16_t{0};
}

// Units at or beyond count are hidden, and names are refreshed only for the visible units.
void KVChartLogic::setChartMaxCh(int16_t count)
{
    for (int n = 0; n < kMaxUnits; ++n) {
        const auto u = static_cast<std::size_t>(n);
        m_view.unitVisible[u] = n < count;
        if (n < count)
            m_view.unitName[u] = m_state.names[u].unit;
    }
}

void KVChartLogic::setCharttime(int32_t ms) { m_view.timerInterval = ms; }

void KVChartLogic::setXScaleLong(bool selected)
{
    m_view.longScale = selected;
    m_state.chart.ChartLongScale = selected ? 1 : 0;
    previewScaleWhileEmpty();
}

void KVChartLogic::setXScaleShort(bool selected) { setXScaleLong(!selected); }

void KVChartLogic::setXScaleTime(std::string text)
{
    m_view.periodText = std::move(text);
    // The text is kept exactly as given, while the step value is clamped into the period range.
    m_view.periodStep = std::clamp(roundToInt32(textNumber(m_view.periodText)), kChartMinPeriod, kChartMaxPeriod);
    previewScaleWhileEmpty();
}

void KVChartLogic::setYScaleHigh(std::string text)
{
    m_view.highText = std::move(text);
    m_view.highStep = std::clamp(roundToInt32(textNumber(m_view.highText)), kChartMinBound, kChartMaxBound);
    previewScaleWhileEmpty();
}

void KVChartLogic::setYScaleLow(std::string text)
{
    m_view.lowText = std::move(text);
    m_view.lowStep = std::clamp(roundToInt32(textNumber(m_view.lowText)), kChartMinBound, kChartMaxBound);
    previewScaleWhileEmpty();
}

void KVChartLogic::applyChartSettings()
{
    ChartSettings& c = m_state.chart;
    // Sets the scale first, so the previews from the period and bounds that follow use the stored
    // scale.
    if (c.ChartLongScale == 0)
        setXScaleShort(true);
    else
        setXScaleLong(true);
    setXScaleTime(std::to_string(c.ChartPeriodSec));
    setYScaleHigh(std::to_string(c.ChartHigh));
    setYScaleLow(std::to_string(c.ChartLow));
    // An undo always goes back to the pair the control started with.
    c.LastGoodHigh = static_cast<int16_t>(std::clamp(c.ChartHigh, kChartMinBound, kChartMaxBound));
    c.LastGoodLow = static_cast<int16_t>(std::clamp(c.ChartLow, kChartMinBound, kChartMaxBound));
    color_set();
}

void KVChartLogic::refreshScaleLabels(int32_t intervalMs)
{
    // The bounds come from the texts, not from ChartHigh/Low, so the labels show what the controls
    // hold.
    m_scale = makeYScale(roundToInt16(textNumber(m_view.highText)), roundToInt16(textNumber(m_view.lowText)));
    const auto y = yScaleLabels(m_scale.ScaleHi, m_scale.ScaleLo);
    for (std::size_t i = 0; i < y.size(); ++i)
        m_view.yLabels[i] = std::to_string(y[i]);
    const auto x = xScaleLabels(!m_view.longScale, intervalMs);
    for (std::size_t i = 0; i < x.size(); ++i)
        m_view.xLabels[i] = std::to_string(x[i]);
}

void KVChartLogic::ScaleSet() { refreshScaleLabels(m_view.timerInterval); }

// While stopped with an empty plot the scale labels follow the settings, as the
// next Start will draw them; once dots are drawn they keep the scale of those dots.
void KVChartLogic::previewScaleWhileEmpty()
{
    // settingsEnabled is false during a run, so a run's labels are never redrawn under its dots.
    if (m_view.settingsEnabled && m_dots.empty())
        refreshScaleLabels(roundToInt32(textNumber(m_view.periodText) * 1000.0));
}

void KVChartLogic::text_color_ref()
{
    // Text colours follow the channel colours whether or not a channel is selected.
    for (std::size_t n = 0; n < kMaxUnits; ++n) {
        m_view.svTextColour[n] = m_state.chart.ChartColors[n + kMaxUnits];
        m_view.pvTextColour[n] = m_state.chart.ChartColors[n];
    }
}

void KVChartLogic::color_set()
{
    // An unselected channel's button has no colour, which is an empty optional.
    for (std::size_t i = 0; i < kChartChannels; ++i) {
        if (m_state.chart.ChartSelect[i])
            m_view.buttonColour[i] = m_state.chart.ChartColors[i];
        else
            m_view.buttonColour[i].reset();
    }
    text_color_ref();
}

void KVChartLogic::auto_run()
{
    // ChartRunning is cleared first, so start() does not return early when the loaded file said
    // the chart was running.
    m_state.chart.ChartRunning = false;
    start();
}

void KVChartLogic::setRunningControls(bool running)
{
    m_view.settingsEnabled = !running;
    m_view.runEnabled = !running;
    m_view.message = running ? kChartRunningText : kChartStandbyText;
}

void KVChartLogic::start()
{
    ChartSettings& c = m_state.chart;
    if (c.ChartRunning)
        return;
    int selected = 0;
    // Each bool adds 0 or 1.
    for (bool s : c.ChartSelect)
        selected += s;
    if (selected == 0) {
        m_prompter.message(kChartNoChannelText);
        return;
    }
    // The period text in seconds becomes the timer interval in milliseconds; for example, "5"
    // gives 5000.
    setCharttime(roundToInt32(textNumber(m_view.periodText) * 1000.0));
    m_view.timerEnabled = true;
    c.ChartRunning = true;
    // A failed write shows the file message, but the run still starts.
    writeChartRunning(m_state, m_prompter, m_chartFile);
    setRunningControls(true);
    // Each start clears the dots, increments m_clearCount and labels the axes for this run's
    // interval.
    m_dots.clear();
    ++m_clearCount;
    ScaleSet();
    // Because sample() advances x before plotting, the first dot lands one step in from 0.
    m_plotX = 0;
}

void KVChartLogic::stop()
{
    ChartSettings& c = m_state.chart;
    if (!c.ChartRunning)
        return;
    c.ChartRunning = false;
    writeChartRunning(m_state, m_prompter, m_chartFile);
    setRunningControls(false);
    m_view.timerEnabled = false;
}

void KVChartLogic::openSelection()
{
    // The selection cannot open during a run. While it is open, Run and Stop are disabled.
    if (m_state.chart.ChartRunning)
        return;
    m_view.selectionVisible = true;
    m_view.runEnabled = false;
    m_view.stopEnabled = false;
}

void KVChartLogic::toggleChannel(int channel)
{
    if (!m_view.selectionVisible || !validChannel(channel))
        return;
    const auto i = static_cast<std::size_t>(channel);
    ChartSettings& c = m_state.chart;
    // Turning a channel off disables the colour picker. Turning one on makes it the colour target,
    // so the picker edits the channel most recently turned on.
    if (c.ChartSelect[i]) {
        c.ChartSelect[i] = false;
        m_view.buttonColour[i].reset();
        m_view.colorEnabled = false;
    } else {
        c.ChartSelect[i] = true;
        m_view.colorEnabled = true;
        m_colorTarget = static_cast<int16_t>(channel);
        m_view.buttonColour[i] = c.ChartColors[i];
    }
}

uint32_t KVChartLogic::colourTargetColour() const
{
    return m_state.chart.ChartColors[static_cast<std::size_t>(m_colorTarget)];
}

void KVChartLogic::applyPickedColour(std::optional<uint32_t> colour)
{
    // A cancelled pick arrives as nullopt and changes nothing.
    if (!m_view.selectionVisible || !m_view.colorEnabled || !colour)
        return;
    const auto i = static_cast<std::size_t>(m_colorTarget);
    // Bits above 24 are dropped, so the colour passes readChartValues' check on the next load.
    const uint32_t rgb = *colour & 0xFFFFFFu;
    m_view.buttonColour[i] = rgb;
    m_state.chart.ChartColors[i] = rgb;
    writeChartColor(m_state, m_prompter, m_colorTarget, m_chartFile);
}

void KVChartLogic::completeSelection()
{
    if (!m_view.selectionVisible)
        return;
    m_view.selectionVisible = false;
    m_view.runEnabled = true;
    m_view.stopEnabled = true;
    // The selection records are written once, when the selection is completed, not on each toggle.
    writeChartSelection(m_state, m_prompter, m_chartFile);
    text_color_ref();
}

void KVChartLogic::chooseLongScale()
{
    if (!m_view.settingsEnabled)
        return;
    setXScaleLong(true);
    writeChartLongScale(m_state, m_prompter, m_chartFile);
}

void KVChartLogic::chooseShortScale()
{
    if (!m_view.settingsEnabled)
        return;
    setXScaleShort(true);
    // The short-scale choice writes the same record as the long-scale choice; its value is 0.
    writeChartLongScale(m_state, m_prompter, m_chartFile);
}

void KVChartLogic::periodStepped(int value)
{
    if (!m_view.settingsEnabled)
        return;
    setXScaleTime(std::to_string(std::clamp(value, kChartMinPeriod, kChartMaxPeriod)));
    // The stored period is read back from the text just set, so it equals the clamped value.
    m_state.chart.ChartPeriodSec = roundToInt32(textNumber(m_view.periodText));
    writeChartPeriod(m_state, m_prompter, m_chartFile);
}

void KVChartLogic::highStepped(int value)
{
    if (!m_view.settingsEnabled)
        return;
    ChartSettings& c = m_state.chart;
    setYScaleHigh(std::to_string(std::clamp(value, kChartMinBound, kChartMaxBound)));
    // A high bound not above the low reverts to LastGoodHigh. For example, with low 100, stepping
    // high to 100 restores the previous high, such as 400.
    if (roundToInt16(textNumber(m_view.highText)) <= roundToInt16(textNumber(m_view.lowText)))
        setYScaleHigh(std::to_string(c.LastGoodHigh));
    c.LastGoodHigh = roundToInt16(textNumber(m_view.highText));
    c.ChartHigh = c.LastGoodHigh;
    writeChartHigh(m_state, m_prompter, m_chartFile);
}

void KVChartLogic::lowStepped(int value)
{
    if (!m_view.settingsEnabled)
        return;
    ChartSettings& c = m_state.chart;
    setYScaleLow(std::to_string(std::clamp(value, kChartMinBound, kChartMaxBound)));
    // Likewise, a low bound not below the high reverts to LastGoodLow, and the accepted value
    // becomes the new undo point.
    if (roundToInt16(textNumber(m_view.highText)) <= roundToInt16(textNumber(m_view.lowText)))
        setYScaleLow(std::to_string(c.LastGoodLow));
    c.LastGoodLow = roundToInt16(textNumber(m_view.lowText));
    c.ChartLow = c.LastGoodLow;
    writeChartLow(m_state, m_prompter, m_chartFile);
}

bool KVChartLogic::periodTyped(const std::string& text)
{
    const auto value = typedStepValue(text, kChartMinPeriod, kChartMaxPeriod);
    // Returns false when the text does not parse or settings are locked, so the caller knows the
    // text was not taken.
    if (!value || !m_view.settingsEnabled)
        return false;
    periodStepped(*value);
    return true;
}

bool KVChartLogic::highTyped(const std::string& text)
{
    const auto value = typedStepValue(text, kChartMinBound, kChartMaxBound);
    if (!value || !m_view.settingsEnabled)
        return false;
    highStepped(*value);
    return true;
}

bool KVChartLogic::lowTyped(const std::string& text)
{
    const auto value = typedStepValue(text, kChartMinBound, kChartMaxBound);
    if (!value || !m_view.settingsEnabled)
        return false;
    lowStepped(*value);
    return true;
}

void KVChartLogic::plotValue(int channel, const std::string& text)
{
    // No value (a unit not answering): a gap, not a dot at zero.
    if (text.empty())
        return;
    const auto i = static_cast<std::size_t>(channel);
    // Channels below kMaxUnits are PV and the rest are SV. The same index picks the dot's colour
    // and is stored with the dot.
    m_dots.push_back(
        {m_plotX, plotY(m_scale, textNumber(text)), m_state.chart.ChartColors[i], static_cast<uint8_t>(channel)});
}

void KVChartLogic::sample()
{
    // A tick queued before the timer was switched off does nothing.
    if (!m_state.chart.ChartRunning || !m_view.timerEnabled)
        return;
    // When x reaches kPlotWidth the timer stops and a message is shown, but ChartRunning stays
    // true until stop() is called.
    m_plotX = static_cast<int16_t>(m_plotX + (m_view.longScale ? kLongScaleStep : kShortScaleStep));
    if (m_plotX >= kPlotWidth) {
        m_view.timerEnabled = false;
        m_prompter.message(kChartFullText);
        return;
    }
    const ChartSettings& c = m_state.chart;
    for (int n = 0; n < kMaxUnits; ++n) {
        const auto u = static_cast<std::size_t>(n);
        if (c.ChartSelect[u])
            plotValue(n, m_view.pvText[u]);
        // The SV dot is skipped when svPaused returns true for the unit's last status word. The PV
        // dot is plotted regardless.
        if (c.ChartSelect[u + kMaxUnits] && !svPaused(m_statWords[u]))
            plotValue(n + kMaxUnits, m_view.svText[u]);
    }
}

} // namespace vantrel
