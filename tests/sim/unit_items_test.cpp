// Requests as the host sends them, answered by one unit: which items exist,
// how writes land, when the unit refuses, and the output-limit access sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec.h"
#include "item_map.h"
#include "unit_chain.h"

namespace kv310sim {
namespace {

// Fixture with one default UnitModel per test. The helpers build a Request and hand it to respond
// with that unit, so each reply is exactly the string the unit would send back.
class UnitItems : public ::testing::Test {
protected:
    // The address slot is a plain space. RefusesWithNak expects that space, the sub-address and
    // the command echoed at reply offsets 1 to 3.
    std::string send(char command, std::uint16_t item, std::string data = {}, char sub = kSubAddress)
    {
        Request req{' ', sub, command, hex4(item), std::move(data)};
        return respond(unit, req);
    }
    std::string read(std::uint16_t item) { return send(kCmdRead, item); }
    // The value travels as four hex digits of its 16-bit two's complement, so -201 goes out as
    // FF37 (see the negative case in RefusesWithNak).
    std::string write(std::uint16_t item, std::int16_t value)
    {
        return send(kCmdWrite, item, hex4(static_cast<std::uint16_t>(value)));
    }
    // True only for a non-empty reply whose first character is kAck. An empty reply, as from a
    // muted unit, counts as not acknowledged.
    static bool acked(const std::string& reply) { return !reply.empty() && reply.front() == kAck; }
    // Gives the two code characters at offset 8, but only for a reply of NAK length that starts
    // with kNak. Any other reply yields a text no code equals, so a comparison fails and reports
    // instead of throwing.
    static std::string nakCode(const std::string& reply)
    {
        return reply.size() == kNakReplyLength && reply.front() == kNak ? reply.substr(8, 2) : "not a NAK";
    }
    // Gives the four value digits at offset 8 of a read-length reply. Any other length gives a
    // text that never matches a hex4 value.
    static std::string valueOf(const std::string& reply)
    {
        return reply.size() == kReadReplyLength ? reply.substr(8, 4) : "not a read reply";
    }

    UnitModel unit;
};

// Every item the host may ask for, in the order of a full settings transfer,
// followed by the single items.
std::vector<std::uint16_t> transferItems()
{
    // Pattern step items are 0x1000 + pattern * 0x100 + step * 0x10 + field, so pattern 2, step 3,
    // field 4 is 0x1234.
    std::vector<std::uint16_t> items;
    for (int p = 0; p < kPatterns; ++p)
        for (int s = 0; s < kSteps; ++s) {
            for (int k = 0; k < kStepFields; ++k)
                items.push_back(static_cast<std::uint16_t>(0x1000 + p * 0x100 + s * 0x10 + k));
            // The repeat and chain items of the pattern are pushed inside the step loop, so each
            // pair appears once per step of its pattern.
            items.push_back(static_cast<std::uint16_t>(0x7000 + p * 0x100));
            items.push_back(static_cast<std::uint16_t>(0x7001 + p * 0x100));
        }
    // The PID, wait, alarm and output groups exist only for the first kBlocks blocks. The
    // 6000h/6001h pair is pushed for every time-signal block.
    for (int b = 0; b < kTimeSignalBlocks; ++b) {
        if (b < kBlocks) {
            for (int k = 0; k < 5; ++k)
                items.push_back(static_cast<std::uint16_t>(0x2000 + b * 0x100 + k));
            items.push_back(static_cast<std::uint16_t>(0x3000 + b * 0x100));
            for (int k = 0; k < 4; ++k)
                items.push_back(static_cast<std::uint16_t>(0x4000 + b * 0x100 + k));
            for (int k = 0; k < 5; ++k)
                items.push_back(static_cast<std::uint16_t>(0x5000 + b * 0x100 + k));
        }
        items.push_back(static_cast<std::uint16_t>(0x6000 + b * 0x100));
        items.push_back(static_cast<std::uint16_t>(0x6001 + b * 0x100));
    }
    // Single items follow the transfer order rather than numeric order; for example 0x29 to 0x2B
    // come after 0x30.
    for (std::uint16_t i :
         {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x20, 0x21,
          0x24, 0x25, 0x27, 0x28, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x29, 0x2A, 0x2B, 0x0D, 0x31, 0x32, 0x33,
          0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x26, 0x46, 0x47})
        items.push_back(i);
    for (std::uint16_t i = 0x01; i <= 0x0A; ++i)
        items.push_back(i);
    for (std::uint16_t i : {0x1C, 0x1D, 0x22, 0x23, 0x1F})
        items.push_back(i);
    return items;
}

// Adds single items that lie outside the transfer, and the whole monitor range from Pv to Status,
// to the transfer list. Every one must give an ACK of read length that echoes its item.
TEST_F(UnitItems, EveryItemOfTheMapAnswersARead)
{
    std::vector<std::uint16_t> items = transferItems();
    for (std::uint16_t i : {0x0000, 0x000B, 0x000C, 0x000E, 0x003F, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045})
        items.push_back(i);
    for (std::uint16_t i = item::Pv; i <= item::Status; ++i)
        items.push_back(i);
    for (std::uint16_t i : items) {
        const std::string reply = read(i);
        ASSERT_EQ(reply.size(), kReadReplyLength) << std::hex << i;
        EXPECT_TRUE(acked(reply)) << std::hex << i;
        EXPECT_EQ(reply.substr(4, 4), hex4(i));
        // The leading ACK is swapped for STX ("\x02") so that the request parser can check the
        // reply's framing and checksum.
        EXPECT_EQ(parseRequest("\x02" + reply.substr(1)).status, ParseStatus::Ok)
            << "reply checksum of " << std::hex << i;
    }
}

TEST_F(UnitItems, AFullTransferOfTheDefaultsIsAccepted)
{
    // The host ends itself when a unit refuses a pattern item, so writing back
    // what the unit holds must never be refused.
    ASSERT_TRUE(acked(write(item::Access, static_cast<std::int16_t>(UnitModel::kAccessCode))));
    // Each item gets back the very digits it reported. A negative value therefore keeps its two's
    // complement form, and no conversion can push it out of range.
    for (std::uint16_t i : transferItems()) {
        const std::string value = valueOf(read(i));
        const std::string reply = send(kCmdWrite, i, value);
        EXPECT_TRUE(acked(reply)) << std::hex << i << " = " << value << " got NAK " << nakCode(reply);
        EXPECT_EQ(reply.size(), kWriteReplyLength);
    }
}

// Values count up from 1 across the list, so a write that lands in a neighbouring item shows up as
// a wrong number on readback. For example, 0x199D is pattern 9, step 9, field 13, and 0x6F00 is
// time-signal block 15.
TEST_F(UnitItems, WritesLandInTheirOwnItem)
{
    // Neighbouring items of every indexed group, so a slip in the decoding shows.
    // Chain first: it takes only 0 or 1.
    const std::vector<std::uint16_t> items = {0x7001, 0x1000, 0x1001, 0x1010, 0x1100, 0x199D, 0x2000, 0x2100,
                                              0x2904, 0x3000, 0x3900, 0x4000, 0x4903, 0x5000, 0x5904, 0x6000,
                                              0x6001, 0x6F00, 0x6F01, 0x7000, 0x7900, 0x0001, 0x0032, 0x0047};
    std::int16_t v = 1;
    for (std::uint16_t i : items) {
        const std::string reply = write(i, v++);
        ASSERT_TRUE(acked(reply)) << std::hex << i << " NAK " << nakCode(reply);
    }
    // The readback restarts the same numbering, so the n-th item must hold n.
    v = 1;
    for (std::uint16_t i : items)
        EXPECT_EQ(valueOf(read(i)), hex4(static_cast<std::uint16_t>(v++))) << std::hex << i;
}

TEST_F(UnitItems, RefusesWithNak)
{
    struct Case {
        const char* name;
        char command;
        std::uint16_t item;
        std::string data;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"write out of range", kCmdWrite, item::FSv, "0560", "04"},          // 1376 > Sh 1370
        {"negative write out of range", kCmdWrite, item::FSv, "FF37", "04"}, // -201 < Sl -200
        {"unknown item between the groups", kCmdRead, 0x0040, "", "02"},
        {"unknown item after the monitor", kCmdRead, 0x0089, "", "02"},
        {"pattern 10 does not exist", kCmdRead, 0x1A00, "", "02"},
        {"step field 14 does not exist", kCmdRead, 0x100E, "", "02"},
        {"PID field 5 does not exist", kCmdRead, 0x2005, "", "02"},
        {"PID block 10 does not exist", kCmdWrite, 0x2A00, "0019", "02"},
        {"group 8 does not exist", kCmdRead, 0x8000, "", "02"},
        {"write to a monitor item", kCmdWrite, item::Pv, "0001", "05"},
        {"write to the status word", kCmdWrite, item::Status, "0000", "05"},
        {"unknown command type", 'Z', item::Pv, "", "01"},
        {"block read command is not served", 0x21, item::Pv, "", "01"},
        {"read with data", kCmdRead, item::Pv, "0000", "03"},
        {"write without data", kCmdWrite, item::FSv, "", "03"},
        {"write with five digits", kCmdWrite, item::FSv, "00064", "03"},
        {"write with a non-hex digit", kCmdWrite, item::FSv, "00G4", "03"},
        {"hidden read of another item", kCmdHiddenRead, 0x0031, "", "02"},
        {"hidden write of another item", kCmdHiddenWrite, 0xF7E9, "0069", "02"},
        {"output limit without the access code", kCmdWrite, item::FOlh, "0064", "06"},
        {"hidden read without the access code", kCmdHiddenRead, item::OutputConfig, "", "06"},
        {"hold while stopped", kCmdWrite, item::Hold, "0001", "06"},
        {"hold with 0", kCmdWrite, item::Hold, "0000", "04"},
        {"pattern 10 to run", kCmdWrite, item::RunPattern, "000A", "04"},
    };
    for (const Case& c : cases) {
        const std::string reply = send(c.command, c.item, c.data);
        EXPECT_EQ(nakCode(reply), c.code) << c.name;
        // Guards the substr calls below against a short reply.
        ASSERT_GE(reply.size(), 8u);
        EXPECT_EQ(reply.substr(1, 3), (std::string{' ', ' ', c.command}))
            << c.name << ": address, sub-address, command echoed";
        EXPECT_EQ(reply.substr(4, 4), hex4(c.item)) << c.name;
        // A NAK carries a checksum that the parser accepts, just as an ACK does.
        EXPECT_EQ(parseRequest("\x02" + reply.substr(1)).status, ParseStatus::Ok) << c.name << ": NAK checksum";
    }
    // '!' is 21h, one above the only sub-address that is served.
    EXPECT_EQ(nakCode(send(kCmdRead, item::Pv, "", '!')), "07") << "sub-address other than 20h";
}

TEST_F(UnitItems, OutputLimitsOpenAfterTheAccessSequence)
{
    // Before the access code is written, the output limits refuse with 06.
    EXPECT_EQ(nakCode(write(item::FOlh, 90)), "06");

    EXPECT_TRUE(acked(write(item::Access, static_cast<std::int16_t>(UnitModel::kAccessCode))));
    // Fresh from the factory the configuration word is not yet the expected one,
    // so the host writes the two unlock words.
    EXPECT_NE(valueOf(send(kCmdHiddenRead, item::OutputConfig)), hex4(UnitModel::kOutputConfigReady));
    // Both unlock words go through hidden writes. After them, the hidden read of the configuration
    // word gives the value checked on the next line.
    EXPECT_TRUE(acked(send(kCmdHiddenWrite, item::Unlock1, "0069")));
    EXPECT_TRUE(acked(send(kCmdHiddenWrite, item::Unlock2, "FFFB")));
    EXPECT_EQ(valueOf(send(kCmdHiddenRead, item::OutputConfig)), "049F");

    EXPECT_TRUE(acked(write(item::FOlh, 90)));
    EXPECT_TRUE(acked(write(item::FOll, 10)));
    EXPECT_TRUE(acked(write(item::FOrat, 20)));
    EXPECT_EQ(valueOf(read(item::FOlh)), hex4(90));
    // The limit pair still bounds each other: a low limit of 91 would exceed the high limit of 90
    // just set, so it is refused as out of range.
    EXPECT_EQ(nakCode(write(item::FOll, 91)), "04") << "the pair still bounds each other";

    // Any other access value locks again.
    EXPECT_TRUE(acked(write(item::Access, 0)));
    // Writing 0 to the access item closes the output limits again.
    EXPECT_EQ(nakCode(write(item::FOlh, 80)), "06");
    // The standard read of 0030h is the PV filter setting, not the configuration word.
    EXPECT_EQ(valueOf(read(item::Filt)), "0000");
}

} // namespace
} // namespace kv310sim
