// The 1 channel screen: one unit chosen in cmbName, in detail: values, lamps,
// buttons, manual output, bar graphs, the trend chart, the step profile and the
// unit's control and time-signal parameters.
#pragma once

#include "monitor/monitor_view_qt.h"
#include "platform/host.h"

#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;

namespace vantrel {

class ControlParameterFrame;
class KVChart;
class MV_BerGraph;
class ManualOutputSpin;
class StepProfile;
class TimeSignalFrame;

class OneChannelView final : public MonitorView {
    Q_OBJECT
public:
    OneChannelView(ProgramState& state, MonitorActions& actions, Prompter& prompter, QWidget* parent = nullptr);

    void refresh() override;      // the selected unit's controls (CRTAllMon)
    void namesChanged() override; // refills cmbName with units 0..UnitCount-1, keeping the choice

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
    void unitChosen(int unit);           // a unit was chosen in cmbName
    void timeSignalNamesRequested();     // cmdTSname
    void manualEntryRequested(int unit); // lblSelmanumv double-clicked

private:
    QWidget* buildValues();
    QWidget* buildLamps();
    QWidget* buildButtons();
    QWidget* buildManual();
    QWidget* buildProfile();

    Prompter& m_prompter;
    QComboBox* m_names = nullptr; // cmbName
    QFrame* m_comerr = nullptr;   // frmComerr
    QLabel *m_pv = nullptr, *m_sv = nullptr, *m_mv1 = nullptr, *m_mv2 = nullptr, *m_stp = nullptr, *m_time = nullptr;
    ClickLabel* m_ptn = nullptr;
    QLabel *m_ptnCaption = nullptr, *m_stpCaption = nullptr, *m_timeCaption = nullptr;
    MV_BerGraph* m_bar1 = nullptr;
    MV_BerGraph* m_bar2 = nullptr;
    QFrame* m_c2 = nullptr;         // frmSelC2
    std::array<QLabel*, 8> m_act{}; // lblSelact: OUT1, OUT2, A1..A4, loop break, scale
    std::array<QLabel*, 8> m_ts{};  // lblSelts
    QPushButton *m_prg = nullptr, *m_manu = nullptr, *m_run = nullptr, *m_hold = nullptr, *m_adv = nullptr,
                *m_badv = nullptr, *m_at = nullptr;
    QGroupBox* m_manual = nullptr; // frmSelmanu
    ManualOutputSpin* m_manualSpin = nullptr;
    ClickLabel* m_manualValue = nullptr;
    KVChart* m_chart = nullptr;
    QWidget* m_profileBox = nullptr;
    StepProfile* m_profile = nullptr;         // picSprog
    std::array<QLabel*, 10> m_stepLabels{};   // lblStpNo
    ControlParameterFrame* m_cpara = nullptr; // frmSelcpara
    TimeSignalFrame* m_tsFrame = nullptr;     // frmSelts
};

} // namespace vantrel
