// Device-side codec of the standard protocol: request reception and parsing,
// checksum, reply building. Pure functions and a small reception state; no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv310sim {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;

inline constexpr char kSubAddress = 0x20;
inline constexpr char kFirstAddress = 0x20; // unit 0; unit i is 0x20 + i

inline constexpr char kCmdRead = 0x20;        // read one item
inline constexpr char kCmdWrite = 0x50;       // write one item
inline constexpr char kCmdHiddenRead = 0x61;  // read of the output-limit configuration word
inline constexpr char kCmdHiddenWrite = 0x71; // write of the output-limit unlock words

// STX addr sub cmd item(4) checksum(2) ETX
inline constexpr std::size_t kMinRequestLength = 11;
// Longer than any request a unit understands; a run of bytes without ETX this
// long is line noise, not a frame.
inline constexpr std::size_t kMaxFrameLength = 64;
inline constexpr std::size_t kReadReplyLength = 15;
inline constexpr std::size_t kWriteReplyLength = 11;
inline constexpr std::size_t kNakReplyLength = 13;

// Error codes carried by our NAK replies (two decimal digits on the line).
enum class NakCode : int {
    UnknownCommand = 1, // command type not served
    UnknownItem = 2,    // no such item for this command type
    BadData = 3,        // data missing, extra or not four hex digits
    OutOfRange = 4,     // value outside the unit's range for the item
    ReadOnly = 5,       // write to a monitor item
    InvalidState = 6,   // operation not possible in the unit's present state
    BadSubAddress = 7,  // sub-address other than 20h
};

// Two's complement of the byte sum, as used by the standard protocol.
std::uint8_t checksum(std::string_view chars);
// The checksum as two upper-case hex digits.
std::string checksumText(std::string_view chars);

std::string hex4(std::uint16_t value);
// Four hex digits (either case) to a value; nothing for anything else.
std::optional<std::uint16_t> parseHex4(std::string_view text);

struct Request {
    char address = 0;
    char subAddress = 0;
    char command = 0;
    std::string item; // the four characters as received
    std::string data; // everything between item and checksum, as received
};

enum class ParseStatus { Ok, BadChecksum, Malformed };

struct ParseResult {
    ParseStatus status = ParseStatus::Malformed;
    // Filled as far as the frame allows, also for a bad checksum, so a log can
    // say what the frame claimed to be.
    Request request;
};

// Parses one complete frame, STX through ETX.
ParseResult parseRequest(std::string_view frame);

// Request as a host would build it (used by tests and tools).
std::string buildRequest(char address, char command, std::string_view item, std::string_view data);

std::string buildReadReply(const Request& req, std::uint16_t value);
std::string buildWriteReply(const Request& req);
std::string buildNakReply(const Request& req, NakCode code);

// Finds frames in a byte stream. Bytes before STX are line noise and are
// dropped; a new STX inside a frame starts over (the partial frame is aborted);
// a frame that grows past kMaxFrameLength without ETX is aborted.
class FrameReceiver {
public:
    enum class Event { None, Complete, Aborted };

    Event feed(char byte);
    // The frame that Complete or Aborted refers to (valid until the next feed).
    const std::string& frame() const { return m_done; }
    bool inFrame() const { return m_started; }

private:
    bool m_started = false;
    std::string m_buf;
    std::string m_done;
};

} // namespace kv310sim
