// The parameter frames of the 1 channel screen: frmSelcpara with the blocks
// and values the selected unit controls with, frmSelts with the time-signal
// times of its executing step.
#pragma once

#include "core/format_value.h"

#include <QGroupBox>

#include <array>
#include <vector>

class QLabel;

namespace vantrel {

class ControlParameterFrame final : public QGroupBox {
    Q_OBJECT
public:
    explicit ControlParameterFrame(QWidget* parent = nullptr);
    // Block numbers and wait are shown in program mode only, the output-2
    // items only with that option.
    void showParameters(const ControlParameterTexts& texts, bool program, bool out2);

private:
    std::array<QLabel*, 4> m_blocks{};             // lblSelblk: PID, alarm, output, wait block numbers
    std::array<QLabel*, 5> m_pid{};                // lblSelpid: P, I, D, ARW, PB
    std::array<QLabel*, 4> m_alarm{};              // lblSelalm
    std::array<QLabel*, 5> m_out{};                // lblSout: OLH, OLL, OLHB, OLLB, ORAT
    QLabel* m_wait = nullptr;                      // lblSwait
    std::vector<QWidget*> m_out2Captions;          // the output-2 captions
    std::vector<QWidget*> m_programOnlyParameters; // block numbers and the wait row
};

class TimeSignalFrame final : public QGroupBox {
    Q_OBJECT
public:
    explicit TimeSignalFrame(QWidget* parent = nullptr);
    void showTimes(const ControlParameterTexts& texts); // a time not filled reads "xx:xx"

signals:
    void namesRequested(); // cmdTSname

private:
    std::array<QLabel*, 8> m_on{}, m_off{}; // lblStson, lblStsoff
};

} // namespace vantrel
