/*
 * Drives an unattended run on the window thread. UnattendedBoxes checks every quarter second for a
 * modal window, notes its text and closes it. startOperatorScript reads and parses the file named
 * after --operator-script and builds an OperatorRun. That run filters every event the application
 * delivers, passing the time of each, less the loop's sleep and the script's file time, to its
 * block tracker. Its step timer ticks the script with the seconds since the run began, and its
 * destructor writes the report, so the report exists only once the run is destroyed.
 */
#include "startup/operator_script_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vantrel {

namespace {

// The 50 ms watch timer keeps events arriving, so even an idle loop gives short gaps. The 250 ms
// step paces both the box check and the script's tick.
constexpr int kWatchMs = 50;
constexpr int kStepMs = 250;

const char* brokerStateName(BrokerState state)
{
    switch (state) {
    case BrokerState::Off: return "off";
    case BrokerState::Connecting: return "connecting";
    case BrokerState::Connected: return "connected";
    case BrokerState::Lost: return "lost";
    case BrokerState::Refused: return "refused";
    case BrokerState::Stopped: return "stopped";
    }
    // Reached only for a value outside the listed states, so the report still gets a word.
    return "?";
}

} // namespace

UnattendedBoxes::UnattendedBoxes()
{
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer.start();
}

void UnattendedBoxes::check()
{
    QWidget* modal = QApplication::activeModalWidget();
    const auto* box = qobject_cast<QMessageBox*>(modal);
    // Returns when nothing modal is up, or when the modal is not a message box and closeAnyModal
    // has not yet been called.
    if (!modal || (!box && !m_anyModal))
        return;
    // A box is noted by its text, any other modal by its object name. Line breaks become spaces,
    // so each closed window stays on one report line.
    std::string text = box ? box->text().toStdString() : modal->objectName().toStdString();
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    m_closed.push_back(text);
    modal->close();
}

bool unattendedRun(const QStringList& arguments) { return arguments.contains("--operator-script"); }

OperatorRun::OperatorRun(ProgramState& state, LineOwner& owner, Prompter& prompter, TransferDialog& transferDialog,
                         std::vector<ScriptLine> lines, std::string reportPath, UnattendedBoxes& boxes)
    : m_state(state), m_script(state, owner, prompter, transferDialog, std::move(lines)),
      m_reportPath(std::move(reportPath)), m_boxes(boxes)
{
    // From here on any modal window is closed, not only message boxes.
    m_boxes.closeAnyModal();
    m_sinceStart.start();
    m_watch.setInterval(kWatchMs);
    m_watch.start(); // its events bound the time between two events
    // Installed on the application, so the filter sees every event the loop delivers to any
    // object, nested loops included.
    QCoreApplication::instance()->installEventFilter(this);
    m_step.setInterval(kStepMs);
    connect(&m_step, &QTimer::timeout, this, [this] { step(); });
    m_step.start();
}

bool OperatorRun::eventFilter(QObject* watched, QEvent* event)
{
    // Events delivered from inside a handler (a nested loop) count as the loop running.
    // A loop may deliver an event before it says it woke: the sleep ends here.
    // The script's own saves and loads wait for the disk, not for the line.
    m_blocks.delivered(m_sinceStart.elapsed(), m_sleep.takeSleptMs() + m_script.takeFileMs(),
                       watched->metaObject()->className(), static_cast<int>(event->type()));
    // False passes every event on to its receiver; the filter only measures.
    return false;
}

void OperatorRun::step()
{
    // Latches any unit that ever showed a communication failure, even one that later recovered,
    // for comm_failed_seen_units.
    for (std::size_t u = 0; u < kMaxUnits; ++u)
        m_commFailedSeen[u] = m_commFailedSeen[u] || m_state.devices[u].CommFailed;
    // Elapsed milliseconds become seconds, the scale of the script's at values; 12400 ms gives
    // 12.4.
    m_script.tick(static_cast<double>(m_sinceStart.elapsed()) / 1000.0);
}

OperatorRun::~OperatorRun()
{
    // Removed first, so no event reaches the filter while the report is built from the members.
    QCoreApplication::instance()->removeEventFilter(this);
    std::ostringstream out;
    out << "max_event_loop_block_ms: " << m_blocks.longestMs() << "\n";
    out << "max_event_loop_block_at_s: " << m_blocks.longestAtSeconds() << "\n";
    out << "max_event_loop_block_after: " << m_blocks.longestAfter() << "\n";
    out << "max_script_file_ms: " << static_cast<int64_t>(m_script.longestFileMs()) << "\n";
    out << "script_lines_done: " << m_script.linesDone() << "/" << m_script.lineCount() << "\n";
    out << "script_finished: " << (m_script.finished() ? "yes" : "no") << "\n";
    const auto units = [this](auto flagged) {
        std::string list;
        // Lists units below both the configured count and the array size. Units 2 and 5 flagged
        // give "2,5"; none flagged gives "none".
        for (int u = 0; u < m_state.conditions.UnitCount && u < static_cast<int>(kMaxUnits); ++u)
            if (flagged(static_cast<std::size_t>(u)))
                list += (list.empty() ? "" : ",") + std::to_string(u);
        return list.empty() ? std::string("none") : list;
    };
    out << "comm_failed_units: " << units([this](std::size_t u) { return m_state.devices[u].CommFailed; }) << "\n";
    out << "comm_failed_seen_units: " << units([this](std::size_t u) { return m_commFailedSeen[u]; }) << "\n";
    for (const auto& text : m_boxes.closed())
        out << "closed_box: " << text << "\n";
    for (const auto& entry : m_script.journal())
        out << "journal: " << entry << "\n";
    if (publishing) {
        // The state and the queue as the run ended; what was given up and kept, after.
        const BrokerStatus broker = publishing->status();
        // The status at the end is used when the publisher has one, else the current status. The
        // given-up counts always come from the current status.
        const BrokerStatus atEnd = publishing->statusAtEnd().value_or(broker);
        out << "publish_state: " << brokerStateName(atEnd.state) << "\n";
        out << "publish_waiting: " << atEnd.waiting << "\n";
        out << "publish_given_up_values: " << broker.droppedValues << "\n";
        out << "publish_given_up_events: " << broker.droppedEvents << "\n";
        out << "publish_spooled_events: " << publishing->spooledEvents() << "\n";
    }
    if (moreReport)
        for (const auto& line : moreReport())
            out << line << "\n";
    // Overwrites any earlier report at that path in one write.
    std::ofstream(m_reportPath, std::ios::binary | std::ios::trunc) << out.str();
}

std::unique_ptr<OperatorRun> startOperatorScript(const QStringList& arguments, ProgramState& state, LineOwner& owner,
                                                 Prompter& prompter, TransferDialog& transferDialog,
                                                 UnattendedBoxes& boxes)
{
    // Only the first occurrence of the option counts; the argument after it is the script path.
    const qsizetype at = arguments.indexOf("--operator-script");
    if (at < 0)
        return nullptr;
    if (at + 1 >= arguments.size()) {
        std::fprintf(stderr, "Vantrel: --operator-script needs a file\n");
        return nullptr;
    }
    const std::string path = arguments[at + 1].toStdString();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Vantrel: cannot read %s\n", path.c_str());
        return nullptr;
    }
    // Reads the whole file at once, bytes as they are.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParsedScript parsed = parseOperatorScript(text);
    // One line that is not understood refuses the whole script, so a partly read script never
    // runs.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "Vantrel: %s: %s\n", path.c_str(), parsed.error.c_str());
        return nullptr;
    }
    // The report sits beside the script; run.txt gives run.txt.report.
    return std::make_unique<OperatorRun>(state, owner, prompter, transferDialog, std::move(parsed.lines),
                                         path + ".report", boxes);
}

} // namespace vantrel
