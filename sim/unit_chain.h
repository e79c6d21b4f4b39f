// The units on the line: routes each received frame to its unit and says what
// to log and what to answer. No I/O and no clock of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codec.h"
#include "unit_model.h"

namespace kv310sim {

inline constexpr int kMaxUnits = 32;

// A unit that stops answering for a while and comes back: seconds of the model clock.
struct SilentSpan {
    int unit = 0;
    double from = 0;
    double until = 0;
    bool operator==(const SilentSpan&) const = default;
};

// Items `from` through `to` of a unit, item numbers as on the wire.
struct ItemSpan {
    int unit = 0;
    int from = 0;
    int to = 0;
    bool operator==(const ItemSpan&) const = default;
};

enum class ReplyKind { Ack, Nak, None, Bad };

struct FrameOutcome {
    int unit = -1;              // unit index, or -1 when the frame names no configured unit
    std::string command = "--"; // the command character as two hex digits
    std::string item = "----";  // the item characters as received
    std::string data;           // the data characters as received (empty: none)
    ReplyKind kind = ReplyKind::None;
    std::string reply; // bytes to send; empty for None and Bad
};

// The reply of one unit to a request addressed to it.
std::string respond(UnitModel& unit, const Request& req);

class UnitChain {
public:
    UnitChain(const std::vector<UnitVariant>& variants, const std::vector<int>& silent);

    int size() const { return static_cast<int>(m_units.size()); }
    UnitModel& unit(int index) { return m_units[static_cast<std::size_t>(index)]; }

    // A complete frame, STX through ETX, received when the model clock reads
    // `modelNow` seconds. The addressed unit is first brought up to that time.
    FrameOutcome handleFrame(std::string_view frame, double modelNow);
    // Spans in which a unit stays silent although it is not in `silent`.
    void setSilentSpans(std::vector<SilentSpan> spans) { m_silentSpans = std::move(spans); }
    bool silentAt(int unit, double modelNow) const;
    // A unit that leaves the first `count` requests addressed to it unanswered
    // and then comes back, whatever the time: for tests that must not race a clock.
    void setSilentFirst(int unit, long count);
    // Items a unit answers with NAK whatever the command, like a unit without
    // the option they belong to.
    void setRefusedItems(std::vector<ItemSpan> refused) { m_refused = std::move(refused); }
    // Items a unit leaves unanswered, as if their requests never reached it.
    void setUnansweredItems(std::vector<ItemSpan> unanswered) { m_unanswered = std::move(unanswered); }

    // A frame cut short by a new STX or by its length.
    FrameOutcome abortedFrame(std::string_view partial) const;

private:
    int unitIndex(char address) const;
    void describe(const Request& req, FrameOutcome& out) const;

    std::vector<UnitModel> m_units;
    std::vector<double> m_modelTime;
    std::vector<bool> m_silent;
    std::vector<SilentSpan> m_silentSpans;
    std::vector<long> m_silentFirst; // per unit: requests still to leave unanswered
    std::vector<ItemSpan> m_refused;
    std::vector<ItemSpan> m_unanswered;
};

} // namespace kv310sim
