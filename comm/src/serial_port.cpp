#include "serial_port.h"

#include "comm_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace korrin {

namespace {

speed_t speedConstant(int speed)
{
    switch (speed) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

void sleepUs(uint64_t us)
{
    timespec ts{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void sleepMs(uint32_t ms) { sleepUs(static_cast<uint64_t>(ms) * 1000u); }

int64_t monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

std::string devicePathForPort(int number)
{
    std::string mapped = "ports/COM" + std::to_string(number);
    struct stat st {};
    if (lstat(mapped.c_str(), &st) == 0)
        return mapped;
    return "/dev/ttyS" + std::to_string(number - 1);
}

TermiosPort::TermiosPort() = default;

TermiosPort::~TermiosPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TermiosPort::requireOpen() const
{
    if (m_fd < 0)
        raise(err::kPortNotOpen);
}

void TermiosPort::setPortNumber(int number)
{
    if (m_fd >= 0)
        raise(err::kPortAlreadyOpen);
    if (number < 0 || number > 255)
        raise(err::kInvalidPort);
    m_port = number;
}

void TermiosPort::setSettings(const std::string& settings)
{
    // speed,parity,data,stop
    const auto c1 = settings.find(',');
    const auto c2 = c1 == std::string::npos ? c1 : settings.find(',', c1 + 1);
    const auto c3 = c2 == std::string::npos ? c2 : settings.find(',', c2 + 1);
    if (c3 == std::string::npos || settings.find(',', c3 + 1) != std::string::npos)
        raise(err::kInvalidValue);
    const std::string speedText = settings.substr(0, c1);
    const std::string parityText = settings.substr(c1 + 1, c2 - c1 - 1);
    const std::string dataText = settings.substr(c2 + 1, c3 - c2 - 1);
    const std::string stopText = settings.substr(c3 + 1);
    char* end = nullptr;
    const long speed = std::strtol(speedText.c_str(), &end, 10);
    if (speedText.empty() || *end != '\0' || speedConstant(static_cast<int>(speed)) == B0)
        raise(err::kInvalidValue);
    if (parityText.size() != 1 || std::string("NEO").find(parityText[0]) == std::string::npos)
        raise(err::kInvalidValue);
    if (dataText != "7" && dataText != "8")
        raise(err::kInvalidValue);
    if (stopText != "1" && stopText != "2")
        raise(err::kInvalidValue);
    m_speed = static_cast<int>(speed);
    m_parity = parityText[0];
    m_dataBits = dataText[0] - '0';
    m_stopBits = stopText[0] - '0';
    if (m_fd >= 0)
        applyLine();
}

void TermiosPort::setHandshaking(int code)
{
    if (code < 0 || code > 3)
        raise(err::kInvalidValue);
    m_handshaking = code;
    if (m_fd >= 0)
        applyLine();
}

void TermiosPort::applyLine()
{
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0)
        raiseSystem(err::kSetStateFailed, errno);
    cfmakeraw(&tio);
    const speed_t sp = speedConstant(m_speed);
    cfsetispeed(&tio, sp);
    cfsetospeed(&tio, sp);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= m_dataBits == 7 ? CS7 : CS8;
    if (m_parity != 'N')
        tio.c_cflag |= PARENB | (m_parity == 'O' ? PARODD : 0);
    if (m_stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (m_handshaking == 1 || m_handshaking == 3)
        tio.c_iflag |= IXON | IXOFF;
    if (m_handshaking == 2 || m_handshaking == 3)
        tio.c_cflag |= CRTSCTS;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &tio) == 0)
        return;
    // A pseudo-terminal has no character size or parity of its own: it keeps
    // 8 bits and passes every byte unchanged. Accept what such a line keeps.
    const int saved = errno;
    if (saved == EINVAL) {
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD);
        tio.c_cflag |= CS8;
        if (tcsetattr(m_fd, TCSANOW, &tio) == 0)
            return;
    }
    raiseSystem(err::kSetStateFailed, saved);
}

void TermiosPort::open()
{
    if (m_fd >= 0)
        raise(err::kPortAlreadyOpen);
    if (m_port < 1)
        raise(err::kInvalidPort);
    const std::string path = devicePathForPort(m_port);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        raiseSystem(err::kInvalidPort, errno);
    // One program per line: TIOCEXCL does not stop root, an advisory lock does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        raise(err::kPortBusy);
    }
    m_fd = fd;
    try {
        applyLine();
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    // Bytes written while nobody had the line open arrive now: drop them.
    tcflush(m_fd, TCIOFLUSH);
    m_in.clear();
    // What the last line taught about its pace does not carry over.
    m_linePaced = false;
    m_sleepFirst = false;
    m_replyBegun = false;
}

void TermiosPort::close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_in.clear();
}

bool TermiosPort::ctsHolding()
{
    requireOpen();
    int bits = 0;
    if (ioctl(m_fd, TIOCMGET, &bits) != 0)
        return true; // no modem lines (a pseudo-terminal): nothing holds the line back
    return (bits & TIOCM_CTS) != 0;
}

void TermiosPort::setInBufferSize(int16_t size)
{
    if (size < 1)
        raise(err::kInvalidValue);
    m_inSize = size;
}

void TermiosPort::setOutBufferSize(int16_t size)
{
    if (size < 1)
        raise(err::kInvalidValue);
    m_outSize = size;
}

void TermiosPort::fill()
{
    const size_t capacity = static_cast<size_t>(m_inSize);
    if (m_fd < 0 || m_in.size() >= capacity)
        return;
    char buf[4096];
    const size_t want = std::min(sizeof buf, capacity - m_in.size());
    const ssize_t n = ::read(m_fd, buf, want);
    if (n > 0) {
        m_in.append(buf, static_cast<size_t>(n));
        m_replyBegun = true;
        m_sleepFirst = false;
        // More than the line's pace allows since the request left means a peer
        // without a wire (a pseudo-terminal): nothing to sleep through there.
        m_receivedSinceWrite += static_cast<size_t>(n);
        const int64_t since = std::max<int64_t>(0, monotonicUs() - m_sentUntilUs);
        const int64_t allowed = since / std::max<int64_t>(wireUs(1), 1) + 2;
        m_linePaced = static_cast<int64_t>(m_receivedSinceWrite) <= allowed;
    }
}

int TermiosPort::inBufferCount()
{
    requireOpen();
    // The driver's queue is looked at only once ours is empty: one read per burst.
    if (m_in.empty())
        fill();
    return static_cast<int>(m_in.size());
}

void TermiosPort::clearInBuffer()
{
    requireOpen();
    tcflush(m_fd, TCIFLUSH);
    m_in.clear();
}

int TermiosPort::outBufferCount()
{
    requireOpen();
    int queued = 0;
    if (ioctl(m_fd, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void TermiosPort::clearOutBuffer()
{
    requireOpen();
    tcflush(m_fd, TCOFLUSH);
}

std::string TermiosPort::input()
{
    requireOpen();
    if (m_in.empty())
        fill();
    const size_t take = m_inputLen <= 0 ? m_in.size() : std::min(m_in.size(), static_cast<size_t>(m_inputLen));
    std::string out = m_in.substr(0, take);
    m_in.erase(0, take);
    return out;
}

void TermiosPort::output(const std::string& bytes)
{
    requireOpen();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The driver's queue is full: wait for room, but not forever.
            pollfd p{m_fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0)
                continue;
        }
        raiseSystem(err::kWriteFailed, errno);
    }
    // The characters leave at the line's pace; no answer can begin before.
    m_sentUntilUs = monotonicUs() + wireUs(bytes.size());
    m_replyBegun = false;
    m_sleepFirst = m_linePaced;
    m_receivedSinceWrite = 0;
}

int64_t TermiosPort::wireUs(size_t characters) const
{
    const int bits = 1 + m_dataBits + (m_parity == 'N' ? 0 : 1) + m_stopBits;
    return static_cast<int64_t>(characters) * bits * 1000000 / std::max(m_speed, 1);
}

void TermiosPort::waitForInput(uint32_t ms, size_t expected)
{
    if (m_fd < 0) {
        sleepMs(ms);
        return;
    }
    if (!m_in.empty())
        return;
    // The driver wakes a waiting reader at every character it receives, so a
    // reply is slept through by its wire time rather than waited on: first
    // until the request has left and the shortest reply could be in, then for
    // what a begun reply still needs. Only a late first character, or any on
    // a line that is not paced, is polled for.
    const int64_t limit = static_cast<int64_t>(ms) * 1000;
    if (m_sleepFirst) {
        m_sleepFirst = false;
        const int64_t sending = std::max<int64_t>(0, m_sentUntilUs - monotonicUs());
        sleepUs(static_cast<uint64_t>(std::min(limit, sending + wireUs(expected))));
        return;
    }
    if (m_linePaced && m_replyBegun && expected > 1) {
        sleepUs(static_cast<uint64_t>(std::min(limit, wireUs(expected))));
        return;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<uint32_t>(ms, 1u << 30)));
    // A hung-up peer makes poll return at once; sleep instead of spinning on it.
    if (r > 0 && (p.revents & POLLIN) == 0)
        sleepMs(ms);
}

void TermiosPort::waitForDrain(uint32_t ms)
{
    uint32_t waited = 0;
    while (m_fd >= 0 && outBufferCount() > 0 && waited < ms) {
        sleepMs(1);
        ++waited;
    }
}

} // namespace korrin
