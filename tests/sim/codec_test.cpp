// Byte vectors of the simulator's device-side codec. The expected bytes were
// worked out by hand from the checksum rule (two's complement of the byte sum
// from the address through the last data character); the first is the read
// example of the device documentation.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "codec.h"

namespace kv310sim {
namespace {

// Packs each int into one char of the string, so a frame with control bytes can be spelled out
// byte by byte; values above 0x7F keep their bit pattern.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

// Fills in kSubAddress for the caller, so the reply builders below can be given a Request without
// first building and parsing a frame.
Request request(char address, char command, std::string item, std::string data = {})
{
    return Request{address, kSubAddress, command, std::move(item), std::move(data)};
}

// Worked example of the first case: the three spaces give 0x60 and "0080" gives 0xC8, so the sum
// is 0x128. Its low byte is 0x28, and 0x100 - 0x28 = 0xD8. In the same way the write case sums to
// 0x21C, low byte 0x1C, giving E4.
TEST(Checksum, TwosComplementOfByteSum)
{
    struct Case {
        std::string chars;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"   0080", "D8"},                                              // read of 0080h from unit 0
        {bytes({0x80, 0x80}), "00"},                                    // sum 0 mod 256 stays 0, not 100h
        {bytes({0x01}), "FF"},       {"", "00"}, {"! P00010064", "E4"}, // write 0064h to 0001h of unit 1
    };
    // The input text goes into the failure message, so a wrong case can be found among the five.
    for (const Case& c : cases)
        EXPECT_EQ(checksumText(c.chars), c.expected) << c.chars;
}

TEST(Codec, BuildsFramesAndReplies)
{
    struct Case {
        const char* name;
        std::string built;
        std::string expected;
    };
    // Each case compares a whole built frame or reply with bytes worked out by hand. A change to
    // the field order, the checksum or the lead and end bytes shows up as a mismatch named by the
    // case.
    const std::vector<Case> cases = {
        {"read request, worked example", buildRequest(' ', kCmdRead, "0080", ""),
         bytes({0x02, 0x20, 0x20, 0x20, 0x30, 0x30, 0x38, 0x30, 0x44, 0x38, 0x03})},
        {"write request", buildRequest('!', kCmdWrite, "0001", "0064"),
         bytes({0x02, 0x21, 0x20, 0x50, 0x30, 0x30, 0x30, 0x31, 0x30, 0x30, 0x36, 0x34, 0x45, 0x34, 0x03})},
        {"read request to unit 31", buildRequest('?', kCmdRead, "0088", ""),
         bytes({0x02, 0x3F, 0x20, 0x20, 0x30, 0x30, 0x38, 0x38, 0x42, 0x31, 0x03})},
        {"read reply", buildReadReply(request(' ', kCmdRead, "0080"), 0x0019),
         bytes({0x06, 0x20, 0x20, 0x20, 0x30, 0x30, 0x38, 0x30, 0x30, 0x30, 0x31, 0x39, 0x30, 0x45, 0x03})},
        {"read reply of a negative value", buildReadReply(request('"', kCmdRead, "0083"), 0xFF9C),
         bytes({0x06, 0x22, 0x20, 0x20, 0x30, 0x30, 0x38, 0x33, 0x46, 0x46, 0x39, 0x43, 0x43, 0x42, 0x03})},
        {"hidden read reply", buildReadReply(request(' ', kCmdHiddenRead, "0030"), 1183),
         bytes({0x06, 0x20, 0x20, 0x61, 0x30, 0x30, 0x33, 0x30, 0x30, 0x34, 0x39, 0x46, 0x42, 0x39, 0x03})},
        {"write reply", buildWriteReply(request('!', kCmdWrite, "0001", "0064")),
         bytes({0x06, 0x21, 0x20, 0x50, 0x30, 0x30, 0x30, 0x31, 0x41, 0x45, 0x03})},
        {"NAK reply", buildNakReply(request(' ', kCmdWrite, "0080", "0001"), NakCode::ReadOnly),
         bytes({0x15, 0x20, 0x20, 0x50, 0x30, 0x30, 0x38, 0x30, 0x30, 0x35, 0x34, 0x33, 0x03})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
    // These three lengths are checked with values other than those in the table above, so the
    // reply length does not depend on the value. The pseudo-terminal tests tell reply kinds apart
    // by these constants.
    EXPECT_EQ(buildReadReply(request(' ', kCmdRead, "0080"), 0).size(), kReadReplyLength);
    EXPECT_EQ(buildWriteReply(request(' ', kCmdWrite, "0001", "0000")).size(), kWriteReplyLength);
    EXPECT_EQ(buildNakReply(request(' ', kCmdRead, "0040"), NakCode::UnknownItem).size(), kNakReplyLength);
}

TEST(Codec, ParsesRequests)
{
    // The good frame ends in two checksum characters and then the end byte. So size()-2 is the
    // second checksum character and size()-3 is the first.
    const std::string good = buildRequest('!', kCmdWrite, "0001", "0064");
    std::string badSum = good;
    badSum[badSum.size() - 2] = '5'; // E4 -> E5
    std::string nonHexSum = good;
    nonHexSum[nonHexSum.size() - 3] = 'G';

    struct Case {
        const char* name;
        std::string frame;
        ParseStatus status;
    };
    // A checksum that is not hex is Malformed rather than BadChecksum, so the checksum text has to
    // parse before any sum is compared. Frames that are too short, lack an end byte or are empty
    // between the two markers are Malformed as well.
    const std::vector<Case> cases = {
        {"write", good, ParseStatus::Ok},
        {"read", buildRequest('?', kCmdRead, "0088", ""), ParseStatus::Ok},
        {"checksum off by one", badSum, ParseStatus::BadChecksum},
        {"checksum not hex", nonHexSum, ParseStatus::Malformed},
        {"one character short", bytes({0x02, 0x20, 0x20, 0x30, 0x30, 0x38, 0x30, 0x44, 0x38, 0x03}),
         ParseStatus::Malformed},
        {"no ETX", good.substr(0, good.size() - 1), ParseStatus::Malformed},
        {"STX and ETX only", bytes({0x02, 0x03}), ParseStatus::Malformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRequest(c.frame).status, c.status) << c.name;

    const ParseResult r = parseRequest(good);
    EXPECT_EQ(r.request.address, '!');
    EXPECT_EQ(r.request.subAddress, ' ');
    EXPECT_EQ(r.request.command, 'P');
    EXPECT_EQ(r.request.item, "0001");
    EXPECT_EQ(r.request.data, "0064");
    // A frame with a bad checksum still says what it claimed to be, for the log.
    EXPECT_EQ(parseRequest(badSum).request.item, "0001");
}

// hex4 writes a 16-bit pattern as four upper-case digits. parseHex4 accepts lower case but gives
// an empty result unless there are exactly four hex digits: three digits, a non-hex digit or a
// leading space all fail.
TEST(Codec, Hex4RoundTripsTwosComplement)
{
    EXPECT_EQ(hex4(0xFFFF), "FFFF");
    EXPECT_EQ(hex4(100), "0064");
    EXPECT_EQ(parseHex4("ff9c"), 0xFF9C);
    EXPECT_EQ(parseHex4("8000"), 0x8000);
    EXPECT_FALSE(parseHex4("064"));
    EXPECT_FALSE(parseHex4("00G1"));
    EXPECT_FALSE(parseHex4(" 064"));
}

// Feeds a byte stream and collects what the receiver reports.
struct Fed {
    std::vector<std::string> complete;
    std::vector<std::string> aborted;
};

// Feeds the stream one character at a time and reads rx.frame() at the moment an event is
// reported, so each collected string is the frame that event was about.
Fed feedAll(FrameReceiver& rx, const std::string& stream)
{
    Fed out;
    for (char c : stream) {
        switch (rx.feed(c)) {
        case FrameReceiver::Event::Complete: out.complete.push_back(rx.frame()); break;
        case FrameReceiver::Event::Aborted: out.aborted.push_back(rx.frame()); break;
        case FrameReceiver::Event::None: break;
        }
    }
    return out;
}

// In the last case the aborted text is STX plus kMaxFrameLength-1 zeros, kMaxFrameLength
// characters in all. So the receiver cuts a frame when it reaches that length, and the zero left
// over is dropped as noise before a's STX.
TEST(FrameReceiver, FindsFramesInAStream)
{
    const std::string a = buildRequest(' ', kCmdRead, "0080", "");
    const std::string b = buildRequest('!', kCmdWrite, "0001", "0064");

    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> complete;
        std::vector<std::string> aborted;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"one frame", a, {a}, {}},
        {"two frames joined", a + b, {a, b}, {}},
        {"noise before STX is dropped", "\x7f\x06xyz" + a, {a}, {}},
        {"noise between frames is dropped", a + "\x03zz" + b, {a, b}, {}},
        {"a new STX starts over", a.substr(0, 5) + b, {b}, {a.substr(0, 5)}},
        {"a frame that never ends is cut", "\x02" + std::string(kMaxFrameLength, '0') + a,
         {a}, {"\x02" + std::string(kMaxFrameLength - 1, '0')}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh receiver for each case, so a partial frame from one case cannot run into the
        // next.
        FrameReceiver rx;
        const Fed fed = feedAll(rx, c.stream);
        EXPECT_EQ(fed.complete, c.complete) << c.name;
        EXPECT_EQ(fed.aborted, c.aborted) << c.name;
    }
}

// Every split point from 1 to size()-1 is tried. The receiver must keep its partial frame between
// feedAll calls on the same object and report the frame once, only after the second piece.
TEST(FrameReceiver, FrameSplitAcrossReadsCompletesOnce)
{
    const std::string a = buildRequest('?', kCmdRead, "0088", "");
    for (std::size_t cut = 1; cut < a.size(); ++cut) {
        FrameReceiver rx;
        const Fed first = feedAll(rx, a.substr(0, cut));
        const Fed second = feedAll(rx, a.substr(cut));
        EXPECT_TRUE(first.complete.empty()) << cut;
        EXPECT_EQ(second.complete, std::vector<std::string>{a}) << cut;
    }
}

} // namespace
} // namespace kv310sim
