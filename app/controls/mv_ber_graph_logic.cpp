/*
 * Clamps MvValue to its range and turns Text1's number into a bar width.
 */
#include "controls/mv_ber_graph_logic.h"

#include "controls/text_value.h"

#include <algorithm>

namespace vantrel {

int16_t clampMvValue(int value) { return static_cast<int16_t>(std::clamp<int>(value, kMvLowest, kMvHighest)); }

// For "1000": (1000 + 50) x 2 = 2100 twips.
int mvBarWidthTwips(std::string_view text) { return std::max(0, roundToInt32((textNumber(text) + 50.0) * 2.0)); }

} // namespace vantrel
