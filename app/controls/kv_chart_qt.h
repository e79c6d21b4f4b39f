// KVChart, the trend chart control: a strip chart of single dots for 64
// channels (PV of units 0..31 as channels 0..31, SV as 32..63) with its channel
// selection, colours, scales, record period and Start/Stop. The logic is
// KVChartLogic; this widget shows it and forwards the child controls' events.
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
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vantrel {

class UpDown;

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
    QString pvCaption(int unit) const;
    QString svCaption(int unit) const;
    int16_t statCaption(int unit) const;
    // Units below count show their name, PV and SV labels and channel buttons,
    // named from the state's unit names; the others are hidden.
    void setChartMaxCh(int16_t count);
    int16_t chartMaxCh() const;

    // The design-time properties.
    void setCharttime(int32_t ms);  // timer interval
    int32_t charttime() const;
    void setXScaleLong(bool selected);
    void setXScaleShort(bool selected);
    bool xScaleLong() const;
    bool xScaleShort() const;
    void setXScaleTime(const QString& text);  // record period, seconds
    void setYScaleHigh(const QString& text);
    void setYScaleLow(const QString& text);
    QString xScaleTime() const;
    QString yScaleHigh() const;
    QString yScaleLow() const;

    // Scale option, period and bounds from the state's chart settings, then color_set.
    void applyChartSettings();
    void ScaleSet();
    void text_color_ref();
    void color_set();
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
    QWidget* buildLegend();
    QWidget* buildControls();
    void buildSelection();
    // Brings every child control and the timer in line with the logic's view.
    void refresh();
    void refreshUnitRows();
    void refreshUnitTexts(int unit);
    void pickColour();

    KVChartLogic m_logic;
    ColourPicker m_picker;

    QWidget* m_plotPanel = nullptr;
    QWidget* m_canvas = nullptr;  // picCanbus
    std::array<QLabel*, kXLabelCount + 1> m_xLabels{};
    std::array<QLabel*, kYLabelCount> m_yLabels{};
    std::array<QLabel*, kMaxUnits> m_names{}, m_pv{}, m_sv{};
    QLabel* m_msg = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_chartsel = nullptr;
    QGroupBox* m_xFrame = nullptr;
    QRadioButton* m_long = nullptr;
    QRadioButton* m_short = nullptr;
    QLabel* m_speedCaption = nullptr;
    QLabel* m_secCaption = nullptr;
    QLabel* m_period = nullptr;
    UpDown* m_periodUpDown = nullptr;
    QGroupBox* m_yFrame = nullptr;
    QLabel* m_hiCaption = nullptr;
    QLabel* m_loCaption = nullptr;
    QLabel* m_high = nullptr;
    QLabel* m_low = nullptr;
    UpDown* m_highUpDown = nullptr;
    UpDown* m_lowUpDown = nullptr;
    QGroupBox* m_selection = nullptr;
    std::array<QPushButton*, kChartChannels> m_dev{};
    QPushButton* m_color = nullptr;
    QPushButton* m_selend = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace vantrel
