/*
 * Device side of the line's frame format: parseRequest splits a received STX..ETX frame and checks
 * its checksum, the build functions lay out replies and host requests, and FrameReceiver cuts a
 * byte stream into frames. Every checksum covers the characters after the lead byte (STX, ACK or
 * NAK) up to the checksum itself.
 */
#include "codec.h"

namespace kv310sim {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The reply echoes the request's address, sub-address, command and item as received, after the ACK
// or NAK lead byte.
std::string replyHead(char first, const Request& req)
{
    std::string s;
    s += first;
    s += req.address;
    s += req.subAddress;
    s += req.command;
    s += req.item;
    return s;
}

// Checksum over everything after the lead character, then ETX.
std::string finish(std::string body)
{
    body += checksumText(std::string_view(body).substr(1));
    body += kEtx;
    return body;
}

} // namespace

std::uint8_t checksum(std::string_view chars)
{
    unsigned sum = 0;
    for (char c : chars)
        sum += static_cast<unsigned char>(c);
    // The low byte of the sum plus the result is 0 mod 256. For example, "A" (0x41) gives 0xBF,
    // and a sum whose low byte is 0 gives 0.
    return static_cast<std::uint8_t>((256 - (sum & 0xFF)) & 0xFF);
}

std::string checksumText(std::string_view chars)
{
    const std::uint8_t cs = checksum(chars);
    return {kHexDigits[cs >> 4], kHexDigits[cs & 0x0F]};
}

std::string hex4(std::uint16_t value)
{
    // Digits are filled from the right into a fixed width, so 0x1A3 gives "01A3".
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = kHexDigits[value & 0x0F];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return s;
}

std::optional<std::uint16_t> parseHex4(std::string_view text)
{
    if (text.size() != 4)
        return std::nullopt;
    unsigned v = 0;
    for (char c : text) {
        const int d = hexValue(c);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    return static_cast<std::uint16_t>(v);
}

ParseResult parseRequest(std::string_view frame)
{
    ParseResult r;
    // Anything not delimited by STX and ETX stays Malformed with an empty request.
    if (frame.size() < 2 || frame.front() != kStx || frame.back() != kEtx)
        return r;
    const std::string_view body = frame.substr(1, frame.size() - 2); // addr .. checksum
    if (body.size() >= 1)
        r.request.address = body[0];
    if (body.size() >= 2)
        r.request.subAddress = body[1];
    if (body.size() >= 3)
        r.request.command = body[2];
    // A frame shorter than STX, three header bytes, a four-character item, two checksum digits and
    // ETX stays Malformed, but keeps whatever header bytes were present.
    if (frame.size() < kMinRequestLength)
        return r;

    const std::string_view fields = body.substr(0, body.size() - 2);
    const std::string_view sent = body.substr(body.size() - 2);
    // Here fields has at least 7 characters, so the item is always four characters; data may be
    // empty.
    r.request.item = std::string(fields.substr(3, 4));
    r.request.data = std::string(fields.substr(7));
    const bool sentIsHex = hexValue(sent[0]) >= 0 && hexValue(sent[1]) >= 0;
    // A non-hex checksum leaves the status Malformed, not BadChecksum.
    if (!sentIsHex)
        return r;
    const unsigned sentValue = static_cast<unsigned>(hexValue(sent[0]) * 16 + hexValue(sent[1]));
    r.status = sentValue == checksum(fields) ? ParseStatus::Ok : ParseStatus::BadChecksum;
    return r;
}

std::string buildRequest(char address, char command, std::string_view item, std::string_view data)
{
    std::string s;
    s += kStx;
    s += address;
    s += kSubAddress;
    s += command;
    s += item;
    s += data;
    s += checksumText(std::string_view(s).substr(1));
    s += kEtx;
    return s;
}

std::string buildReadReply(const Request& req, std::uint16_t value)
{
    return finish(replyHead(kAck, req) + hex4(value));
}

std::string buildWriteReply(const Request& req) { return finish(replyHead(kAck, req)); }

std::string buildNakReply(const Request& req, NakCode code)
{
    // The code goes out as two decimal digits, so BadSubAddress (7) is sent as "07".
    const int n = static_cast<int>(code) % 100;
    const std::string digits{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return finish(replyHead(kNak, req) + digits);
}

FrameReceiver::Event FrameReceiver::feed(char byte)
{
    if (byte == kStx) {
        // An STX inside a frame passes the partial frame to frame() as Aborted and starts over
        // from this STX.
        const bool aborted = m_started;
        if (aborted)
            m_done = m_buf;
        m_buf.assign(1, byte);
        m_started = true;
        return aborted ? Event::Aborted : Event::None;
    }
    if (!m_started)
        return Event::None; // noise between frames
    m_buf += byte;
    if (byte == kEtx) {
        m_done.assign(m_buf);
        m_buf.clear();
        m_started = false;
        return Event::Complete;
    }
    // The check follows the append, so a buffer that reaches kMaxFrameLength bytes, STX included,
    // is aborted.
    if (m_buf.size() >= kMaxFrameLength) {
        m_done.assign(m_buf);
        m_buf.clear();
        m_started = false;
        return Event::Aborted;
    }
    return Event::None;
}

} // namespace kv310sim
