// Requests to the units: the monitor reads, the single write with its
// preparation, the re-read after auto-tuning and the settings receives.
#pragma once

#include "core/program_state.h"
#include "device/comm_link.h"
#include "device/line_gate.h"
#include "device/line_owner.h"
#include "device/port_device.h"
#include "platform/host.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

class LineHealth;

// One request as it goes to the link.
struct CommRequest {
    std::string Addr;
    std::string SubAddr = " ";
    std::string CmdType;
    std::string Item;
    std::string Data;
    int16_t Tries = 2;
};

enum class ReplyClass : int16_t { Ack = 0, None = 1, Nak = 2, Esc = 3, Other = 4 };

ReplyClass ClassifyReply(const std::string& reply);

// The last four upper-case hex digits of a 16-bit two's-complement value.
std::string hex4(int value);
// A reply's hex data as a 16-bit signed value ("FFFF" is -1, "" is 0).
int16_t decodeHex16(const std::string& digits);
// The address character of a unit: code 20h + index.
std::string unitAddress(int unit);

constexpr int kMonitorItems[kMonitorItemCount] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x0C, 0x3F};
constexpr int kStatusPollItem = 8;
constexpr int kManualMVPollItem = 9;
constexpr int32_t kRequestTimeOutMs = 200;
constexpr int16_t kRequestTries = 2;
// A receive whose first requests all go unanswered (no reply, ESC or noise)
// ends there: the whole unit would take minutes of time-outs.
constexpr int kSilentProbeItems = 4;

std::string lineLostMessage(const ProgramState& state);

// How far a receive got. A NAK is an answer: the unit is there and does not
// have the item (an option not fitted), so its stored value stays.
struct ReceiveTally {
    int asked = 0;
    int answered = 0;       // ACK or NAK
    int acknowledged = 0;   // ACK: the value is stored
    int refused = 0;        // NAK: the stored value stays
    bool cancelled = false; // STOP or the wait window's Cancel between two items
    bool silent = false;    // none of the first requests answered: given up

    // No reply, ESC (bad check code) or noise.
    int unanswered() const { return asked - answered; }
};

enum class ReceiveResult : int16_t {
    Complete,  // every request answered: the store holds the unit's values, refused items their old ones
    Failed,    // a request went unanswered (silent unit, bad check code, noise, closed port)
    Cancelled, // the user ended it, or the program is ending
};

ReceiveResult receiveResult(const ReceiveTally& tally);
ItemCounts itemCounts(const ReceiveTally& tally);
TransferResult transferResult(ReceiveResult result);

// A job's progress told through its owner's events.
class JobProgress final : public ProgressSink {
public:
    JobProgress(LineOwner& owner, const LineJob& job, int maximum);
    void setMaximum(int maximum) override;
    void setValue(int value) override;
    int value() const override { return m_value; }
    void setText(const std::string& text) override;

private:
    LineOwner& m_owner;
    LineJob m_job;
    int m_value = 0;
    int m_maximum = 0;
    std::string m_text;
};

// The unit's channel name for messages.
std::string unitName(const ProgramState& state, int unit);
std::string receiveFailedMessage(const ProgramState& state, int unit);
std::string writeGivenUpMessage(const ProgramState& state, int unit, int code);

class DeviceCommands {
public:
    // Runs on the line's side only; `host` gives the clock and the boxes,
    // what happened goes to the owner's events.
    DeviceCommands(ProgramState& state, LineOwner& owner, CommLink& link, Host& host);

    // One request with the usual preparation (time-out, both buffers cleared);
    // the reply, empty when none came or the port failed.
    std::string request(int unit, const std::string& cmdType, int item, const std::string& data = {});
    // The request as it goes to the link.
    static CommRequest makeRequest(int unit, const std::string& cmdType, int item, const std::string& data);
    // Reads one monitor item of a unit and stores it when acknowledged; what
    // came back (None: no reply at all, or the line is down).
    ReplyClass readMonitorItem(int unit, int pollItem);
    // After a monitor read of a pass: whether the unit's other items wait for
    // the next pass, because the item went unanswered and the polling option
    // asks a silent unit one item a pass. Only silence counts; a line that
    // went down is no unit's silence and changes nothing.
    bool passOver(int unit, ReplyClass answer);
    void storeMonitorValue(int unit, int pollItem, int16_t value);

    // Every unit's monitor items; `progress` (may be null) advances by one an item.
    // Ends between two requests once the held job is stopped or the program ends.
    void ReadAllMonitorItems(ProgressSink* progress = nullptr);
    void ReReadTunedSettings(int unit);
    // The owner's next write, once (see LineOwner::takeWrite).
    void SendWriteRequest();
    void PrepareOutputLimitWrite(int unit);

    // Receives advance `progress` by one per pass (may be null). Each goes on
    // from `tally` (what the receive got so far) and returns it updated; a
    // receive already cancelled or given up asks nothing.
    ReceiveTally ReceivePatterns(int unit, ProgressSink* progress, ReceiveTally tally = {});
    ReceiveTally ReceiveBlocks(int unit, ProgressSink* progress, ReceiveTally tally = {});
    ReceiveTally ReceiveOtherSettings(int unit, ProgressSink* progress, ReceiveTally tally = {});
    ReceiveTally ReceiveFixedSettings(int unit, ProgressSink* progress, ReceiveTally tally = {});
    // The four groups in order, the monitor refreshed between them (not at start-up).
    ReceiveTally ReceiveUnit(int unit, ProgressSink* progress);
    // The on-demand receive the windows queued when a unit was first chosen
    // (the owner's held SettingsRead job), run by the line's tick from its
    // start to its end. A unit visited already is not asked again. Marks it
    // visited and read only when complete; the job's end tells how it went.
    ReceiveResult EnsureUnitSettings(const LineJob& job);
    // The same inside a job already started (the start-up read).
    ReceiveResult receiveUnitSettings(int unit, ProgressSink* progress, ReceiveTally* tally = nullptr);

    // The running job was cancelled, or the program is ending.
    bool jobStopped() const;

    ProgramState& state() { return m_state; }
    LineOwner& owner() { return m_owner; }
    LineEvents& events() { return m_owner.events(); }
    Host& host() { return m_host; }
    CommLink& link() { return m_link; }
    // The gate the line's thread holds, let go while each request is on the
    // wire: the windows act then, and between ticks.
    void setGate(LineGate* gate) { m_gate = gate; }
    // Told of every request's unit, item and end, for the per-unit counters.
    // The requests' counters and frames, and the line's turns among them.
    void setLineHealth(LineHealth* health)
    {
        m_health = health;
        m_owner.setLineHealth(health);
    }

private:
    std::string send(const std::string& cmdType, int item, const std::string& data, int unit, bool prepare);
    ReplyClass receiveRule(int unit, const std::string& reply, int16_t* field);
    template <class Passes>
    ReceiveTally receivePasses(int unit, Passes passes, ProgressSink* progress, bool refreshPerPattern,
                               ReceiveTally tally);
    void loseLine(const CommError& error);
    void syncManualOutput(int unit);

    ProgramState& m_state;
    LineOwner& m_owner;
    CommLink& m_link;
    Host& m_host;
    LineGate* m_gate = nullptr;
    LineHealth* m_health = nullptr;
};

void advance(ProgressSink* progress);
// "Reading unit 3 (Kiln): <stage>" on the progress, when there is one.
void describe(ProgressSink* progress, const ProgramState& state, int unit, const char* stage);

} // namespace vantrel
