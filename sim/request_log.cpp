/*
 * Turns each frame outcome into one space-separated line and appends it to a file opened for
 * writing. Each line is flushed at once, so the log stays current while the simulator runs. Writes
 * made before a successful open, or after a failed one, are dropped without error.
 */
#include "request_log.h"

namespace kv310sim {

namespace {

// Keeps a field one token: control characters and spaces become '?'.
std::string printable(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return out;
}

const char* kindText(ReplyKind k)
{
    switch (k) {
    case ReplyKind::Ack: return "ACK";
    case ReplyKind::Nak: return "NAK";
    case ReplyKind::Bad: return "BAD";
    case ReplyKind::None: break;
    }
    return "NONE";
}

} // namespace

std::string formatLogLine(double seconds, const FrameOutcome& o, ReplyKind sent)
{
    char head[48];
    // The unit is -1 when the frame names no configured unit.
    std::snprintf(head, sizeof head, "%.6f %d ", seconds, o.unit);
    std::string line = head;
    line += printable(o.command) + ' ' + printable(o.item) + ' ';
    // Empty data is written as "-" so every line keeps the same six columns.
    line += o.data.empty() ? std::string("-") : printable(o.data);
    line += ' ';
    line += kindText(sent);
    return line;
}

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool RequestLog::open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void RequestLog::write(const std::string& line)
{
    if (!m_file)
        return;
    std::fputs(line.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

} // namespace kv310sim
