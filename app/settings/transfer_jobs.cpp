/*
 * Runs whole-unit settings transfers as line jobs, and drives the transfer dialog's model and
 * builds the result text that transfer and copy dialogs show. SettingsTransfer::runJob is the
 * entry for the owner's held job: it dispatches on the job kind, announces the start through the
 * LineOwner, fills a JobOutcome with counts and a TransferResult, and hands it back through
 * finish. TransferDialog submits jobs to the same LineOwner and, as a LineEvents listener, follows
 * only the job whose id it holds. Its changed hook tells the window when progress or an ending
 * altered the view.
 */
#include "settings/transfer_jobs.h"

#include "core/setting_origin.h"
#include "device/transfer_items.h"
#include "settings/setting_copy.h"
#include "settings/setting_range_check.h"

#include <algorithm>

namespace vantrel {

namespace {

// A copy receives the source and then sends the destination through one JobProgress, so the bar
// spans both phases at twice a single transfer's length.
constexpr int kCopyProgressMax = 2 * kTransferProgressMax;

void setDialogIdle(TransferDialogState& d) { d.NameEnabled = d.SendEnabled = d.ReceiveEnabled = d.EndEnabled = true; }

void setDialogRunning(TransferDialogState& d)
{
    d.NameEnabled = d.SendEnabled = d.ReceiveEnabled = d.EndEnabled = false;
}

// Singular only for exactly one: items(1) gives "1 item", items(0) gives "0 items".
std::string items(int count) { return std::to_string(count) + (count == 1 ? " item" : " items"); }

// Empty when nothing was refused, so the sentence carries no ", 0 refused" clause.
std::string refusedPart(const ItemCounts& counts)
{
    return counts.refused == 0 ? std::string() : ", " + std::to_string(counts.refused) + " refused by the unit";
}

std::string unansweredPart(const ItemCounts& counts)
{
    return std::to_string(counts.unanswered) + " of " + items(counts.total()) + " unanswered";
}

// A write whose answer was lost may still have been applied: the unit alone can tell.
std::string unconfirmedPart(const ItemCounts& counts)
{
    return std::to_string(counts.unanswered) + " of " + items(counts.total()) + " not confirmed";
}

constexpr const char* kVerifyAdvice = "check the line, then receive the unit to verify, or send again.";

// A null tally is allowed and ignored. Every reply other than ACK or NAK, including no reply and
// ESC, counts as unanswered.
void count(ItemCounts* counts, ReplyClass answer)
{
    if (!counts)
        return;
    if (answer == ReplyClass::Ack)
        ++counts->acknowledged;
    else if (answer == ReplyClass::Nak)
        ++counts->refused;
    else
        ++counts->unanswered;
}

// Example: 10 items with 3 unanswered and 1 refused gives "Not all sent to X: 3 of 10 items not
// confirmed, 1 refused by the unit. The unit may have applied them: …".
std::string sendText(const std::string& unit, TransferResult result, const ItemCounts& sent)
{
    switch (result) {
    case TransferResult::Done: return "Sent to " + unit + ": " + items(sent.total()) + refusedPart(sent) + ".";
    case TransferResult::Incomplete:
        // With no ACK and no NAK at all, the unit never answered, so the counts are left out of
        // the message.
        if (sent.acknowledged + sent.refused == 0)
            return unit + " did not answer: no item was confirmed. The unit may have applied some: " + kVerifyAdvice;
        return "Not all sent to " + unit + ": " + unconfirmedPart(sent) + refusedPart(sent) +
               ". The unit may have applied " + (sent.unanswered == 1 ? "it" : "them") + ": " + kVerifyAdvice;
    case TransferResult::Stopped:
        return "Stopped after " + items(sent.total()) + ": only part of the setting values was sent to " + unit + ".";
    case TransferResult::Shutdown:
        return unit + " refused a pattern value: the sending ended after " + items(sent.total()) +
               " and Vantrel is shut down.";
    case TransferResult::OutOfRange: return {}; // the job's own text names the values
    }
    return {};
}

// Shutdown and OutOfRange come only from sends, so a receive gives no text for them.
std::string receiveText(const std::string& unit, TransferResult result, const ItemCounts& received)
{
    switch (result) {
    case TransferResult::Done:
        return "Received from " + unit + ": " + items(received.total()) + refusedPart(received) +
               (received.refused ? " (those keep the values shown before)." : ".");
    case TransferResult::Incomplete:
        if (received.acknowledged + received.refused == 0)
            return unit + " did not answer: nothing was received. Check the line, then transfer again.";
        return "Not all received from " + unit + ": " + unansweredPart(received) +
               ". The values shown are not all the unit's.";
    case TransferResult::Stopped:
        return "Stopped after " + items(received.total()) + ": only part of the setting values was received from " +
               unit + ".";
    case TransferResult::Shutdown:
    case TransferResult::OutOfRange: return {};
    }
    return {};
}

} // namespace

// OutOfRange is tested before the kind, so any job refused by the range check shows the refusal
// text that refuseOutOfRange built.
std::string jobResultText(const ProgramState& state, const JobOutcome& outcome)
{
    const LineJob& job = outcome.job;
    const std::string unit = unitName(state, job.unit);
    if (outcome.result == TransferResult::OutOfRange)
        return outcome.refusal;
    switch (job.kind) {
    case PendingJobValue::Send: return sendText(unit, outcome.result, outcome.sent);
    case PendingJobValue::Receive:
    case PendingJobValue::SettingsRead: return receiveText(unit, outcome.result, outcome.received);
    case PendingJobValue::Copy: {
        const std::string destination = unitName(state, job.destination);
        // The copy sends only once the source was received whole.
        if (outcome.sent.total() == 0 && outcome.result != TransferResult::Done) {
            // No item sent and not Done means the job ended in the receive phase, before anything
            // went to the destination.
            if (outcome.result == TransferResult::Stopped)
                return "Stopped while receiving " + unit + ": nothing was copied to " + destination + ".";
            return receiveText(unit, outcome.result, outcome.received) + " Nothing was copied to " + destination + ".";
        }
        // Example: "Copied A to B: 1843 items received, 1843 items sent, 2 refused by the unit.",
        // where each refused clause belongs to its own phase.
        if (outcome.result == TransferResult::Done)
            return "Copied " + unit + " to " + destination + ": " + items(outcome.received.total()) + " received" +
                   refusedPart(outcome.received) + ", " + items(outcome.sent.total()) + " sent" +
                   refusedPart(outcome.sent) + ".";
        // A receive that ended Done led to a send, so any other ending is the send's and is worded
        // for the destination.
        return sendText(destination, outcome.result, outcome.sent);
    }
    // Other job kinds have no result line.
    default: return {};
    }
}

SettingsTransfer::SettingsTransfer(DeviceCommands& commands)
    : m_commands(commands), m_state(commands.state()), m_owner(commands.owner())
{}

bool SettingsTransfer::stopped() const { return m_commands.jobStopped(); }

void SettingsTransfer::refreshMonitor()
{
    // A stopped job ends where it stands; the polling tick refreshes the monitor again.
    if (m_owner.mode() != CommModeValue::NotConnected && !stopped())
        m_commands.ReadAllMonitorItems();
}

// Sends each pass that has a field as one "P" request and steps the progress once per pass. It
// returns Done with nothing sent while the port is closed or the unit is invalid.
template <class Passes>
TransferResult SettingsTransfer::sendGroup(int unit, Passes passes, bool patternGroup, ProgressSink* progress,
                                           ItemCounts* counts)
{
    if (!m_owner.portOpened() || !validUnit(unit))
        return TransferResult::Done;
    // Starts at -1 so the first pass of the pattern group always counts as a new pattern. Each
    // pattern then gets a STOP check and a monitor refresh before its first item.
    int lastPattern = -1;
    for (const TransferPass& pass : passes) {
        if (patternGroup && pass.pattern != lastPattern) {
            lastPattern = pass.pattern;
            if (stopped())
                return TransferResult::Stopped;
            if (m_owner.mode() != CommModeValue::NotConnected)
                m_commands.ReadAllMonitorItems();
        }
        if (stopped())
            return TransferResult::Stopped;
        // A pass without a field sends nothing but still advances the progress below, so the bar's
        // count of steps does not depend on which fields exist.
        if (pass.field) {
            if (pass.prepareOutputLimit)
                m_commands.PrepareOutputLimitWrite(unit);
            // The store value goes out as four hex digits. A pass flagged prepareOutputLimit first
            // has the output-limit write prepared on the unit.
            const ReplyClass answer = ClassifyReply(m_commands.request(unit, "P", pass.item, hex4(*pass.field)));
            count(counts, answer);
            if (answer == ReplyClass::Ack) {
                m_state.devices[unit].CommFailed = false;
            } else if (answer == ReplyClass::None || answer == ReplyClass::Esc) {
                m_state.devices[unit].CommFailed = true;
            } else if (answer == ReplyClass::Nak && patternGroup) {
                // In the pattern group a NAK aborts the whole job, and finish then asks the
                // program to quit.
                return TransferResult::Shutdown;
            }
            // NAK in the other groups and any other reply: go on with the next item.
        }
        // Progress steps after the reply, so the bar reaches a step only once that item's request
        // has ended.
        advance(progress);
    }
    return TransferResult::Done;
}

TransferResult SettingsTransfer::PtnSend(int unit, ProgressSink* progress, ItemCounts* counts)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, patternPasses(m_state.settings.unit[unit]), true, progress, counts);
}

TransferResult SettingsTransfer::BlkSend(int unit, ProgressSink* progress, ItemCounts* counts)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, blockPasses(m_state.settings.unit[unit]), false, progress, counts);
}

TransferResult SettingsTransfer::OTRSend(int unit, ProgressSink* progress, ItemCounts* counts)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, otherPasses(m_state.settings.unit[unit]), false, progress, counts);
}

TransferResult SettingsTransfer::FIXSend(int unit, ProgressSink* progress, ItemCounts* counts)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, fixedPasses(m_state.settings.unit[unit]), false, progress, counts);
}

// Runs the groups in the order pattern, block, other, fixed. It stops at the first result that is
// not Done, and the later groups are skipped.
TransferResult SettingsTransfer::SetTRsend(int unit, ProgressSink* progress, ItemCounts& counts)
{
    if (!validUnit(unit))
        return TransferResult::Incomplete;
    // The counts may already hold earlier tallies, so refusals are judged by how many this send
    // added.
    const int refusedBefore = counts.refused;
    TransferResult result = PtnSend(unit, progress, &counts);
    if (result == TransferResult::Done) {
        refreshMonitor();
        result = BlkSend(unit, progress, &counts);
    }
    if (result == TransferResult::Done) {
        refreshMonitor();
        result = OTRSend(unit, progress, &counts);
    }
    if (result == TransferResult::Done) {
        refreshMonitor();
        result = FIXSend(unit, progress, &counts);
    }
    // Every item went out, but not every one reached the unit.
    if (result == TransferResult::Done && counts.unanswered > 0)
        result = TransferResult::Incomplete;
    // The unit is marked as sent only when every item was answered and none was refused in this
    // call.
    if (result == TransferResult::Done && counts.refused == refusedBefore)
        markSent(m_state.settings, unit);
    return result;
}

// The tally is added to `counts` rather than replacing it, so the caller's totals collect across
// calls.
TransferResult SettingsTransfer::SetTRecive(int unit, ProgressSink* progress, ItemCounts& counts)
{
    if (!validUnit(unit))
        return TransferResult::Incomplete;
    ReceiveTally tally;
    const ReceiveResult received = m_commands.receiveUnitSettings(unit, progress, &tally);
    const ItemCounts got = itemCounts(tally);
    counts.acknowledged += got.acknowledged;
    counts.refused += got.refused;
    counts.unanswered += got.unanswered;
    return transferResult(received);
}

void SettingsTransfer::finish(JobOutcome& outcome)
{
    // A refused pattern write ends the program: nothing more goes on the
    // line, not even while its box waits for the OK.
    if (outcome.result == TransferResult::Shutdown)
        m_owner.requestQuit();
    m_owner.finish(outcome);
}

// SettingsRead jobs go to DeviceCommands, which reports on its own. Unknown kinds do nothing and
// give no outcome.
void SettingsTransfer::runJob(const LineJob& job)
{
    switch (job.kind) {
    case PendingJobValue::Send: runSendJob(job); break;
    case PendingJobValue::Receive: runReceiveJob(job); break;
    case PendingJobValue::Copy: runCopyJob(job); break;
    case PendingJobValue::SettingsRead: m_commands.EnsureUnitSettings(job); break;
    default: break;
    }
}

bool SettingsTransfer::refuseOutOfRange(int unit, JobOutcome& outcome, const std::string& before)
{
    // A unit refuses such a value with NAK, and in the pattern group that
    // refusal ends the program: better send nothing and say which values.
    const std::vector<RangeFinding> findings = checkUnitRanges(m_state, unit);
    // With no finding the outcome is left untouched and the job goes on.
    if (findings.empty())
        return false;
    outcome.result = TransferResult::OutOfRange;
    outcome.refusal = before + rangeRefusalText(m_state, unit, findings);
    return true;
}

// The owner is told of the start before the range check, so even a refused job gets a matching
// start and finish.
void SettingsTransfer::runSendJob(const LineJob& job)
{
    m_owner.start(job);
    JobOutcome outcome;
    outcome.job = job;
    if (refuseOutOfRange(job.unit, outcome)) {
        finish(outcome);
        return;
    }
    // The JobProgress is built only after the range check passes, so a refused job never touches
    // the bar.
    JobProgress progress(m_owner, job, kTransferProgressMax);
    outcome.result = SetTRsend(job.unit, &progress, outcome.sent);
    finish(outcome);
}

void SettingsTransfer::runReceiveJob(const LineJob& job)
{
    m_owner.start(job);
    JobOutcome outcome;
    outcome.job = job;
    JobProgress progress(m_owner, job, kTransferProgressMax);
    outcome.result = SetTRecive(job.unit, &progress, outcome.received);
    finish(outcome);
}

void SettingsTransfer::runCopyJob(const LineJob& job)
{
    m_owner.start(job);
    JobOutcome outcome;
    outcome.job = job;
    const int source = job.unit;
    const int destination = job.destination;
    // The dialog checks the units before it queues the job; a job that cannot
    // land asks nothing.
    if (!copyUnitsInRange(source, destination)) {
        outcome.result = TransferResult::Incomplete;
        finish(outcome);
        return;
    }
    // The same progress object carries on from the receive into the send, so the send's steps
    // follow the receive's on the doubled bar.
    JobProgress progress(m_owner, job, kCopyProgressMax);
    outcome.result = SetTRecive(source, &progress, outcome.received);
    // After STOP, or when the source did not answer every item, the store
    // does not hold the source's settings: nothing is copied or sent.
    if (outcome.result == TransferResult::Done) {
        // The destination's store values now hold the source's, and listeners are told that the
        // destination's settings changed before anything is sent.
        copyUnitInStore(m_state, source, destination);
        m_commands.events().settingsChanged(destination);
        // The source's values, judged by the destination's own type and limits.
        const std::string copied = "Received " + unitName(m_state, source) + " and copied it to " +
                                   unitName(m_state, destination) + " in Vantrel. ";
        // An out-of-range destination ends the job as OutOfRange, with the refusal text led by the
        // sentence about the copy in the store.
        if (!refuseOutOfRange(destination, outcome, copied))
            outcome.result = SetTRsend(destination, &progress, outcome.sent);
    }
    finish(outcome);
}

// Registers as a listener of line events, and the destructor unregisters it.
TransferDialog::TransferDialog(ProgramState& state, LineOwner& owner, Prompter* prompter)
    : m_state(state), m_owner(owner), m_prompter(prompter)
{
    m_owner.listen(*this);
}

TransferDialog::~TransferDialog() { m_owner.unlisten(*this); }

void TransferDialog::setNameIndex(int16_t unit) { m_view.NameIndex = unit; }

// Resets the view for a new session and clears the last outcome, so the window shows no earlier
// result.
void TransferDialog::open(int shownUnit)
{
    TransferDialogState& d = m_view;
    d.NameCount = std::clamp<int16_t>(m_state.conditions.UnitCount, 0, kMaxUnits);
    // Example: with 3 units, shownUnit 5 gives -1, meaning no choice in the list.
    d.NameIndex = static_cast<int16_t>(shownUnit >= 0 && shownUnit < d.NameCount ? shownUnit : -1);
    setDialogIdle(d);
    d.ProgressMax = kTransferProgressMax;
    d.ProgressValue = 0;
    m_job.last.reset();
    m_owner.setMode(CommModeValue::Connected);
    d.Visible = true;
}

// The unit resolves -1 to unit 0. With a prompter the owner can explain a refusal to the user.
void TransferDialog::startJob(PendingJobValue job)
{
    const int unit = m_view.NameIndex < 0 ? 0 : m_view.NameIndex; // no choice in the list means the first unit
    const uint32_t id = m_prompter ? m_owner.submit(job, unit, -1, *m_prompter) : m_owner.submit(job, unit);
    // An id of 0 means the owner refused the job, and the view stays as it was.
    if (id == 0)
        return;
    m_job.submitted(id);
    m_jobUnit = unit;
    m_owner.setMode(CommModeValue::Connected);
    m_view.ProgressMax = kTransferProgressMax;
    m_view.ProgressValue = 0;
    setDialogRunning(m_view);
}

void TransferDialog::cmdTRsend() { startJob(PendingJobValue::Send); }

void TransferDialog::cmdTRecive() { startJob(PendingJobValue::Receive); }

void TransferDialog::cmdTRcancel()
{
    // Only this dialog's job: a write waiting for its unit, or another
    // dialog's job, is not this STOP's to end.
    if (m_job.id != 0)
        m_owner.cancel(m_job.id);
    // The controls become enabled again at once, even though a stopped job holds the line until
    // its next request.
    setDialogIdle(m_view);
}

void TransferDialog::cmdTRend()
{
    m_owner.setMode(CommModeValue::Connected);
    m_view.Visible = false;
}

// Events of other jobs are ignored, and so is the text argument: only the bar's maximum and value
// are taken.
void TransferDialog::jobProgress(const LineJob& job, int value, int maximum, const std::string&)
{
    if (!m_job.is(job))
        return;
    m_view.ProgressMax = maximum;
    m_view.ProgressValue = value;
    if (changed)
        changed();
}

void TransferDialog::jobEnded(const JobOutcome& outcome)
{
    // Only the ending of this dialog's own job is taken. m_job.ended decides that and records the
    // outcome that lastOutcome returns.
    if (!m_job.ended(outcome))
        return;
    setDialogIdle(m_view);
    // After STOP the bar keeps its value until the next job.
    if (outcome.result != TransferResult::Stopped)
        m_view.ProgressValue = 0;
    if (changed)
        changed();
}

} // namespace vantrel
