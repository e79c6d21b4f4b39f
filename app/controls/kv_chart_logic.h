// The trend chart KVChart without its window: Y mapping and scale labels, the
// sampling tick, Start/Stop, channel selection and colours, the scale settings
// with their undo, and the single-record writes of KV3CHART.DAT. The widget
// (kv_chart_qt.h) shows view() and forwards its events here.
#pragma once

#include "controls/chart_file.h"
#include "controls/text_value.h"
#include "core/program_state.h"
#include "core/unit_bits.h"
#include "platform/host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Plot coordinates: X grows right from 0, Y grows down from 0 at the top.
constexpr int kPlotWidth = 9000;    // W
constexpr int kPlotHeight = 3800;   // H
constexpr int kPlotDivision = 900;  // one X division, ten across
constexpr int kShortScaleStep = 15; // plot units per sample
constexpr int kLongScaleStep = 1;
constexpr std::array<int, 3> kGridLineY = {950, 1900, 2850};
constexpr uint32_t kGridColour = rgbColour(192, 192, 192);
constexpr int kXLabelCount = 11; // lblXscal(0..10); lblXscal(11) reads "Min"
constexpr int kYLabelCount = 3;  // lblYscal(0..2): top, middle, bottom

constexpr int kChartMinTimeMs = 1; // a timer interval below this never fires

inline constexpr const char* kChartStandbyText = "Chart stanby";
inline constexpr const char* kChartRunningText = "Chart running";
inline constexpr const char* kChartNoChannelText = "The channel for chart plotting was not chosen.";
inline constexpr const char* kChartFullText = "Close the chart plotting.";

struct ChartYScale {
    int16_t ScaleHi = 400;
    int16_t ScaleLo = 0;
    float ValuePerUnit = 400.0f / kPlotHeight;
};
ChartYScale makeYScale(int16_t scaleHi, int16_t scaleLo);
// Y of a value: 1 above ScaleHi, H below ScaleLo, otherwise proportional (ScaleHi
// itself at 0). A pair that is not ascending maps every value to an edge.
int16_t plotY(const ChartYScale& scale, double value);

// Elapsed minutes at the ten X divisions for a timer interval in ms.
std::array<int32_t, kXLabelCount> xScaleLabels(bool shortScale, int32_t intervalMs);
// Top, middle (half the span, truncated, above the bottom) and bottom.
std::array<int32_t, kYLabelCount> yScaleLabels(int16_t scaleHi, int16_t scaleLo);

// A value typed into the record period or a bound box: a whole number, brought
// into [minimum, maximum] as the arrows would; nullopt when it is no number.
std::optional<int> typedStepValue(const std::string& text, int minimum, int maximum);

inline bool svPaused(int16_t status) { return hasStatus(status, StatusBit::StepMark); } // no SV dot in that tick

struct ChartDot {
    int16_t x = 0, y = 0;
    uint32_t colour = 0;
    uint8_t channel = 0; // 0..31 PV, 32..63 SV
};

// What the control's child controls show. Colours are red in the low byte.
struct KVChartView {
    std::array<std::string, kMaxUnits> pvText, svText; // lblPv(n), lblSV(n)
    std::array<std::string, kMaxUnits> unitName;       // lblName(n), cmdDev(n), cmdDev(n + 32)
    std::array<bool, kMaxUnits> unitVisible{};         // those five controls
    std::array<bool, kMaxUnits> unitFailed{};          // no reply: the texts are the last ones received
    std::array<uint32_t, kMaxUnits> pvTextColour{}, svTextColour{};
    std::array<std::optional<uint32_t>, kChartChannels> buttonColour{}; // nullopt: button face

    std::string message = kChartStandbyText; // lblMsg
    bool runEnabled = true;                  // cmdRUN
    bool stopEnabled = true;                 // cmdStop
    bool settingsEnabled = true;             // cmdChartsel, both scale frames and their controls, frmChartsel
    bool selectionVisible = false;           // frmChartsel
    bool colorEnabled = false;               // cmdColor

    bool longScale = true;        // optLong (optShort the opposite)
    std::string periodText = "5"; // lblChartitv
    std::string highText = "400"; // lblSH
    std::string lowText = "0";    // lblSL
    int periodStep = 5;           // updChartitv
    int highStep = 400;           // updSH
    int lowStep = 0;              // updSL

    std::array<std::string, kXLabelCount> xLabels; // lblXscal(0..10)
    std::array<std::string, kYLabelCount> yLabels; // lblYscal(0..2)

    bool timerEnabled = false; // timChart runs when enabled and Charttime >= 1 ms
    int32_t timerInterval = 0; // Charttime
};

class KVChartLogic {
public:
    KVChartLogic(ProgramState& state, Prompter& prompter, std::string chartFile = kChartFileName);

    const KVChartView& view() const { return m_view; }
    const ChartSettings& settings() const { return m_state.chart; }

    // Properties fed by the host.
    void setPvCaption(int unit, std::string text);
    void setSvCaption(int unit, std::string text);
    void setStatCaption(int unit, int16_t status);
    void setUnitFailed(int unit, bool failed);
    const std::string& pvCaption(int unit) const;
    const std::string& svCaption(int unit) const;
    int16_t statCaption(int unit) const;
    // Units below count show their name, PV and SV labels and both channel buttons,
    // captioned with the unit name; the others are hidden.
    void setChartMaxCh(int16_t count);

    // The host's set-up after loading the settings file: scale option, period and
    // bound texts from the chart settings, then color_set.
    void applyChartSettings();

    // Start after a restart of the program: the stored Running state starts again.
    void auto_run();

    // Events of the child controls.
    void start();                    // cmdRUN
    void stop();                     // cmdStop
    void openSelection();            // cmdChartsel
    void toggleChannel(int channel); // cmdDev(channel)
    // cmdColor after the picker: nullopt (cancelled) keeps the colour.
    void applyPickedColour(std::optional<uint32_t> colour);
    uint32_t colourTargetColour() const; // what the picker starts from
    void completeSelection();            // cmdSelend
    void chooseLongScale();              // optLong
    void chooseShortScale();             // optShort
    void periodStepped(int value);       // updChartitv
    void highStepped(int value);         // updSH
    void lowStepped(int value);          // updSL
    // Typed into lblChartitv, lblSH, lblSL: the arrows' step with the typed
    // value; false (nothing changed) when the text is no number.
    bool periodTyped(const std::string& text);
    bool highTyped(const std::string& text);
    bool lowTyped(const std::string& text);
    void sample(); // timChart

    int16_t plotX() const { return m_plotX; }
    int16_t colorTarget() const { return m_colorTarget; }
    // The dots since the last clear; clearCount() grows with every clear.
    const std::vector<ChartDot>& dots() const { return m_dots; }
    int clearCount() const { return m_clearCount; }

private:
    void setCharttime(int32_t ms);
    void setXScaleLong(bool selected);
    void setXScaleShort(bool selected);
    void setXScaleTime(std::string text);
    void setYScaleHigh(std::string text);
    void setYScaleLow(std::string text);
    void ScaleSet();
    void text_color_ref();
    void color_set();
    void setRunningControls(bool running);
    void refreshScaleLabels(int32_t intervalMs);
    void previewScaleWhileEmpty();
    void plotValue(int channel, const std::string& text);

    ProgramState& m_state;
    Prompter& m_prompter;
    std::string m_chartFile;
    KVChartView m_view;
    std::array<int16_t, kMaxUnits> m_statWords{};
    int16_t m_plotX = 0;
    int16_t m_colorTarget = 0;
    ChartYScale m_scale;
    std::vector<ChartDot> m_dots;
    int m_clearCount = 0;
};

} // namespace vantrel
