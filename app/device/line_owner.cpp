#include "device/line_owner.h"

#include "core/setting_codes.h"
#include "core/setting_origin.h"
#include "device/port_device.h"

namespace vantrel {

LineOwner::LineOwner(ProgramState& state) : m_state(state) {}

PendingJobValue LineOwner::pendingJob() const
{
    if (m_job)
        return m_job->kind;
    return m_write ? PendingJobValue::Write : PendingJobValue::None;
}

LineRefusal LineOwner::writeRefusal() const
{
    if (vantrel::lineDown(m_state))
        return LineRefusal::LineDown;
    if (m_job)
        return LineRefusal::JobHeld;
    return LineRefusal::None;
}

LineRefusal LineOwner::submitWrite(const WriteRequest& write)
{
    if (m_quit)
        return LineRefusal::JobHeld;
    const LineRefusal refusal = writeRefusal();
    if (refusal != LineRefusal::None)
        return refusal;
    m_write = write;
    m_write->Attempts = 0;
    return LineRefusal::None;
}

bool LineOwner::submitWrite(const WriteRequest& write, Prompter& prompter)
{
    const LineRefusal refusal = submitWrite(write);
    if (refusal != LineRefusal::None)
        prompter.message(refusalMessage(m_state, refusal));
    return refusal == LineRefusal::None;
}

bool LineOwner::checkWriteAllowed(Prompter& prompter) const
{
    const LineRefusal refusal = m_quit ? LineRefusal::JobHeld : writeRefusal();
    if (refusal != LineRefusal::None)
        prompter.message(refusalMessage(m_state, refusal));
    return refusal == LineRefusal::None;
}

void LineOwner::endWrite(WriteEnd end)
{
    if (!m_write)
        return;
    const WriteRequest write = *m_write;
    m_write.reset();
    // The store took the value when it was submitted; the unit did not.
    const SettingCodeInfo* info = settingCodeInfo(write.Code);
    if (end != WriteEnd::Done && info && info->group != SettingGroup::None)
        markChanged(m_state.settings, write.Unit);
    m_events.writeEnded(write, end);
}

LineRefusal LineOwner::jobRefusal(PendingJobValue kind) const
{
    if (m_job || m_quit)
        return LineRefusal::JobHeld;
    const bool read = kind == PendingJobValue::SettingsRead || kind == PendingJobValue::StartupRead;
    // On a closed port nothing waits: the write is never sent.
    if (!read && m_write && m_portOpened)
        return LineRefusal::WriteWaiting;
    return LineRefusal::None;
}

uint32_t LineOwner::submit(PendingJobValue kind, int unit, int destination)
{
    if (kind == PendingJobValue::None || kind == PendingJobValue::Write || jobRefusal(kind) != LineRefusal::None)
        return 0;
    LineJob job;
    job.id = ++m_lastId;
    job.kind = kind;
    job.unit = static_cast<int16_t>(unit);
    job.destination = static_cast<int16_t>(destination);
    m_job = job;
    m_running = false;
    m_cancelRequested = false;
    return job.id;
}

uint32_t LineOwner::submit(PendingJobValue kind, int unit, int destination, Prompter& prompter)
{
    const uint32_t id = submit(kind, unit, destination);
    if (id == 0)
        prompter.message(refusalMessage(m_state, jobRefusal(kind)));
    return id;
}

bool LineOwner::cancel(uint32_t id)
{
    if (!m_job || m_job->id != id || id == 0)
        return false;
    if (m_running) {
        m_cancelRequested = true;
        return true;
    }
    // Not started yet: it ends here, having done nothing.
    JobOutcome outcome;
    outcome.job = *m_job;
    outcome.result = TransferResult::Stopped;
    m_job.reset();
    m_events.jobEnded(outcome);
    return true;
}

bool LineOwner::stopRequested(uint32_t id) const
{
    if (m_quit)
        return true;
    return m_job && m_job->id == id && m_cancelRequested;
}

bool LineOwner::stopRequested(const LineJob& job) const { return stopRequested(job.id); }

void LineOwner::start(const LineJob& job)
{
    if (!m_job || m_job->id != job.id)
        return;
    m_running = true;
    m_events.jobStarted(job);
}

void LineOwner::finish(const JobOutcome& outcome)
{
    if (!m_job || m_job->id != outcome.job.id)
        return;
    m_job.reset();
    m_running = false;
    m_cancelRequested = false;
    m_events.jobEnded(outcome);
}

void LineOwner::progress(const LineJob& job, int value, int maximum, const std::string& text)
{
    m_events.jobProgress(job, value, maximum, text);
}

void LineOwner::requestQuit()
{
    m_quit = true;
    // A job not started yet never will be.
    if (m_job && !m_running) {
        JobOutcome outcome;
        outcome.job = *m_job;
        outcome.result = TransferResult::Stopped;
        m_job.reset();
        m_events.jobEnded(outcome);
    }
}

void LineOwner::lineUp()
{
    m_state.line = LineState{};
    m_portOpened = true;
    // The cycle starts again at a unit's first item, so the alarm check after
    // its status word compares bits read on the line that is back, not ones
    // from before it was lost.
    m_state.poll.PollItem = 0;
    // What was read before is not what the units hold now: nothing counts as
    // read on this line until it answers.
    for (DeviceRow& d : m_state.devices)
        d.ReadSinceOpen = 0;
    m_events.lineChanged(m_state.line, false);
}

bool LineOwner::lineDown(LineStatus status, const std::string& reason)
{
    const bool wasUp = m_state.line.Status == LineStatus::Up;
    m_state.line.Status = status;
    m_state.line.Port = configuredPortName(m_state);
    m_state.line.Reason = reason;
    m_portOpened = false;
    for (int u = 0; u < m_state.conditions.UnitCount && u < kMaxUnits; ++u) {
        m_state.devices[u].CommFailed = true;
        if (status == LineStatus::NotOpened)
            m_state.devices[u].NeverRead = true;
    }
    endWrite(WriteEnd::Dropped);
    m_events.lineChanged(m_state.line, wasUp && status == LineStatus::Lost);
    return wasUp;
}

void LineOwner::setLineReason(const std::string& reason)
{
    if (!vantrel::lineDown(m_state) || reason.empty() || reason == m_state.line.Reason)
        return;
    m_state.line.Reason = reason;
    m_events.lineChanged(m_state.line, false);
}

TickWork LineOwner::next() const
{
    if (m_mode == CommModeValue::NotConnected || m_quit)
        return TickWork::Nothing;
    // A job that yields between requests owns the line until it returns.
    if (m_running)
        return TickWork::Nothing;
    if (m_job)
        return TickWork::Job;
    return TickWork::Poll;
}

std::string refusalMessage(const ProgramState& state, LineRefusal refusal)
{
    switch (refusal) {
    case LineRefusal::None: return {};
    case LineRefusal::LineDown: return "The units cannot be reached. " + lineStateText(state.line) + ".";
    case LineRefusal::JobHeld: return kTransferRunningMessage;
    case LineRefusal::WriteWaiting: return kWriteWaitingMessage;
    }
    return {};
}

} // namespace vantrel
