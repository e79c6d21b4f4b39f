// The setting code table: device items, storage, group order and texts.
#include "core/setting_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

// The device item map, written out independently of the table, range by range.
int mappedItem(int code, int p, int i)
{
    // Tables for the ranges whose items are not consecutive; entry k of k43 is the item for code
    // 43 + k, and likewise for k60, k69 and k95.
    static const int k43[] = {0x1C, 0x1D, 0x22, 0x23, 0x1F};
    static const int k60[] = {0x1B, 0x1E, 0x20, 0x24, 0x25, 0x21, 0x26, 0x46, 0x47};
    static const int k69[] = {0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x27, 0x28, 0x29, 0x2A, 0x2B};
    static const int k95[] = {0x3F, 0x44, 0x41, 0x42, 0x43, 0x45, 0x0E, 0x0B, 0x0C};
    // The branches test ascending bounds, so each covers the codes above the previous one. Codes
    // 0-4 are block items P to PB at 0x2000, 5-8 alarms at 0x4000, 9-13 outputs at 0x5000 and
    // 14-15 time-signal items at 0x6000, with block i adding i × 0x100.
    if (code <= 4)
        return 0x2000 + i * 0x100 + code;
    if (code <= 8)
        return 0x4000 + i * 0x100 + (code - 5);
    if (code <= 13)
        return 0x5000 + i * 0x100 + (code - 9);
    if (code <= 15)
        return 0x6000 + i * 0x100 + (code - 14);
    // Wait, code 16, is the only item of its 0x3000 block.
    if (code == 16)
        return 0x3000 + i * 0x100;
    // Step items put the step in the second hex digit from the right and the pattern in the third:
    // code 17 at pattern 2, step 3 gives 0x1000 + 0x200 + 0x30 = 0x1230.
    if (code <= 30)
        return 0x1000 + p * 0x100 + i * 0x10 + (code - 17);
    // Pattern items Rep and Chain depend only on the pattern: 0x7000 + p × 0x100.
    if (code <= 32)
        return 0x7000 + p * 0x100 + (code - 31);
    // From here on the items are fixed and other settings with no pattern or step, so p and i are
    // ignored.
    if (code <= 42)
        return 0x0001 + (code - 33);
    if (code <= 47)
        return k43[code - 43];
    if (code <= 59)
        return 0x000F + (code - 48);
    if (code <= 68)
        return k60[code - 60];
    if (code <= 78)
        return k69[code - 69];
    if (code <= 92)
        return 0x0031 + (code - 79);
    if (code <= 94)
        return 0x000D + (code - 93);
    // Codes 95 onward index k95 from its start; the loop below only passes codes under
    // kSettingCodeCount.
    return k95[code - 95];
}

TEST(ItemForCode, WorkedExamples)
{
    EXPECT_EQ(ItemForCode(17, 2, 3), 0x1230);
    EXPECT_EQ(ItemForCode(31, 9, 0), 0x7900);
    EXPECT_EQ(ItemForCode(14, 0, 15), 0x6F00);
    // These codes have fixed items, so pattern 7 and index 7 leave them unchanged.
    const int ops[] = {0x003F, 0x0044, 0x0041, 0x0042, 0x0043, 0x0045, 0x000E, 0x000B, 0x000C};
    for (int c = 95; c <= 103; ++c)
        EXPECT_EQ(ItemForCode(c, 7, 7), ops[c - 95]) << "code " << c;
}

TEST(ItemForCode, EveryCodeFollowsTheItemMap)
{
    // Pairs of pattern and index; (5, 15) reaches the last time-signal block.
    const std::pair<int, int> contexts[] = {{0, 0}, {2, 3}, {9, 9}, {5, 15}};
    for (int code = 0; code < kSettingCodeCount; ++code) {
        for (auto [p, i] : contexts) {
            // Only time-signal block codes accept an index above 9, so all other codes skip that
            // context.
            if (settingCodeInfo(code)->group != SettingGroup::TimeSignalBlock && i > 9)
                continue;
            EXPECT_EQ(ItemForCode(code, p, i), mappedItem(code, p, i)) << "code " << code << " p " << p << " i " << i;
        }
    }
}

TEST(ItemForCode, UnknownCodes)
{
    // Codes outside the table map to item -1 and have no info entry.
    EXPECT_EQ(ItemForCode(-1, 0, 0), -1);
    EXPECT_EQ(ItemForCode(104, 0, 0), -1);
    EXPECT_EQ(settingCodeInfo(104), nullptr);
    EXPECT_EQ(settingCodeInfo(-1), nullptr);
}

// Items and fields in the order a whole-unit transfer visits them.
struct GroupOrder {
    SettingGroup group;
    std::vector<std::pair<int, std::string>> items;
};

// For each group, codesInGroupOrder must list the codes in transfer order. Each code must map at
// pattern 0, index 0 to the listed item, carry the listed field name, and hold its position as
// order. The Other group is not in item order: 0x29 to 0x2B come after 0x30, and 0x0D sits before
// 0x31.
TEST(SettingCodeTable, GroupsRunInTransferOrder)
{
    // clang-format off
    const GroupOrder orders[] = {
        {SettingGroup::Other,
         {{0x0F, "Al3f"}, {0x10, "Al4f"}, {0x11, "A1hy"}, {0x12, "A2hy"}, {0x13, "A3hy"}, {0x14, "A4hy"},
          {0x15, "A1dy"}, {0x16, "A2dy"}, {0x17, "A3dy"}, {0x18, "A4dy"}, {0x19, "Lpt"}, {0x1A, "Lph"},
          {0x1B, "Cyc"}, {0x1E, "Hys"}, {0x20, "Cycb"}, {0x21, "Cact"}, {0x24, "Hysb"}, {0x25, "Db"},
          {0x27, "Sh"}, {0x28, "Sl"}, {0x2C, "Stlh"}, {0x2D, "Stll"}, {0x2E, "Dp"}, {0x2F, "Hosei"},
          {0x30, "Filt"}, {0x29, "Trselect"}, {0x2A, "Trsh"}, {0x2B, "Trsl"}, {0x0D, "ATmd"}, {0x31, "Lock"},
          {0x32, "Stsv"}, {0x33, "Stsel"}, {0x34, "Rtyst"}, {0x35, "Tmsel"}, {0x36, "Stptime"},
          {0x37, "Stptemp"}, {0x38, "Petm"}, {0x39, "Svhold"}, {0x3A, "TS1sel"}, {0x3B, "TS2sel"},
          {0x3C, "TS3sel"}, {0x3D, "TS4sel"}, {0x3E, "TS5sel"}, {0x26, "Pdb"}, {0x46, "Otim"}, {0x47, "Ctim"}}},
        {SettingGroup::Fixed,
         {{0x01, "FSv"}, {0x02, "FP"}, {0x03, "FI"}, {0x04, "FD"}, {0x05, "FArw"}, {0x06, "FPb"},
          {0x07, "Falm1"}, {0x08, "Falm2"}, {0x09, "Falm3"}, {0x0A, "Falm4"}, {0x1C, "FOlh"}, {0x1D, "FOll"},
          {0x22, "FOlhb"}, {0x23, "FOllb"}, {0x1F, "FOrat"}}},
        {SettingGroup::Block,
         {{0x2000, "P"}, {0x2001, "I"}, {0x2002, "D"}, {0x2003, "Arw"}, {0x2004, "PB"}, {0x3000, "Wait"},
          {0x4000, "A1"}, {0x4001, "A2"}, {0x4002, "A3"}, {0x4003, "A4"}, {0x5000, "Olh"}, {0x5001, "Oll"},
          {0x5002, "Olhb"}, {0x5003, "Ollb"}, {0x5004, "Orat"}}},
        {SettingGroup::TimeSignalBlock, {{0x6000, "Tsoff"}, {0x6001, "Tson"}}},
        {SettingGroup::Step,
         {{0x1000, "StepSV"}, {0x1001, "Tm"}, {0x1002, "Pbk"}, {0x1003, "Ts1"}, {0x1004, "Ts2"}, {0x1005, "Ts3"},
          {0x1006, "Ts4"}, {0x1007, "Ts5"}, {0x1008, "Ts6"}, {0x1009, "Ts7"}, {0x100A, "Ts8"}, {0x100B, "Wbk"},
          {0x100C, "Abk"}, {0x100D, "Obk"}}},
        {SettingGroup::Pattern, {{0x7000, "Rep"}, {0x7001, "Chain"}}},
    };
    // clang-format on
    for (const GroupOrder& order : orders) {
        const std::vector<int16_t> codes = codesInGroupOrder(order.group);
        ASSERT_EQ(codes.size(), order.items.size());
        for (size_t k = 0; k < codes.size(); ++k) {
            const SettingCodeInfo* info = settingCodeInfo(codes[k]);
            EXPECT_EQ(ItemForCode(codes[k], 0, 0), order.items[k].first) << "position " << k;
            EXPECT_EQ(info->name, order.items[k].second) << "position " << k;
            EXPECT_EQ(info->order, static_cast<int>(k));
        }
    }
    EXPECT_TRUE(codesInGroupOrder(SettingGroup::None).empty());
}

// Codes 0 to 93 each have a field and codes from 94 on have none, so writeSetting refuses the
// latter and exactly 94 writes succeed. The context of pattern 4, index 6 is valid for every
// group.
TEST(SettingStorage, EveryStoredCodeHasItsOwnField)
{
    // Distinct values through every code at one context; each must read back
    // its own value, so no two codes share storage.
    SettingStore store;
    const int unit = 7, pattern = 4, index = 6;
    int stored = 0;
    for (int code = 0; code < kSettingCodeCount; ++code) {
        const bool hasField = settingCodeInfo(code)->field != nullptr;
        EXPECT_EQ(hasField, code <= 93) << "code " << code;
        if (writeSetting(store, unit, code, pattern, index, static_cast<int16_t>(1000 + code)))
            ++stored;
    }
    EXPECT_EQ(stored, 94);
    for (int code = 0; code <= 93; ++code)
        EXPECT_EQ(readSetting(store, unit, code, pattern, index), 1000 + code) << "code " << code;
    // Nothing leaked into another unit.
    EXPECT_EQ(readSetting(store, unit + 1, 48, pattern, index), 0);
}

TEST(SettingStorage, CodesReachTheirNamedFields)
{
    SettingStore store;
    UnitSettings& u = store.unit[3];
    // Code 22 is Ts3 because step codes run StepSV, Tm, Pbk, then Ts1 onward from code 17.
    struct Case {
        int code, pattern, index;
        int16_t* field;
    } cases[] = {
        {22, 2, 5, &u.pattern[2].step[5].Ts[2]}, // Ts3
        {28, 2, 5, &u.pattern[2].step[5].Wbk},
        {18, 9, 0, &u.pattern[9].step[0].Tm},
        {32, 6, 0, &u.pattern[6].Chain},
        {16, 0, 8, &u.block[8].Wait},
        {11, 0, 8, &u.block[8].Olhb},
        {15, 0, 15, &u.tsblock[15].Tson},
        {14, 0, 15, &u.tsblock[15].Tsoff},
        {45, 0, 0, &u.fixed.FOlhb},
        {47, 0, 0, &u.fixed.FOrat},
        {63, 0, 0, &u.other.Hysb},
        {65, 0, 0, &u.other.Cact},
        {74, 0, 0, &u.other.Sh},
        {75, 0, 0, &u.other.Sl},
        {93, 0, 0, &u.other.ATmd},
    };
    // Each field is zeroed after its check, so a code mapped onto an earlier case's field cannot
    // pass on that case's leftover -321.
    for (const Case& c : cases) {
        ASSERT_TRUE(writeSetting(store, 3, c.code, c.pattern, c.index, -321)) << "code " << c.code;
        EXPECT_EQ(*c.field, -321) << "code " << c.code;
        *c.field = 0;
    }
}

// Units run 0 to 31, patterns, steps and PID blocks 0 to 9, and time-signal blocks 0 to 15.
// Outside these ranges, or for a code with no storage, reads return an empty optional and writes
// return false.
TEST(SettingStorage, OutOfRangeContextsAreRefused)
{
    SettingStore store;
    struct Case {
        int unit, code, pattern, index;
        // clang-format off
    } cases[] = {
        {-1, 48, 0, 0}, {32, 48, 0, 0},  // unit
        {0, 17, 10, 0}, {0, 17, -1, 0}, {0, 31, 10, 0},  // pattern
        {0, 17, 0, 10}, {0, 0, 0, 10}, {0, 14, 0, 16}, {0, 0, 0, -1},  // step, block, time-signal block
        {0, 95, 0, 0}, {0, 103, 0, 0}, {0, 104, 0, 0},  // no storage
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_FALSE(readSetting(store, c.unit, c.code, c.pattern, c.index).has_value()) << "code " << c.code;
        EXPECT_FALSE(writeSetting(store, c.unit, c.code, c.pattern, c.index, 1)) << "code " << c.code;
    }
    // Fixed and other items ignore the pattern and index.
    EXPECT_TRUE(writeSetting(store, 0, 48, 99, -5, 2));
    EXPECT_EQ(store.unit[0].other.Al3f, 2);
    // Time-signal blocks go up to 15, PID blocks only to 9.
    EXPECT_TRUE(writeSetting(store, 0, 14, 0, 15, 5));
}

// The time-signal times (14, 15) and step time (18) have a second control, control2, for their
// second part, and a range per part: 0 to 99, then 0 to 59. Choice items have no range text, and
// code 95 has a range text but no control.
TEST(SettingCodeTable, ControlsAndRangeTexts)
{
    struct Case {
        int code, timePart;
        std::string control, range;
    } cases[] = {
        {0, 0, "lblP", " 0.0 to 999.9 "},
        {14, 0, "lblTsoffH", " 0 to 99 "},
        {14, 1, "lblTsoffM", " 0 to 59 "},
        {15, 1, "lblTsonM", " 0 to 59 "},
        {18, 0, "lblTmH", "0 to 99 "},
        {18, 1, "lblTmM", "0 to 59 "},
        {17, 0, "lblSV", "Main setting low limit to main setting high limit"},
        {38, 0, "lblFPb", " 0 to 10.0 "},
        {39, 0, "lblFalm1", " 0 to 100 "},
        {5, 0, "lblA1", "Rated low limit to rated high limit"},
        {59, 0, "lblLph", " 0 to 100.0 "},
        {64, 0, "lblDb", " -100.0 to 100.0 "},
        {67, 0, "lblOtim", " 0.1 to 999.9 "},
        {32, 0, "cmbChain", ""},
        {76, 0, "cmbTrselect", ""},
        {95, 0, "", " 0 to 9 "},
    };
    for (const Case& c : cases) {
        const SettingCodeInfo* info = settingCodeInfo(c.code);
        EXPECT_EQ(c.timePart == 0 ? info->control : info->control2, c.control) << "code " << c.code;
        EXPECT_EQ(RangeText(c.code, c.timePart), c.range) << "code " << c.code;
    }
    // A non-time item has one range text whatever part is asked for.
    EXPECT_EQ(RangeText(0, 1), " 0.0 to 999.9 ");
    EXPECT_EQ(RangeText(104, 0), "");
}

// Every code with a choice list must use a cmb control, have no range text, and have limits 0 to
// size - 1. lists spells out some lists in full; the other choice codes, such as 48 and 49, are
// checked only by these rules and by the closing counts.
TEST(SettingCodeTable, ChoiceListsMatchTheirLimits)
{
    std::map<int, std::vector<std::string>> lists{
        {32, {"None", "Link"}},
        {65, {"Air cooling", "Oil cooling", "Water cooling"}},
        {71, {"xxxx", "xxx.x", "xx.xx", "x.xxx"}},
        {76,
         {"Process variable transmission", "Main setting value transmission ", "OUT1 manipulating value transmission"}},
        {82,
         {"Stops performing program and turns to Standby mode", "Continues performing program",
          "Halts performing program"}},
        {85, {"Setting value correspond to the step time progress", "Step temperature setting value"}},
        {88, {"Timsignal output", "Status output(RUN)"}},
        {92, {"Timsignal output", "Status output(STOP)"}},
        {93, {"Normal mode", "Multi mode"}},
    };
    std::set<int> choiceCodes;
    for (const SettingCodeInfo& info : settingCodeTable()) {
        if (info.choices.empty())
            continue;
        choiceCodes.insert(info.code);
        EXPECT_EQ(info.control.substr(0, 3), "cmb") << "code " << info.code;
        EXPECT_TRUE(info.rangeText.empty());
        EXPECT_EQ(info.limits.low.value, 0);
        EXPECT_EQ(info.limits.high.value, static_cast<int>(info.choices.size()) - 1) << "code " << info.code;
        auto it = lists.find(info.code);
        if (it != lists.end()) {
            EXPECT_EQ(std::vector<std::string>(info.choices.begin(), info.choices.end()), it->second);
        }
    }
    // Exactly these 19 codes carry choices; code 49 has 14 entries, the last being "Pattern end
    // output".
    EXPECT_EQ(choiceCodes, (std::set<int>{32, 48, 49, 65, 71, 76, 79, 81, 82, 83, 84, 85, 87, 88, 89, 90, 91, 92, 93}));
    ASSERT_EQ(settingCodeInfo(49)->choices.size(), 14u);
    EXPECT_EQ(settingCodeInfo(49)->choices[13], "Pattern end output");
}

} // namespace
