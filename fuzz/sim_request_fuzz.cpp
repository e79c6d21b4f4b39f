// Arbitrary line bytes into the simulator: its frame receiver, its request
// parser and the unit chain that answers what the parser accepts. The
// checksum rule is worked out here again, apart from the codec, so that a
// frame with a wrong checksum can never pass as Ok unnoticed.
#include "codec.h"
#include "unit_chain.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kv310sim;

#define REQUIRE(cond)                                                                                                  \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "sim_request_fuzz: %s:%d: %s\n", __FILE__, __LINE__, #cond);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte sum of everything between STX and the checksum, plus the checksum, is 0 mod 256.
bool checksumHolds(std::string_view frame)
{
    const std::size_t n = frame.size();
    const int high = hexDigit(frame[n - 3]);
    const int low = hexDigit(frame[n - 2]);
    if (high < 0 || low < 0)
        return false;
    unsigned sum = static_cast<unsigned>(high * 16 + low);
    for (std::size_t i = 1; i < n - 3; ++i)
        sum += static_cast<unsigned char>(frame[i]);
    return (sum & 0xFF) == 0;
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return up(x) == up(y);
    });
}

ParseResult checkParse(std::string_view frame)
{
    const ParseResult r = parseRequest(frame);
    const bool framed = frame.size() >= kMinRequestLength && frame.front() == kStx && frame.back() == kEtx;
    const bool hexSum = framed && hexDigit(frame[frame.size() - 3]) >= 0 && hexDigit(frame[frame.size() - 2]) >= 0;
    const bool holds = framed && checksumHolds(frame);
    REQUIRE((r.status == ParseStatus::Ok) == holds);
    REQUIRE((r.status == ParseStatus::BadChecksum) == (hexSum && !holds));
    if (r.status != ParseStatus::Ok)
        return r;

    const Request& q = r.request;
    REQUIRE(q.address == frame[1] && q.subAddress == frame[2] && q.command == frame[3]);
    REQUIRE(q.item == frame.substr(4, 4));
    REQUIRE(q.data == frame.substr(8, frame.size() - 11));
    if (q.subAddress == kSubAddress)
        REQUIRE(sameIgnoringCase(buildRequest(q.address, q.command, q.item, q.data), frame));

    // Any other checksum digit makes the same frame fail.
    std::string wrong(frame);
    char& digit = wrong[wrong.size() - 2];
    digit = digit == '0' ? '1' : '0';
    REQUIRE(parseRequest(wrong).status == ParseStatus::BadChecksum);
    return r;
}

// A reply goes back to the host: its shape and checksum must hold whatever the request held.
void checkReply(const FrameOutcome& out, const Request& q)
{
    const std::string& s = out.reply;
    REQUIRE(s.size() == kReadReplyLength || s.size() == kWriteReplyLength || s.size() == kNakReplyLength);
    REQUIRE(s.front() == (out.kind == ReplyKind::Ack ? kAck : kNak) && s.back() == kEtx);
    REQUIRE(s[1] == q.address && s[2] == q.subAddress && s[3] == q.command && s.compare(4, 4, q.item) == 0);
    REQUIRE(checksumHolds(s));
    REQUIRE(s.compare(s.size() - 3, 2, checksumText(std::string_view(s).substr(1, s.size() - 4))) == 0);
    if (out.kind == ReplyKind::Nak) {
        REQUIRE(s.size() == kNakReplyLength && std::isdigit(static_cast<unsigned char>(s[8])) &&
                std::isdigit(static_cast<unsigned char>(s[9])));
    } else if (s.size() == kReadReplyLength) {
        REQUIRE(parseHex4(s.substr(8, 4)).has_value());
    }
}

void checkOutcome(const FrameOutcome& out, const ParseResult& parsed, const UnitChain& chain)
{
    REQUIRE((out.kind == ReplyKind::Bad) == (parsed.status != ParseStatus::Ok));
    if (out.kind == ReplyKind::Ack || out.kind == ReplyKind::Nak) {
        REQUIRE(out.unit >= 0 && out.unit < chain.size());
        checkReply(out, parsed.request);
    } else {
        REQUIRE(out.reply.empty());
    }
}

// A request as a host builds it parses back to its fields and is received whole.
void builtRequest(std::string_view bytes)
{
    if (bytes.size() < 6)
        return;
    const std::string item(bytes.substr(2, 4));
    const std::string data(bytes.substr(6, std::min<std::size_t>(bytes.size() - 6, 16)));
    const std::string frame = buildRequest(bytes[0], bytes[1], item, data);
    const ParseResult r = checkParse(frame);
    REQUIRE(r.status == ParseStatus::Ok);
    REQUIRE(r.request.address == bytes[0] && r.request.subAddress == kSubAddress && r.request.command == bytes[1]);
    REQUIRE(r.request.item == item && r.request.data == data);

    const std::string_view inside = std::string_view(frame).substr(1, frame.size() - 2);
    if (inside.find(kStx) != std::string_view::npos || inside.find(kEtx) != std::string_view::npos)
        return;
    FrameReceiver rx;
    for (std::size_t i = 0; i < frame.size(); ++i)
        REQUIRE((rx.feed(frame[i]) == FrameReceiver::Event::Complete) == (i + 1 == frame.size()));
    REQUIRE(rx.frame() == frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    // Units 0..2 answer, unit 3 is silent; addresses beyond are nobody's.
    UnitChain chain(std::vector<UnitVariant>(4), {3});

    FrameReceiver rx;
    double modelNow = 0;
    for (const char byte : line) {
        const bool wasInFrame = rx.inFrame();
        const FrameReceiver::Event event = rx.feed(byte);
        if (event == FrameReceiver::Event::None) {
            REQUIRE(rx.inFrame() == (wasInFrame || byte == kStx));
            continue;
        }
        const std::string frame = rx.frame();
        REQUIRE(frame.size() >= 1 && frame.size() <= kMaxFrameLength && frame.front() == kStx);
        REQUIRE(std::count(frame.begin(), frame.end(), kStx) == 1);
        if (event == FrameReceiver::Event::Complete) {
            REQUIRE(!rx.inFrame() && frame.back() == kEtx && std::count(frame.begin(), frame.end(), kEtx) == 1);
            const ParseResult parsed = checkParse(frame);
            modelNow += 0.25;
            checkOutcome(chain.handleFrame(frame, modelNow), parsed, chain);
        } else {
            // Cut short by a new STX (which starts the next frame) or by its length.
            REQUIRE(std::count(frame.begin(), frame.end(), kEtx) == 0);
            REQUIRE(byte == kStx ? rx.inFrame() : !rx.inFrame() && frame.size() == kMaxFrameLength);
            REQUIRE(chain.abortedFrame(frame).kind == ReplyKind::Bad);
        }
    }

    (void)checkParse(line); // the whole input taken as one frame
    builtRequest(line);
    return 0;
}
