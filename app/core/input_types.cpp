/*
 * Holds a table of 34 input types, each with a rated range, tenths and DC flags, and a caption
 * that is null for the last two. inputType checks a code's bounds and returns a copy of its row.
 * isTenthType and isDcType build on inputType, and inputDecimals combines both with a unit's Dp.
 */
#include "core/input_types.h"

namespace vantrel {

// clang-format off
const std::array<InputType, kInputTypeCount> kInputTypes{{
    {{-200, 1370, 0}, false, false, "K -200 to 1370 deg.C"},
    {{-200, 1000, 0}, false, false, "J -200 to 1000 deg.C"},
    {{0, 1760, 0}, false, false, "R 0 to 1760 deg.C"},
    {{0, 1820, 0}, false, false, "B 0 to 1820 deg.C"},
    {{0, 1390, 0}, false, false, "PL-2  0 to 1390 deg.C"},
    {{0, 1300, 0}, false, false, "N 0 to 1300 deg.C"},
    {{-1999, 8500, 1}, true, false, "Pt100 -199.9 to 850.0 deg.C"},
    {{-1999, 5000, 1}, true, false, "JPt100 -199.9 to 500.0 deg.C"},
    {{0, 1760, 0}, false, false, "S 0 to 1760 deg.C"},
    {{0, 1000, 0}, false, false, "E 0 to 1000 deg.C"},
    {{-1999, 4000, 1}, true, false, "T -199.9 to 400.0 deg.C"},
    {{0, 2315, 0}, false, false, "C(W/Re5-26) 0 to 2315 deg.C"},
    {{-1999, 9999, 0}, false, true, "DC4 to 20mA  -1999 to 9999"},
    {{-1999, 9999, 0}, false, true, "DC0 to 20mA  -1999 to 9999"},
    {{-1999, 9999, 0}, false, true, "DC0 to 1V  -1999 to 9999"},
    {{-200, 850, 0}, false, false, "Pt100 -200 to 850 deg.C"},
    {{-320, 2500, 0}, false, false, "K -320 to 2500 deg.F"},
    {{-320, 1800, 0}, false, false, "J -320 to 1800 deg.F"},
    {{0, 3200, 0}, false, false, "R 0 to 3200 deg.F"},
    {{0, 3300, 0}, false, false, "B 0 to 3300 deg.F"},
    {{0, 2500, 0}, false, false, "PL-2  0 to 2500 deg.F"},
    {{0, 2300, 0}, false, false, "N 0 to 2300 deg.F"},
    {{-1999, 9999, 1}, true, false, "Pt100 -199.9 to 999.9 deg.F"},
    {{-1999, 9000, 1}, true, false, "JPt100 -199.9 to 900.0 deg.F"},
    {{0, 3200, 0}, false, false, "S 0 to 3200 deg.F"},
    {{0, 1800, 0}, false, false, "E 0 to 1800 deg.F"},
    {{-1999, 7500, 1}, true, false, "T -199.9 to 750.0 deg.F"},
    {{0, 4200, 0}, false, false, "C(W/Re5-26) 0 to 4200 deg.F"},
    {{-1999, 9999, 0}, false, true, "DC4 to 20mA -1999 to 9999"},
    {{-1999, 9999, 0}, false, true, "DC0 to 20mA -1999 to 9999"},
    {{-1999, 9999, 0}, false, true, "DC0 to 1V -1999 to 9999"},
    {{-320, 1560, 0}, false, false, "Pt100 -320 to 1560 deg.F"},
    {{-50, 500, 0}, false, false, nullptr},
    {{-50, 1000, 0}, false, false, nullptr},
}};
// clang-format on

std::optional<InputType> inputType(int code)
{
    // Any code outside 0..33 yields nullopt, so every predicate below answers false for it rather
    // than indexing past the table.
    if (code < 0 || code >= kInputTypeCount)
        return std::nullopt;
    return kInputTypes[static_cast<size_t>(code)];
}

bool isTenthType(int code)
{
    const std::optional<InputType> t = inputType(code);
    // An unknown code counts as neither tenths nor DC.
    return t && t->tenths;
}

bool isDcType(int code)
{
    const std::optional<InputType> t = inputType(code);
    return t && t->dc;
}

std::optional<int> inputDecimals(int code, int dp)
{
    // A tenth type answers 1 whatever Dp holds.
    if (isTenthType(code))
        return 1;
    if (isDcType(code)) {
        // A DC type with an out-of-range Dp gives nullopt here, whereas the formatter's inputKind
        // falls back to plain for the same case.
        if (dp < 0 || dp > 3)
            return std::nullopt;
        return dp;
    }
    // Every other type, unknown codes included, has no decimals.
    return 0;
}

} // namespace vantrel
