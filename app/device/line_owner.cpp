#include "device/line_owner.h"

#include "core/setting_codes.h"
#include "core/setting_origin.h"
#include "device/port_device.h"

#include <algorithm>
#include <chrono>

namespace vantrel {

LineOwner::LineOwner(ProgramState& state) : m_state(state) {}

PendingJobValue LineOwner::pendingJob() const
{
    if (m_job)
        return m_job->kind;
    return m_writes.empty() ? PendingJobValue::None : PendingJobValue::Write;
}

LineRefusal LineOwner::writeRefusal() const
{
    if (m_quit)
        return LineRefusal::JobHeld;
    if (vantrel::lineDown(m_state))
        return LineRefusal::LineDown;
    if (m_job)
        return LineRefusal::JobHeld;
    if (m_writes.size() >= static_cast<size_t>(kWriteQueueLimit))
        return LineRefusal::QueueFull;
    return LineRefusal::None;
}

namespace {

// Two writes of the same unit and item: the newer value is the one wanted.
// Advancing a step or holding is an event, not a value: two presses are two.
bool sameValue(const WriteRequest& a, const WriteRequest& b)
{
    if (a.Unit != b.Unit || a.Code != b.Code || a.Code == SettingCode::Advance || a.Code == SettingCode::BackAdvance ||
        a.Code == SettingCode::Hold)
        return false;
    const int item = ItemForCode(a.Code, a.Pattern, a.Index);
    if (item >= 0)
        return item == ItemForCode(b.Code, b.Pattern, b.Index);
    return a.Pattern == b.Pattern && a.Index == b.Index;
}

int64_t wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

std::vector<LineOwner::Queued>::iterator LineOwner::findQueued(uint32_t id)
{
    return std::find_if(m_writes.begin(), m_writes.end(), [id](const Queued& q) { return q.write.Id == id; });
}

const WriteRequest* LineOwner::findWrite(uint32_t id) const
{
    for (const Queued& q : m_writes)
        if (q.write.Id == id)
            return &q.write;
    return nullptr;
}

std::vector<WriteRequest> LineOwner::writes() const
{
    std::vector<WriteRequest> out;
    out.reserve(m_writes.size());
    for (const Queued& q : m_writes)
        out.push_back(q.write);
    return out;
}

LineRefusal LineOwner::submitWrite(const WriteRequest& write)
{
    LineRefusal refusal = writeRefusal();
    // A write that replaces a waiting one takes no room of its own.
    const auto replaced = std::find_if(m_writes.begin(), m_writes.end(), [&](const Queued& q) {
        return q.write.Id != m_onWire && sameValue(q.write, write);
    });
    if (refusal == LineRefusal::QueueFull && replaced != m_writes.end())
        refusal = LineRefusal::None;
    if (refusal != LineRefusal::None)
        return refusal;
    if (replaced != m_writes.end())
        endWrite(replaced->write.Id, WriteEnd::Replaced);
    Queued queued;
    queued.write = write;
    queued.write.Id = ++m_lastWriteId;
    queued.write.Attempts = 0;
    queued.write.QueuedAtMs = wallClockMs();
    m_writes.push_back(queued);
    m_events.writeQueued(queued.write);
    return LineRefusal::None;
}

uint32_t LineOwner::submitWrite(const WriteRequest& write, Prompter& prompter)
{
    const LineRefusal refusal = submitWrite(write);
    if (refusal != LineRefusal::None) {
        prompter.message(refusalMessage(m_state, refusal));
        return 0;
    }
    return m_lastWriteId;
}

bool LineOwner::checkWriteAllowed(Prompter& prompter) const
{
    const LineRefusal refusal = writeRefusal();
    if (refusal != LineRefusal::None)
        prompter.message(refusalMessage(m_state, refusal));
    return refusal == LineRefusal::None;
}

bool LineOwner::cancelWrite(uint32_t id)
{
    if (id == 0 || id == m_onWire || !findWrite(id))
        return false;
    endWrite(id, WriteEnd::Cancelled);
    return true;
}

void LineOwner::endWrite(uint32_t id, WriteEnd end)
{
    const auto it = findQueued(id);
    if (it == m_writes.end())
        return;
    const WriteRequest write = it->write;
    m_writes.erase(it);
    if (m_onWire == id)
        m_onWire = 0;
    // The store took the value when it was queued; the unit did not (a
    // replaced write's value was stored over by the newer one).
    const SettingCodeInfo* info = settingCodeInfo(write.Code);
    if (end != WriteEnd::Done && end != WriteEnd::Replaced && info && info->group != SettingGroup::None)
        markChanged(m_state.settings, write.Unit);
    m_events.writeEnded(write, end);
}

void LineOwner::dropWrites()
{
    while (!m_writes.empty())
        endWrite(m_writes.front().write.Id, WriteEnd::Dropped);
}

std::optional<WriteRequest> LineOwner::takeWrite()
{
    if (m_onWire != 0 || m_quit)
        return std::nullopt;
    const Queued* best = nullptr;
    uint32_t unitsSeen = 0;
    for (const Queued& q : m_writes) {
        const uint32_t bit = validUnit(q.write.Unit) ? 1u << q.write.Unit : 0;
        if (bit && (unitsSeen & bit))
            continue; // a unit's writes go in the order they were given
        unitsSeen |= bit;
        if (!best || q.unansweredAt < best->unansweredAt)
            best = &q;
    }
    if (!best)
        return std::nullopt;
    m_onWire = best->write.Id;
    return best->write;
}

void LineOwner::writeTried(uint32_t id, std::optional<WriteEnd> end)
{
    const auto it = findQueued(id);
    if (m_onWire == id)
        m_onWire = 0;
    if (it == m_writes.end())
        return; // ended meanwhile (the line went down under it)
    if (end || m_quit) {
        // The program is ending: no later tick would try it again.
        endWrite(id, end.value_or(WriteEnd::Dropped));
        return;
    }
    // No reply, ESC or noise: tried again on a later tick, after the writes
    // of other units, and given up when no unit is there to take it.
    it->unansweredAt = ++m_unanswered;
    if (++it->write.Attempts >= kWriteAttempts) {
        endWrite(id, WriteEnd::GivenUp);
        return;
    }
    // A newer value for the same item waits already: this one is not sent again.
    const WriteRequest tried = it->write;
    const bool newer = std::any_of(m_writes.begin(), m_writes.end(),
                                   [&](const Queued& q) { return q.write.Id > tried.Id && sameValue(q.write, tried); });
    if (newer)
        endWrite(id, WriteEnd::Replaced);
}

LineRefusal LineOwner::jobRefusal(PendingJobValue kind) const
{
    if (m_job || m_quit)
        return LineRefusal::JobHeld;
    const bool read = kind == PendingJobValue::SettingsRead || kind == PendingJobValue::StartupRead;
    // On a closed port nothing waits: the write is never sent.
    if (!read && !m_writes.empty() && m_portOpened)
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
    // Waiting writes never go now; the one on the wire ends with its request.
    std::vector<uint32_t> waiting;
    for (const Queued& q : m_writes)
        if (q.write.Id != m_onWire)
            waiting.push_back(q.write.Id);
    for (uint32_t id : waiting)
        endWrite(id, WriteEnd::Dropped);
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
    if (m_health)
        m_health->lineTurned(FrameKind::LineOpened, configuredPortName(m_state));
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
    dropWrites();
    // A port that never opened was not lost: the banner says why it is down.
    if (m_health && wasUp && status == LineStatus::Lost)
        m_health->lineTurned(FrameKind::LineLost, m_state.line.Port + ": " + m_state.line.Reason);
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
    // A job running owns the line until it has ended.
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
    case LineRefusal::QueueFull: return kWriteQueueFullMessage;
    }
    return {};
}

} // namespace vantrel
