// Runs an operator script (--operator-script FILE) on the window thread and
// watches the event loop: the longest time between two events it delivered,
// less the time it slept waiting for them (a timer keeps events coming; the
// system may wake a sleeping loop late, which is not the loop being held) and
// the time the script's own saves and loads took (reported apart: they wait
// for the disk, which a busy machine can make slow). A
// timer's own lateness would overstate it: a timer that falls due during a
// long handler may wait for the next one too. When the run ends, FILE.report gets "name: value" lines: the longest
// block of the event loop, the lines run, the units with a communication error, and the text of every message box the
// run closed (no one is there to answer them).
#pragma once

#include "monitor/publishing.h"
#include "startup/loop_blocks.h"
#include "startup/loop_sleep_qt.h"
#include "startup/operator_script.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace vantrel {

// No one answers a message box in an unattended run: from the program's start
// each one is noted and closed (a question so closed is answered No). Once the
// script runs, any other modal window is closed too.
class UnattendedBoxes final : public QObject {
public:
    UnattendedBoxes();
    void closeAnyModal() { m_anyModal = true; }
    const std::vector<std::string>& closed() const { return m_closed; }

private:
    void check();

    QTimer m_timer;
    bool m_anyModal = false;
    std::vector<std::string> m_closed;
};

// Whether `arguments` ask for an unattended run (--operator-script).
bool unattendedRun(const QStringList& arguments);

class OperatorRun final : public QObject {
public:
    OperatorRun(ProgramState& state, LineOwner& owner, Prompter& prompter, TransferDialog& transferDialog,
                std::vector<ScriptLine> lines, std::string reportPath, UnattendedBoxes& boxes);
    ~OperatorRun() override; // writes the report

    // More "name: value" lines for the report, asked for as it is written.
    std::function<std::vector<std::string>()> moreReport;
    // The publisher's figures go in the report as they are when it is written.
    const Publishing* publishing = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step();

    ProgramState& m_state;
    OperatorScript m_script;
    std::string m_reportPath;
    QElapsedTimer m_sinceStart;
    LoopSleep m_sleep;
    LoopBlocks m_blocks;
    QTimer m_watch;
    QTimer m_step;
    UnattendedBoxes& m_boxes;
    std::array<bool, kMaxUnits> m_commFailedSeen{};
};

// The run for `--operator-script FILE` among `arguments`; nullptr without the
// option, or when the file cannot be read or understood (said on stderr).
std::unique_ptr<OperatorRun> startOperatorScript(const QStringList& arguments, ProgramState& state, LineOwner& owner,
                                                 Prompter& prompter, TransferDialog& transferDialog,
                                                 UnattendedBoxes& boxes);

} // namespace vantrel
