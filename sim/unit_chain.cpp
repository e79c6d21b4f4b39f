/*
 * Keeps one UnitModel per configured unit, each with its own model time, and turns each received
 * frame into a FrameOutcome for the log plus any reply bytes. handleFrame parses and describes the
 * frame, then applies the silence rules in order: unknown unit, permanent or timed silence,
 * unanswered items, then the per-unit count of ignored requests. Only then is the unit advanced to
 * the frame's time and answered, with a NAK instead when the item falls in a refused span. respond
 * maps request faults and the unit's item results to replies.
 */
#include "unit_chain.h"

#include <algorithm>
#include <cstdio>

namespace kv310sim {

namespace {

// Spans are inclusive at both ends: from 0x10 to 0x12 matches items 0x10, 0x11 and 0x12.
bool within(const std::vector<ItemSpan>& spans, int unit, int item)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const ItemSpan& s) { return s.unit == unit && item >= s.from && item <= s.to; });
}

} // namespace

std::string respond(UnitModel& unit, const Request& req)
{
    // Checks run in a fixed order: sub-address, command, item, then data. A request with several
    // faults gets the NAK code of the first one.
    if (req.subAddress != kSubAddress)
        return buildNakReply(req, NakCode::BadSubAddress);
    const bool read = req.command == kCmdRead || req.command == kCmdHiddenRead;
    const bool write = req.command == kCmdWrite || req.command == kCmdHiddenWrite;
    if (!read && !write)
        return buildNakReply(req, NakCode::UnknownCommand);
    const auto item = parseHex4(req.item);
    if (!item)
        return buildNakReply(req, NakCode::UnknownItem);

    if (read) {
        // A read that carries data is refused rather than having its data ignored.
        if (!req.data.empty())
            return buildNakReply(req, NakCode::BadData);
        const ItemResult r = req.command == kCmdRead ? unit.readItem(*item) : unit.hiddenRead(*item);
        return r.ok ? buildReadReply(req, static_cast<std::uint16_t>(r.value)) : buildNakReply(req, r.code);
    }
    const auto value = parseHex4(req.data);
    if (!value)
        return buildNakReply(req, NakCode::BadData);
    // The four hex digits are taken as a 16-bit two's-complement value, so "FFFF" writes -1.
    const auto v = static_cast<std::int16_t>(*value);
    const ItemResult r = req.command == kCmdWrite ? unit.writeItem(*item, v) : unit.hiddenWrite(*item, v);
    return r.ok ? buildWriteReply(req) : buildNakReply(req, r.code);
}

UnitChain::UnitChain(const std::vector<UnitVariant>& variants, const std::vector<int>& silent)
    : m_modelTime(variants.size(), 0.0), m_silent(variants.size(), false), m_silentFirst(variants.size(), 0)
{
    m_units.reserve(variants.size());
    for (const UnitVariant& s : variants)
        m_units.emplace_back(s);
    for (int i : silent)
        if (i >= 0 && i < size())
            m_silent[static_cast<std::size_t>(i)] = true;
}

int UnitChain::unitIndex(char address) const
{
    // A character below kFirstAddress gives a negative index, and one past the last unit gives an
    // index out of range. Both become -1.
    const int i = static_cast<unsigned char>(address) - static_cast<unsigned char>(kFirstAddress);
    return i >= 0 && i < size() ? i : -1;
}

void UnitChain::describe(const Request& req, FrameOutcome& out) const
{
    out.unit = unitIndex(req.address);
    if (req.command != 0) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(req.command));
        out.command = hex;
    }
    // The item is copied only when it has exactly four characters; otherwise the "----" default
    // stays.
    if (req.item.size() == 4)
        out.item = req.item;
    out.data = req.data;
}

FrameOutcome UnitChain::handleFrame(std::string_view frame, double modelNow)
{
    const ParseResult parsed = parseRequest(frame);
    FrameOutcome out;
    describe(parsed.request, out);
    if (parsed.status != ParseStatus::Ok) {
        out.kind = ReplyKind::Bad;
        return out;
    }
    out.kind = ReplyKind::None;
    const auto item = parseHex4(parsed.request.item);
    // Frames dropped here neither advance the unit nor use up its silent-first count.
    if (out.unit < 0 || silentAt(out.unit, modelNow) || (item && within(m_unanswered, out.unit, *item)))
        return out;
    // Because this check comes after the other silence rules, only requests that would otherwise
    // be answered use up the count.
    if (long& left = m_silentFirst[static_cast<std::size_t>(out.unit)]; left > 0) {
        --left;
        return out;
    }

    const auto u = static_cast<std::size_t>(out.unit);
    // advance ignores spans that are not positive. The max keeps a unit's clock from stepping back
    // when a frame carries an earlier time than the last one.
    m_units[u].advance(modelNow - m_modelTime[u]);
    m_modelTime[u] = std::max(m_modelTime[u], modelNow);
    out.reply = item && within(m_refused, out.unit, *item) ? buildNakReply(parsed.request, NakCode::UnknownItem)
                                                           : respond(m_units[u], parsed.request);
    // The reply's first byte sets the kind: kAck means ACK, and anything else is logged as NAK.
    out.kind = out.reply.front() == kAck ? ReplyKind::Ack : ReplyKind::Nak;
    return out;
}

void UnitChain::setSilentFirst(int unit, long count)
{
    if (unit >= 0 && unit < size())
        m_silentFirst[static_cast<std::size_t>(unit)] = std::max(0L, count);
}

bool UnitChain::silentAt(int unit, double modelNow) const
{
    if (m_silent[static_cast<std::size_t>(unit)])
        return true;
    return std::any_of(m_silentSpans.begin(), m_silentSpans.end(),
                       [&](const SilentSpan& s) { return s.unit == unit && modelNow >= s.from && modelNow < s.until; });
}

FrameOutcome UnitChain::abortedFrame(std::string_view partial) const
{
    FrameOutcome out;
    Request req;
    // Fields sit at fixed positions: address at index 1, command at 3, item at 4 through 7. Fields
    // not yet received keep their "--" and "----" defaults.
    if (partial.size() > 1)
        req.address = partial[1];
    if (partial.size() > 3)
        req.command = partial[3];
    if (partial.size() >= 8)
        req.item = std::string(partial.substr(4, 4));
    describe(req, out);
    out.data.clear();
    out.kind = ReplyKind::Bad;
    return out;
}

} // namespace kv310sim
