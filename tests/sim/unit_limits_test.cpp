// Defaults and ranges of the setting items, through the unit's own write path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "item_map.h"
#include "unit_model.h"

namespace kv310sim {
namespace {

// A default UnitVariant that differs only in its input type.
UnitVariant variantOf(int inputType)
{
    UnitVariant s;
    s.inputType = inputType;
    return s;
}

// A refused read is recorded as a failure, but its value is still returned, so the caller's
// comparison runs and reports too.
std::int16_t readValue(const UnitModel& u, std::uint16_t item)
{
    const ItemResult r = u.readItem(item);
    EXPECT_TRUE(r.ok) << std::hex << item;
    return r.value;
}

// For each input type, the three low items (Sl, Trsl, Stll) start at the bottom of the rated range
// and the three high items (Sh, Trsh, Stlh) at its top. Types read in tenths carry one implied
// decimal, so 8500 for type 6 means 850.0.
TEST(UnitDefaults, FollowTheInputType)
{
    struct Case {
        int inputType;
        int low, high;
    };
    const std::vector<Case> cases = {
        {0, -200, 1370},   // K
        {2, 0, 1760},      // R
        {6, -1999, 8500},  // Pt100, tenths
        {12, -1999, 9999}, // DC
        {22, -1999, 9999}, // Pt100 deg.F, tenths
        {33, -50, 1000},
    };
    for (const Case& c : cases) {
        // A new unit per input type, since the defaults are fixed when the unit is built.
        const UnitModel u(variantOf(c.inputType));
        for (std::uint16_t item : {item::Sl, item::Trsl, item::Stll})
            EXPECT_EQ(readValue(u, item), c.low) << "type " << c.inputType << " item " << std::hex << item;
        for (std::uint16_t item : {item::Sh, item::Trsh, item::Stlh})
            EXPECT_EQ(readValue(u, item), c.high) << "type " << c.inputType << " item " << std::hex << item;
    }
}

// Indexed items must hold the same factory values as the single items. For example, 0x2901 (block
// 9, field 1) holds the 200 of FI, and 0x5902 holds the 100 of FOlh.
TEST(UnitDefaults, HoldTheFactoryValues)
{
    const UnitModel u;
    // clang-format off
    const std::vector<std::pair<std::uint16_t, int>> expected = {
        {item::FP, 25},     {item::FI, 200},    {item::FD, 50},     {item::FArw, 50},  {item::FPb, 10},
        {item::Al3f, 1},    {item::Al4f, 3},    {0x0011, 10},       {0x0014, 10},      {item::Cyc, 30},
        {item::Hys, 10},    {item::Cycb, 30},   {item::Hysb, 10},   {item::FOlh, 100}, {item::FOlhb, 100},
        {item::Pdb, 30},    {item::Otim, 1},    {item::Ctim, 1},    {item::FSv, 0},    {item::FOll, 0},
        {0x2000, 25},       {0x2901, 200},      {0x2402, 50},       {0x2003, 50},      {0x2904, 10},
        {0x5000, 100},      {0x5902, 100},      {0x5001, 0},        {0x4000, 0},       {0x1999, 0},
        {0x7900, 0},        {0x6F01, 0},        {item::Tmsel, 0},   {item::ATmd, 0},
    };
    // clang-format on
    for (const auto& [item, value] : expected)
        EXPECT_EQ(readValue(u, item), value) << std::hex << item;
}

// Each case takes a fresh unit of its input type and applies setup writes that must succeed. It
// then tries one write. An accepted write must read back as written; a refused one must say
// OutOfRange and leave the old value in place.
TEST(UnitLimits, RefuseWritesOutsideTheUnitsRange)
{
    // Some limits follow other items. After Sh is lowered to 500, a step SV of 501 is refused. For
    // a DC input, Sh may not pass Stlh. A dead band of 39 fits 1570 x 25 / 1000 = 39.25, but 40
    // does not.
    struct Case {
        const char* name;
        int inputType;
        std::vector<std::pair<std::uint16_t, int>> before; // accepted writes that set the scene
        std::uint16_t item;
        int value;
        bool accepted;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"FSv at Sh", 0, {}, item::FSv, 1370, true},
        {"FSv above Sh", 0, {}, item::FSv, 1371, false},
        {"FSv below Sl", 0, {}, item::FSv, -201, false},
        {"StepSV above a lowered Sh", 0, {{item::Sh, 500}}, 0x1230, 501, false},
        {"StepSV at a lowered Sh", 0, {{item::Sh, 500}}, 0x1230, 500, true},
        {"tenths input takes 850.0", 6, {}, item::FSv, 8500, true},
        {"tenths input refuses 850.1", 6, {}, item::FSv, 8501, false},
        {"Sh above the rated range", 0, {}, item::Sh, 1371, false},
        {"Sl may not cross Sh", 0, {{item::Sh, 100}}, item::Sl, 101, false},
        {"Sh of DC follows Stlh", 12, {{item::Sh, 5000}, {item::Stlh, 5000}}, item::Sh, 5001, false},
        {"P of 0 is ON/OFF action", 0, {}, 0x2300, 0, true},
        {"P above 999.9", 0, {}, item::FP, 10000, false},
        {"I at 3600", 0, {}, item::FI, 3600, true},
        {"I above 3600", 0, {}, 0x2001, 3601, false},
        {"D above 1800", 0, {}, 0x2002, 1801, false},
        {"Tm at 99:59", 0, {}, 0x1001, 5999, true},
        {"Tm above 99:59", 0, {}, 0x1001, 6000, false},
        {"Pbk above block 9", 0, {}, 0x1002, 10, false},
        {"Ts8 block 15", 0, {}, 0x100A, 15, true},
        {"Ts8 block 16", 0, {}, 0x100A, 16, false},
        {"wait of a whole-degree input", 0, {}, 0x3000, 101, false},
        {"wait of a tenths input", 6, {}, 0x3000, 1000, true},
        {"Rep 9999", 0, {}, 0x7000, 9999, true},
        {"Chain is 0 or 1", 0, {}, 0x7001, 2, false},
        {"Olh below Oll", 0, {{0x5001, 50}}, 0x5000, 49, false},
        {"Oll at -5", 0, {}, 0x5001, -5, true},
        {"Olh above 105", 0, {}, 0x5000, 106, false},
        {"deviation alarm within the band", 0, {}, 0x4000, -1570, true},
        {"deviation alarm beyond the band", 0, {}, 0x4000, 1571, false},
        {"process alarm within the rated range", 0, {{item::Al3f, 9}}, 0x4002, -200, true},
        {"process alarm below the rated range", 0, {{item::Al3f, 9}}, 0x4002, -201, false},
        {"process alarm of type 22 stops at 900.0", 22, {{item::Al3f, 9}}, 0x4002, 9001, false},
        {"Sh of type 22 reaches 999.9", 22, {}, item::Sh, 9999, true},
        {"high/low alarm is not negative", 0, {{item::Al4f, 5}}, 0x000A, -1, false},
        {"dead band within band x FP", 0, {}, item::Db, 39, true},  // 1570 x 25 / 1000 = 39.25
        {"dead band beyond band x FP", 0, {}, item::Db, 40, false},
        {"hysteresis of 0", 0, {}, item::Hys, 0, false},
        {"alarm type 13", 0, {}, item::Al4f, 13, true},
        {"alarm type 14", 0, {}, item::Al4f, 14, false},
        {"Dp 3", 12, {}, item::Dp, 3, true},
        {"Dp 4", 12, {}, item::Dp, 4, false},
        {"sensor correction -100.0", 0, {}, item::Hosei, -1000, true},
        {"sensor correction -100.1", 0, {}, item::Hosei, -1001, false},
        {"selection item 2", 0, {}, item::Tmsel, 2, false},
        {"Otim 0", 0, {}, item::Otim, 0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new unit per case keeps one case's setup writes out of the next.
        UnitModel u(variantOf(c.inputType));
        for (const auto& [item, value] : c.before)
            ASSERT_TRUE(u.writeItem(item, static_cast<std::int16_t>(value)).ok)
                << c.name << ": setup " << std::hex << item;
        // Read before the write, so that a refused write can be shown to leave this value.
        const std::int16_t old = readValue(u, c.item);
        const ItemResult r = u.writeItem(c.item, static_cast<std::int16_t>(c.value));
        EXPECT_EQ(r.ok, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(readValue(u, c.item), c.value) << c.name;
        } else {
            // Every refusal here is a range refusal, never a state or item refusal.
            EXPECT_EQ(r.code, NakCode::OutOfRange) << c.name;
            EXPECT_EQ(readValue(u, c.item), old) << c.name << ": a refused write must leave the value";
        }
    }
}

} // namespace
} // namespace kv310sim
