/*
 * Builds and parses serial frames in four framings: a Standard STX/ETX frame with a summed check
 * code, MEWTOCOL-COM with an XOR BCC, Modbus ASCII with an LRC, and Modbus RTU with a CRC.
 * selectFraming picks the framing from the protocol number and command type, and buildRequest
 * produces the bytes to send. startReception resets a Reception; feed then takes one received
 * character at a time and returns true once the reply is whole. minimumToComplete says how many
 * more bytes to wait for, and checkCodeOk verifies the check code. getNData and isDataNum read
 * values from the finished reply text; RTU replies are first rewritten as colon-led hex text so
 * the Modbus ASCII layout applies to them.
 */
#include "framing.h"

namespace korrin::framing {

namespace {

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

// Leading hex digits of `text` as a number (0 when there are none), low byte kept.
uint8_t hexByte(std::string_view text)
{
    // The value is built in an unsigned and wraps on long input, but only the last two digits
    // survive the mask: "1A2" gives 0x1A2, kept as 0xA2, and "G1" gives 0.
    unsigned value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<unsigned>(d);
    }
    return static_cast<uint8_t>(value & 0xFFu);
}

// Characters [pos, pos+len) of `text`, clipped to the text.
std::string_view mid(std::string_view text, size_t pos, size_t len)
{
    // A start past the end yields an empty view rather than letting substr throw; substr itself
    // clips the length.
    if (pos >= text.size())
        return {};
    return text.substr(pos, len);
}

} // namespace

Framing selectFraming(int16_t selectProtocol, std::string_view cmdType)
{
    // Only these protocol and command-type pairs get a special framing; anything else, such as
    // protocol 3 with "10", falls back to Standard.
    if (selectProtocol == 1 && (cmdType == "RD" || cmdType == "WD"))
        return Framing::Mewtocol;
    if (selectProtocol == 2 && (cmdType == "03" || cmdType == "06" || cmdType == "10"))
        return Framing::ModbusAscii;
    if (selectProtocol == 3 && (cmdType == "03" || cmdType == "06"))
        return Framing::ModbusRtu;
    return Framing::Standard;
}

std::string hex2(uint8_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Always two uppercase digits, so 0x0A becomes "0A".
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string standardChecksum(std::string_view text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<uint8_t>(c);
    // Two's complement of the byte sum: "01" sums 0x30 + 0x31 = 0x61, and 0x100 - 0x61 = 0x9F
    // gives "9F". A sum whose low byte is 0 gives 0x100, which the cast turns into "00".
    return hex2(static_cast<uint8_t>(0x100u - (sum & 0xFFu)));
}

std::string mewtocolBcc(std::string_view text)
{
    uint8_t x = 0;
    // XOR of every character, including the leading '%': "%01" gives 0x25 ^ 0x30 ^ 0x31 = 0x24, so
    // "24".
    for (char c : text)
        x ^= static_cast<uint8_t>(c);
    return hex2(x);
}

std::string modbusLrc(std::string_view hexText)
{
    // Fewer than three characters yields an empty check code. Otherwise each pair of hex digits
    // counts as one byte and an odd last digit is ignored: "0103" sums 0x01 + 0x03 = 4, giving
    // "FC".
    if (hexText.size() < 3)
        return {};
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < hexText.size(); i += 2)
        sum += hexByte(hexText.substr(i, 2));
    return hex2(static_cast<uint8_t>(0x100u - (sum & 0xFFu)));
}

uint16_t crc16(const uint8_t* bytes, size_t count)
{
    // Starts at 0xFFFF and, for each bit, shifts right and XORs 0xA001 when the bit shifted out
    // was 1; the caller sends the low byte first.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::array<uint8_t, 8> buildModbusRtu(const RequestFields& f)
{
    std::array<uint8_t, 8> b{};
    b[0] = hexByte(f.addr);
    // Any command type other than "06" is sent as function 0x03.
    b[1] = f.cmdType == "06" ? 0x06 : 0x03;
    b[2] = hexByte(mid(f.item, 0, 2));
    b[3] = hexByte(mid(f.item, 2, 2));
    // For a read, the register count comes from item characters 4 to 7; for "06", the value comes
    // from data. With item "00100002", bytes 2 to 5 are 00 10 00 02.
    const std::string_view tail = b[1] == 0x06 ? f.data : mid(f.item, 4, 4);
    b[4] = hexByte(mid(tail, 0, 2));
    b[5] = hexByte(mid(tail, 2, 2));
    const uint16_t crc = crc16(b.data(), 6);
    b[6] = static_cast<uint8_t>(crc & 0xFF);
    b[7] = static_cast<uint8_t>(crc >> 8);
    return b;
}

std::string buildRequest(Framing framing, const RequestFields& f)
{
    std::string body;
    switch (framing) {
    case Framing::Standard:
        body.append(f.addr).append(f.subAddr).append(f.cmdType).append(f.item).append(f.data);
        // The check code covers only the body, not STX or ETX.
        return kSTX + body + standardChecksum(body) + kETX;
    case Framing::Mewtocol:
        body = "%";
        body.append(f.addr).append("#").append(f.cmdType).append("D").append(f.item).append(f.data);
        return body + mewtocolBcc(body) + kCR;
    case Framing::ModbusAscii:
        body.append(f.addr).append(f.cmdType);
        if (f.cmdType == "06") {
            body.append(mid(f.item, 0, 4)).append(f.data);
        } else if (f.cmdType == "10") {
            // For "10", a byte count of half the data length is inserted before the data:
            // "00010002" has 8 characters, which adds "04".
            body.append(f.item).append(hex2(static_cast<uint8_t>(f.data.size() / 2))).append(f.data);
        } else {
            body.append(f.item);
        }
        return ":" + body + modbusLrc(body) + kCR + kLF;
    case Framing::ModbusRtu: {
        const auto b = buildModbusRtu(f);
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }
    }
    return {};
}

void startReception(Reception& r, Framing framing, std::string_view cmdType, std::string_view item)
{
    // Assigning a fresh Reception also clears passedOver, rtuCount and any partial reply left from
    // the previous exchange.
    r = Reception{};
    r.framing = framing;
    r.expectCmdType = cmdType;
    r.expectItem = item;
}

size_t rtuReplyLength(uint8_t function)
{
    switch (function) {
    // Whole reply length in bytes, including the two CRC bytes; the function byte at index 1
    // decides it.
    case 0x03: return 7;
    case 0x06: return 8;
    default: return 5;
    }
}

std::string rtuReplyText(const uint8_t* bytes, size_t count)
{
    std::string text = ":";
    // The trailing two CRC bytes are left out. "\xFF\xFF" then fills the place of an LRC so the
    // text has the Modbus ASCII layout; checkCodeOk uses the raw bytes for RTU, so these filler
    // bytes are never checked.
    for (size_t i = 0; i + 2 < count; ++i)
        text += hex2(bytes[i]);
    text += "\xFF\xFF";
    text += kCR;
    text += kLF;
    return text;
}

bool feed(Reception& r, char c)
{
    switch (r.framing) {
    case Framing::Standard:
        // An ACK or NAK starts the reply again, discarding anything collected before it, including
        // bytes seen before any start.
        if (c == kACK || c == kNAK) {
            r.reply.assign(1, c);
            r.started = true;
            return false;
        }
        r.reply += c;
        if (c == kETX && r.started) {
            // A read reply counts only for the item that was asked for.
            const bool isRead = r.expectCmdType == " " || r.expectCmdType == "\"";
            // Characters 4 to 7 hold the echoed item. A reply for another item is stored in
            // passedOverReply and counted, and collection waits for the next ACK or NAK; clear()
            // leaves the moved-from string in a known empty state.
            if (isRead && r.reply[0] != kNAK && mid(r.reply, 4, 4) != r.expectItem) {
                ++r.passedOver;
                r.passedOverReply = std::move(r.reply);
                r.reply.clear();
                r.started = false;
                return false;
            }
            r.complete = true;
        }
        return r.complete;
    case Framing::Mewtocol:
        if (c == '%') {
            r.reply.assign(1, c);
            r.started = true;
            return false;
        }
        r.reply += c;
        if (c == kCR && r.started)
            r.complete = true;
        return r.complete;
    case Framing::ModbusAscii:
        if (c == ':') {
            r.reply.assign(1, c);
            r.started = true;
            return false;
        }
        // The test runs before the LF is appended, so back() is the character before it: the reply
        // completes only on CR then LF.
        if (c == kLF && r.started && !r.reply.empty() && r.reply.back() == kCR)
            r.complete = true;
        r.reply += c;
        return r.complete;
    case Framing::ModbusRtu:
        if (!r.started) {
            r.started = true;
            r.rtuCount = 0;
        }
        r.rtu[r.rtuCount++] = static_cast<uint8_t>(c);
        // The expected length is known once the function byte (index 1) has arrived, and the reply
        // completes at exactly that count.
        if (r.rtuCount >= 2 && r.rtuCount == rtuReplyLength(r.rtu[1])) {
            r.reply = rtuReplyText(r.rtu.data(), r.rtuCount);
            r.complete = true;
        }
        return r.complete;
    }
    return false;
}

namespace {

// Characters per value in an acknowledged read's reply; 0 for the command
// types that read nothing (their ACK carries no value).
size_t standardWidth(char cmdType)
{
    switch (cmdType) {
    // Command-type characters that carry a 4-character value; the pair below carries 8 characters
    // per value.
    case 0x20:
    case 0x22:
    case 0x60:
    case 0x61:
    case 0x62: return 4;
    case 0x21:
    case 0x23: return 8;
    default: return 0;
    }
}

} // namespace

size_t minimumToComplete(const Reception& r)
{
    // Before the reply has begun, the shortest whole reply is due.
    const size_t have = r.started ? r.reply.size() : 0;
    // Never returns 0: once enough bytes are in, 1 is returned so the reader still waits for at
    // least one more character.
    auto still = [](size_t least, size_t have) { return have >= least ? size_t{1} : least - have; };
    switch (r.framing) {
    case Framing::Standard: {
        // Lead, address, sub-address, command, item, check code, ETX, and for
        // an ACK to a read its value. A NAK's code is not counted.
        const bool carriesValue = have > 0 && r.reply[0] == kACK && r.expectCmdType.size() == 1;
        // For example, an ACK to command type " " (0x20) needs 11 + 4 = 15 characters; with 3
        // received, 12 more are due.
        const size_t value = carriesValue ? standardWidth(r.expectCmdType[0]) : 0;
        return still(11 + value, have);
    }
    case Framing::Mewtocol: return still(9, have);    // %, address, $, command, BCC, CR
    case Framing::ModbusAscii: return still(9, have); // :, address, function, LRC, CR LF
    case Framing::ModbusRtu: {
        const size_t count = r.started ? r.rtuCount : 0;
        // Until the function byte is known, the shortest RTU reply of 5 bytes is assumed.
        return count >= 2 ? still(rtuReplyLength(r.rtu[1]), count) : still(5, count);
    }
    }
    return 1;
}

bool checkCodeOk(const Reception& r)
{
    const std::string_view s = r.reply;
    const size_t L = s.size();
    switch (r.framing) {
    // The Standard layout is lead, body, two-digit check, ETX, so the check covers s[1] to s[L-4]
    // and is read from s[L-3]. Modbus ASCII likewise skips ':' and reads the LRC just before CR
    // LF.
    case Framing::Standard: return L >= 4 && standardChecksum(s.substr(1, L - 4)) == s.substr(L - 3, 2);
    case Framing::Mewtocol: return L >= 3 && mewtocolBcc(s.substr(0, L - 3)) == s.substr(L - 3, 2);
    case Framing::ModbusAscii: return L >= 5 && modbusLrc(s.substr(1, L - 5)) == s.substr(L - 4, 2);
    case Framing::ModbusRtu: {
        if (r.rtuCount < 3)
            return false;
        const uint16_t crc = crc16(r.rtu.data(), r.rtuCount - 2);
        return r.rtu[r.rtuCount - 2] == (crc & 0xFF) && r.rtu[r.rtuCount - 1] == (crc >> 8);
    }
    }
    return false;
}

namespace {

// Where the values lie inside a finished reply, and how wide each one is.
struct DataField {
    bool valid = false;
    size_t start = 0;
    size_t length = 0;
    size_t width = 0; // 0: the command type has no value width
    bool swapHalves = false;
};

DataField dataField(std::string_view reply)
{
    DataField f;
    const size_t L = reply.size();
    if (reply.empty())
        return f;
    if (reply[0] == '%') {
        if (L < 13)
            return f;
        // MEWTOCOL values start at index 6 and end before the BCC and CR; they are 4 characters
        // wide and byte-swapped.
        f = {true, 6, L - 9, 4, true};
    } else if (reply[0] == ':') {
        if (L < 15)
            return f;
        // An RTU read of one register becomes 15 characters of text (':' plus 10 hex digits, 2
        // filler bytes, CR and LF), so its value is the 4 characters from index 7.
        f = {true, 7, L - 11, 4, false};
    } else {
        if (L < 15)
            return f;
        // The value width comes from the command character at index 3 of a Standard reply.
        f = {true, 8, L - 11, standardWidth(reply[3]), false};
    }
    return f;
}

// MEWTOCOL-COM sends the low byte first; turn each 4-digit value round.
std::string swapHalves(std::string_view value)
{
    std::string out;
    size_t i = 0;
    for (; i + 4 <= value.size(); i += 4) {
        out.append(value.substr(i + 2, 2));
        out.append(value.substr(i, 2));
    }
    // A tail shorter than 4 characters is appended unchanged.
    out.append(value.substr(i));
    return out;
}

} // namespace

std::string getNData(std::string_view reply, int n)
{
    const DataField f = dataField(reply);
    if (!f.valid || n < 0)
        return {};
    const std::string_view field = reply.substr(f.start, f.length);
    // n == 0 returns the whole field. Otherwise it returns the nth value, counting from 1: in a
    // field of "00120034" with width 4, n = 2 starts at 4 and gives "0034". An n past the end
    // gives empty text.
    if (n == 0)
        return f.swapHalves ? swapHalves(field) : std::string(field);
    if (f.width == 0)
        return {};
    const size_t from = static_cast<size_t>(n - 1) * f.width;
    if (from + f.width > field.size())
        return {};
    const std::string_view value = field.substr(from, f.width);
    return f.swapHalves ? swapHalves(value) : std::string(value);
}

int16_t isDataNum(std::string_view reply)
{
    const DataField f = dataField(reply);
    // Returns 0 for replies that are too short, for command types without a width, and for fields
    // that are not a whole number of values; a field of 8 characters with width 4 gives 2.
    if (!f.valid || f.width == 0 || f.length % f.width != 0)
        return 0;
    return static_cast<int16_t>(f.length / f.width);
}

} // namespace korrin::framing
