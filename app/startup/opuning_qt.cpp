/*
 * Builds the start-up window: a title, a progress bar for the start-up read, and a panel of
 * communication conditions and poll options shown locked. The menu's condition item unlocks the
 * panel. OK stores the poll options, then the conditions, and may call endProgram. Cancel shows
 * the stored values again and locks the panel. End and closing the window both ask first, and call
 * endProgram only when it is set.
 */
#include "startup/opuning_qt.h"

#include "config/comm_conditions_file.h"
#include "config/poll_options_file.h"
#include "controls/comm_conditions_panel_qt.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vantrel {

Opuning::Opuning(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_prompter(prompter)
{
    setObjectName("Opuning");
    setWindowTitle("KV-310 Monitoring software");
    auto* change = menuBar()->addAction("Communication condition(&C)");
    change->setObjectName("mnuComChg");
    auto* end = menuBar()->addAction("End(&E)");
    end->setObjectName("mnuEnd");

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* title = new QLabel("Vantrel ");
    QFont big = title->font();
    // Doubles the label's default point size, so the title scales with the system font.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel("KV-310 Monitoring Software");
    subtitle->setAlignment(Qt::AlignCenter);
    auto* wait = new QLabel("Wait for a moment");
    wait->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar;
    m_progress->setObjectName("PrgWait");
    m_progress->setTextVisible(false);
    m_panel = new CommConditionsPanel("Communication condition");
    v->addWidget(title);
    v->addWidget(subtitle);
    v->addSpacing(8);
    v->addWidget(wait);
    v->addWidget(m_progress);
    v->addWidget(m_panel);
    setCentralWidget(central);
    resize(460, 380);

    // This only unlocks the panel; OK with the conditions unchanged, or Cancel, locks it again.
    connect(change, &QAction::triggered, this, [this] { m_panel->setEditable(true); });
    connect(end, &QAction::triggered, this, [this] {
        if (m_prompter.askYesNo("Do you want to close the Vantrel? ", "Vantrel completion") && endProgram)
            endProgram();
    });
    connect(m_panel, &CommConditionsPanel::okClicked, this, [this] {
        // Stored first: the conditions' OK may end the program.
        if (!ApplyPollOptions(m_state, m_prompter, m_panel->shownPollOptions()))
            return;
        switch (OpuningCommOK(m_state, m_prompter, m_panel->shown())) {
        case OpuningCommOkOutcome::Unchanged: m_panel->setEditable(false); break;
        case OpuningCommOkOutcome::EndProgram:
            if (endProgram)
                endProgram();
            break;
        // On a file error the panel stays unlocked with what was typed, so it can be corrected or
        // cancelled.
        case OpuningCommOkOutcome::FileError: break;
        }
    });
    connect(m_panel, &CommConditionsPanel::cancelClicked, this, [this] {
        // Discards what was typed by showing the stored state again.
        m_panel->setConditions(m_state.conditions);
        m_panel->setPollOptions(m_state.pollOptions);
        m_panel->setEditable(false);
    });
    load();
}

void Opuning::load()
{
    m_progress->setValue(0);
    m_panel->setConditions(m_state.conditions);
    m_panel->setPollOptions(m_state.pollOptions);
    m_panel->setEditable(false);
}

void Opuning::closeEvent(QCloseEvent* event)
{
    // The close is always refused here; the window goes only when endProgram ends the program, so
    // answering No keeps it open.
    event->ignore();
    if (m_prompter.askYesNo("Do you want to close the Vantrel? ", "Vantrel completion") && endProgram)
        endProgram();
}

} // namespace vantrel
