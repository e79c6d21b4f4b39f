// A scripted operator for unattended runs (--operator-script FILE): operation
// commands, whole-unit sends and receives, and setting files at set moments,
// through the same objects the windows use.
//
// One command a line, run in order; blank lines and lines starting with # are
// skipped. SECONDS count from the start of monitoring.
//   at SECONDS op UNIT run|stop|runstop|hold|advance|backadvance|fix|autotune|manual
//   at SECONDS send UNIT            the transfer dialog's send to UNIT
//   at SECONDS receive UNIT         the transfer dialog's receive from UNIT
//   at SECONDS save UNIT|all PATH   the store of one unit or of all units to a setting file
//   at SECONDS load UNIT PATH       a one-unit setting file into UNIT's store
//   at SECONDS wait-file PATH       hold the next lines until PATH exists (written by
//                                   whatever drives the run)
//   at SECONDS set UNIT ITEM VALUE  the keypad's single write: ITEM as the frame
//                                   carries it (four hex digits), VALUE as typed
//                                   (display form; H:MM for a time, the list
//                                   position for a drop-down)
// A line waits past its moment while a queued write or a transfer still runs;
// a set waits only for a transfer (writes queue as they do from the windows),
// and the journal says how each of its writes ended.
#pragma once

#include "core/program_state.h"
#include "monitor/operation_commands.h"
#include "platform/host.h"
#include "settings/transfer_jobs.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class ScriptAction { Operation, Send, Receive, Save, Load, WaitFile, Set };

struct ScriptLine {
    int lineNumber = 0;
    double at = 0; // seconds
    ScriptAction action = ScriptAction::Operation;
    int unit = 0; // -1: all units (save)
    Operation operation = Operation::Run;
    std::string path;
    int item = 0;      // set: the frame's item number
    std::string value; // set: as typed
    std::string text;  // the line as written
};

struct ParsedScript {
    std::vector<ScriptLine> lines;
    std::string error; // empty when the whole text was understood
};

ParsedScript parseOperatorScript(std::string_view text);

class OperatorScript final : public LineEvents {
public:
    OperatorScript(ProgramState& state, LineOwner& owner, Prompter& prompter, TransferDialog& transferDialog,
                   std::vector<ScriptLine> lines);
    ~OperatorScript() override;
    OperatorScript(const OperatorScript&) = delete;
    OperatorScript& operator=(const OperatorScript&) = delete;

    // Runs what is due at `seconds`; a send or receive is closed once its job has ended.
    void tick(double seconds);

    // Done when every line ran and every write it queued has ended.
    bool finished() const { return m_next >= m_lines.size() && !m_transferOpen && m_writeLines.empty(); }
    std::size_t linesDone() const { return m_done; }
    std::size_t lineCount() const { return m_lines.size(); }
    // One line per command run: "12.4 s line 3 send 5: done".
    const std::vector<std::string>& journal() const { return m_journal; }
    // Milliseconds its saves and loads spent reading and writing files since
    // the last call: the operator's own work on the disk, not the program's.
    double takeFileMs();
    double longestFileMs() const { return m_longestFileMs; }

    // A write the script queued has ended: its journal line.
    void writeEnded(const WriteRequest& write, WriteEnd end) override;

private:
    bool busy() const;
    bool waits(const ScriptLine& line) const;
    std::string run(const ScriptLine& line);
    std::string set(const ScriptLine& line);
    // Runs `work` (a save or load), its time counted as the operator's on the files.
    template <class Work> auto onFiles(Work work);

    ProgramState& m_state;
    LineOwner& m_owner;
    Prompter& m_prompter;
    TransferDialog& m_transferDialog;
    std::vector<ScriptLine> m_lines;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    bool m_transferOpen = false;
    std::vector<std::string> m_journal;
    double m_fileMs = 0;
    double m_longestFileMs = 0;
    double m_lastSeconds = 0;
    std::map<uint32_t, int> m_writeLines; // a queued write's id: its script line
};

} // namespace vantrel
