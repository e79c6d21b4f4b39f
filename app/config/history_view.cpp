/*
 * Turns a grid header format string into column titles, widths and alignments, and empties the
 * alarm history table.
 */
#include "config/history_view.h"

namespace vantrel {

std::vector<GridColumn> parseGridFormat(std::string_view format)
{
    std::vector<GridColumn> columns;
    std::size_t start = 0;
    // Using <= lets a trailing '|' produce one last empty column; the break below ends the loop
    // once no '|' is left.
    while (start <= format.size()) {
        const std::size_t bar = format.find('|', start);
        std::string_view segment =
            format.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        GridColumn column;
        // A segment without a leading <, ^ or > stays left aligned. "<Date  " gives a left column
        // of width 6 titled "Date".
        if (!segment.empty() && (segment[0] == '<' || segment[0] == '^' || segment[0] == '>')) {
            column.align = segment[0] == '<'   ? GridAlign::Left
                           : segment[0] == '^' ? GridAlign::Centre
                                               : GridAlign::Right;
            segment.remove_prefix(1);
        }
        column.widthChars = static_cast<int>(segment.size());
        const std::size_t last = segment.find_last_not_of(' ');
        column.title = last == std::string_view::npos ? std::string() : std::string(segment.substr(0, last + 1));
        columns.push_back(std::move(column));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return columns;
}

void ClearHistory(HistoryTable& history)
{
    history.HistoryRow = 1;
    // Every cell of every row is reset to its default, leaving the whole table blank.
    for (auto& row : history.rows)
        row = {};
}

} // namespace vantrel
