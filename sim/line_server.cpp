/*
 * Runs one serial line on a single thread. receive queues each complete frame with the time its
 * last character would be on the wire. processDue hands due frames to the UnitChain, logs them and
 * passes replies through the FaultInjector, and schedule queues reply characters one character
 * time apart for writeDue. run sleeps in ppoll until a deadline, input or stop. All times are
 * seconds since construction.
 */
#include "line_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kv310sim {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// Each byte takes three characters of b plus the terminator, and the trailing space is dropped, so
// bytes 02 20 give "02 20".
std::string hexDump(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

} // namespace

LineServer::LineServer(int fd, UnitChain& chain, FaultInjector& faults, RequestLog& log, LineTiming timing)
    : m_fd(fd), m_chain(chain), m_faults(faults), m_log(log), m_timing(timing),
      m_start(std::chrono::steady_clock::now())
{}

double LineServer::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void LineServer::receive(const char* bytes, std::size_t n, double t)
{
    for (std::size_t i = 0; i < n; ++i) {
        const bool wasInFrame = m_rx.inFrame();
        const FrameReceiver::Event ev = m_rx.feed(bytes[i]);
        if (ev == FrameReceiver::Event::Aborted) {
            const FrameOutcome o = m_chain.abortedFrame(m_rx.frame());
            m_log.write(formatLogLine(t, o, ReplyKind::Bad));
            std::fprintf(stderr, "kv310-sim: incomplete frame dropped: %s\n", hexDump(m_rx.frame()).c_str());
        }
        // This marks the start of a new frame, on its first STX or when an STX aborted the frame
        // before; a length abort leaves no frame open.
        if (m_rx.inFrame() && (!wasInFrame || ev == FrameReceiver::Event::Aborted))
            m_frameStart = t;
        if (ev == FrameReceiver::Event::Complete) {
            const std::string& frame = m_rx.frame();
            // All bytes of one read share t, so the frame is held for its full wire time: 11
            // characters at 1 ms each, starting at 2.0, are due at 2.011.
            const double wire = m_timing.charSeconds * static_cast<double>(frame.size());
            m_pending.push_back({frame, std::max(t, m_frameStart + wire)});
        }
    }
}

void LineServer::processDue(double t)
{
    while (!m_pending.empty() && m_pending.front().due <= t) {
        const Pending p = std::move(m_pending.front());
        m_pending.pop_front();
        // The request counts from the moment its last character is on the wire.
        const FrameOutcome o = m_chain.handleFrame(p.frame, p.due * m_timing.accel);
        ReplyKind sent = o.kind;
        if (o.kind == ReplyKind::Bad) {
            std::fprintf(stderr, "kv310-sim: bad frame: %s\n", hexDump(p.frame).c_str());
        } else if (o.kind == ReplyKind::None && o.unit < 0) {
            // Kind None with no unit: the second byte of the frame, the address, is dumped.
            std::fprintf(stderr, "kv310-sim: no unit at address %s: %s\n", hexDump(p.frame.substr(1, 1)).c_str(),
                         hexDump(p.frame).c_str());
        } else if (!o.reply.empty()) {
            const FaultedReply f = m_faults.apply(o.reply);
            if (f.dropped)
                sent = ReplyKind::None;
            else
                schedule(f.bytes, p.due + m_timing.turnaroundSeconds + f.extraDelay);
            // Noise before a reply leaves it readable; a bad checksum or a late reply does not count.
            const bool intact = !f.dropped && f.extraDelay == 0 && f.bytes.size() >= o.reply.size() &&
                                f.bytes.compare(f.bytes.size() - o.reply.size(), o.reply.size(), o.reply) == 0;
            // m_edges may be null. Only replies whose tail still equals the reply as built reach
            // it.
            if (m_edges && intact)
                m_edges->delivered(p.due, o);
        }
        // Every processed frame is logged, and a dropped reply is recorded as None.
        m_log.write(formatLogLine(p.due, o, sent));
    }
}

void LineServer::schedule(const std::string& bytes, double readyAt)
{
    // Each reply starts at or after m_lineFree, which lies past every earlier chunk, so replies
    // never overlap and the front of m_out is always the earliest.
    const double t0 = std::max(readyAt, m_lineFree);
    const double ct = m_timing.charSeconds;
    if (ct <= 0) {
        m_out.push_back({t0, bytes});
        m_lineFree = t0;
        return;
    }
    // One write per character, each a character time after the one before.
    for (std::size_t k = 0; k < bytes.size(); ++k)
        m_out.push_back({t0 + ct * static_cast<double>(k), bytes.substr(k, 1)});
    // For example, 15 bytes starting at 2.0 at 1 ms go out at 2.000..2.014 and free the line at
    // 2.015.
    m_lineFree = t0 + ct * static_cast<double>(bytes.size());
}

bool LineServer::writeDue(double t, bool& blocked)
{
    blocked = false;
    while (!m_out.empty() && m_out.front().at <= t) {
        Chunk& c = m_out.front();
        const ssize_t n = ::write(m_fd, c.bytes.data(), c.bytes.size());
        if (n < 0) {
            // A full buffer or an interrupted call is not an error: blocked makes run wait for
            // POLLOUT before writing again.
            if (errno == EAGAIN || errno == EINTR) {
                blocked = true;
                return true;
            }
            std::fprintf(stderr, "kv310-sim: write: %s\n", std::strerror(errno));
            return false;
        }
        c.bytes.erase(0, static_cast<std::size_t>(n));
        if (!c.bytes.empty()) {
            blocked = true;
            return true;
        }
        m_out.pop_front();
    }
    return true;
}

double LineServer::nextDeadline() const
{
    double d = kNever;
    if (!m_pending.empty())
        d = std::min(d, m_pending.front().due);
    if (!m_out.empty())
        d = std::min(d, m_out.front().at);
    return d;
}

bool LineServer::run(int stopFd)
{
    char buf[4096];
    for (;;) {
        double t = now();
        processDue(t);
        bool blocked = false;
        if (!writeDue(t, blocked))
            return false;

        pollfd fds[2] = {{m_fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (blocked)
            fds[0].events |= POLLOUT;
        timespec timeout{};
        timespec* tp = nullptr;
        const double deadline = nextDeadline();
        // While blocked, ppoll waits with no timeout for writability, input or stop. Otherwise it
        // sleeps until the next deadline, or without limit when nothing is queued.
        if (!blocked && deadline != kNever) {
            // The time is measured again and clamped at zero, so an overdue deadline returns at
            // once. For example, 1.25 s becomes 1 s and 250000000 ns.
            const double wait = std::max(0.0, deadline - now());
            timeout.tv_sec = static_cast<time_t>(wait);
            timeout.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
            tp = &timeout;
        }
        const int rc = ppoll(fds, 2, tp, nullptr);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "kv310-sim: poll: %s\n", std::strerror(errno));
            return false;
        }
        if (fds[1].revents)
            return true;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                receive(buf, static_cast<std::size_t>(n), now());
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                std::fprintf(stderr, "kv310-sim: read: %s\n", std::strerror(errno));
                return false;
            }
        } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            std::fprintf(stderr, "kv310-sim: line closed\n");
            return false;
        }
    }
}

} // namespace kv310sim
