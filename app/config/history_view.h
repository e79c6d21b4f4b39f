// What the alarm history window shows of the history ring: the grid's header
// format and the "Clear" action.
#pragma once

#include "core/program_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Rows 1..100 take entries; row 101 is only ever blank.
constexpr int kHistoryGridRows = kHistoryRows + 1;

inline constexpr const char* kHistoryGridFormat =
    "<Date         |<Time          |<Device name                     |<"
    "Contents                                                             ";

enum class GridAlign { Left, Centre, Right };

struct GridColumn {
    std::string title;
    int widthChars = 0; // the segment's length: its blanks set the column width
    GridAlign align = GridAlign::Left;
};

// Splits a grid format string ("<Title   |^Other ...") into its columns.
std::vector<GridColumn> parseGridFormat(std::string_view format);

// "Clear": the next event fills row 1 and every entry is blank. The history
// file is not touched.
void ClearHistory(HistoryTable& history);

} // namespace vantrel
