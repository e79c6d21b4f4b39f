// The texts of the line's two windows: a unit's row of "Communication
// status" and a frame's cells in "Frame monitor". The windows copy them.
#pragma once

#include "device/line_health.h"

#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

enum class StatusColumn : int {
    Unit,
    Name,
    Address,
    Requests,
    Acknowledged,
    Refused,
    NoReply,
    BadCheck,
    OtherItem,
    Retries,
    FailureRate,
    ReplyMedian,
    ReplyWorst,
    LastFailure,
    Count
};
constexpr int kStatusColumns = static_cast<int>(StatusColumn::Count);
extern const std::array<const char*, kStatusColumns> kStatusHeaders;

struct LineStatusRow {
    std::array<std::string, kStatusColumns> cells;
    bool failingNow = false;   // attempts failed in the last minute
    bool askedOneItem = false; // silent, asked one item per pass: its unit cell carries kAskedOneItemMark
};

// The unit cell's mark of a silent unit that polling asks one item per pass,
// and what it means. A mark, not a column: the window is as wide as a laptop allows.
inline constexpr const char* kAskedOneItemMark = " *";
inline constexpr const char* kAskedOneItemText = "silent, asked one item per pass";

// `nowMs` decides whether the last failure's date is shown (not today) or its time alone.
LineStatusRow lineStatusRow(int unit, const std::string& name, const UnitHealth& health, int64_t nowMs,
                            bool askedOneItem = false);

// The address character as it goes on the wire, readable when it is a blank: "' ' 20h".
std::string unitAddressText(int unit);

enum class FrameColumn : int { Time, Direction, Unit, Item, Attempt, Outcome, Elapsed, Hex, Text, Count };
constexpr int kFrameColumns = static_cast<int>(FrameColumn::Count);
extern const std::array<const char*, kFrameColumns> kFrameHeaders;

std::string frameCell(const Frame& frame, FrameColumn column);

// A unit in a choice of units, by its index: "Unit 3 — Oven 2", or "Unit 3" without a name.
std::string unitChoiceText(int unit, const std::string& name);

} // namespace vantrel
