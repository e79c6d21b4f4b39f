/*
 * Drives a serial line through termios. A port number is mapped to a device path, line settings
 * are checked and stored, and they are applied whenever the descriptor is open. open() takes an
 * exclusive advisory lock, applies the line and drops stale bytes. Reads go through the private
 * buffer m_in: fill() tops it up from the non-blocking descriptor, and input() hands out InputLen
 * characters from it. Each end of file or failing read, EIO/ENXIO/ENODEV write and hang-up seen by
 * a wait closes the port and throws kLineLost, so opening the same path again is a reconnect.
 */
#include "serial_port.h"

#include "comm_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Speeds not listed map to B0, which setSettings rejects, so only these eight rates can reach the
// line.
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

// nanosleep writes the remaining time back into ts, so a signal only resumes the sleep; e.g.
// 1,500,000 us becomes 1 s plus 500,000,000 ns.
void sleepUs(uint64_t us)
{
    timespec ts{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void sleepMs(uint32_t ms) { sleepUs(static_cast<uint64_t>(ms) * 1000u); }

} // namespace

// lstat also succeeds on a dangling symlink, so any ports/COMn entry wins; otherwise port 1
// becomes the prefix plus "0", e.g. /dev/ttyS0.
std::string devicePathForPort(int number, const std::string& defaultPrefix)
{
    std::string mapped = "ports/COM" + std::to_string(number);
    struct stat st {};
    if (lstat(mapped.c_str(), &st) == 0)
        return mapped;
    return defaultPrefix + std::to_string(number - 1);
}

TermiosPort::TermiosPort(std::string defaultPrefix) : m_defaultPrefix(std::move(defaultPrefix)) {}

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
    // 0 to 255 is accepted here, but open() refuses anything under 1.
    if (number < 0 || number > 255)
        raise(err::kInvalidPort);
    m_port = number;
}

void TermiosPort::setDevicePath(const std::string& path)
{
    if (m_fd >= 0)
        raise(err::kPortAlreadyOpen);
    m_pinnedPath = path;
}

void TermiosPort::setSettings(const std::string& settings)
{
    // speed,parity,data,stop
    const auto c1 = settings.find(',');
    // Each search runs only when the previous comma was found, and a fourth comma is rejected:
    // "9600,E,7,1" passes, while "9600,E,7" and "9600,E,7,1,2" fail.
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
    // strtol must consume the whole text, so "96x0" fails, and the speed must also be one
    // speedConstant knows.
    if (speedText.empty() || *end != '\0' || speedConstant(static_cast<int>(speed)) == B0)
        raise(err::kInvalidValue);
    if (parityText.size() != 1 || std::string("NEO").find(parityText[0]) == std::string::npos)
        raise(err::kInvalidValue);
    if (dataText != "7" && dataText != "8")
        raise(err::kInvalidValue);
    if (stopText != "1" && stopText != "2")
        raise(err::kInvalidValue);
    // Nothing is stored until all four fields pass, so a bad string leaves the earlier settings in
    // force; an open port gets the new ones at once.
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
    // Raw mode plus clearing size, parity, stop and RTS/CTS bits means no earlier setting
    // survives; each is rebuilt from the fields.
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
    // Only EINVAL gets the 8-bit, no-parity retry, and the first errno is reported if that retry
    // also fails.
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
    // A port number of 0 means none is selected, so there is nothing to open.
    if (m_port < 1)
        raise(err::kInvalidPort);
    // A pinned device is opened or nothing is: never the port number's device in its place.
    const std::string path = m_pinnedPath.empty() ? devicePathForPort(m_port, m_defaultPrefix) : m_pinnedPath;
    // O_NONBLOCK makes reads return EAGAIN instead of blocking; waiting is done with poll in
    // waitForInput.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        raiseSystem(err::kInvalidPort, errno, path);
    // One program per line: TIOCEXCL does not stop root, an advisory lock does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::close(fd);
        // The system's words for a held lock ("Resource temporarily unavailable") would mislead.
        throw CommError{err::kPortBusy, errorDescription(err::kPortBusy), err::kPortBusy,
                        saved,          "in use by another program",      path};
    }
    // m_fd is set first because applyLine works on it; if applyLine throws, the descriptor is
    // closed and m_fd reset so the port stays closed, and a CommError also gets the device path.
    m_fd = fd;
    try {
        applyLine();
    } catch (CommError& e) {
        ::close(m_fd);
        m_fd = -1;
        e.device = path;
        throw;
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    // Bytes written while nobody had the line open arrive now: drop them.
    tcflush(m_fd, TCIOFLUSH);
    m_in.clear();
    m_outputWaits = false;
    // m_path is set only after a successful open and close() keeps it, so devicePath() still names
    // the last device.
    m_path = path;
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

void TermiosPort::lineLost(int systemError)
{
    // A read of 0 (no error) is a terminal whose other end is gone.
    std::string reason = systemError != 0 ? std::strerror(systemError) : "device disconnected";
    // E.g. "COM3 (/dev/ttyS2): device disconnected"; it is built before close(), which leaves
    // m_path as it is.
    std::string where = "COM" + std::to_string(m_port) + " (" + m_path + "): " + reason;
    // Closed, so that opening the same path again is a reconnect.
    close();
    throw CommError{err::kLineLost, std::move(where), err::kLineLost, systemError, std::move(reason), m_path};
}

void TermiosPort::fill()
{
    const size_t capacity = static_cast<size_t>(m_inSize);
    if (m_fd < 0 || m_in.size() >= capacity)
        return;
    char buf[4096];
    // Reads at most the free space in m_in: with 1024 allowed and 1000 held, at most 24 bytes; one
    // successful read ends the call.
    const size_t want = std::min(sizeof buf, capacity - m_in.size());
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, want);
        if (n > 0) {
            m_in.append(buf, static_cast<size_t>(n));
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing waiting leaves the buffer unchanged; any other error or a read of 0 is a lost
        // line.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A non-blocking tty reads 0 only once its other end is gone.
        lineLost(n == 0 ? 0 : errno);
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
    // A failing TIOCOUTQ reads as an empty queue, which ends waitForDrain at once.
    if (ioctl(m_fd, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void TermiosPort::clearOutBuffer()
{
    requireOpen();
    if (!m_outputWaits)
        return;
    tcflush(m_fd, TCOFLUSH);
    m_outputWaits = false;
}

std::string TermiosPort::input()
{
    requireOpen();
    if (m_in.empty())
        fill();
    // InputLen 0 or below takes everything; with InputLen 1 and "AB" held, "A" is returned and "B"
    // stays.
    const size_t take = m_inputLen <= 0 ? m_in.size() : std::min(m_in.size(), static_cast<size_t>(m_inputLen));
    std::string out = m_in.substr(0, take);
    m_in.erase(0, take);
    return out;
}

void TermiosPort::output(const std::string& bytes)
{
    requireOpen();
    // Set before writing, so clearOutBuffer still flushes if the write throws partway.
    m_outputWaits = true;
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
            // Waits up to a second for room; with no room by then the loop falls through to the
            // error checks below.
            if (poll(&p, 1, 1000) > 0)
                continue;
        }
        if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV))
            lineLost(errno);
        raiseSystem(err::kWriteFailed, errno, m_path);
    }
}

void TermiosPort::waitForInput(uint32_t ms)
{
    // With no open port the wait is only a sleep, so a caller's loop still keeps its pace.
    if (m_fd < 0) {
        sleepMs(ms);
        return;
    }
    // Characters already held satisfy the wait without touching the driver.
    if (!m_in.empty())
        return;
    pollfd p{m_fd, POLLIN, 0};
    // The timeout is capped at 2^30 ms so its conversion to int cannot overflow.
    if (poll(&p, 1, static_cast<int>(std::min<uint32_t>(ms, 1u << 30))) <= 0)
        return;
    // What is still readable is taken first; the read then meets the end.
    if ((p.revents & POLLIN) != 0)
        return;
    // A one-byte read tells data from the end: a byte is kept, and 0 or EAGAIN/EINTR counts as a
    // loss with no system error.
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        char c = 0;
        const ssize_t n = ::read(m_fd, &c, 1);
        if (n > 0) {
            m_in.push_back(c);
            return;
        }
        const bool hasReason = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        lineLost(hasReason ? errno : 0);
    }
}

void TermiosPort::waitForDrain(uint32_t ms)
{
    uint32_t waited = 0;
    // Checks the output queue once per millisecond, so ms bounds the wait in 1 ms steps; a closed
    // port returns at once.
    while (m_fd >= 0 && outBufferCount() > 0 && waited < ms) {
        sleepMs(1);
        ++waited;
    }
}

} // namespace korrin
