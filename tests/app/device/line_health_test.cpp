/*
 * Tests LineHealth, the per-unit record of a serial line's requests, against a clock the fixture
 * turns by hand. A test opens a request with beginRequest, feeds its frames through frame, and
 * closes it with endRequest; then it reads the all-time counters, the one-minute windows of
 * attempts, failures and reply times, and the ring of numbered frames. Other tests cover line
 * turns, reset, and reads made while another thread writes. The rest checks the tab-separated
 * frame line and the frame file against their parsers, and checks that LineOwner writes its turns
 * into the ring.
 */
#include "device/line_health.h"

#include "device/line_owner.h"

#include "zone_guard.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <thread>
#include <vector>

using namespace vantrel;
using test::kCentralEurope;
using test::ZoneGuard;

namespace {

// kAck and kNak are one code byte followed by "01". Which one a request ends with decides whether
// it counts as acknowledged or as refused.
const std::string kStx = "\x02", kEtx = "\x03", kAckChar = "\x06";
const std::string kAck = kAckChar + "01";
const std::string kNak = "\x15" + std::string("01");

// The fixture's clock starts here, so the wallMs values expected below are offsets from this
// instant.
constexpr int64_t kStartMs = 1719830096789; // 2024-07-01 10:34:56.789 UTC

// One call to LineHealth::frame. elapsedUs and bytes default to zero and empty, so a Sent step
// needs only its kind and attempt.
struct Step {
    FrameKind kind;
    int attempt;
    int64_t elapsedUs = 0;
    std::string bytes = {};
};

// A line with a hand-turned clock.
class LineHealthTest : public ::testing::Test {
protected:
    // Milliseconds read by LineHealth through the lambda below. Nothing advances it except a test,
    // so the one-minute windows move only when a test adds to it.
    int64_t now = kStartMs;
    LineHealth health{[this] { return now; }};

    // Sends frames with no beginRequest or endRequest around them. Used alone, it produces frames
    // outside any request.
    void play(const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
            health.frame(s.kind, s.attempt, s.elapsedUs, s.bytes.data(), s.bytes.size());
    }
    // Wraps the steps in one request. The reply string and lineLost decide the request's outcome,
    // and lineLost defaults to false as it does for most requests.
    void request(int unit, int item, const std::vector<Step>& steps, const std::string& reply, bool lineLost = false)
    {
        health.beginRequest(unit, item);
        play(steps);
        health.endRequest(reply, lineLost);
    }
};

// requests, acknowledged, refused, noReply, badCheck, otherItem, retries, lineLost
using Counts = std::array<uint64_t, 8>;
// Flattens the counters in the order of the comment above, so one EXPECT_EQ compares all eight and
// prints them together. lastFailure and lastFailureMs are checked apart.
Counts counts(const UnitCounters& c)
{
    return {c.requests, c.acknowledged, c.refused, c.noReply, c.badCheck, c.otherItem, c.retries, c.lineLost};
}

} // namespace

// Each case is one request to unit 4, item 0x83. In "dropped reply, good retry", the NoReply frame
// adds one noReply and the second Sent adds one retry. The kAck reply then adds one
// acknowledgement: two attempts, one failed. An OtherItem frame adds to otherItem and sets
// lastFailure, but its attempt still ends well, so that case has zero failed.
TEST_F(LineHealthTest, CountsEachRequestByWhatBecameOfItsAttempts)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string reply;
        bool lineLost;
        Counts expected;
        FailureKind lastFailure;
        // The expected attemptsLastMinute and failedLastMinute of unit 4 after the request.
        uint64_t attempts, failed;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"dropped reply, good retry",
         {{FrameKind::Sent, 1}, {FrameKind::NoReply, 1, 200000}, {FrameKind::Sent, 2}, {FrameKind::Reply, 2, 9000, kAck}},
         kAck, false, {1, 1, 0, 1, 0, 0, 1, 0}, FailureKind::NoReply, 2, 1},
        {"corrupted reply, good retry",
         {{FrameKind::Sent, 1}, {FrameKind::BadCheck, 1, 9000, kAck}, {FrameKind::Sent, 2}, {FrameKind::Reply, 2, 9000, kAck}},
         kAck, false, {1, 1, 0, 0, 1, 0, 1, 0}, FailureKind::BadCheck, 2, 1},
        {"refused",
         {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, 8000, kNak}},
         kNak, false, {1, 0, 1, 0, 0, 0, 0, 0}, FailureKind::Refused, 1, 1},
        {"another item's reply, then its own",
         {{FrameKind::Sent, 1}, {FrameKind::OtherItem, 1, 8000, kAck}, {FrameKind::Reply, 1, 16000, kAck}},
         kAck, false, {1, 1, 0, 0, 0, 1, 0, 0}, FailureKind::OtherItem, 1, 0},
        {"line lost",
         {{FrameKind::Sent, 1}},
         "", true, {1, 0, 0, 0, 0, 0, 0, 1}, FailureKind::LineLost, 1, 0},
        {"never answered",
         {{FrameKind::Sent, 1}, {FrameKind::NoReply, 1, 200000}, {FrameKind::Sent, 2}, {FrameKind::NoReply, 2, 200000}},
         "", false, {1, 0, 0, 2, 0, 0, 1, 0}, FailureKind::NoReply, 2, 2},
        {"bad check code to the end",
         {{FrameKind::Sent, 1}, {FrameKind::BadCheck, 1, 9000, "\x06x"}, {FrameKind::Sent, 2}, {FrameKind::BadCheck, 2, 9000, "\x06x"}},
         "\x1b", false, {1, 0, 0, 0, 2, 0, 1, 0}, FailureKind::BadCheck, 2, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counters between cases. The ring keeps its frames, so lastSeq is taken first
        // to pick out only this case's frames.
        health.reset();
        const uint64_t before = health.lastSeq();
        // Each case ends in some failure, so lastFailureMs must equal this moved clock and not the
        // previous case's time.
        now += 1000;
        request(4, 0x83, c.steps, c.reply, c.lineLost);

        const auto snapshot = health.snapshot();
        const UnitHealth& unit = snapshot[4];
        EXPECT_EQ(counts(unit.counters), c.expected);
        EXPECT_EQ(unit.counters.lastFailure, c.lastFailure);
        EXPECT_EQ(unit.counters.lastFailureMs, now);
        EXPECT_EQ(unit.attemptsLastMinute, c.attempts);
        EXPECT_EQ(unit.failedLastMinute, c.failed);
        // A request touches only its own unit's counters.
        for (int other = 0; other < kHealthUnits; ++other) {
            if (other != 4) {
                EXPECT_EQ(counts(snapshot[other].counters), Counts{}) << other;
            }
        }

        // Each step becomes one frame, in order, tagged with the open request's unit and item.
        const auto frames = health.framesAfter(before);
        ASSERT_EQ(frames.size(), c.steps.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].unit, 4);
            EXPECT_EQ(frames[i].item, 0x83);
            EXPECT_EQ(frames[i].kind, c.steps[i].kind);
            EXPECT_EQ(frames[i].attempt, c.steps[i].attempt);
            EXPECT_EQ(frames[i].bytes, c.steps[i].bytes);
        }
    }
}

// A frame is tagged with a unit only between beginRequest and endRequest, and only for a unit in
// range.
TEST_F(LineHealthTest, FramesOutsideARequestBelongToNoUnit)
{
    request(2, 0x80, {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, 5000, kAck}}, kAck);
    // A late reply after its request ended, and a frame for a unit out of range.
    play({{FrameKind::NoReply, 1, 300000, "\x06"}});
    // Index kHealthUnits is one past the last unit the snapshot holds, as the loop over 0 to
    // kHealthUnits shows.
    request(kHealthUnits, 0x80, {{FrameKind::Sent, 1}}, "");

    // The first request made frames 1 and 2, so only the late NoReply and the out-of-range Sent
    // follow them.
    const auto frames = health.framesAfter(2);
    ASSERT_EQ(frames.size(), 2u);
    for (const Frame& f : frames) {
        EXPECT_EQ(f.unit, -1);
        EXPECT_EQ(f.item, -1);
    }
    const auto snapshot = health.snapshot();
    // The late NoReply adds no noReply, so unit 2 has no failure and no failure time.
    EXPECT_EQ(counts(snapshot[2].counters), (Counts{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(snapshot[2].counters.lastFailure, FailureKind::None);
    EXPECT_EQ(snapshot[2].counters.lastFailureMs, 0);
}

// Trace: at the start, replies of 10 and 30 ms and one failed request; 30 s later, replies of 20
// and 50 ms. That makes five attempts with one failure, a rate of 0.2. The no-reply adds no reply
// time.
TEST_F(LineHealthTest, ReplyTimesAndFailuresCoverTheLastMinuteOnly)
{
    auto exchange = [this](int64_t replyUs) {
        request(0, 0x80, {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, replyUs, kAck}}, kAck);
    };
    exchange(10000);
    exchange(30000);
    request(0, 0x80, {{FrameKind::Sent, 1}, {FrameKind::NoReply, 1, 200000}}, "");
    now += 30000;
    exchange(20000);
    exchange(50000);

    UnitHealth unit = health.snapshot()[0];
    EXPECT_EQ(unit.attemptsLastMinute, 5u);
    EXPECT_EQ(unit.failedLastMinute, 1u);
    EXPECT_DOUBLE_EQ(unit.failureRate(), 0.2);
    // The median of an even count is the mean of the middle two: (20000 + 30000) / 2.
    EXPECT_EQ(unit.replyMedianUs, 25000); // of 10, 20, 30 and 50 ms
    EXPECT_EQ(unit.replyWorstUs, 50000);

    // The first second's samples are more than a minute old.
    now += 31000;
    // At 61 s after the start, only the two samples from 30 s remain: one attempt each, with a
    // median of (20000 + 50000) / 2.
    unit = health.snapshot()[0];
    EXPECT_EQ(unit.attemptsLastMinute, 2u);
    EXPECT_EQ(unit.failedLastMinute, 0u);
    EXPECT_EQ(unit.replyMedianUs, 35000);
    EXPECT_EQ(unit.replyWorstUs, 50000);

    // At 91 s the samples from 30 s are 61 s old, so the window is empty and the reply times are
    // absent rather than zero.
    now += 30000;
    unit = health.snapshot()[0];
    EXPECT_EQ(unit.attemptsLastMinute, 0u);
    EXPECT_EQ(unit.failureRate(), 0.0);
    EXPECT_FALSE(unit.replyMedianUs);
    EXPECT_FALSE(unit.replyWorstUs);
    // The counters are for all time.
    EXPECT_EQ(counts(unit.counters), (Counts{5, 4, 0, 1, 0, 0, 0, 0}));

    // A second's slot reused a minute later starts from nothing.
    exchange(7000);
    // Only the new sample counts: the one taken 61 s before in a reused slot must not come back.
    unit = health.snapshot()[0];
    EXPECT_EQ(unit.attemptsLastMinute, 1u);
    EXPECT_EQ(unit.replyMedianUs, 7000);
    EXPECT_EQ(unit.replyWorstUs, 7000);
}

// An attempt and its failure count in the second the attempt began: a unit
// that never answers fails 100 % of its last minute, never more, whichever
// second the minute begins in.
TEST_F(LineHealthTest, AFailureCountsInTheSecondItsAttemptBegan)
{
    // Each request's attempt begins at one clock time and its failure lands 200 ms later, often
    // across a second's edge. failed must equal attempts after every request. Over 400 requests
    // the clock runs past several minutes, so old seconds also leave the window while the test
    // runs.
    struct Case {
        const char* name;
        std::vector<Step> steps; // one request's frames, 200 ms apart
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"no reply",
         {{FrameKind::Sent, 1}, {FrameKind::NoReply, 1, 200000}, {FrameKind::Sent, 2}, {FrameKind::NoReply, 2, 200000}},
         ""},
        {"bad check code", {{FrameKind::Sent, 1}, {FrameKind::BadCheck, 1, 200000, kAck}}, ""},
        {"refused", {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, 200000, kNak}}, kNak},
        {"other item, then none",
         {{FrameKind::Sent, 1}, {FrameKind::OtherItem, 1, 100000, kAck}, {FrameKind::NoReply, 1, 200000}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        health.reset();
        // A failure stamped in its own second would land here in the next one, so the minute could
        // show more failures than attempts.
        now = kStartMs; // .789 into its second: most failures land in the next one
        for (int i = 0; i < 400; ++i) {
            health.beginRequest(3, 0x80);
            for (const Step& step : c.steps) {
                health.frame(step.kind, step.attempt, step.elapsedUs, step.bytes.data(), step.bytes.size());
                // A Sent frame takes no clock time, so each attempt starts at the current now and
                // its outcome follows 200 ms later.
                now += step.kind == FrameKind::Sent ? 0 : 200;
            }
            health.endRequest(c.reply);
            // The odd 37 ms gap shifts each request's start within its second, so start and end
            // straddle second boundaries on varying rounds.
            now += 37;
            const UnitHealth unit = health.snapshot()[3];
            ASSERT_EQ(unit.failedLastMinute, unit.attemptsLastMinute) << "request " << i;
        }
    }
}

// The line's turns are rows among the frames, in the order they came, and
// belong to no unit.
TEST_F(LineHealthTest, TheLineTurnsAreKeptAmongTheFrames)
{
    // The listener must be told every row the ring keeps, turns included, and nothing else.
    std::vector<Frame> told;
    health.setFrameListener([&](const Frame& f) { told.push_back(f); });
    request(1, 0x80, {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, 5000, kAck}}, kAck);
    now += 10;
    // Each tab, CR and LF in the text becomes a space, so "gone\tfor\r\nnow" is kept as "gone for
    // now".
    health.lineTurned(FrameKind::LineLost, "COM1: gone\tfor\r\nnow");
    now += 3000;
    health.lineTurned(FrameKind::LineOpened, "COM1");
    // A non-turn kind given to lineTurned is dropped, as is a turn kind given to frame. Only the
    // request's two frames and the two turns remain.
    health.lineTurned(FrameKind::Reply, "not a turn");
    // The library cannot pass a turn off as a frame.
    health.frame(FrameKind::LineLost, 0, 0, "x", 1);

    const std::vector<Frame> frames = health.framesAfter(0);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].kind, FrameKind::LineLost);
    EXPECT_EQ(frames[2].bytes, "COM1: gone for  now"); // one line in a saved file
    EXPECT_EQ(frames[2].unit, -1);
    // Turns take the next sequence numbers after the request's two frames.
    EXPECT_EQ(frames[2].seq, 3u);
    EXPECT_EQ(frames[2].wallMs, kStartMs + 10);
    EXPECT_EQ(frames[3].kind, FrameKind::LineOpened);
    EXPECT_EQ(frames[3].bytes, "COM1");
    EXPECT_EQ(told, frames);
    EXPECT_EQ(counts(health.snapshot()[1].counters), (Counts{1, 1, 0, 0, 0, 0, 0, 0}));
}

// More frames than the ring holds: the listener hears each one, and the ring keeps only the newest
// kRingFrames.
TEST_F(LineHealthTest, TheRingKeepsTheLastFramesAndTellsEach)
{
    std::vector<uint64_t> told;
    health.setFrameListener([&told](const Frame& f) { told.push_back(f.seq); });
    // Five beyond the ring's size, so frames 1 to 5 are overwritten and the oldest kept frame is
    // 6.
    const size_t pushed = LineHealth::kRingFrames + 5;
    for (size_t i = 1; i <= pushed; ++i) {
        const std::string bytes = std::to_string(i);
        health.frame(FrameKind::Sent, 1, 0, bytes.data(), bytes.size());
    }
    EXPECT_EQ(health.lastSeq(), pushed);
    ASSERT_EQ(told.size(), pushed);
    EXPECT_EQ(told.front(), 1u);
    EXPECT_EQ(told.back(), pushed);

    const auto all = health.framesAfter(0);
    ASSERT_EQ(all.size(), LineHealth::kRingFrames);
    EXPECT_EQ(all.front().seq, 6u);
    EXPECT_EQ(all.front().bytes, "6");
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(all[i].seq, all[i - 1].seq + 1);
    EXPECT_EQ(all.back().bytes, std::to_string(pushed));

    // framesAfter(n) returns the kept frames whose seq is greater than n, oldest first.
    const auto newest = health.framesAfter(pushed - 2);
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0].seq, pushed - 1);
    EXPECT_EQ(newest[1].seq, pushed);
    EXPECT_TRUE(health.framesAfter(pushed).empty());
}

// resetUnit clears one unit's counters and windows, and reset clears all of them. Neither touches
// the ring or its numbering.
TEST_F(LineHealthTest, ResetClearsTheCountersButNotTheRing)
{
    request(1, 0x81, {{FrameKind::Sent, 1}, {FrameKind::NoReply, 1, 200000}}, "");
    request(3, 0x81, {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, 9000, kNak}}, kNak);
    health.resetUnit(1);
    auto snapshot = health.snapshot();
    EXPECT_EQ(counts(snapshot[1].counters), Counts{});
    EXPECT_EQ(snapshot[1].attemptsLastMinute, 0u);
    EXPECT_EQ(snapshot[3].counters.refused, 1u);

    health.reset();
    snapshot = health.snapshot();
    for (const UnitHealth& unit : snapshot) {
        EXPECT_EQ(counts(unit.counters), Counts{});
        EXPECT_EQ(unit.counters.lastFailure, FailureKind::None);
        EXPECT_EQ(unit.attemptsLastMinute, 0u);
        EXPECT_EQ(unit.failedLastMinute, 0u);
        EXPECT_FALSE(unit.replyWorstUs);
    }
    // The two requests above left four frames, numbered 1 to 4.
    EXPECT_EQ(health.lastSeq(), 4u);
    EXPECT_EQ(health.framesAfter(0).size(), 4u);

    // A reset while a request is on the wire: its end still balances.
    health.beginRequest(2, 0x80);
    health.reset();
    health.endRequest(kAck);
    EXPECT_EQ(health.snapshot()[2].counters.requests, 1u);
    EXPECT_EQ(health.snapshot()[2].counters.acknowledged, 1u);
}

// One thread makes 5000 two-frame requests while this thread polls framesAfter and snapshot. Each
// poll must continue the numbering with no gap or repeat. The loop ends once all 10000 frames have
// been seen.
TEST_F(LineHealthTest, TheWindowsReadWhileTheLineWrites)
{
    constexpr int kRequests = 5000;
    std::thread line([this] {
        for (int i = 0; i < kRequests; ++i)
            request(i % kHealthUnits, 0x80, {{FrameKind::Sent, 1}, {FrameKind::Reply, 1, 9000, kAck}}, kAck);
    });
    uint64_t seen = 0;
    while (seen < 2 * kRequests) {
        const auto frames = health.framesAfter(seen);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].seq, seen + 1 + i);
        if (!frames.empty())
            seen = frames.back().seq;
        health.snapshot();
    }
    line.join();
    // i % kHealthUnits spreads the acknowledgements over every unit, so their sum must equal
    // kRequests.
    uint64_t acknowledged = 0;
    for (const UnitHealth& unit : health.snapshot())
        acknowledged += unit.counters.acknowledged;
    EXPECT_EQ(acknowledged, static_cast<uint64_t>(kRequests));
}

// A control byte is shown by its name in angle brackets and a byte from 0x80 up by its hex.
// Printable bytes, '<' and '>' included, stay as they are.
TEST(FrameLine, ShowsControlCharactersByNameAndHighBytesInHex)
{
    EXPECT_EQ(frameText(kStx + "01R0080" + kEtx), "<STX>01R0080<ETX>");
    // The length is given because the literal begins with a NUL byte.
    EXPECT_EQ(frameText(std::string("\0\x06\x15\x1b\r\n\x1f\x7f\x80\xff <>", 13)),
              "<NUL><ACK><NAK><ESC><CR><LF><US><DEL><80><FF> <>");
    EXPECT_EQ(frameHex(std::string("\x02\x00\xff", 3)), "02 00 FF");
    EXPECT_EQ(frameHex(""), "");

    // The zone guard fixes local time. The line shows 12:34:56.789 for an instant commented as
    // 10:34:56.789 UTC, so the time column is local.
    ZoneGuard zone(kCentralEurope);
    Frame sent;
    sent.wallMs = kStartMs;
    sent.kind = FrameKind::Sent;
    sent.unit = 0;
    sent.item = 0x80;
    sent.attempt = 1;
    sent.bytes = kStx + "0 R0080" + kEtx;
    // Fields are tab-separated: time, direction, unit, item as four hex digits, attempt, outcome,
    // elapsed milliseconds to three decimals, hex bytes and text.
    EXPECT_EQ(formatFrameLine(sent),
              "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t02 30 20 52 30 30 38 30 03\t<STX>0 R0080<ETX>");
    Frame lost;
    lost.wallMs = 1705305909007; // winter
    lost.kind = FrameKind::NoReply;
    lost.attempt = 2;
    lost.elapsedUs = 200123;
    // A unit and item of -1 print as "-", and 200123 µs prints as "200.123". Empty bytes leave
    // both byte columns empty.
    EXPECT_EQ(formatFrameLine(lost), "2024-01-15 09:05:09.007\t<-\t-\t-\t2\tno reply\t200.123\t\t");
    Frame turn;
    turn.wallMs = 1705305909007;
    turn.kind = FrameKind::LineLost;
    turn.bytes = "COM1: Input/output error";
    // A turn's direction is "--", its attempt 0, and its elapsed column is empty.
    EXPECT_EQ(formatFrameLine(turn), "2024-01-15 09:05:09.007\t--\t-\t-\t0\tline lost\t\t\tCOM1: Input/output error");
}

// Every frame must format to a single line and parse back equal. The frames include every control
// byte, every high byte, unit 31, item 0xFFFF, text that already looks like a named control, and
// times on both sides of the spring clock change.
TEST(FrameLine, ReadsBackWhatItWrote)
{
    ZoneGuard zone(kCentralEurope);
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        controls += static_cast<char>(c);
    controls += '\x7f';
    std::string high;
    for (int c = 0x80; c <= 0xff; ++c)
        high += static_cast<char>(c);

    auto frame = [](int64_t wallMs, FrameKind kind, int unit, int item, int attempt, int64_t us, std::string bytes) {
        Frame f;
        f.wallMs = wallMs;
        f.kind = kind;
        f.unit = static_cast<int8_t>(unit);
        f.item = item;
        f.attempt = static_cast<int16_t>(attempt);
        f.elapsedUs = us;
        f.bytes = std::move(bytes);
        return f;
    };
    const std::vector<Frame> frames = {
        frame(kStartMs, FrameKind::Sent, 0, 0x80, 1, 0, kStx + "0 R0080" + kEtx),
        frame(kStartMs + 1, FrameKind::Reply, 31, 0xFFFF, 2, 12345, controls),
        frame(1705305909007, FrameKind::BadCheck, 7, 0, 1, 8000, high),
        frame(1705305909000, FrameKind::OtherItem, 12, 0x1230, 1, 7999, kAckChar + "0 R0081 0010" + kEtx),
        frame(1711846800000, FrameKind::NoReply, -1, -1, 3, 200000, ""),   // the first second of summer time
        frame(1711846799999, FrameKind::Reply, -1, -1, 0, 0, "<ETX>\t\n"), // the last of winter
        frame(1000, FrameKind::Sent, 5, 0x3F, 9, 0, std::string("\0", 1)),
        frame(kStartMs, FrameKind::LineLost, -1, -1, 0, 0, "COM1: device disconnected <ETX>"),
        frame(kStartMs + 3000, FrameKind::LineOpened, -1, -1, 0, 0, "COM1"),
    };
    for (const Frame& f : frames) {
        const std::string line = formatFrameLine(f);
        SCOPED_TRACE(line);
        // Frames are stored one per line, so no byte may put a newline into the formatted text.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const auto back = parseFrameLine(line);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, f);
    }
}

// The good line first shows that the form itself parses. Each bad line then breaks one field of
// it.
TEST(FrameLine, RefusesLinesOfAnotherForm)
{
    ZoneGuard zone(kCentralEurope);
    const std::string good = "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t02 30 03\t<STX>0<ETX>";
    ASSERT_TRUE(parseFrameLine(good));
    const std::string tail = "\t1\tsent\t0.000\t02 30 03\t<STX>0<ETX>";
    const std::vector<std::string> bad = {
        "",
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t02 30 03",         // a field short
        good + "\textra",                                                         // a field over
        "2024-07-01 12:34:56\t->\t0\t0080" + tail,                                // no milliseconds
        "2024-13-01 12:34:56.789\t->\t0\t0080" + tail,                            // no 13th month
        "2024-02-30 12:34:56.789\t->\t0\t0080" + tail,                            // no 30 February
        "2024-03-31 02:30:00.000\t->\t0\t0080" + tail,                            // skipped in spring
        "2024-07-01T12:34:56.789\t->\t0\t0080" + tail,                            //
        "2024-07-01 12:34:56.789\t<-\t0\t0080" + tail,                            // a sent frame received
        "2024-07-01 12:34:56.789\t->\t32\t0080" + tail,                           // units 0 to 31
        "2024-07-01 12:34:56.789\t->\t-1\t0080" + tail,                           //
        "2024-07-01 12:34:56.789\t->\tx\t0080" + tail,                            //
        "2024-07-01 12:34:56.789\t->\t0\t80" + tail,                              // four digits
        "2024-07-01 12:34:56.789\t->\t0\t00G0" + tail,                            //
        "2024-07-01 12:34:56.789\t->\t0\t0080\t-1\tsent\t0.000\t02\t<STX>",       // attempt
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsending\t0.000\t02\t<STX>",     // outcome
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t-5.000\t02\t<STX>",       // elapsed
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t1.5\t02\t<STX>",          // three decimals
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t1500\t02\t<STX>",         // µs: the old form
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t1.-50\t02\t<STX>",        //
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t0\t<STX>",         // hex
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t0G\t<STX>",        //
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t0203\t<STX><ETX>", //
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t02  03\t<STX>",    //
        "2024-07-01 12:34:56.789\t->\t0\t0080\t1\tsent\t0.000\t02 03 \t<STX>",    //
        "2024-07-01 12:34:56.789\t<-\t-\t-\t0\tline lost\t\t\tCOM1",              // a turn is "--"
        "2024-07-01 12:34:56.789\t--\t3\t-\t0\tline lost\t\t\tCOM1",              // of no unit
        "2024-07-01 12:34:56.789\t--\t-\t-\t0\tline lost\t\t02\tCOM1",            // nor bytes
        "2024-07-01 12:34:56.789\t--\t-\t-\t0\tsent\t\t\tCOM1",                   //
    };
    for (const std::string& line : bad)
        EXPECT_FALSE(parseFrameLine(line)) << line;
}

// A saved file names its columns on its first line; a file saved before that
// line existed numbered units from 1 and gave elapsed times in µs.
TEST(FrameFile, TheFirstLineTellsTheFormApart)
{
    // Without kFrameFileHeader first, units count from 1 and elapsed times are whole µs. The
    // parser maps both forms to the same Frame, so unheaded "1" and "1250" become unit 0 and 1250
    // µs.
    ZoneGuard zone(kCentralEurope);
    const std::string sent = "2024-07-01 12:34:56.789\t->\t%s\t0080\t1\tsent\t%s\t02 30 03\t<STX>0<ETX>\n";
    auto line = [&](const char* unit, const char* elapsed) {
        // Fills the unit and elapsed fields of one sent line; 200 bytes hold the template with
        // room to spare.
        char text[200];
        std::snprintf(text, sizeof text, sent.c_str(), unit, elapsed);
        return std::string(text);
    };
    struct Case {
        const char* name;
        std::string text;
        FrameLineForm form;
        std::vector<int> units;
        std::vector<int64_t> elapsedUs;
        int badLine;
    };
    const std::string header = std::string(kFrameFileHeader) + "\n";
    // A CR before the final LF is accepted, and elapsed "0.001" reads as 1 µs.
    std::string crlf = line("5", "0.001");
    crlf.insert(crlf.size() - 1, "\r");
    const std::vector<Case> cases = {
        {"headed",
         header + line("0", "1.250") + line("31", "200.000"),
         FrameLineForm::Headed,
         {0, 31},
         {1250, 200000},
         0},
        {"unheaded", line("1", "1250") + line("32", "200000"), FrameLineForm::Unheaded, {0, 31}, {1250, 200000}, 0},
        {"CR LF", header + crlf, FrameLineForm::Headed, {5}, {1}, 0},
        {"an old line under the header",
         header + line("0", "1.000") + line("32", "200000"),
         FrameLineForm::Headed,
         {0},
         {1000},
         3},
        {"a new line in an old file", line("1", "1250") + line("0", "1.250"), FrameLineForm::Unheaded, {0}, {1250}, 2},
        {"a header alone", header, FrameLineForm::Headed, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameFile file = parseFrameFile(c.text);
        EXPECT_EQ(file.form, c.form);
        EXPECT_EQ(file.badLine, c.badLine);
        std::vector<int> units;
        std::vector<int64_t> elapsed;
        for (const Frame& f : file.frames) {
            units.push_back(f.unit);
            elapsed.push_back(f.elapsedUs);
        }
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(elapsed, c.elapsedUs);
    }
}

// The line's owner writes its turns among the frames: a loss and each
// opening, but not a port that never opened, nor a loss told twice.
TEST(LineTurns, TheOwnerKeepsALossAndAnOpeningNotAPortThatNeverOpened)
{
    // LineOwner writes turns only through the LineHealth it is given. A port that never opened
    // writes nothing, and a second report of the same loss adds no row.
    ProgramState state;
    LineOwner owner(state);
    LineHealth health;
    owner.setLineHealth(&health);
    std::vector<std::string> turns;
    auto kept = [&] {
        turns.clear();
        for (const Frame& f : health.framesAfter(0))
            turns.push_back(std::string(frameKindText(f.kind)) + ": " + f.bytes);
        return turns;
    };

    owner.lineDown(LineStatus::NotOpened, "No such file or directory");
    EXPECT_TRUE(kept().empty());
    owner.lineUp();
    owner.lineDown(LineStatus::Lost, "Input/output error");
    owner.lineDown(LineStatus::Lost, "Input/output error");
    owner.lineUp();
    EXPECT_EQ(kept(), (std::vector<std::string>{"line opened: COM1", "line lost: COM1: Input/output error",
                                                "line opened: COM1"}));
}
