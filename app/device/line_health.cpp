/*
 * Keeps the line's health, request by request and unit by unit. The line thread calls
 * beginRequest, then frame for each frame the library reports through reportFrames' hook, then
 * endRequest. These fill per-unit counters, a ring of kWindowSeconds per-second buckets of
 * attempts, failed attempts and reply times, and a ring of the last kRingFrames frames numbered by
 * sequence. The window side reads snapshot and framesAfter under the same mutex. Frames also turn
 * into tab-separated lines and back. A headed file uses zero-based units and milliseconds with
 * three decimals. An unheaded one uses one-based units and whole microseconds, and holds no line
 * turns.
 */
#include "device/line_health.h"

#include "device/std_comm_client.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace vantrel {

namespace {

constexpr char kACK = 0x06;
constexpr char kNAK = 0x15;

// clang-format off
constexpr const char* kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
// clang-format on
constexpr const char* kHexDigits = "0123456789ABCDEF";
// parseFrameLine finds a kind by trying the values 0 to kFrameKinds - 1, so it relies on FrameKind
// being numbered that way; a frame line has exactly kFrameFields tab-separated fields.
constexpr int kFrameKinds = 7;
constexpr int kFrameFields = 9;

// Rounds toward negative infinity: floorDiv(-1500, 1000) gives -1 - 1 = -2 where plain division
// gives -1, so a time before the epoch still splits into a second and a 0 to 999 ms part.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t systemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The whole text must be the number: from_chars takes a leading '-' for signed types but no '+',
// spaces or trailing characters.
template <class T> bool parseInt(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "yyyy-MM-dd HH:mm:ss.zzz" in local time. A time that does not exist there
// (the hour skipped when clocks go forward) is refused. In the hour repeated
// when clocks go back the text names two instants; mktime picks one.
std::optional<int64_t> parseLocalTime(std::string_view text)
{
    // Only the exact 23-character shape with fixed separators is read; any other length or
    // separator is refused before any digit is parsed.
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.')
        return std::nullopt;
    int year, month, day, hour, minute, second, ms;
    if (!parseInt(text.substr(0, 4), year) || !parseInt(text.substr(5, 2), month) ||
        !parseInt(text.substr(8, 2), day) || !parseInt(text.substr(11, 2), hour) ||
        !parseInt(text.substr(14, 2), minute) || !parseInt(text.substr(17, 2), second) ||
        !parseInt(text.substr(20, 3), ms))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether summer time applies to the given wall time.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    // mktime carries what is out of range into the next field: "02-30" would come back as March.
    if (seconds == static_cast<std::time_t>(-1) || tm.tm_year != year - 1900 || tm.tm_mon != month - 1 ||
        tm.tm_mday != day || tm.tm_hour != hour || tm.tm_min != minute || tm.tm_sec != second)
        return std::nullopt;
    return static_cast<int64_t>(seconds) * 1000 + ms;
}

std::string localTimeText(int64_t wallMs)
{
    // Example: wallMs -1 gives seconds floorDiv(-1, 1000) = -1 and ms -1 - (-1000) = 999, shown as
    // one millisecond before the epoch second.
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(wallMs, 1000));
    const int ms = static_cast<int>(wallMs - floorDiv(wallMs, 1000) * 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return text;
}

// Reads what frameHex writes: empty text is zero bytes; "06 41" has length 5, (5 + 1) % 3 == 0, so
// two bytes.
std::optional<std::string> parseHex(std::string_view text)
{
    std::string bytes;
    if (text.empty())
        return bytes;
    // "XX", then " XX" for each further byte.
    if ((text.size() + 1) % 3 != 0)
        return std::nullopt;
    bytes.reserve((text.size() + 1) / 3);
    // Since the length is 3n - 1, text[i + 1] always exists, and every separator between pairs
    // must be a space.
    for (size_t i = 0; i < text.size(); i += 3) {
        if (i > 0 && text[i - 1] != ' ')
            return std::nullopt;
        const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// Reorders the values and needs at least one. For an even count the two middle values are
// averaged, rounding down: {1, 2, 3, 4} gives upper 3, lower 2, median 2.
int64_t medianOf(std::vector<int64_t>& values)
{
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    const int64_t upper = values[middle];
    if (values.size() % 2 != 0)
        return upper;
    const int64_t lower = *std::max_element(values.begin(), values.begin() + middle);
    return lower + (upper - lower) / 2;
}

} // namespace

// These words are also the outcome field that parseFrameLine matches, so changing one stops saved
// files from being read back.
const char* frameKindText(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Sent: return "sent";
    case FrameKind::Reply: return "reply";
    case FrameKind::BadCheck: return "bad check code";
    case FrameKind::OtherItem: return "other item";
    case FrameKind::NoReply: return "no reply";
    case FrameKind::LineLost: return "line lost";
    case FrameKind::LineOpened: return "line opened";
    }
    return "";
}

const char* failureKindText(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None: return "";
    case FailureKind::NoReply: return "no reply";
    case FailureKind::BadCheck: return "bad check code";
    case FailureKind::OtherItem: return "reply for another item";
    case FailureKind::Refused: return "refused (NAK)";
    case FailureKind::LineLost: return "line lost";
    }
    return "";
}

// Makes bytes readable: control bytes by their ASCII names, DEL as <DEL>, bytes from 0x80 as two
// hex digits in angle brackets; 0x06 0x41 gives "<ACK>A".
std::string frameText(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() + 16);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20) {
            text += '<';
            text += kControlNames[b];
            text += '>';
        } else if (b == 0x7F) {
            text += "<DEL>";
        } else if (b >= 0x80) {
            text += '<';
            text += kHexDigits[b >> 4];
            text += kHexDigits[b & 0xF];
            text += '>';
        } else {
            text += c;
        }
    }
    return text;
}

// Two upper-case hex digits per byte, separated by single spaces, the shape parseHex reads back.
std::string frameHex(const std::string& bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!hex.empty())
            hex += ' ';
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0xF];
    }
    return hex;
}

// parseFrameFile compares the first line with this text exactly to choose the headed form.
const char* const kFrameFileHeader =
    "Time (local)\tDir\tUnit (0-31)\tItem (hex)\tTry\tOutcome\tElapsed (ms)\tHex\tText";

namespace {

// "--" for line turns, "->" for Sent, "<-" for every other kind; parseFrameLine requires the
// direction to agree with the kind.
const char* directionText(FrameKind kind) { return isLineTurn(kind) ? "--" : kind == FrameKind::Sent ? "->" : "<-"; }

// Microseconds as milliseconds with three decimals: 12345 gives "12.345".
std::string elapsedMsText(int64_t us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(us / 1000),
                  static_cast<long long>(us % 1000));
    return text;
}

// "12.345" back to µs: three decimals, as written.
bool parseElapsedMs(std::string_view text, int64_t& us)
{
    const size_t dot = text.find('.');
    // Exactly three digits must follow the dot, as elapsedMsText writes them.
    if (dot == std::string_view::npos || text.size() - dot != 4)
        return false;
    int64_t whole = 0, part = 0;
    // A sign after the dot is refused, and `whole` is bounded so that whole * 1000 + part cannot
    // overflow.
    if (!parseInt(text.substr(0, dot), whole) || !parseInt(text.substr(dot + 1), part) || whole < 0 || part < 0 ||
        text[dot + 1] == '-' || text[dot + 1] == '+' || whole > INT64_MAX / 1000 - 1)
        return false;
    us = whole * 1000 + part;
    return true;
}

} // namespace

// Writes the fields in the header's order. The unit is zero-based, the form the headed parse
// reads. The item is four hex digits, and "-" marks no unit or no item.
std::string formatFrameLine(const Frame& frame)
{
    std::string line = localTimeText(frame.wallMs);
    line += '\t';
    line += directionText(frame.kind);
    line += '\t';
    line += frame.unit >= 0 ? std::to_string(frame.unit) : "-";
    line += '\t';
    if (frame.item >= 0) {
        char item[16];
        std::snprintf(item, sizeof item, "%04X", static_cast<unsigned>(frame.item));
        line += item;
    } else {
        line += '-';
    }
    line += '\t';
    line += std::to_string(frame.attempt);
    line += '\t';
    line += frameKindText(frame.kind);
    line += '\t';
    if (!isLineTurn(frame.kind))
        line += elapsedMsText(frame.elapsedUs);
    line += '\t';
    // A line turn leaves the elapsed and hex fields empty and puts its words in the text field.
    if (isLineTurn(frame.kind)) {
        line += '\t';
        line += frame.bytes; // words without tabs or line ends (lineTurned keeps them so)
        return line;
    }
    line += frameHex(frame.bytes);
    line += '\t';
    line += frameText(frame.bytes);
    return line;
}

std::optional<Frame> parseFrameLine(const std::string& line, FrameLineForm form)
{
    std::array<std::string_view, kFrameFields> fields;
    std::string_view rest = line;
    // Each of the first eight fields must end at a tab, and the ninth must contain none, so a line
    // with too few or too many fields is refused.
    for (int i = 0; i < kFrameFields; ++i) {
        const size_t tab = rest.find('\t');
        if ((tab == std::string_view::npos) != (i == kFrameFields - 1))
            return std::nullopt;
        fields[i] = rest.substr(0, tab);
        rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    }
    const bool headed = form == FrameLineForm::Headed;

    Frame frame;
    const auto wallMs = parseLocalTime(fields[0]);
    if (!wallMs)
        return std::nullopt;
    frame.wallMs = *wallMs;

    int kind = 0;
    while (kind < kFrameKinds && fields[5] != frameKindText(static_cast<FrameKind>(kind)))
        ++kind;
    // Unheaded lines cannot hold line turns.
    if (kind == kFrameKinds || (!headed && isLineTurn(static_cast<FrameKind>(kind))))
        return std::nullopt;
    frame.kind = static_cast<FrameKind>(kind);
    if (fields[1] != directionText(frame.kind))
        return std::nullopt;
    if (!parseInt(fields[4], frame.attempt) || frame.attempt < 0)
        return std::nullopt;

    // A line turn carries no unit, item or elapsed time, attempt 0, and words without line ends.
    if (isLineTurn(frame.kind)) {
        if (fields[2] != "-" || fields[3] != "-" || frame.attempt != 0 || !fields[6].empty() || !fields[7].empty() ||
            fields[8].find_first_of("\r\n") != std::string_view::npos)
            return std::nullopt;
        frame.bytes = std::string(fields[8]);
        return frame;
    }

    if (fields[2] != "-") {
        int unit = 0;
        // Headed lines count units from 0, unheaded ones from 1: unheaded "1" is stored as unit 0,
        // and both forms take kHealthUnits units.
        const int first = headed ? 0 : 1;
        if (!parseInt(fields[2], unit) || unit < first || unit >= kHealthUnits + first)
            return std::nullopt;
        frame.unit = static_cast<int8_t>(unit - first);
    }
    if (fields[3] != "-") {
        if (fields[3].size() != 4)
            return std::nullopt;
        int item = 0;
        for (const char c : fields[3]) {
            const int digit = hexValue(c);
            if (digit < 0)
                return std::nullopt;
            item = item * 16 + digit;
        }
        frame.item = item;
    }
    // Headed lines hold milliseconds with three decimals, unheaded lines whole microseconds that
    // must not be negative.
    if (headed ? !parseElapsedMs(fields[6], frame.elapsedUs)
               : !parseInt(fields[6], frame.elapsedUs) || frame.elapsedUs < 0)
        return std::nullopt;
    // The hex field holds the bytes; the text beside it is for reading only.
    auto bytes = parseHex(fields[7]);
    if (!bytes)
        return std::nullopt;
    frame.bytes = std::move(*bytes);
    return frame;
}

// Splits on '\n' and drops a trailing '\r'. Stops at the first line that does not parse, keeping
// the frames before it and its 1-based number in badLine. A final line end adds no empty line.
FrameFile parseFrameFile(const std::string& text)
{
    FrameFile file;
    size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            // A first line that is not the header makes the file unheaded and is itself parsed as
            // a frame.
            file.form = line == kFrameFileHeader ? FrameLineForm::Headed : FrameLineForm::Unheaded;
            if (file.form == FrameLineForm::Headed)
                continue;
        }
        auto frame = parseFrameLine(line, file.form);
        if (!frame) {
            file.badLine = number;
            break;
        }
        file.frames.push_back(std::move(*frame));
    }
    return file;
}

// Without a clock the system clock is used; the frame ring is sized once here and only reused
// after that.
LineHealth::LineHealth(std::function<int64_t()> nowMs)
    : m_nowMs(nowMs ? std::move(nowMs) : systemNowMs), m_ring(kRingFrames)
{}

// Always a bucket from 0 to kWindowSeconds - 1, even for seconds before the epoch: second -1 lands
// in bucket kWindowSeconds - 1.
size_t LineHealth::bucketOf(int64_t second)
{
    return static_cast<size_t>(second - floorDiv(second, kWindowSeconds) * kWindowSeconds);
}

LineHealth::Second& LineHealth::secondOf(Unit& unit, int64_t nowMs)
{
    const int64_t second = floorDiv(nowMs, 1000);
    Second& s = unit.seconds[bucketOf(second)];
    // A bucket still holding an older second is emptied before reuse, so each bucket only counts
    // the second it names.
    if (s.second != second) {
        s.second = second;
        s.attempts = 0;
        s.failed = 0;
        s.replyUs.clear();
    }
    return s;
}

// The last failure is always recorded. A failed attempt is counted only when asked, and at most
// once per attempt; m_attemptFailed is cleared by each Sent frame.
void LineHealth::fail(Unit& unit, FailureKind kind, int64_t nowMs, bool failedAttempt)
{
    unit.counters.lastFailure = kind;
    unit.counters.lastFailureMs = nowMs;
    if (!failedAttempt || m_attemptFailed)
        return;
    m_attemptFailed = true;
    // Only while the attempt's second is still the one in its bucket.
    const int64_t second = floorDiv(m_attemptMs, 1000);
    Second& s = unit.seconds[bucketOf(second)];
    // Counted only if the attempt's bucket has not been reused for a later second, and never
    // beyond that second's attempts.
    if (s.second == second && s.failed < s.attempts)
        ++s.failed;
}

void LineHealth::clearUnit(Unit& unit)
{
    unit.counters = {};
    for (Second& s : unit.seconds) {
        // INT64_MIN matches no real second, so snapshot skips these buckets and secondOf empties
        // them again before use.
        s.second = INT64_MIN;
        s.attempts = 0;
        s.failed = 0;
        s.replyUs.clear();
    }
}

void LineHealth::beginRequest(int unit, int item)
{
    std::lock_guard lock(m_mutex);
    // An out-of-range unit leaves no current unit: its frames still enter the ring, but nothing is
    // counted.
    if (unit < 0 || unit >= kHealthUnits) {
        m_unit = -1;
        m_item = -1;
        return;
    }
    m_unit = unit;
    m_item = item;
    ++m_units[unit].counters.requests;
}

void LineHealth::endRequest(const std::string& reply, bool lineLost)
{
    // The clock is read before taking the lock, keeping that call out of the critical section.
    const int64_t now = m_nowMs();
    std::lock_guard lock(m_mutex);
    if (m_unit >= 0) {
        Unit& unit = m_units[m_unit];
        // A lost line counts against the unit but does not mark the attempt failed.
        if (lineLost) {
            ++unit.counters.lineLost;
            fail(unit, FailureKind::LineLost, now, false);
        } else if (!reply.empty() && reply[0] == kACK) {
            ++unit.counters.acknowledged;
        } else if (!reply.empty() && reply[0] == kNAK) {
            // The unit answered, but the request failed all the same.
            ++unit.counters.refused;
            fail(unit, FailureKind::Refused, now, true);
        }
        // An empty or ESC reply: its attempts were counted as they ended.
    }
    m_unit = -1;
    m_item = -1;
}

// The slot index is the new sequence number minus one modulo kRingFrames, the same index
// framesAfter reads. Numbering starts at 1, so 0 means no frame yet.
Frame& LineHealth::nextSlot(int64_t nowMs)
{
    // The slot's string keeps its capacity: a full ring allocates nothing more.
    Frame& f = m_ring[m_lastSeq % kRingFrames];
    f.seq = ++m_lastSeq;
    f.wallMs = nowMs;
    return f;
}

void LineHealth::frame(FrameKind kind, int attempt, int64_t elapsedUs, const char* bytes, size_t length)
{
    // Line turns come through lineTurned instead.
    if (isLineTurn(kind))
        return; // not the library's to tell
    const int64_t now = m_nowMs();
    const bool tell = static_cast<bool>(m_listener);
    {
        std::lock_guard lock(m_mutex);
        Frame& f = nextSlot(now);
        f.kind = kind;
        f.unit = static_cast<int8_t>(m_unit);
        // The item is only kept while a unit is current; otherwise both are -1.
        f.item = m_unit >= 0 ? m_item : -1;
        f.attempt = static_cast<int16_t>(attempt);
        f.elapsedUs = elapsedUs;
        f.bytes.assign(bytes ? bytes : "", bytes ? length : 0);

        if (m_unit >= 0) {
            Unit& unit = m_units[m_unit];
            switch (kind) {
            case FrameKind::Sent:
                // A send starts an attempt: its time and failed flag are reset, it is counted in
                // the current second, and any try after the first counts as a retry.
                m_attemptMs = now;
                m_attemptFailed = false;
                ++secondOf(unit, now).attempts;
                if (attempt > 1)
                    ++unit.counters.retries;
                break;
            // The reply time goes into the bucket of the second it arrived in, which may differ
            // from the send's.
            case FrameKind::Reply: secondOf(unit, now).replyUs.push_back(elapsedUs); break;
            case FrameKind::BadCheck:
                ++unit.counters.badCheck;
                fail(unit, FailureKind::BadCheck, now, true);
                break;
            case FrameKind::OtherItem:
                // Passed over: the attempt waits on for its own reply.
                ++unit.counters.otherItem;
                fail(unit, FailureKind::OtherItem, now, false);
                break;
            case FrameKind::NoReply:
                ++unit.counters.noReply;
                fail(unit, FailureKind::NoReply, now, true);
                break;
            case FrameKind::LineLost:
            case FrameKind::LineOpened: break;
            }
        }
        // The copy is made under the lock; the listener is then called with it after the lock is
        // released.
        if (tell)
            m_told = f;
    }
    // Outside the lock: a listener that writes a log must not hold the windows' snapshots up.
    if (tell)
        m_listener(m_told);
}

void LineHealth::lineTurned(FrameKind turn, const std::string& words)
{
    if (!isLineTurn(turn))
        return;
    const int64_t now = m_nowMs();
    Frame told;
    {
        std::lock_guard lock(m_mutex);
        Frame& f = nextSlot(now);
        f.kind = turn;
        f.unit = -1;
        f.item = -1;
        f.attempt = 0;
        f.elapsedUs = 0;
        // One line in a saved file: the system's words may hold anything.
        f.bytes.clear();
        // Tabs and line ends become spaces, so formatFrameLine writes a single line and
        // parseFrameLine, which refuses CR and LF in text, can read it back.
        for (const char c : words)
            f.bytes += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
        told = f;
    }
    if (m_listener)
        m_listener(told);
}

std::array<UnitHealth, kHealthUnits> LineHealth::snapshot() const
{
    // The per-minute figures cover the seconds nowSecond - kWindowSeconds + 1 to nowSecond.
    // Buckets that are older, or ahead of the clock, are skipped.
    const int64_t nowSecond = floorDiv(m_nowMs(), 1000);
    std::array<UnitHealth, kHealthUnits> health;
    std::array<std::vector<int64_t>, kHealthUnits> replies;
    {
        std::lock_guard lock(m_mutex);
        for (int u = 0; u < kHealthUnits; ++u) {
            const Unit& unit = m_units[u];
            health[u].counters = unit.counters;
            for (const Second& s : unit.seconds) {
                if (s.second <= nowSecond - kWindowSeconds || s.second > nowSecond)
                    continue;
                health[u].attemptsLastMinute += s.attempts;
                health[u].failedLastMinute += s.failed;
                replies[u].insert(replies[u].end(), s.replyUs.begin(), s.replyUs.end());
            }
        }
    }
    // Worst and median reply times are worked out after the lock is released, from the copied
    // times; a unit with no replies keeps the defaults.
    for (int u = 0; u < kHealthUnits; ++u) {
        if (replies[u].empty())
            continue;
        health[u].replyWorstUs = *std::max_element(replies[u].begin(), replies[u].end());
        health[u].replyMedianUs = medianOf(replies[u]);
    }
    return health;
}

std::vector<Frame> LineHealth::framesAfter(uint64_t after) const
{
    std::lock_guard lock(m_mutex);
    // Example: if the ring held 100 frames and m_lastSeq were 250, the oldest kept is 151, so
    // after 10 yields 151 to 250, and after 250 or more yields nothing.
    const uint64_t oldest = m_lastSeq > kRingFrames ? m_lastSeq - kRingFrames + 1 : 1;
    const uint64_t first = std::max(after + 1, oldest);
    std::vector<Frame> frames;
    if (first > m_lastSeq)
        return frames;
    frames.reserve(m_lastSeq - first + 1);
    for (uint64_t seq = first; seq <= m_lastSeq; ++seq)
        frames.push_back(m_ring[(seq - 1) % kRingFrames]);
    return frames;
}

uint64_t LineHealth::lastSeq() const
{
    std::lock_guard lock(m_mutex);
    return m_lastSeq;
}

void LineHealth::reset()
{
    std::lock_guard lock(m_mutex);
    for (Unit& unit : m_units)
        clearUnit(unit);
    // Done under the same lock as the clearing, so no frame of the request in flight lands in
    // between.
    keepRequestInFlight();
}

void LineHealth::keepRequestInFlight()
{
    // A request on the wire during a reset still ends: it stays counted, so
    // that its acknowledgement does not outnumber the requests.
    if (m_unit >= 0)
        m_units[m_unit].counters.requests = 1;
}

void LineHealth::resetUnit(int unit)
{
    // The unit is checked before the lock, which the check does not need.
    if (unit < 0 || unit >= kHealthUnits)
        return;
    std::lock_guard lock(m_mutex);
    clearUnit(m_units[unit]);
    if (m_unit == unit)
        keepRequestInFlight();
}

void LineHealth::setFrameListener(std::function<void(const Frame&)> listener) { m_listener = std::move(listener); }

// The hook keeps a reference to `health`, so health must outlive the hook on comm. The library's
// frame kind is cast straight to FrameKind, so both must share their numbering.
void reportFrames(StdCommClient& comm, LineHealth& health)
{
    comm.setFrameHook([&health](const LineFrame& f) {
        health.frame(static_cast<FrameKind>(f.kind), f.attempt, f.elapsedUs, f.bytes.data(), f.bytes.size());
    });
}

} // namespace vantrel
