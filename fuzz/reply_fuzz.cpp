// Arbitrary bytes from the line through everything of STDComm that parses them:
// the reception rules and check codes of the four framings, GetNData/isDataNum,
// and whole RWcomm transactions over a scripted line. Besides memory errors and
// undefined behaviour, a broken invariant below aborts.
#include "framing.h"
#include "fuzz_line.h"
#include "std_comm.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace korrin;
using namespace korrin::framing;

// Prints the file, line and failing condition to stderr, then aborts so that libFuzzer keeps the
// input as a crash. The do-while wrapper makes the macro one statement, which the unbraced if at
// the Standard case relies on.
#define REQUIRE(cond)                                                                                                  \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "reply_fuzz: %s:%d: %s\n", __FILE__, __LINE__, #cond);                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Every input goes through all four reception rules, whichever request row was picked.
constexpr Framing kFramings[] = {Framing::Standard, Framing::Mewtocol, Framing::ModbusAscii, Framing::ModbusRtu};

// What a caller passes to RWcomm, one row per kind of request.
struct Request {
    // Chooses the framing together with cmdType, through selectFraming in transaction.
    int16_t protocol;
    const char* addr;
    const char* subAddr;
    const char* cmdType;
    const char* item;
    const char* data;
};
// The fuzzer picks one row by index. Of these, only cmdType " " and "\"" make a Standard ACK reply
// match its item.
constexpr Request kRequests[] = {
    {0, " ", " ", " ", "0080", ""},        // standard read, 4-digit values
    {0, "!", " ", "\"", "0100", ""},       // standard read of another kind
    {0, " ", " ", "!", "0080", ""},        // 8-digit values, no item matching
    {0, " ", " ", "P", "0100", "0001"},    // standard write
    {1, "01", "", "RD", "0010000100", ""}, // MEWTOCOL-COM with the drained tail
    {1, "01", "", "RD", "D00100", ""},
    {2, "01", "", "03", "00000002", ""},
    {2, "01", "", "10", "00100002", "11112222"},
    {3, "01", "", "03", "00000001", ""},
    {3, "01", "", "06", "0005", "0042"},
};

// GetNData and isDataNum agree with each other on any text.
void checkReplyOperations(std::string_view reply)
{
    // Must never be negative, even for text that is no reply at all.
    const int16_t count = isDataNum(reply);
    REQUIRE(count >= 0);
    // Index 0 yields every value joined, and -1 yields nothing.
    const std::string all = getNData(reply, 0);
    REQUIRE(getNData(reply, -1).empty());
    if (count == 0)
        return;
    std::string joined;
    for (int n = 1; n <= count; ++n) {
        const std::string value = getNData(reply, n);
        REQUIRE(!value.empty());
        // All values share one width, so for example a 12-character whole with count 3 means three
        // values of 4.
        REQUIRE(value.size() * static_cast<size_t>(count) == all.size());
        joined += value;
    }
    REQUIRE(joined == all);
    REQUIRE(getNData(reply, count + 1).empty());
}

// A complete reply has the shape its framing's reception rule promises.
void checkCompleteReply(const Reception& r)
{
    const std::string& s = r.reply;
    switch (r.framing) {
    case Framing::Standard:
        REQUIRE(s.size() >= 2 && (s.front() == kACK || s.front() == kNAK) && s.back() == kETX);
        // The ETX appears once, at the very end, so the rule stops at the first ETX.
        REQUIRE(s.find(kETX) == s.size() - 1);
        if ((r.expectCmdType == " " || r.expectCmdType == "\"") && s.front() == kACK)
            REQUIRE(s.size() >= 9 && s.compare(4, 4, r.expectItem) == 0);
        break;
    case Framing::Mewtocol:
        REQUIRE(s.size() >= 2 && s.front() == '%' && s.back() == kCR);
        REQUIRE(s.find('%', 1) == std::string::npos && s.find(kCR) == s.size() - 1);
        break;
    case Framing::ModbusAscii:
        REQUIRE(s.size() >= 3 && s.front() == ':' && s.compare(s.size() - 2, 2, "\r\n") == 0);
        REQUIRE(s.find(':', 1) == std::string::npos);
        break;
    case Framing::ModbusRtu:
        // rtu[1] is the function byte, and it alone sets how many raw bytes make a reply.
        REQUIRE(r.rtuCount >= 2 && r.rtuCount == rtuReplyLength(r.rtu[1]));
        REQUIRE(s == rtuReplyText(r.rtu.data(), r.rtuCount));
        // The text form is ':' plus two hex digits for each byte except the two CRC bytes, plus
        // four closing characters. For example, 7 raw bytes give 1 + 10 + 4 = 15.
        REQUIRE(s.size() == 1 + 2 * (r.rtuCount - 2) + 4);
        break;
    }
    (void)checkCodeOk(r);
    checkReplyOperations(s);
}

// The raw bytes through one framing's reception rule, reply after reply.
void receiveStream(Framing framing, const Request& req, std::string_view line)
{
    Reception r;
    startReception(r, framing, req.cmdType, req.item);
    for (const char c : line) {
        const bool done = feed(r, c);
        // A completed reception is restarted at once, so a stream holding several replies is
        // checked reply by reply.
        REQUIRE(done == r.complete);
        REQUIRE(r.rtuCount <= r.rtu.size());
        if (done) {
            checkCompleteReply(r);
            startReception(r, framing, req.cmdType, req.item);
        }
    }
    if (!r.complete)
        (void)checkCodeOk(r); // an incomplete reply must not crash the test either
}

std::string hexText(std::string_view bytes)
{
    std::string out;
    // Two hex characters per byte, so no framing delimiter can appear in the result.
    for (const char c : bytes)
        out += hex2(static_cast<uint8_t>(c));
    return out;
}

std::string replaced(std::string_view text, std::string_view avoid)
{
    std::string out(text);
    for (char& c : out)
        if (avoid.find(c) != std::string_view::npos)
            c = 'A';
    return out;
}

// Feeds `frame` and requires it to complete exactly at its last character.
Reception receiveWhole(Framing framing, std::string_view cmdType, std::string_view item, std::string_view frame)
{
    Reception r;
    startReception(r, framing, cmdType, item);
    for (size_t i = 0; i < frame.size(); ++i)
        REQUIRE(feed(r, frame[i]) == (i + 1 == frame.size()));
    return r;
}

// A reply built with the framing's own check code passes the check, whatever its body.
void roundTrip(std::string_view body)
{
    const std::string plain = replaced(body, std::string_view("\x06\x15\x03", 3));
    for (const char start : {kACK, kNAK}) {
        // cmdType "P" has no item matching, so any body is allowed after the start byte.
        const std::string frame = start + plain + standardChecksum(plain) + kETX;
        REQUIRE(checkCodeOk(receiveWhole(Framing::Standard, "P", "0100", frame)));
    }

    const std::string mew = "%" + replaced(body, "%\r");
    // The BCC covers the text including the leading '%'.
    REQUIRE(checkCodeOk(receiveWhole(Framing::Mewtocol, "RD", "D00100", mew + mewtocolBcc(mew) + kCR)));

    if (body.size() >= 2) { // a text under 3 characters has no LRC
        const std::string hex = hexText(body);
        REQUIRE(checkCodeOk(receiveWhole(Framing::ModbusAscii, "03", "00000001", ":" + hex + modbusLrc(hex) + "\r\n")));
    }

    if (body.size() >= 2) {
        // The first two body bytes serve as address and function byte.
        std::string bytes(body.substr(0, 2));
        const size_t length = rtuReplyLength(static_cast<uint8_t>(bytes[1]));
        // The frame is cut or zero-padded to the function's reply length less the two CRC bytes.
        bytes.resize(length - 2, '\0');
        for (size_t i = 2; i < length - 2 && i < body.size(); ++i)
            bytes[i] = body[i];
        const uint16_t crc = crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // The CRC is appended low byte first.
        const std::string frame = bytes + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8);
        const Reception r = receiveWhole(Framing::ModbusRtu, "03", "00000001", frame);
        REQUIRE(checkCodeOk(r));
        // A received RTU reply appears as hex text with the CRC replaced by "\xFF\xFF" before CR
        // LF.
        REQUIRE(r.reply == ":" + hexText(bytes) + "\xFF\xFF\r\n");
    }
}

// Values laid into a reply of each layout come back out of it, one by one.
void valuesRoundTrip(std::string_view body)
{
    // At most 32 bytes are used, giving up to 64 hex digits. For example, 5 bytes give 10 digits:
    // two values of width 4, or one of width 8.
    const std::string hex = hexText(body.substr(0, 32));
    for (const size_t width : {size_t{4}, size_t{8}}) {
        const size_t count = hex.size() / width;
        if (count == 0)
            continue;
        const std::string values = hex.substr(0, count * width);
        // These headers match the kRequests rows for 4-digit (" ") and 8-digit ("!") reads.
        const std::string head = width == 4 ? "   0080" : "  !0080";
        const std::string standardReply = kACK + head + values + standardChecksum(head + values) + kETX;
        REQUIRE(isDataNum(standardReply) == static_cast<int16_t>(count));
        for (size_t n = 1; n <= count; ++n)
            REQUIRE(getNData(standardReply, static_cast<int>(n)) == values.substr((n - 1) * width, width));
    }
    const size_t count = hex.size() / 4;
    if (count == 0)
        return;
    const std::string values = hex.substr(0, count * 4);
    // Address 01, function 03, then a byte count of two for each 4-digit value.
    const std::string modbus = "0103" + hex2(static_cast<uint8_t>(count * 2)) + values;
    const std::string asciiReply = ":" + modbus + modbusLrc(modbus) + "\r\n";
    const std::string mew = "%01$RD" + values;
    const std::string mewReply = mew + mewtocolBcc(mew) + kCR;
    REQUIRE(isDataNum(asciiReply) == static_cast<int16_t>(count));
    REQUIRE(isDataNum(mewReply) == static_cast<int16_t>(count));
    for (size_t n = 1; n <= count; ++n) {
        const std::string value = values.substr((n - 1) * 4, 4);
        REQUIRE(getNData(asciiReply, static_cast<int>(n)) == value);
        // Each value comes back with its byte pairs swapped, so "1234" reads as "3412".
        REQUIRE(getNData(mewReply, static_cast<int>(n)) == value.substr(2, 2) + value.substr(0, 2)); // low byte first
    }
}

// RWcomm over a line that answers each request with the next script.
void transaction(const Request& req, int16_t tries, uint32_t clockStart, int32_t timeOut, bool eventsCheck,
                 std::string_view scripts)
{
    FuzzedDataProvider in(reinterpret_cast<const uint8_t*>(scripts.data()), scripts.size());
    std::deque<fuzz::ReplyScript> replies;
    // Each script is a delay of 0 to 400 followed by reply text of up to 64 characters. At most 8
    // scripts are built.
    while (in.remaining_bytes() > 0 && replies.size() < 8) {
        const uint32_t delay = in.ConsumeIntegralInRange<uint32_t>(0, 400);
        replies.push_back({delay, in.ConsumeRandomLengthString(64)});
    }

    auto clock = std::make_unique<fuzz::FuzzClock>(clockStart);
    auto port = std::make_unique<fuzz::FuzzPort>(*clock, std::move(replies));
    // Keeps a reference before ownership moves into StdComm, so that the writes can still be
    // counted afterwards.
    fuzz::FuzzPort& line = *port;
    StdComm comm(std::move(port), std::move(clock), {});
    comm.setSelectProtocol(req.protocol);
    comm.setTimeOut(timeOut);
    comm.setEventsCheck(eventsCheck);
    REQUIRE(comm.PortOpen());
    const std::string result = comm.RWcomm(req.addr, req.subAddr, req.cmdType, req.item, req.data, tries);

    const Framing framing = selectFraming(req.protocol, req.cmdType);
    // The flag for a framing is set only when at least one attempt was made under that framing.
    REQUIRE(comm.mewtcolflg == (tries >= 1 && framing == Framing::Mewtocol));
    REQUIRE(comm.modASCflg == (tries >= 1 && framing == Framing::ModbusAscii));
    REQUIRE(comm.modRTUflg == (tries >= 1 && framing == Framing::ModbusRtu));
    if (tries < 1) {
        // With -1 or 0 tries, nothing is sent and nothing is returned.
        REQUIRE(result.empty() && line.writes == 0);
        return;
    }
    if (result.empty() || result == std::string(1, kESC)) {
        // An empty or ESC result means that every attempt was spent, one write each.
        REQUIRE(line.writes == tries); // every attempt was used
        return;
    }
    REQUIRE(line.writes >= 1 && line.writes <= tries);
    if (framing == Framing::ModbusRtu) {
        // The minimum of 9 is ':' plus two bytes of hex plus the four closing characters.
        REQUIRE(result.front() == ':' && result.size() >= 9);
        REQUIRE(result.compare(result.size() - 4, 4, "\xFF\xFF\r\n") == 0);
        // This recovers the raw length including the CRC. For example, size 15 gives 5 + 2 = 7.
        const size_t bytes = (result.size() - 5) / 2 + 2;
        // The function byte is the hex pair right after ':' and the address.
        REQUIRE(bytes == rtuReplyLength(static_cast<uint8_t>(std::stoi(result.substr(3, 2), nullptr, 16))));
    } else {
        // A returned reply is one the reception rule takes whole and whose check code holds.
        REQUIRE(checkCodeOk(receiveWhole(framing, req.cmdType, req.item, result)));
    }
    // Any returned reply must also satisfy the value extraction rules.
    checkReplyOperations(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The settings are drawn first, and the remaining bytes form the line used by every check
    // below.
    const Request& req = kRequests[in.ConsumeIntegralInRange<size_t>(0, std::size(kRequests) - 1)];
    const auto tries = in.ConsumeIntegralInRange<int16_t>(-1, 3);
    const auto clockStart = in.ConsumeIntegral<uint32_t>();
    // A timeout of 0 is included alongside the ordinary values.
    const int32_t timeOut = in.PickValueInArray({0, 1, 100, 200});
    const bool eventsCheck = in.ConsumeBool();
    const std::string line = in.ConsumeRemainingBytesAsString();

    checkReplyOperations(line);
    for (const Framing framing : kFramings)
        receiveStream(framing, req, line);
    roundTrip(line);
    valuesRoundTrip(line);
    // The same bytes then serve as reply scripts for a full RWcomm transaction.
    transaction(req, tries, clockStart, timeOut, eventsCheck, line);
    return 0;
}
