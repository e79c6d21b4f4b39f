// The four framings of STDComm as pure functions: building requests, taking a
// reply in one character at a time, testing check codes, cutting out values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korrin::framing {

constexpr char kSTX = 0x02;
constexpr char kETX = 0x03;
constexpr char kACK = 0x06;
constexpr char kNAK = 0x15;
constexpr char kESC = 0x1B;
constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;

// The MEWTOCOL-COM item whose reply is followed by a tail that must be drained.
constexpr std::string_view kMewtocolDrainItem = "0010000100";
constexpr uint32_t kMewtocolTailQuietMs = 200;

enum class Framing { Standard, Mewtocol, ModbusAscii, ModbusRtu };

Framing selectFraming(int16_t selectProtocol, std::string_view cmdType);

std::string hex2(uint8_t value);
// Two's complement of the byte sum, as two hex digits.
std::string standardChecksum(std::string_view text);
// Exclusive-or of the bytes, as two hex digits.
std::string mewtocolBcc(std::string_view text);
// Two's complement of the sum of the hex pairs; empty for a text under 3 characters.
std::string modbusLrc(std::string_view hexText);
// The Modbus CRC-16 (initial FFFFh, polynomial A001h); sent low byte first.
uint16_t crc16(const uint8_t* bytes, size_t count);

struct RequestFields {
    std::string_view addr, subAddr, cmdType, item, data;
};

// The request as it goes on the wire (Modbus RTU: the 8 bytes as characters).
std::string buildRequest(Framing framing, const RequestFields& f);
std::array<uint8_t, 8> buildModbusRtu(const RequestFields& f);

// Reply reception, one character at a time.
struct Reception {
    Framing framing = Framing::Standard;
    std::string expectCmdType; // remembered for matching read replies
    std::string expectItem;
    bool started = false;
    bool complete = false;
    std::string reply;            // text of the reply (Modbus RTU: its text form once complete)
    std::array<uint8_t, 8> rtu{}; // Modbus RTU reply bytes
    size_t rtuCount = 0;
    // Whole read replies for another item, passed over; the last one's bytes.
    int passedOver = 0;
    std::string passedOverReply;
};

void startReception(Reception& r, Framing framing, std::string_view cmdType, std::string_view item);
// Applies the framing's reception rule; returns true when the reply is complete.
bool feed(Reception& r, char c);

// How many more characters a well-formed reply of any kind (ACK, NAK, Modbus
// exception) needs at least before it can complete; the shortest whole reply
// while none has begun. Never more than the shortest kind needs, so a wait may
// sleep through that many characters' wire time.
size_t minimumToComplete(const Reception& r);

// Reply length of a Modbus RTU reply from its function byte.
size_t rtuReplyLength(uint8_t function);
// The binary reply in the Modbus ASCII layout, FFh FFh in place of the LRC.
std::string rtuReplyText(const uint8_t* bytes, size_t count);

// Tests the check code of a complete reply.
bool checkCodeOk(const Reception& r);

// Reply operations.
std::string getNData(std::string_view reply, int n);
int16_t isDataNum(std::string_view reply);

} // namespace korrin::framing
