// KVChart, the trend chart control: a strip chart of single dots for 64
// channels (PV of units 0..31 as channels 0..31, SV as 32..63) with its channel
// selection, colours, scales, record period and Start/Stop. The logic is
// KVChartLogic; this widget puts together the plot (kv_chart_plot_qt.h), the
// legend and the control strip (kv_chart_panel_qt.h) with the channel
// selection frame and the timer, shows the logic's view and forwards events.
//
// Feeding, after each polling cycle (the main window's monitor refresh):
//   chart->setChartMaxCh(unitCount);
//   for (int n = 0; n < unitCount; ++n)
//       chart->setChannelTexts(n, pvText, svText, devices[n].Status);
// The chart samples the latest texts on its own timer, timChart.
//
// Start-up, after loading KV3CHART.DAT: applyChartSettings(); later, when
// ChartRunning was stored non-zero, auto_run().
#pragma once

#include "controls/kv_chart_logic.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QGroupBox;
class QPushButton;
class QTimer;

namespace vantrel {

class KVChartControls;
class KVChartLegend;
class KVChartPlot;

class KVChart final : public QWidget {
    Q_OBJECT
public:
    // The state's chart settings and unit names are read and changed; file
    // messages go to the prompter.
    KVChart(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The PV and SV display texts and the status word of unit 0..31 (the
    // Pv/Sv/Stat n Caption properties in one call). A text that is not a
    // number is plotted as 0; the StepMark status bit pauses the unit's SV trace.
    void setChannelTexts(int unit, const QString& pv, const QString& sv, int16_t status);
    void setPvCaption(int unit, const QString& text);
    void setSvCaption(int unit, const QString& text);
    void setStatCaption(int unit, int16_t status);
    // A unit that does not answer: its legend row is marked, its texts stale.
    void setUnitFailed(int unit, bool failed);
    QString pvCaption(int unit) const;
    QString svCaption(int unit) const;
    int16_t statCaption(int unit) const;
    // Units below count show their name, PV and SV labels and channel buttons,
    // named from the state's unit names; the others are hidden.
    void setChartMaxCh(int16_t count);

    // Scale option, period and bounds from the state's chart settings, then the colours.
    void applyChartSettings();
    // Starts plotting on a cleared plot (for a chart that was running when the program ended).
    void auto_run();

    // The colour dialog of cmdColor: given the current colour (red in the low
    // byte), the chosen one or nullopt. The default opens a QColorDialog.
    using ColourPicker = std::function<std::optional<uint32_t>(uint32_t current)>;
    void setColourPicker(ColourPicker picker);

    const KVChartLogic& logic() const { return m_logic; }
    QSize sizeHint() const override;

public slots:
    // timChart's handler: one sample of every selected channel.
    void sampleTick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildSelection();
    // Brings every child control and the timer in line with the logic's view.
    void refresh();
    void refreshUnitRows();
    void pickColour();

    KVChartLogic m_logic;
    ColourPicker m_picker;

    KVChartPlot* m_plot = nullptr;
    KVChartLegend* m_legend = nullptr;
    KVChartControls* m_controls = nullptr;
    QGroupBox* m_selection = nullptr; // frmChartsel
    std::array<QPushButton*, kChartChannels> m_dev{};
    QPushButton* m_color = nullptr;
    QPushButton* m_selend = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace vantrel
