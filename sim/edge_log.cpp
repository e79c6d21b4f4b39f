/*
 * Turns delivered read replies of a unit's alarm or time-signal word into one line per changed
 * bit. delivered filters the reply and decodes it, and edgeLines compares it with the unit's last
 * delivered word in m_last and then updates that word.
 */
#include "edge_log.h"

#include <cstdlib>

#include "codec.h"
#include "item_map.h"

namespace kv310sim {

std::vector<std::string> edgeLines(double seconds, int unit, std::uint16_t item, std::uint16_t value,
                                   std::array<std::uint16_t, 2>& last)
{
    std::vector<std::string> lines;
    const bool alarm = item == item::AlarmBits;
    if (!alarm && item != item::TimeSignalBits)
        return lines;
    // Slot 0 holds the alarm word and slot 1 the time-signal word; other items return before last
    // is touched.
    std::uint16_t& before = last[alarm ? 0 : 1];
    const std::uint16_t changed = before ^ value;
    // Lines come out in ascending bit order. For example, 0x0005 followed by 0x0006 gives "bit 0
    // off" and then "bit 1 on".
    for (int bit = 0; bit < 16; ++bit) {
        if (!(changed & (1u << bit)))
            continue;
        char line[96];
        std::snprintf(line, sizeof line, "%.6f %d %s %d %s", seconds, unit, alarm ? "alarm" : "ts", bit,
                      (value & (1u << bit)) ? "on" : "off");
        lines.emplace_back(line);
    }
    before = value;
    return lines;
}

EdgeLog::~EdgeLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool EdgeLog::open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void EdgeLog::delivered(double seconds, const FrameOutcome& outcome)
{
    if (!m_file || outcome.unit < 0 || outcome.unit >= kMaxUnits || outcome.kind != ReplyKind::Ack ||
        outcome.command != "20" || outcome.reply.size() != kReadReplyLength)
        return;
    const std::uint16_t item = static_cast<std::uint16_t>(std::strtoul(outcome.item.c_str(), nullptr, 16));
    // A read reply is ACK, address, sub-address, command, four item digits, four value digits,
    // checksum and ETX, so the value sits at offsets 8..11 of its 15 bytes.
    const std::uint16_t value =
        static_cast<std::uint16_t>(std::strtoul(outcome.reply.substr(8, 4).c_str(), nullptr, 16));
    for (const auto& line :
         edgeLines(seconds, outcome.unit, item, value, m_last[static_cast<std::size_t>(outcome.unit)])) {
        std::fputs(line.c_str(), m_file);
        std::fputc('\n', m_file);
    }
    std::fflush(m_file);
}

} // namespace kv310sim
