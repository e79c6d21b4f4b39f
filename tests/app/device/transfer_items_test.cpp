/*
 * Pins the pass lists that carry a unit's settings over the line, group by group, in the order
 * they go out. The items helper reduces each list to its item numbers, with -1 for passes that
 * carry no field. The first test fixes each group's order and where pattern and block fields sit.
 * The second checks that every pass's code, pattern and index lead back to its own field and item.
 */
#include "device/transfer_items.h"

#include "core/setting_codes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;

namespace {

// Placeholder passes have no field, so they show as -1 and the whole layout can be compared as one
// vector.
std::vector<int> items(const std::vector<TransferPass>& passes)
{
    std::vector<int> out;
    for (const auto& p : passes)
        out.push_back(p.field ? p.item : -1);
    return out;
}

} // namespace

TEST(TransferItems, GroupsInTheirWireOrder)
{
    UnitSettings unit;
    const std::vector<int> other = {0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
                                    0x1B, 0x1E, 0x20, 0x21, 0x24, 0x25, 0x27, 0x28, 0x2C, 0x2D, 0x2E, 0x2F,
                                    0x30, 0x29, 0x2A, 0x2B, 0x0D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x26, 0x46, 0x47};
    EXPECT_EQ(items(otherPasses(unit)), other);
    const std::vector<int> fixed = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                    0x09, 0x0A, 0x1C, 0x1D, 0x22, 0x23, 0x1F};
    const auto fixedList = fixedPasses(unit);
    EXPECT_EQ(items(fixedList), fixed);
    // Only items 0x1C and 0x22 are marked as needing the output-limit preparation before their
    // write.
    for (const auto& p : fixedList)
        EXPECT_EQ(p.prepareOutputLimit, p.item == 0x1C || p.item == 0x22) << std::hex << p.item;

    const auto patterns = patternPasses(unit);
    // Sixteen passes per step and ten steps per pattern, so pattern 2 step 3 starts at (2*10+3)*16
    // = 368, and 1600 passes make ten patterns.
    ASSERT_EQ(patterns.size(), 1600u);
    const std::vector<int> all = items(patterns);
    std::vector<int> step23(all.begin() + (2 * 10 + 3) * 16, all.begin() + (2 * 10 + 4) * 16);
    std::vector<int> expected;
    for (int k = 0; k < 14; ++k)
        expected.push_back(0x1230 + k);
    expected.push_back(0x7200);
    expected.push_back(0x7201);
    EXPECT_EQ(step23, expected);
    // The first pass of a step's slot carries that step's StepSV, and the last one carries the
    // pattern's Chain field.
    EXPECT_EQ(patterns[(2 * 10 + 3) * 16].field, &unit.pattern[2].step[3].StepSV);
    EXPECT_EQ(patterns[(2 * 10 + 3) * 16 + 15].field, &unit.pattern[2].Chain);

    const auto blocks = blockPasses(unit);
    // Seventeen passes per block over sixteen blocks, so block 1 is passes 17 to 33.
    ASSERT_EQ(blocks.size(), 272u);
    const std::vector<int> block1 = {0x2100, 0x2101, 0x2102, 0x2103, 0x2104, 0x3100, 0x4100, 0x4101, 0x4102,
                                     0x4103, 0x5100, 0x5101, 0x5102, 0x5103, 0x5104, 0x6100, 0x6101};
    const std::vector<int> blockItems = items(blocks);
    EXPECT_EQ(std::vector<int>(blockItems.begin() + 17, blockItems.begin() + 34), block1);
    std::vector<int> block12(blockItems.begin() + 12 * 17, blockItems.begin() + 13 * 17);
    // Block 12's first fifteen passes carry no field, and only its two 0x6C items do.
    std::vector<int> expected12(15, -1);
    expected12.push_back(0x6C00);
    expected12.push_back(0x6C01);
    EXPECT_EQ(block12, expected12);
    // The last pass, 15*17+16 = 271, carries block 15's Tson.
    EXPECT_EQ(blocks[15 * 17 + 16].field, &unit.tsblock[15].Tson);
}

// The range check walks these passes: each must name the code and index of
// the field it carries, or values would be judged by another item's limits.
TEST(TransferItems, EveryPassNamesTheCodeAndIndexOfItsField)
{
    UnitSettings unit;
    for (const auto& passes : {patternPasses(unit), blockPasses(unit), otherPasses(unit), fixedPasses(unit)}) {
        for (const auto& p : passes) {
            // A pass with no field must also carry code -1, so the range check finds no limits for
            // it.
            if (!p.field) {
                EXPECT_EQ(p.code, -1);
                continue;
            }
            const SettingCodeInfo* info = settingCodeInfo(p.code);
            ASSERT_NE(info, nullptr) << std::hex << p.item;
            // A negative pattern number is looked up as pattern 0 for both the field and the item.
            const int pattern = std::max(p.pattern, 0);
            EXPECT_EQ(&info->field(unit, pattern, p.index), p.field) << std::hex << p.item;
            EXPECT_EQ(ItemForCode(p.code, pattern, p.index), p.item);
        }
    }
}
