// The 1 channel screen: one unit chosen in cmbName, in detail: values, lamps,
// buttons, manual output, bar graphs, the trend chart, the step profile and the
// unit's control and time-signal parameters.
#pragma once

#include "monitor/monitor_view_qt.h"
#include "platform/host.h"

#include <QPointF>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;

namespace vantrel {

class KVChart;
class MV_BerGraph;
class ManualOutputSpin;

// The step profile picSprog: the executing pattern's set values as a line
// from the start SV through the ten steps, scaled between the unit's SV
// limits, and the current step marked while the unit runs in automatic output.
class StepProfile final : public QWidget {
    Q_OBJECT
public:
    explicit StepProfile(QWidget* parent = nullptr);

    // Eleven values (start SV, then steps 0..9) and the limits they are scaled by.
    void setProfile(const std::array<int, 11>& values, int low, int high);
    void setMarker(std::optional<int> step);  // step 0..9, or none
    std::optional<int> marker() const { return m_marker; }
    // The points in the widget's pixels (empty when the limits give no span).
    std::vector<QPointF> points() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<int, 11> m_values{};
    int m_low = 0, m_high = 0;
    std::optional<int> m_marker;
};

class OneChannelView final : public MonitorView {
    Q_OBJECT
public:
    OneChannelView(ProgramState& state, MonitorActions& actions, Prompter& prompter, QWidget* parent = nullptr);

    void refresh() override;       // the selected unit's controls (CRTAllMon)
    void namesChanged() override;  // refills cmbName with units 0..UnitCount-1, keeping the choice

    // The unit chosen in cmbName (no choice counts as 0).
    int selectedUnit() const;
    void selectUnit(int unit);
    void setUnitChoiceEnabled(bool enabled);
    // The time-signal lamps' captions from the selected unit's names.
    void Tsnameset();
    // The step profile of the selected unit.
    void SelMline();
    // PV, SV and status of the connected units into the chart. Done after
    // every polling pass, in front or not, so a running chart plots live values.
    void feedChart();

    KVChart* chart() const { return m_chart; }

signals:
    void unitChosen(int unit);            // a unit was chosen in cmbName
    void timeSignalNamesRequested();      // cmdTSname
    void manualEntryRequested(int unit);  // lblSelmanumv double-clicked

private:
    QWidget* buildValues();
    QWidget* buildLamps();
    QWidget* buildButtons();
    QWidget* buildManual();
    QWidget* buildProfile();
    QWidget* buildControlParameters();
    QWidget* buildTimeSignals();
    void showControlParameters(int unit, bool program, int pattern, int step);
    void showTimeSignals(int unit, int pattern, int step);

    Prompter& m_prompter;
    QComboBox* m_names = nullptr;  // cmbName
    QFrame* m_comerr = nullptr;    // frmComerr
    QLabel *m_pv = nullptr, *m_sv = nullptr, *m_mv1 = nullptr, *m_mv2 = nullptr, *m_stp = nullptr,
           *m_time = nullptr;
    ClickLabel* m_ptn = nullptr;
    QLabel *m_ptnCaption = nullptr, *m_stpCaption = nullptr, *m_timeCaption = nullptr;
    MV_BerGraph* m_bar1 = nullptr;
    MV_BerGraph* m_bar2 = nullptr;
    QFrame* m_c2 = nullptr;  // frmSelC2
    std::array<QLabel*, 8> m_act{};  // lblSelact: OUT1, OUT2, A1..A4, loop break, scale
    std::array<QLabel*, 8> m_ts{};   // lblSelts
    QPushButton *m_prg = nullptr, *m_manu = nullptr, *m_run = nullptr, *m_hold = nullptr, *m_adv = nullptr,
                *m_badv = nullptr, *m_at = nullptr;
    QGroupBox* m_manual = nullptr;  // frmSelmanu
    ManualOutputSpin* m_manualSpin = nullptr;
    ClickLabel* m_manualValue = nullptr;
    KVChart* m_chart = nullptr;
    QWidget* m_profileBox = nullptr;
    StepProfile* m_profile = nullptr;  // picSprog
    std::array<QLabel*, 10> m_stepLabels{};  // lblStpNo
    QGroupBox* m_cpara = nullptr;  // frmSelcpara
    std::array<QLabel*, 4> m_blocks{};  // lblSelblk: PID, alarm, output, wait block numbers
    std::array<QLabel*, 5> m_pid{};     // lblSelpid: P, I, D, ARW, PB
    std::array<QLabel*, 4> m_alarm{};   // lblSelalm
    std::array<QLabel*, 5> m_out{};     // lblSout: OLH, OLL, OLHB, OLLB, ORAT
    QLabel* m_wait = nullptr;           // lblSwait
    std::vector<QWidget*> m_out2Captions;  // the output-2 captions of frmSelcpara
    std::vector<QWidget*> m_programOnlyParameters;  // block numbers and the wait row
    QGroupBox* m_tsFrame = nullptr;  // frmSelts
    std::array<QLabel*, 8> m_tsOn{}, m_tsOff{};  // lblStson, lblStsoff
};

} // namespace vantrel
