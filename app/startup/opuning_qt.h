// Opuning: the start-up window with its progress bar and the communication
// conditions, which can be unlocked and changed (the program then ends).
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

#include <QMainWindow>
#include <functional>

class QProgressBar;

namespace vantrel {

class CommConditionsPanel;

class Opuning final : public QMainWindow {
    Q_OBJECT
public:
    Opuning(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);
    void load(); // show the stored conditions, locked
    QProgressBar* progress() const { return m_progress; }

    // The user ended the program from here (conditions changed, or End).
    std::function<void()> endProgram;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ProgramState& m_state;
    Prompter& m_prompter;
    CommConditionsPanel* m_panel;
    QProgressBar* m_progress;
};

} // namespace vantrel
