#include "device/line_messages.h"

#include "core/setting_codes.h"
#include "device/device_commands.h"

namespace vantrel {

std::string writeEndedMessage(const ProgramState& state, const WriteRequest& write, WriteEnd end)
{
    switch (end) {
    case WriteEnd::Refused: return kWriteRefusedMessage;
    case WriteEnd::GivenUp: return writeGivenUpMessage(state, write.Unit, write.Code);
    default: return {};
    }
}

std::string lineChangedMessage(const ProgramState& state, const LineState& line, bool lost)
{
    (void)line;
    return lost ? lineLostMessage(state) : std::string();
}

std::string jobEndedMessage(const ProgramState& state, const JobOutcome& outcome)
{
    const LineJob& job = outcome.job;
    if (outcome.result == TransferResult::Shutdown)
        return kPatternRefusedMessage;
    // Nothing went on the line: the values must be corrected before a send.
    if (outcome.result == TransferResult::OutOfRange)
        return outcome.refusal;
    if (outcome.result != TransferResult::Incomplete)
        return {};
    switch (job.kind) {
    case PendingJobValue::Receive: return receiveFailedMessage(state, job.unit);
    // A read the program made by itself, cut short by a lost line: the
    // line's own box has said it.
    case PendingJobValue::SettingsRead: return lineDown(state) ? std::string() : receiveFailedMessage(state, job.unit);
    case PendingJobValue::StartupRead:
        // A start-up read that found no unit has said so in a box of its own.
        return lineDown(state) || outcome.received.total() == 0 ? std::string() : receiveFailedMessage(state, job.unit);
    case PendingJobValue::Copy:
        // The copy sends only once the source was received whole.
        if (outcome.sent.total() == 0 && outcome.received.total() > 0)
            return receiveFailedMessage(state, job.unit) + " Nothing was copied to " +
                   unitName(state, job.destination) + ".";
        return {};
    default: return {};
    }
}

std::string plainWriteName(const ProgramState&, const WriteRequest& write)
{
    return "unit " + std::to_string(write.Unit) + ": item " +
           hex4(ItemForCode(write.Code, write.Pattern, write.Index)) + " = " + std::to_string(write.Value);
}

LineMessageBoxes::LineMessageBoxes(const ProgramState& state, Prompter& prompter, WriteNamer nameWrite)
    : m_state(state), m_prompter(prompter), m_nameWrite(nameWrite)
{}

void LineMessageBoxes::show(const std::string& text)
{
    if (!text.empty())
        m_prompter.notify(text);
}

void LineMessageBoxes::writeEnded(const WriteRequest& write, WriteEnd end)
{
    if (end == WriteEnd::Dropped) {
        // Named with the line's own box when the line took them down with
        // it; at once otherwise (an item no window offers).
        m_dropped.push_back(m_nameWrite(m_state, write));
        if (!lineDown(m_state))
            showDropped({});
        return;
    }
    show(writeEndedMessage(m_state, write, end));
}

void LineMessageBoxes::appendDropped(std::string& text)
{
    if (m_dropped.empty())
        return;
    if (!text.empty())
        text += "\n\n";
    text += kWritesNotSentMessage;
    for (const std::string& write : m_dropped)
        text += "\n" + write;
    m_dropped.clear();
}

void LineMessageBoxes::showDropped(std::string text)
{
    appendDropped(text);
    show(text);
}

void LineMessageBoxes::lineChanged(const LineState& line, bool lost)
{
    // The loss blocks nothing and goes when the line is back: the banners
    // and the status bar keep the story. A box that names writes the line
    // took down with it stays until its OK, and no later loss takes its
    // place: those values are the operator's.
    if (lost) {
        std::string text = lineChangedMessage(m_state, line, lost);
        std::string key = kLineLostNotice;
        if (!m_dropped.empty())
            key += "-" + std::to_string(++m_namedLosses);
        appendDropped(text);
        m_prompter.standingNotice(key, text);
        return;
    }
    if (line.Status == LineStatus::Up)
        m_prompter.closeNotice(kLineLostNotice);
    showDropped({});
}

void LineMessageBoxes::jobEnded(const JobOutcome& outcome)
{
    const std::string text = jobEndedMessage(m_state, outcome);
    if (outcome.result == TransferResult::Shutdown) {
        // The line has stopped already; the box waits, then the program ends.
        m_prompter.message(text);
        if (endProgram)
            endProgram();
        return;
    }
    show(text);
}

} // namespace vantrel
