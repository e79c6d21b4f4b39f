// Numbers read from the controls' label texts, and the rounding of the
// integer conversions applied to them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// The number at the start of a text (leading blanks, a sign, digits with one
// decimal point); 0 when the text does not start with a number.
double textNumber(std::string_view text);

// Round half to even, saturating at the type's limits; NaN gives 0.
int16_t roundToInt16(double value);
int32_t roundToInt32(double value);

} // namespace vantrel
