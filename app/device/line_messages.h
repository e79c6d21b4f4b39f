// The boxes the line's events call for, in the program's words, and a
// listener that shows them without holding the line: polling and reopening go
// on while a box waits for its OK.
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"
#include "platform/host.h"

#include <functional>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr const char* kWriteRefusedMessage =
    "The operation is invalid, or the setting is out of the range.\r\nIs the setting mode now?";
inline constexpr const char* kWritesNotSentMessage =
    "These values were not written to the units (the program keeps them, marked changed):";
// The key of the line-lost notice, which closes itself when the line is back.
inline constexpr const char* kLineLostNotice = "line-lost";
inline constexpr const char* kPatternRefusedMessage =
    "The operation is invalid, or the setting is out of the range.\r\nThe Vantrel will be shut down.";

// Empty when the event calls for no box.
std::string writeEndedMessage(const ProgramState& state, const WriteRequest& write, WriteEnd end);
std::string lineChangedMessage(const ProgramState& state, const LineState& line, bool lost);
std::string jobEndedMessage(const ProgramState& state, const JobOutcome& outcome);

// How a box names a write: its unit, item and value.
using WriteNamer = std::string (*)(const ProgramState& state, const WriteRequest& write);
// Without the windows' names: "unit 3: item 0042 = 1".
std::string plainWriteName(const ProgramState& state, const WriteRequest& write);

class LineMessageBoxes final : public LineEvents {
public:
    LineMessageBoxes(const ProgramState& state, Prompter& prompter, WriteNamer nameWrite = plainWriteName);

    // After the box of a refused pattern write: the program ends.
    std::function<void()> endProgram;

    void writeEnded(const WriteRequest& write, WriteEnd end) override;
    void lineChanged(const LineState& line, bool lost) override;
    void jobEnded(const JobOutcome& outcome) override;

private:
    void show(const std::string& text);
    // `text`, then the writes dropped since the last box, named.
    void showDropped(std::string text);
    void appendDropped(std::string& text);

    const ProgramState& m_state;
    Prompter& m_prompter;
    WriteNamer m_nameWrite;
    std::vector<std::string> m_dropped;
    int m_namedLosses = 0; // line-lost boxes that named writes, each a key of its own
};

} // namespace vantrel
