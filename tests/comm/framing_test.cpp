/*
 * Tests for the framing functions: the check-code helpers, the choice of framing by protocol and
 * command, request building, the reception state machine and the reply readers. A Reception is set
 * up by startReception for one framing, command and item, then fed one character at a time; feed
 * returns true once a frame is complete, and only then are checkCodeOk, getNData and isDataNum
 * applied to its reply. Each table case names its own rule.
 */
#include "framing.h"

#include <gtest/gtest.h>

#include <string>

using namespace korrin::framing;

namespace {

// Each int becomes one char, so NUL and bytes from 80h up can be written without a string literal
// ending early on a NUL.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// A standard-protocol reply with a correct checksum.
std::string stdReply(char head, const std::string& body)
{
    // The checksum covers the body only, not the head or ETX. For example, stdReply(kACK, "
    // 0080ABCD") is 1 + 11 + 2 + 1 = 15 characters, as the reply test checks.
    return std::string(1, head) + body + standardChecksum(body) + kETX;
}

} // namespace

TEST(CheckCodes, WorkedExamplesFromTheDeviceDocumentation)
{
    // "D8" is the same code that ends the standard read request in RequestBytes.
    EXPECT_EQ(standardChecksum("   0080"), "D8");
    const uint8_t rtu[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    // The CRC is sent low byte first, so 84h then 0Ah close the RTU read request below.
    const uint16_t crc = crc16(rtu, sizeof rtu);
    EXPECT_EQ(crc & 0xFF, 0x84);
    EXPECT_EQ(crc >> 8, 0x0A);
    // pymodbus message generator: ":1103006B00037E"
    EXPECT_EQ(modbusLrc("1103006B0003"), "7E");
    // The edges are pinned here: an empty standard body still yields two digits, while modbusLrc
    // gives no code for the text "11".
    EXPECT_EQ(standardChecksum(""), "00");
    EXPECT_EQ(modbusLrc("11"), "");
    // % 25 ^ 0 30 = 15, ^ 1 31 = 24, ^ # 23 = 07, ^ R 52 = 55, ^ D 44 = 11
    EXPECT_EQ(mewtocolBcc("%01#RD"), "11");
}

// In these cases the framing depends on both values. Protocol 1 takes RD and WD, protocol 2 takes
// 03, 06 and 10, and protocol 3 takes 03 and 06. Any other pairing falls back to Standard, 3 with
// "10" included.
TEST(Framing, ChoiceByProtocolAndCommandType)
{
    struct Case {
        int16_t protocol;
        const char* cmd;
        Framing expected;
        // clang-format off
    } cases[] = {
        {0, "RD", Framing::Standard},   {1, "RD", Framing::Mewtocol},     {1, "WD", Framing::Mewtocol},
        {1, "03", Framing::Standard},   {2, "03", Framing::ModbusAscii},  {2, "06", Framing::ModbusAscii},
        {2, "10", Framing::ModbusAscii}, {2, "RD", Framing::Standard},    {3, "03", Framing::ModbusRtu},
        {3, "06", Framing::ModbusRtu},  {3, "10", Framing::Standard},     {3, " ", Framing::Standard},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(selectFraming(c.protocol, c.cmd), c.expected) << c.protocol << " " << c.cmd;
}

TEST(Framing, RequestBytes)
{
    struct Case {
        const char* name;
        Framing framing;
        RequestFields fields;
        std::string expected;
    } cases[] = {
        {"standard read of 0080h, unit 0",
         Framing::Standard,
         {" ", " ", " ", "0080", ""},
         bytes({0x02, 0x20, 0x20, 0x20, 0x30, 0x30, 0x38, 0x30, 0x44, 0x38, 0x03})},
        {"standard write",
         Framing::Standard,
         {"!", " ", "P", "0041", "0001"},
         "\x02!\x20P00410001" + standardChecksum("! P00410001") + "\x03"},
        // "%01#RD" gives 11 (above); ^ D 44 = 55, ^ D 44 = 11; then 0 0 1 0 0 0 0 1 0 1:
        // 21 11 20 10 20 10 20 11 21 10, so the check code is 10.
        {"mewtocol read", Framing::Mewtocol, {"01", "", "RD", "D00100", "00101"}, "%01#RDDD001000010110\r"},
        {"modbus ascii 03", Framing::ModbusAscii, {"11", "", "03", "006B0003", ""}, ":1103006B00037E\r\n"},
        {"modbus ascii 06 uses the first four item characters",
         Framing::ModbusAscii,
         {"01", "", "06", "00010003", "1234"},
         ":010600011234" + modbusLrc("010600011234") + "\r\n"},
        {"modbus ascii 10 carries the byte count",
         Framing::ModbusAscii,
         {"01", "", "10", "00010002", "000A0102"},
         ":01100001000204000A0102" + modbusLrc("01100001000204000A0102") + "\r\n"},
        {"modbus rtu read",
         Framing::ModbusRtu,
         {"01", "", "03", "00000001", ""},
         bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildRequest(c.framing, c.fields), c.expected) << c.name;

    // The result is a fixed eight-byte array: unit, function, address and value packed from their
    // hex text, then the CRC of the first six bytes, low byte first.
    const auto write = buildModbusRtu({"11", "", "06", "0001", "0003"});
    const uint16_t crc = crc16(write.data(), 6);
    EXPECT_EQ((std::array<uint8_t, 8>{0x11, 0x06, 0x00, 0x01, 0x00, 0x03, uint8_t(crc & 0xFF), uint8_t(crc >> 8)}),
              write);
}

TEST(Reception, StandardRules)
{
    // This is a read reply for item 0080 carrying the value 01F4. Several cases expect exactly
    // this text back.
    const std::string good = stdReply(kACK, "   008001F4");
    struct Case {
        const char* name;
        std::string cmd, item, input;
        bool complete;
        std::string reply;
    } cases[] = {
        {"noise before ACK is dropped", " ", "0080", "\x7Fxx\x03" + good, true, good},
        {"a read reply for another item keeps waiting", " ", "0080", stdReply(kACK, "   008101F4"), false, ""},
        {"the right item after a wrong one completes", " ", "0080", stdReply(kACK, "   008101F4") + good, true, good},
        {"NAK ends a read whatever its item", " ", "0080", stdReply(kNAK, "   008101"), true,
         stdReply(kNAK, "   008101")},
        {"a write completes on the first ETX whatever its item", "P", "0041", stdReply(kACK, "  P0099"), true,
         stdReply(kACK, "  P0099")},
        {"ETX before any start is not an end", " ", "0080", "\x03\x03", false, ""},
    };
    // Feeding stops once feed reports completion. A trailing byte would otherwise be fed to a
    // finished reception, and the expected reply holds only the frame.
    for (const Case& c : cases) {
        Reception r;
        startReception(r, Framing::Standard, c.cmd, c.item);
        bool done = false;
        for (char ch : c.input)
            if (!done)
                done = feed(r, ch);
        EXPECT_EQ(done, c.complete) << c.name;
        if (c.complete) {
            EXPECT_EQ(r.reply, c.reply) << c.name;
            EXPECT_TRUE(checkCodeOk(r)) << c.name;
        }
    }
}

TEST(Reception, CheckCodeFailures)
{
    struct Case {
        const char* name;
        Framing framing;
        std::string input;
    } cases[] = {
        {"standard, wrong checksum", Framing::Standard, std::string("\x06   00800000") + "00\x03"},
        {"standard, too short to carry one", Framing::Standard, "\x06\x03"},
        {"mewtocol, wrong bcc", Framing::Mewtocol, "%01$RD0000FF\r"}, // right: 16
        {"modbus ascii, wrong lrc", Framing::ModbusAscii, ":0103020001FF\r\n"},
        {"modbus rtu, wrong crc", Framing::ModbusRtu, bytes({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        Reception r;
        // Standard uses "P", a write, so a frame completes on its first ETX whatever its item.
        // Each case must complete before checkCodeOk can be judged alone.
        startReception(r, c.framing, c.framing == Framing::Standard ? "P" : "03", "0080");
        bool done = false;
        // Unlike the rules test, every input character is fed here, because each input ends
        // exactly at its frame's end.
        for (char ch : c.input)
            done = feed(r, ch);
        ASSERT_TRUE(done) << c.name;
        EXPECT_FALSE(checkCodeOk(r)) << c.name;
    }
}

TEST(Reception, FramingsCompleteAndConvert)
{
    // MEWTOCOL-COM completes on CR and takes a check code with a letter digit.
    // % 25 ^ 0 30 = 15, ^ 1 31 = 24, ^ $ 24 = 00, ^ R 52 = 52, ^ D 44 = 16,
    // ^ 8 38 = 2E, ^ 0 30 = 1E, ^ 0 30 = 2E, ^ 0 30 = 1E
    Reception m;
    startReception(m, Framing::Mewtocol, "RD", "D00100");
    const std::string mew = "%01$RD80001E\r";
    // Each character up to the final CR must report false, and only the CR reports true.
    for (size_t i = 0; i < mew.size(); ++i)
        EXPECT_EQ(feed(m, mew[i]), i + 1 == mew.size()) << i;
    EXPECT_EQ(m.reply, mew);
    EXPECT_TRUE(checkCodeOk(m));

    // Modbus ASCII completes on LF only after CR.
    Reception a;
    startReception(a, Framing::ModbusAscii, "03", "00000001");
    const std::string ascii = ":010302000AF0\r\n";
    bool done = false;
    // The LF without a CR is not an end. Then ":01" starts a frame that the next colon replaces,
    // since the finished reply equals ascii alone.
    for (char ch : std::string("x\n:01")) // LF without CR is not an end
        done = feed(a, ch);
    EXPECT_FALSE(done);
    for (char ch : ascii)
        done = feed(a, ch);
    EXPECT_TRUE(done);
    EXPECT_EQ(a.reply, ascii);
    EXPECT_TRUE(checkCodeOk(a));

    // Modbus RTU takes its length from the function byte and comes back as text.
    Reception r;
    startReception(r, Framing::ModbusRtu, "03", "00000001");
    // The byte count 02h makes this a five-byte frame plus two CRC bytes, seven in all.
    std::string rtu = bytes({0x01, 0x03, 0x02, 0x00, 0x0A});
    const uint16_t crc = crc16(reinterpret_cast<const uint8_t*>(rtu.data()), rtu.size());
    rtu += static_cast<char>(crc & 0xFF);
    rtu += static_cast<char>(crc >> 8);
    for (size_t i = 0; i < rtu.size(); ++i)
        EXPECT_EQ(feed(r, rtu[i]), i + 1 == rtu.size());
    // The RTU reply comes back as text: a colon, the hex of the frame without its CRC, two FFh
    // characters and CR LF. getNData then reads it like a Modbus ASCII reply.
    EXPECT_EQ(r.reply, ":010302000A\xFF\xFF\r\n");
    EXPECT_TRUE(checkCodeOk(r));
    EXPECT_EQ(getNData(r.reply, 1), "000A");

    struct LengthCase {
        uint8_t function;
        size_t length;
    } lengths[] = {{0x03, 7}, {0x06, 8}, {0x83, 5}, {0x10, 5}};
    for (const auto& c : lengths)
        EXPECT_EQ(rtuReplyLength(c.function), c.length) << int(c.function);
}

TEST(ReplyOperations, GetNDataAndIsDataNum)
{
    // The 15 characters are ACK, three spaces, item 0080 in characters 5 to 8, the value in 9 to
    // 12, two checksum digits and ETX.
    const std::string std15 = stdReply(kACK, "   0080ABCD"); // 15 characters
    ASSERT_EQ(std15.size(), 15u);
    const std::string two = stdReply(kACK, "   00800001FFFF");
    const std::string dword = stdReply(kACK, "  !008012345678");
    const std::string write = stdReply(kACK, "  P0080ABCD");
    // % 25 ^ 0 30 = 15, ^ 1 31 = 24, ^ $ 24 = 00, ^ R 52 = 52, ^ D 44 = 16,
    // ^ 3 33 = 25, ^ 4 34 = 11, ^ 1 31 = 20, ^ 2 32 = 12
    const std::string mew = "%01$RD341212\r";
    const std::string ascii = ":0103020064" + modbusLrc("0103020064") + "\r\n";
    struct Case {
        const char* name;
        std::string reply;
        int n;
        std::string data;
        int16_t count;
    } cases[] = {
        {"standard n=1 is characters 9 to 12", std15, 1, "ABCD", 1},
        {"standard n=2 of one value is empty", std15, 2, "", 1},
        {"standard n=0 is the whole field", two, 0, "0001FFFF", 2},
        {"standard second value", two, 2, "FFFF", 2},
        {"21h values are 8 wide", dword, 1, "12345678", 1},
        {"50h has no width", write, 1, "", 0},
        {"50h whole field is still returned", write, 0, "ABCD", 0},
        {"mewtocol halves are swapped", mew, 1, "1234", 1},
        {"mewtocol n=0 swaps too", mew, 0, "1234", 1},
        {"modbus ascii", ascii, 1, "0064", 1},
        {"shorter than the minimum", std15.substr(0, 14), 0, "", 0},
        {"empty", "", 1, "", 0},
        {"ESC", "\x1B", 0, "", 0},
        {"negative n", std15, -1, "", 1},
    };
    // getNData and isDataNum are checked against the same reply. An unreadable reply, whether
    // short, empty or ESC, gives empty text and a count of 0.
    for (const Case& c : cases) {
        EXPECT_EQ(getNData(c.reply, c.n), c.data) << c.name;
        EXPECT_EQ(isDataNum(c.reply), c.count) << c.name;
    }
    // A field that does not divide into whole values counts as none.
    EXPECT_EQ(isDataNum(stdReply(kACK, "   008012345")), 0);
}

// minimumToComplete is the number of further characters needed before feed could complete. After
// an ACK of a read, 14 more make the 15-character reply. Past the least length, the count falls to
// 1 while the end is awaited.
TEST(Reception, CharactersStillDueBeforeAReplyCanComplete)
{
    struct Case {
        const char* name;
        Framing framing;
        const char* cmd;
        std::string received;
        size_t due;
    } cases[] = {
        {"nothing yet: the shortest reply", Framing::Standard, " ", "", 11},
        {"noise is not a start", Framing::Standard, " ", "xyz", 11},
        {"ACK of a read carries its value", Framing::Standard, " ", "\x06", 14},
        {"ACK of a two-word read", Framing::Standard, "!", "\x06", 18},
        {"NAK of a read", Framing::Standard, " ", "\x15", 10},
        {"ACK of a write", Framing::Standard, "P", "\x06", 10},
        {"past the least length one at a time", Framing::Standard, " ", "\x06   0080000001F4", 1},
        {"NAK past its least length", Framing::Standard, " ", "\x15   008002", 1},
        {"mewtocol error reply", Framing::Mewtocol, "RD", "%01!", 5},
        {"modbus ascii", Framing::ModbusAscii, "03", ":01", 6},
        {"rtu before anything", Framing::ModbusRtu, "03", "", 5},
        {"rtu before the function byte", Framing::ModbusRtu, "03", "\x01", 4},
        {"rtu read reply", Framing::ModbusRtu, "03", "\x01\x03", 5},
        {"rtu write echo", Framing::ModbusRtu, "06", std::string("\x01\x06\x00", 3), 5},
    };
    for (const Case& c : cases) {
        Reception r;
        // The item is fixed at "0080" in every case, so only the framing, command and received
        // characters change the count.
        startReception(r, c.framing, c.cmd, "0080");
        for (char ch : c.received)
            feed(r, ch);
        // Characters fed before this call are counted against the shortest frame their head
        // allows. An RTU frame counts differently before and after its function byte.
        EXPECT_EQ(minimumToComplete(r), c.due) << c.name;
    }
}
