// The program's input-type table against the simulator's: for every type code a
// unit can report, both must agree on the rated range, tenths and DC-ness, and
// the caption the type dialog lists must name that range.
#include "core/input_types.h"

#include "input_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

using namespace vantrel;

namespace {

static_assert(kInputTypeCount == kv310sim::kInputTypeCount, "both tables cover the same codes");

// Both sides must also agree that codes just outside the table are no type.
TEST(InputTypesAgainstSimulator, EveryCodeHasTheSimulatorsRangeAndKind)
{
    for (int t = -1; t <= kInputTypeCount; ++t) {
        SCOPED_TRACE("input type " + std::to_string(t));
        const std::optional<kv310sim::InputRange> sim = kv310sim::inputRange(t);
        const std::optional<InputType> program = inputType(t);
        ASSERT_EQ(program.has_value(), sim.has_value());
        EXPECT_EQ(isTenthType(t), sim && sim->tenth);
        EXPECT_EQ(isDcType(t), sim && sim->dc);
        if (!sim)
            continue;

        EXPECT_EQ(program->range.low, sim->low);
        EXPECT_EQ(program->range.high, sim->high);
        EXPECT_EQ(program->tenths, sim->tenth);
        EXPECT_EQ(program->dc, sim->dc);
        // The table row itself, not only the copy inputType() hands out.
        const InputType& row = kInputTypes[static_cast<size_t>(t)];
        EXPECT_EQ(row.range.low, sim->low);
        EXPECT_EQ(row.range.high, sim->high);

        // Tenth types carry one decimal; a DC input's come from its Dp.
        EXPECT_EQ(program->range.decimals, sim->tenth ? 1 : 0);
        for (int dp = 0; dp <= 3; ++dp)
            EXPECT_EQ(inputDecimals(t, dp), sim->tenth ? 1 : sim->dc ? dp : 0) << "dp " << dp;
    }
}

// The last "a to b" of a caption, in raw units of `decimals`.
bool captionRange(const std::string& caption, int decimals, int& low, int& high)
{
    static const std::regex range(R"((-?\d+(?:\.\d+)?) to (-?\d+(?:\.\d+)?))");
    std::smatch last;
    for (auto it = std::sregex_iterator(caption.begin(), caption.end(), range); it != std::sregex_iterator(); ++it)
        last = *it;
    if (last.empty())
        return false;
    const double scale = decimals == 1 ? 10.0 : 1.0;
    low = static_cast<int>(std::lround(std::strtod(last[1].str().c_str(), nullptr) * scale));
    high = static_cast<int>(std::lround(std::strtod(last[2].str().c_str(), nullptr) * scale));
    return true;
}

TEST(InputTypesAgainstSimulator, ListedCaptionsNameTheSimulatorsRangeAndScale)
{
    for (int t = 0; t < kInputTypeCount; ++t) {
        SCOPED_TRACE("input type " + std::to_string(t));
        const kv310sim::InputRange sim = *kv310sim::inputRange(t);
        const char* caption = kInputTypes[static_cast<size_t>(t)].caption;
        ASSERT_EQ(caption != nullptr, t < kListedInputTypes);
        if (!caption)
            continue;
        const std::string text = caption;
        int low = 0, high = 0;
        ASSERT_TRUE(captionRange(text, sim.tenth ? 1 : 0, low, high)) << text;
        EXPECT_EQ(low, sim.low) << text;
        EXPECT_EQ(high, sim.high) << text;
        // A DC input has no temperature scale, whatever block of codes it sits in.
        EXPECT_EQ(text.find("deg.F") != std::string::npos, sim.fahrenheit && !sim.dc) << text;
        EXPECT_EQ(text.find("deg.C") != std::string::npos, !sim.fahrenheit && !sim.dc) << text;
    }
}

} // namespace
