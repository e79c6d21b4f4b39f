/*
 * Builds request frames for the units, sends them through the link and files the replies into the
 * program state. Every request passes through send, which asks nothing on a dead line, reports to
 * the optional line health, and turns a port failure into an empty reply, taking the line down
 * when that failure is a lost line. Monitor reads store each acknowledged value by its poll index.
 * Receives walk lists of passes and count the answers in a ReceiveTally that each group hands on
 * to the next. The single write is taken from the owner, prepared first when it is an output
 * limit, and its end is reported back to the owner.
 */
#include "device/device_commands.h"

#include "core/setting_codes.h"
#include "core/setting_origin.h"
#include "core/unit_bits.h"
#include "device/line_health.h"
#include "device/transfer_items.h"
#include "korrin/korrin_comm.h"

namespace vantrel {

namespace {

constexpr char kACK = 0x06;
constexpr char kNAK = 0x15;
constexpr char kESC = 0x1B;

bool acknowledged(const std::string& reply) { return ClassifyReply(reply) == ReplyClass::Ack; }

// The output-limit preparation sends the access item with its code, then reads the model check
// item, whose value decides whether the two prep items are written.
constexpr int kAccessItem = 0x0000;
constexpr const char* kAccessCode = "3A7C";
constexpr int kModelCheckItem = 0x0030;
constexpr int16_t kModelCheckValue = 1183;
constexpr int kPrepItem1 = 0xF7E8;
constexpr int kPrepItem2 = 0xF7EA;

// Setting codes 43 to 47 inclusive are the ones whose writes go through PrepareOutputLimitWrite
// first.
bool isOutputLimitCode(int code) { return code >= 43 && code <= 47; }

} // namespace

ReplyClass ClassifyReply(const std::string& reply)
{
    // An empty reply is None, so no reply at all is told apart from a refusal. Otherwise only the
    // first character decides, so a reply that starts with ACK is Ack whatever follows it.
    if (reply.empty())
        return ReplyClass::None;
    switch (reply[0]) {
    case kNAK: return ReplyClass::Nak;
    case kESC: return ReplyClass::Esc;
    case kACK: return ReplyClass::Ack;
    default: return ReplyClass::Other;
    }
}

std::string hex4(int value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Masking to 16 bits makes negative values come out as their two's-complement digits: -1 gives
    // FFFF, and 0x12345 gives 2345.
    const unsigned v = static_cast<unsigned>(value) & 0xFFFFu;
    return {kDigits[(v >> 12) & 15], kDigits[(v >> 8) & 15], kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

int16_t decodeHex16(const std::string& digits)
{
    unsigned v = 0;
    // Reads digits from the left and stops at the first character that is not hex, so "FF,"
    // decodes as FF. A longer run keeps only its last four digits ("12345" gives 0x2345), and an
    // empty string gives 0.
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    // Casting through uint16_t turns 0xFFFF into -1.
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
}

// Unit 0 is a space, unit 1 is '!' and unit 3 is '#'.
std::string unitAddress(int unit) { return std::string(1, static_cast<char>(0x20 + unit)); }

void advance(ProgressSink* progress)
{
    if (progress)
        progress->setValue(progress->value() + 1);
}

void describe(ProgressSink* progress, const ProgramState& state, int unit, const char* stage)
{
    if (!progress)
        return;
    const std::string& name = state.names[static_cast<size_t>(unit)].unit;
    // A unit without a name gets no parentheses.
    progress->setText("Reading unit " + std::to_string(unit) + (name.empty() ? "" : " (" + name + ")") + ": " + stage);
}

ReceiveResult receiveResult(const ReceiveTally& tally)
{
    // Cancellation wins over everything else, even over a tally that has unanswered items.
    if (tally.cancelled)
        return ReceiveResult::Cancelled;
    // A refused item is an answer: the unit lacks it and keeps nothing for it.
    if (tally.silent || tally.asked == 0 || tally.unanswered() != 0)
        return ReceiveResult::Failed;
    // Complete needs at least one item asked and every asked item ACKed or NAKed. For example, 120
    // asked and 120 answered, 5 of them refused, is Complete; 119 answered is Failed.
    return ReceiveResult::Complete;
}

ItemCounts itemCounts(const ReceiveTally& tally) { return {tally.acknowledged, tally.refused, tally.unanswered()}; }

TransferResult transferResult(ReceiveResult result)
{
    switch (result) {
    case ReceiveResult::Complete: return TransferResult::Done;
    case ReceiveResult::Cancelled: return TransferResult::Stopped;
    // Failed, and any other value, becomes Incomplete.
    default: return TransferResult::Incomplete;
    }
}

JobProgress::JobProgress(LineOwner& owner, const LineJob& job, int maximum)
    : m_owner(owner), m_job(job), m_maximum(maximum)
{
    // Tells the owner the starting state at once, so the job shows 0 of maximum with empty text
    // before any pass runs.
    m_owner.progress(m_job, 0, m_maximum, m_text);
}

// Each setter reports the whole triple, so the owner always sees the current value, maximum and
// text together.
void JobProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    m_owner.progress(m_job, m_value, m_maximum, m_text);
}

void JobProgress::setValue(int value)
{
    m_value = value;
    m_owner.progress(m_job, m_value, m_maximum, m_text);
}

void JobProgress::setText(const std::string& text)
{
    m_text = text;
    m_owner.progress(m_job, m_value, m_maximum, m_text);
}

std::string unitName(const ProgramState& state, int unit)
{
    // A unit out of range or without a name falls back to "unit N", so a message never shows an
    // empty name.
    if (!validUnit(unit))
        return "unit " + std::to_string(unit);
    const std::string& name = state.names[unit].unit;
    return name.empty() ? "unit " + std::to_string(unit) : name;
}

std::string receiveFailedMessage(const ProgramState& state, int unit)
{
    return "The setting values of " + unitName(state, unit) +
           " could not be received. The values shown are not the unit's.";
}

std::string writeGivenUpMessage(const ProgramState& state, int unit, int code)
{
    const std::string head = unitName(state, unit) + " does not answer. ";
    // Codes from RunPatternSelect upward are reported as an operation not carried out; lower codes
    // are reported as an entered value the program keeps.
    if (code >= SettingCode::RunPatternSelect)
        return head + "The operation was not carried out.";
    return head + "The setting value was not written to the unit; the program keeps the value entered.";
}

std::string lineLostMessage(const ProgramState& state)
{
    return "The communication line was lost. " + lineStateText(state.line) + ".";
}

DeviceCommands::DeviceCommands(ProgramState& state, LineOwner& owner, CommLink& link, Host& host)
    : m_state(state), m_owner(owner), m_link(link), m_host(host)
{}

CommRequest DeviceCommands::makeRequest(int unit, const std::string& cmdType, int item, const std::string& data)
{
    // The item goes out as four hex digits, so item 0x80 becomes "0080". Tries is kRequestTries.
    CommRequest r;
    r.Addr = unitAddress(unit);
    r.SubAddr = " ";
    r.CmdType = cmdType;
    r.Item = hex4(item);
    r.Data = data;
    r.Tries = kRequestTries;
    return r;
}

std::string DeviceCommands::send(const std::string& cmdType, int item, const std::string& data, int unit, bool prepare)
{
    const CommRequest r = makeRequest(unit, cmdType, item, data);
    if (lineDown(m_state))
        return {}; // a dead line: no time-outs to wait through
    // The health is told of the start before the wire is used, and of the end on both the reply
    // path and the CommError path.
    if (m_health)
        m_health->beginRequest(unit, item);
    try {
        // Lets go of the gate while this scope lasts (see setGate), so the windows can act while
        // the request is on the wire.
        const WireUnlock onTheWire(m_gate);
        // prepare is false only for the output-limit preparation, which sets the time-out and
        // clears both buffers once before its requests.
        if (prepare) {
            m_link.setTimeOut(kRequestTimeOutMs);
            m_link.RecvBufClear();
            m_link.SendBufClear();
        }
        std::string reply = m_link.RWcomm(r.Addr, r.SubAddr, r.CmdType, r.Item, r.Data, r.Tries);
        if (m_health)
            m_health->endRequest(reply);
        return reply;
    } catch (const CommError& error) {
        // A lost line fails every unit at once; any other port failure is
        // no reply, like a silent unit.
        const bool lost = error.number == KORRIN_ERR_LINE_LOST;
        if (m_health)
            m_health->endRequest({}, lost);
        if (lost)
            loseLine(error);
        return {};
    }
}

// The owner is given the system's reason when the error carries one, and its description
// otherwise.
void DeviceCommands::loseLine(const CommError& error)
{
    // The owner tells it once, as the line goes down; the write waiting is dropped with it.
    m_owner.lineDown(LineStatus::Lost, error.reason.empty() ? error.description : error.reason);
}

std::string DeviceCommands::request(int unit, const std::string& cmdType, int item, const std::string& data)
{
    return send(cmdType, item, data, unit, true);
}

void DeviceCommands::storeMonitorValue(int unit, int pollItem, int16_t value)
{
    DeviceRow& d = m_state.devices[unit];
    // The poll index, not the item number, picks the field. Index 9 is the read of
    // kMonitorItems[9], item 0x0C, which goes into ManualMV.
    switch (pollItem) {
    case kPvPollItem: d.PV = value; break;
    case 1: d.MV1 = value; break;
    case 2: d.MV2 = value; break;
    case kSvPollItem: d.SV = value; break;
    case 4: d.StepTime = value; break;
    case 5: d.PatternStep = value; break;
    case 6: d.AlarmBits = value; break;
    case 7: d.TimeSignalBits = value; break;
    case kStatusPollItem: {
        d.Status = value;
        events().statusRead(unit);
        const bool tuning = hasStatus(value, StatusBit::AutoTuning);
        // AutoTuneWatch steps from 0 to 1 when tuning is seen, and from 1 to 2 when tuning is seen
        // to have ended. Nothing here moves it back from 2.
        if (tuning && d.AutoTuneWatch == 0)
            d.AutoTuneWatch = 1;
        else if (!tuning && d.AutoTuneWatch == 1)
            d.AutoTuneWatch = 2;
        break;
    }
    case kManualMVPollItem:
        // A value the user is adjusting is not overwritten by the device.
        if (d.ManualMVSync && m_owner.pendingJob() == PendingJobValue::None)
            d.ManualMV = value;
        break;
    case 10: d.RunPattern = value; break;
    default: break;
    }
}

ReplyClass DeviceCommands::readMonitorItem(int unit, int pollItem)
{
    // kMonitorItems maps the poll index to its item. The command type is a single space, as for
    // every read in this code.
    const std::string reply = request(unit, " ", kMonitorItems[pollItem]);
    const ReplyClass answer = ClassifyReply(reply);
    // Any answer other than ACK marks the unit failed and leaves its stored values and its read
    // mask as they were.
    if (answer != ReplyClass::Ack) {
        m_state.devices[unit].CommFailed = true;
        return answer;
    }
    m_state.devices[unit].CommFailed = false;
    m_state.devices[unit].NeverRead = false;
    // There is one bit per poll index, so a read of index 8 sets bit 0x100.
    m_state.devices[unit].ReadSinceOpen |= static_cast<uint16_t>(1u << pollItem);
    storeMonitorValue(unit, pollItem, decodeHex16(m_link.GetNData(reply, 0)));
    return answer;
}

bool DeviceCommands::passOver(int unit, ReplyClass answer)
{
    // A down line or a unit out of range returns false and leaves AskedOneItem as it was.
    if (lineDown(m_state) || !validUnit(unit))
        return false;
    DeviceRow& d = m_state.devices[unit];
    // The flag is set on every call, so it clears once the unit gives any answer other than None,
    // or once the option is off.
    d.AskedOneItem = answer == ReplyClass::None && m_state.pollOptions.AskSilentOnce;
    return d.AskedOneItem;
}

void DeviceCommands::ReadAllMonitorItems(ProgressSink* progress)
{
    if (!m_owner.portOpened())
        return;
    // The loop is bounded by both the configured unit count and kMaxUnits.
    for (int u = 0; u < m_state.conditions.UnitCount && u < kMaxUnits; ++u) {
        describe(progress, m_state, u, "monitor values");
        for (int i = 0; i < kMonitorItemCount; ++i) {
            // STOP of the held job too: a refresh between its groups would
            // otherwise read every unit before the job sees it.
            if (jobStopped())
                return;
            const bool skipRest = passOver(u, readMonitorItem(u, i));
            advance(progress);
            if (skipRest) {
                // Also counts the items skipped, so progress still rises by kMonitorItemCount for
                // each unit. If item 0 of 11 goes unanswered, progress jumps 10 more.
                if (progress)
                    progress->setValue(progress->value() + kMonitorItemCount - 1 - i);
                break;
            }
        }
    }
    // Only a full pass reaches this event; a stopped job returns before it.
    events().monitorRead();
}

// Unlike readMonitorItem, a NAK or any other reply leaves CommFailed as it was; only None and ESC
// set it.
ReplyClass DeviceCommands::receiveRule(int unit, const std::string& reply, int16_t* field)
{
    const ReplyClass answer = ClassifyReply(reply);
    switch (answer) {
    case ReplyClass::None:
    case ReplyClass::Esc: m_state.devices[unit].CommFailed = true; break;
    case ReplyClass::Ack:
        m_state.devices[unit].CommFailed = false;
        if (field)
            *field = decodeHex16(m_link.GetNData(reply, 0));
        break;
    default: break; // NAK or anything else: the stored value stays.
    }
    return answer;
}

void DeviceCommands::ReReadTunedSettings(int unit)
{
    if (!m_owner.portOpened())
        return;
    FixedSettings& f = m_state.settings.unit[unit].fixed;
    // Items 2 to 6 hold these five fields in this order. A refusal or silence sets CommFailed and
    // leaves the field as it was.
    int16_t* fixedFields[5] = {&f.FP, &f.FI, &f.FD, &f.FArw, &f.FPb};
    for (int k = 0; k < 5; ++k) {
        const std::string reply = request(unit, " ", 0x0002 + k);
        if (acknowledged(reply)) {
            m_state.devices[unit].CommFailed = false;
            *fixedFields[k] = decodeHex16(m_link.GetNData(reply, 0));
        } else {
            m_state.devices[unit].CommFailed = true;
        }
    }
    for (int b = 0; b < kBlocks; ++b) {
        BlockSettings& bl = m_state.settings.unit[unit].block[b];
        int16_t* fields[5] = {&bl.P, &bl.I, &bl.D, &bl.Arw, &bl.PB};
        for (int k = 0; k < 5; ++k) {
            // The items of block b start at 0x2000 + b * 0x100, so field index 2 of block 2 is
            // item 0x2202.
            receiveRule(unit, request(unit, " ", 0x2000 + b * 0x100 + k), fields[k]);
        }
    }
    events().monitorRead();
    events().settingsChanged(unit);
}

void DeviceCommands::PrepareOutputLimitWrite(int unit)
{
    // Port errors during this setup are swallowed. The sends below then fail on their own and come
    // back as no reply.
    try {
        m_link.setTimeOut(kRequestTimeOutMs);
        m_link.RecvBufClear();
        m_link.SendBufClear();
    } catch (const CommError&) {
    }
    DeviceRow& d = m_state.devices[unit];

    // This CommFailed value holds only until the model check below sets it again.
    d.CommFailed = !acknowledged(send("P", kAccessItem, kAccessCode, unit, false));

    const std::string model = send("a", kModelCheckItem, {}, unit, false);
    if (!acknowledged(model)) {
        d.CommFailed = true;
        return;
    }
    d.CommFailed = false;
    // Only a unit whose model value differs from kModelCheckValue gets the two prep items written.
    // Their replies are not looked at.
    if (decodeHex16(m_link.GetNData(model, 0)) != kModelCheckValue) {
        send("q", kPrepItem1, "0069", unit, false);
        send("q", kPrepItem2, "FFFB", unit, false);
    }
}

void DeviceCommands::SendWriteRequest()
{
    // A copy: the windows may queue, replace or cancel writes while this one
    // is on the wire, and none of that changes what this request carries.
    const std::optional<WriteRequest> taken = m_owner.takeWrite();
    if (!taken)
        return;
    const WriteRequest w = *taken;
    // A negative item means a code or index that ItemForCode does not map, and the check below
    // drops it.
    const int item = ItemForCode(w.Code, w.Pattern, w.Index);
    if (!m_owner.portOpened() || !validUnit(w.Unit) || item < 0) {
        // Not a unit or not a code any window offers: dropped rather than
        // written to item FFFF.
        m_owner.writeTried(w.Id, WriteEnd::Dropped);
        return;
    }
    const std::string data = hex4(w.Value);
    // writeStarted fires before the preparation and the write itself, so listeners hear of it even
    // when the unit stays silent.
    events().writeStarted(w);
    if (isOutputLimitCode(w.Code))
        PrepareOutputLimitWrite(w.Unit);
    const ReplyClass answer = ClassifyReply(request(w.Unit, "P", item, data));
    std::optional<WriteEnd> end;
    if (answer == ReplyClass::Ack)
        end = WriteEnd::Done;
    else if (answer == ReplyClass::Nak)
        end = WriteEnd::Refused;
    // No reply, ESC or noise: the owner keeps it for its next attempt, or
    // gives it up. Ended already if the line went down under it.
    m_owner.writeTried(w.Id, end);
    // After a ManualOutput write, whatever its end, polling may resume copying the unit's manual
    // value.
    if (w.Code == SettingCode::ManualOutput)
        syncManualOutput(w.Unit);
}

void DeviceCommands::syncManualOutput(int unit)
{
    // Polling shows the unit's manual value again unless another manual
    // write to it still waits.
    for (const WriteRequest& other : m_owner.writes())
        if (other.Unit == unit && other.Code == SettingCode::ManualOutput)
            return;
    m_state.devices[unit].ManualMVSync = true;
}

bool DeviceCommands::jobStopped() const
{
    // Ending the program stops a job between two requests too.
    if (m_owner.quitRequested())
        return true;
    // With no held job, only quitting stops. A held job stops once its STOP has been requested.
    const LineJob* job = m_owner.heldJob();
    return job && m_owner.stopRequested(*job);
}

template <class Passes>
ReceiveTally DeviceCommands::receivePasses(int unit, Passes passes, ProgressSink* progress, bool refreshPerPattern,
                                           ReceiveTally tally)
{
    if (!m_owner.portOpened() || !validUnit(unit) || tally.cancelled || tally.silent)
        return tally;
    // -1 matches no pattern, so with refreshPerPattern set, the first pass always reads the
    // monitor first.
    int lastPattern = -1;
    for (const TransferPass& pass : passes) {
        // Reads the monitor before the first pass of each new pattern, so the monitor views stay
        // current during a long pattern receive.
        if (refreshPerPattern && pass.pattern != lastPattern) {
            lastPattern = pass.pattern;
            if (m_owner.mode() != CommModeValue::NotConnected && !jobStopped())
                ReadAllMonitorItems();
        }
        if (jobStopped()) {
            tally.cancelled = true;
            return tally;
        }
        // A pass without a field asks nothing but still advances progress, so the progress total
        // counts every pass.
        if (pass.field) {
            const ReplyClass answer = receiveRule(unit, request(unit, " ", pass.item), pass.field);
            ++tally.asked;
            tally.answered += answer == ReplyClass::Ack || answer == ReplyClass::Nak;
            tally.acknowledged += answer == ReplyClass::Ack;
            tally.refused += answer == ReplyClass::Nak;
            // Silence is judged only while nothing has answered. After 4 requests with no ACK or
            // NAK the receive gives up, but a single early answer keeps it going through any later
            // silence.
            if (tally.answered == 0 && tally.asked >= kSilentProbeItems)
                tally.silent = true;
        }
        advance(progress);
        if (tally.silent)
            return tally;
    }
    return tally;
}

ReceiveTally DeviceCommands::ReceivePatterns(int unit, ProgressSink* progress, ReceiveTally tally)
{
    // A unit out of range returns the tally unchanged and asks nothing.
    if (!validUnit(unit))
        return tally;
    return receivePasses(unit, patternPasses(m_state.settings.unit[unit]), progress, true, tally);
}

ReceiveTally DeviceCommands::ReceiveBlocks(int unit, ProgressSink* progress, ReceiveTally tally)
{
    if (!validUnit(unit))
        return tally;
    return receivePasses(unit, blockPasses(m_state.settings.unit[unit]), progress, false, tally);
}

ReceiveTally DeviceCommands::ReceiveOtherSettings(int unit, ProgressSink* progress, ReceiveTally tally)
{
    if (!validUnit(unit))
        return tally;
    return receivePasses(unit, otherPasses(m_state.settings.unit[unit]), progress, false, tally);
}

ReceiveTally DeviceCommands::ReceiveFixedSettings(int unit, ProgressSink* progress, ReceiveTally tally)
{
    if (!validUnit(unit))
        return tally;
    return receivePasses(unit, fixedPasses(m_state.settings.unit[unit]), progress, false, tally);
}

ReceiveTally DeviceCommands::ReceiveUnit(int unit, ProgressSink* progress)
{
    // The monitor stays fresh between the groups, except at start-up (the
    // monitor is read right before) and once the receive has ended.
    auto refresh = [this](const ReceiveTally& t) {
        if (m_owner.mode() != CommModeValue::NotConnected && !t.cancelled && !t.silent && !jobStopped())
            ReadAllMonitorItems();
    };
    describe(progress, m_state, unit, "patterns");
    // Each group goes on from the tally of the one before, so a cancel or give-up during patterns
    // leaves the later groups asking nothing.
    ReceiveTally tally = ReceivePatterns(unit, progress);
    refresh(tally);
    describe(progress, m_state, unit, "PID, alarm and output blocks");
    tally = ReceiveBlocks(unit, progress, tally);
    refresh(tally);
    describe(progress, m_state, unit, "other parameters");
    tally = ReceiveOtherSettings(unit, progress, tally);
    refresh(tally);
    describe(progress, m_state, unit, "fixed-value settings");
    tally = ReceiveFixedSettings(unit, progress, tally);
    if (progress)
        progress->setText({});
    return tally;
}

ReceiveResult DeviceCommands::receiveUnitSettings(int unit, ProgressSink* progress, ReceiveTally* tallyOut)
{
    if (!validUnit(unit))
        return ReceiveResult::Failed;
    const ReceiveTally tally = ReceiveUnit(unit, progress);
    const ReceiveResult result = receiveResult(tally);
    // Only a complete receive makes the store the unit's; otherwise the next
    // choice of the unit asks again.
    if (result == ReceiveResult::Complete)
        m_state.settings.UnitsVisitedMask |= 1u << unit;
    // A partial receive with some ACKed items is still marked received, with its completeness flag
    // false. A receive with no ACK leaves the marks untouched.
    if (result == ReceiveResult::Complete || tally.acknowledged > 0)
        markReceived(m_state.settings, unit, result == ReceiveResult::Complete);
    if (tally.acknowledged > 0)
        events().settingsChanged(unit);
    if (tallyOut)
        *tallyOut = tally;
    return result;
}

ReceiveResult DeviceCommands::EnsureUnitSettings(const LineJob& job)
{
    // A unit visited already finishes the job as Done, without starting it and without asking the
    // unit anything.
    if (validUnit(job.unit) && (m_state.settings.UnitsVisitedMask & (1u << job.unit))) {
        // Received whole already: the store holds the unit's values.
        m_owner.finish({job, TransferResult::Done, {}, {}, {}});
        return ReceiveResult::Complete;
    }
    m_owner.start(job);
    // The owner is told kTransferProgressMax as the maximum at once, along with a value of 0.
    JobProgress progress(m_owner, job, kTransferProgressMax);
    ReceiveTally tally;
    const ReceiveResult result = receiveUnitSettings(job.unit, &progress, &tally);
    JobOutcome outcome;
    outcome.job = job;
    outcome.result = transferResult(result);
    outcome.received = itemCounts(tally);
    // The outcome carries the transfer result and the ACK, NAK and unanswered counts, for example
    // 118 acknowledged, 2 refused and 0 unanswered for a complete receive.
    m_owner.finish(outcome);
    return result;
}

} // namespace vantrel
