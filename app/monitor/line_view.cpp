/*
 * Turns LineHealth figures and captured frames into display text for the status and frame tables.
 * lineStatusRow fills one status row column by column from a unit's counters and last-minute
 * figures. frameCell gives one column's text for one frame, and line turns (isLineTurn) leave the
 * try, elapsed and hex cells empty and show their bytes as plain text. Small helpers convert to
 * local time, format milliseconds and strip space padding from unit names.
 */
#include "monitor/line_view.h"

#include "device/device_commands.h"

#include <cstdio>
#include <ctime>

namespace vantrel {

// clang-format off
const std::array<const char*, kStatusColumns> kStatusHeaders = {
    "Unit", "Name", "Address", "Requests", "Acknowledged", "Refused\n(NAK)", "No reply", "Bad check\ncode",
    "Other\nitem", "Retries", "Failed\n(1 min)", "Reply median\n(ms, 1 min)", "Reply worst\n(ms, 1 min)",
    "Last failure"};
const std::array<const char*, kFrameColumns> kFrameHeaders = {
    "Time", "Dir", "Unit", "Item", "Try", "Outcome", "Elapsed ms", "Hex", "Text"};
// clang-format on

namespace {

std::tm localTime(int64_t wallMs)
{
    // Division rounds down for negative times. For example, -1 ms gives (-1-999)/1000 = -1 s, not
    // 0, which matches the 999 ms that frameCell derives for the same time.
    const std::time_t seconds = static_cast<std::time_t>(wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

std::string millisecondsText(int64_t us)
{
    char text[32];
    // Microseconds become milliseconds with one decimal; for example, 12345 us gives "12.3".
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(us) / 1000.0);
    return text;
}

std::string trimmed(const std::string& text)
{
    // Only spaces are stripped, and an empty or all-space name gives an empty string.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string lastFailureText(const UnitCounters& counters, int64_t nowMs)
{
    // A unit that has never failed shows an empty cell, not a time.
    if (counters.lastFailure == FailureKind::None)
        return {};
    const std::tm when = localTime(counters.lastFailureMs);
    const std::tm today = localTime(nowMs);
    char text[64];
    // A failure of an earlier day says which: the window stays open for weeks.
    if (when.tm_year != today.tm_year || when.tm_yday != today.tm_yday)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", when.tm_year + 1900, when.tm_mon + 1,
                      when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d ", when.tm_hour, when.tm_min, when.tm_sec);
    return text + std::string(failureKindText(counters.lastFailure));
}

} // namespace

std::string unitAddressText(int unit)
{
    const std::string address = unitAddress(unit);
    char text[16];
    // The address text appears in quotes, followed by its first byte in hex; for example, "A"
    // gives 'A' 41h.
    std::snprintf(text, sizeof text, "'%s' %02Xh", address.c_str(), static_cast<unsigned char>(address[0]));
    return text;
}

LineStatusRow lineStatusRow(int unit, const std::string& name, const UnitHealth& health, int64_t nowMs,
                            bool askedOneItem)
{
    const UnitCounters& c = health.counters;
    LineStatusRow row;
    auto set = [&row](StatusColumn column, std::string text) { row.cells[static_cast<int>(column)] = std::move(text); };
    set(StatusColumn::Unit, std::to_string(unit));
    set(StatusColumn::Name, trimmed(name));
    set(StatusColumn::Address, unitAddressText(unit));
    set(StatusColumn::Requests, std::to_string(c.requests));
    set(StatusColumn::Acknowledged, std::to_string(c.acknowledged));
    set(StatusColumn::Refused, std::to_string(c.refused));
    set(StatusColumn::NoReply, std::to_string(c.noReply));
    set(StatusColumn::BadCheck, std::to_string(c.badCheck));
    set(StatusColumn::OtherItem, std::to_string(c.otherItem));
    set(StatusColumn::Retries, std::to_string(c.retries));
    // With no attempts in the last minute the cell shows "-" instead of a rate. Otherwise a rate
    // of 0.25 shows as "25.0 %".
    if (health.attemptsLastMinute == 0) {
        set(StatusColumn::FailureRate, "-");
    } else {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f %%", health.failureRate() * 100.0);
        set(StatusColumn::FailureRate, rate);
    }
    set(StatusColumn::ReplyMedian, health.replyMedianUs ? millisecondsText(*health.replyMedianUs) : "-");
    set(StatusColumn::ReplyWorst, health.replyWorstUs ? millisecondsText(*health.replyWorstUs) : "-");
    set(StatusColumn::LastFailure, lastFailureText(c, nowMs));
    // Any failure in the last minute sets failingNow, which the status window uses to tint the
    // row.
    row.failingNow = health.failedLastMinute > 0;
    row.askedOneItem = askedOneItem;
    // The mark is appended after the unit number, so the Unit cell reads, for example, "3"
    // followed by kAskedOneItemMark.
    if (askedOneItem)
        row.cells[static_cast<int>(StatusColumn::Unit)] += kAskedOneItemMark;
    return row;
}

std::string frameCell(const Frame& frame, FrameColumn column)
{
    switch (column) {
    case FrameColumn::Time: {
        const std::tm tm = localTime(frame.wallMs);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                      static_cast<int>(((frame.wallMs % 1000) + 1000) % 1000));
        return text;
    }
    // Line turns show "--", a sent frame shows "->", and every other kind counts as received and
    // shows "<-".
    case FrameColumn::Direction: return isLineTurn(frame.kind) ? "--" : frame.kind == FrameKind::Sent ? "->" : "<-";
    case FrameColumn::Unit: return frame.unit >= 0 ? std::to_string(frame.unit) : "-";
    case FrameColumn::Item: {
        if (frame.item < 0)
            return "-";
        char text[16];
        // The item shows as four hex digits; for example, 26 gives "001A".
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(frame.item));
        return text;
    }
    case FrameColumn::Attempt: return isLineTurn(frame.kind) ? std::string() : std::to_string(frame.attempt);
    case FrameColumn::Outcome: return frameKindText(frame.kind);
    // A request's own frame has no elapsed time: it starts the clock.
    case FrameColumn::Elapsed:
        return frame.kind == FrameKind::Sent || isLineTurn(frame.kind) ? std::string()
                                                                       : millisecondsText(frame.elapsedUs);
    case FrameColumn::Hex: return isLineTurn(frame.kind) ? std::string() : frameHex(frame.bytes);
    // A line turn's bytes are shown as they are, while frame bytes go through frameText.
    case FrameColumn::Text: return isLineTurn(frame.kind) ? frame.bytes : frameText(frame.bytes);
    // Count only sizes the column arrays and is not a real column, so it falls through to an empty
    // string.
    case FrameColumn::Count: break;
    }
    return {};
}

std::string unitChoiceText(int unit, const std::string& name)
{
    const std::string label = "Unit " + std::to_string(unit);
    const std::string shown = trimmed(name);
    // The trimmed name follows an em dash; for example, unit 3 named "  AB " gives "Unit 3 — AB".
    // A blank name leaves just "Unit 3".
    return shown.empty() ? label : label + " \u2014 " + shown;
}

} // namespace vantrel
