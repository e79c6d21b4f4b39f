// How each unit fares on the line, and the frames that went over it. The
// request layer tells it which unit and item a request is for; the library's
// frame hook tells it every frame and what became of it. It runs on the line's
// thread; windows read copies (snapshots) from theirs.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

class StdCommClient;

constexpr int kHealthUnits = 32;

// What became of one frame, as the library reports it.
enum class FrameKind : int8_t {
    Sent = 0,      // a request handed to the line
    Reply = 1,     // a whole reply with a right check code (ACK, NAK or other)
    BadCheck = 2,  // a whole reply whose check code is wrong
    OtherItem = 3, // a whole read reply for another item, passed over
    NoReply = 4,   // the time-out passed before a reply was whole (bytes: what came)
    // Not frames but the line's own turns, kept in the same order: bytes hold
    // the words ("COM1: Input/output error").
    LineLost = 5,
    LineOpened = 6,
};
inline bool isLineTurn(FrameKind kind) { return kind == FrameKind::LineLost || kind == FrameKind::LineOpened; }

// The kind of a request's failure, for "last failure".
enum class FailureKind : int8_t { None = 0, NoReply, BadCheck, OtherItem, Refused, LineLost };

struct Frame {
    uint64_t seq = 0;   // 1, 2, ... in the order seen; never reused
    int64_t wallMs = 0; // milliseconds since the epoch, local time shown
    FrameKind kind = FrameKind::Sent;
    int8_t unit = -1;      // 0..31; -1 outside a request
    int32_t item = -1;     // the request's item number; -1 outside a request
    int16_t attempt = 0;   // 1 for a request's first try; 0 for a line turn
    int64_t elapsedUs = 0; // request handed over -> this frame's last character (0 for Sent)
    std::string bytes;
    bool operator==(const Frame&) const = default;
};

// One unit's counters. Attempts that failed count in the kind of failure; a
// request that was tried again counts one retry per repeat.
struct UnitCounters {
    uint64_t requests = 0;
    uint64_t acknowledged = 0;
    uint64_t refused = 0;
    uint64_t noReply = 0;
    uint64_t badCheck = 0;
    uint64_t otherItem = 0;
    uint64_t retries = 0;
    uint64_t lineLost = 0;
    FailureKind lastFailure = FailureKind::None;
    int64_t lastFailureMs = 0; // wall time, ms since the epoch; 0 never
};

// A unit's counters with its figures over the last minute.
struct UnitHealth {
    UnitCounters counters;
    uint64_t attemptsLastMinute = 0;
    uint64_t failedLastMinute = 0;        // attempts without a good reply, and refusals
    std::optional<int64_t> replyMedianUs; // of the good replies of the last minute
    std::optional<int64_t> replyWorstUs;
    double failureRate() const
    {
        return attemptsLastMinute == 0 ? 0.0 : static_cast<double>(failedLastMinute) / attemptsLastMinute;
    }
};

const char* frameKindText(FrameKind kind);
const char* failureKindText(FailureKind kind);

// One frame as a line of text, tab-separated: time (yyyy-MM-dd HH:mm:ss.zzz,
// local), direction ("->" sent, "<-" received, "--" a line turn), unit (0..31
// or "-"), item (4 hex digits or "-"), attempt, outcome, elapsed ms (three
// decimals), the bytes as hex, the bytes as text with control characters by
// name ("<STX>"; a line turn's words as they are). A saved file starts with
// kFrameFileHeader; files saved before it existed have no header, number
// units from 1 and give elapsed times in µs (FrameLineForm::Unheaded).
// parseFrameLine takes a line back (seq is not kept: 0); nullopt for a line
// of another form.
extern const char* const kFrameFileHeader;
enum class FrameLineForm { Headed, Unheaded };
std::string formatFrameLine(const Frame& frame);
std::optional<Frame> parseFrameLine(const std::string& line, FrameLineForm form = FrameLineForm::Headed);
// A saved file's frames, in the form its first line tells; reading stops at
// the first line of another form.
struct FrameFile {
    std::vector<Frame> frames;
    FrameLineForm form = FrameLineForm::Headed;
    int badLine = 0; // that line, counted from 1; 0: every line read
};
FrameFile parseFrameFile(const std::string& text);
// The bytes as text, control characters by name: "<STX>01 R..<ETX>".
std::string frameText(const std::string& bytes);
std::string frameHex(const std::string& bytes);

class LineHealth {
public:
    static constexpr size_t kRingFrames = 20000;
    static constexpr int64_t kWindowMs = 60000;

    // `nowMs`: the wall clock in ms since the epoch (injected for tests).
    explicit LineHealth(std::function<int64_t()> nowMs = {});

    // The request layer, on the line's thread: the request about to go on the
    // line, and how it ended (its reply text as RWcomm returned it; lineLost
    // when the line went down under it).
    void beginRequest(int unit, int item);
    void endRequest(const std::string& reply, bool lineLost = false);
    // The library's frame hook, on the line's thread.
    void frame(FrameKind kind, int attempt, int64_t elapsedUs, const char* bytes, size_t length);
    // The line went down under a request or opened again: a row among the
    // frames, in the order it happened. Any thread.
    void lineTurned(FrameKind turn, const std::string& words);

    // Any thread.
    std::array<UnitHealth, kHealthUnits> snapshot() const;
    // Frames with seq > after, oldest first (at most the ring's size).
    std::vector<Frame> framesAfter(uint64_t after) const;
    uint64_t lastSeq() const;
    // The clock the counters go by: the windows' "now" for the last minute.
    int64_t nowMs() const { return m_nowMs(); }
    void reset(); // every unit's counters and minute figures; the ring stays
    void resetUnit(int unit);

    // Called on the line's thread with each frame as it is kept (the log's
    // frames category). Set before the line starts.
    void setFrameListener(std::function<void(const Frame&)> listener);

private:
    void keepRequestInFlight(); // under the mutex
    // One second of a unit's last minute. The reply times keep their
    // capacity when the bucket is reused, so a steady line allocates nothing.
    struct Second {
        int64_t second = INT64_MIN; // wall seconds since the epoch; INT64_MIN empty
        uint32_t attempts = 0;
        uint32_t failed = 0;
        std::vector<int64_t> replyUs;
    };
    static constexpr int kWindowSeconds = static_cast<int>(kWindowMs / 1000);
    struct Unit {
        UnitCounters counters;
        std::array<Second, kWindowSeconds> seconds;
    };

    static size_t bucketOf(int64_t second);
    Second& secondOf(Unit& unit, int64_t nowMs);
    // A failed attempt counts in the second its request went out, where the
    // attempt itself counts: a minute's share stays within 100 %.
    void fail(Unit& unit, FailureKind kind, int64_t nowMs, bool failedAttempt);
    Frame& nextSlot(int64_t nowMs); // under the mutex
    static void clearUnit(Unit& unit);

    std::function<int64_t()> m_nowMs;
    std::function<void(const Frame&)> m_listener;
    mutable std::mutex m_mutex;
    std::array<Unit, kHealthUnits> m_units;
    std::vector<Frame> m_ring; // kRingFrames slots, frame seq in slot (seq - 1) % kRingFrames
    uint64_t m_lastSeq = 0;
    int m_unit = -1; // the request in flight; -1 none
    int m_item = -1;
    int64_t m_attemptMs = 0;      // the current attempt's request went out
    bool m_attemptFailed = false; // counted once, whatever else befalls it
    // The listener's copy of the last frame, reused: the line's thread only.
    Frame m_told;
};

// Feeds `health` with every frame of `comm`'s requests, until the hook is
// set again (an empty one stops it). Set before the line starts.
void reportFrames(StdCommClient& comm, LineHealth& health);

} // namespace vantrel
