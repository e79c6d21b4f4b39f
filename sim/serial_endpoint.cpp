/*
 * Opens the simulator's end of a serial line and owns its descriptors: a move hands them over, and
 * destruction closes them. A pseudo-terminal gets a second, raw descriptor on its terminal side,
 * and its master is made non-blocking. An existing tty is opened non-blocking, set raw, given a
 * standard speed when one is asked, and tried at 7E1 before falling back to 8N1. Every open first
 * closes what was held. Every failure returns false with the errno text in `error`. SymlinkGuard
 * links a name to the endpoint's path and removes it only while it still points there.
 */
#include "serial_endpoint.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace kv310sim {

namespace {

std::string sysError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Any other rate gives B0, which openDevice reads as "leave the device's speed as it is".
speed_t speedFor(long baud)
{
    switch (baud) {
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

// VMIN and VTIME of 0 make a read return at once with whatever bytes are there, possibly none.
// CREAD enables the receiver and CLOCAL ignores the modem control lines.
void makeRaw(termios& t)
{
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

bool setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

SerialEndpoint::~SerialEndpoint() { close(); }

// The source is left holding -1 descriptors, so its destructor closes nothing.
SerialEndpoint::SerialEndpoint(SerialEndpoint&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_holdFd(std::exchange(other.m_holdFd, -1)), m_path(std::move(other.m_path))
{}

SerialEndpoint& SerialEndpoint::operator=(SerialEndpoint&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_holdFd = std::exchange(other.m_holdFd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void SerialEndpoint::close()
{
    if (m_holdFd >= 0)
        ::close(m_holdFd);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = m_holdFd = -1;
}

bool SerialEndpoint::openPty(std::string& error)
{
    close();
    m_fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_fd < 0) {
        error = sysError("posix_openpt");
        return false;
    }
    // The terminal side named by ptsname can only be opened once grantpt and unlockpt have
    // succeeded.
    if (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) {
        error = sysError("grantpt/unlockpt");
        return false;
    }
    const char* name = ptsname(m_fd);
    if (!name) {
        error = sysError("ptsname");
        return false;
    }
    m_path = name;
    m_holdFd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY);
    if (m_holdFd < 0) {
        error = sysError("open " + m_path);
        return false;
    }
    termios t{};
    if (tcgetattr(m_holdFd, &t) != 0) {
        error = sysError("tcgetattr");
        return false;
    }
    makeRaw(t);
    if (tcsetattr(m_holdFd, TCSANOW, &t) != 0) {
        error = sysError("tcsetattr");
        return false;
    }
    // Only the master, the descriptor fd() returns, is made non-blocking.
    if (!setNonBlocking(m_fd)) {
        error = sysError("fcntl");
        return false;
    }
    return true;
}

bool SerialEndpoint::openDevice(const std::string& path, long baud, std::string& error, std::string& warning)
{
    close();
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        error = sysError("open " + path);
        return false;
    }
    m_path = path;
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) {
        error = sysError("tcgetattr " + path + " (not a tty?)");
        return false;
    }
    makeRaw(t);
    // One stop bit and no hardware flow control, whatever the device was set to before.
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    if (const speed_t s = speedFor(baud); s != B0) {
        cfsetispeed(&t, s);
        cfsetospeed(&t, s);
    } else if (baud > 0) {
        // A baud of zero or less means no rate was asked for, so it draws no warning.
        warning = "--baud " + std::to_string(baud) + " is not a standard rate; the device keeps its speed";
    }
    termios sevenEven = t;
    sevenEven.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD);
    sevenEven.c_cflag |= CS7 | PARENB;
    termios check{};
    // tcsetattr may report success while ignoring part of the request, so the settings are read
    // back and must show CS7 and PARENB.
    const bool took7E1 = tcsetattr(m_fd, TCSANOW, &sevenEven) == 0 && tcgetattr(m_fd, &check) == 0 &&
                         (check.c_cflag & CSIZE) == CS7 && (check.c_cflag & PARENB);
    if (!took7E1) {
        // Pseudo-terminals (and some adapters) refuse or ignore parity; plain
        // raw bytes are then the best this line can do.
        if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
            error = sysError("tcsetattr " + path);
            return false;
        }
        // Joined to any baud warning with "; ".
        warning += (warning.empty() ? "" : "; ") + std::string("the device does not take 7E1, serving raw 8N1");
    }
    return true;
}

SymlinkGuard::~SymlinkGuard() { remove(); }

bool SymlinkGuard::create(const std::string& link, const std::string& target, std::string& error)
{
    struct stat st {};
    // A regular file or directory at the link path is never replaced; only an existing symbolic
    // link is unlinked and made again.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symbolic link";
            return false;
        }
        if (unlink(link.c_str()) != 0) {
            error = sysError("unlink " + link);
            return false;
        }
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        error = sysError("symlink " + link);
        return false;
    }
    m_link = link;
    m_target = target;
    return true;
}

void SymlinkGuard::remove()
{
    if (m_link.empty())
        return;
    char buf[4096];
    // The link is unlinked only if its target still equals the one created here, so a link that
    // has since been repointed stays. m_link is cleared either way, so the destructor's later call
    // does nothing.
    const ssize_t n = readlink(m_link.c_str(), buf, sizeof buf - 1);
    if (n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == m_target)
        unlink(m_link.c_str());
    m_link.clear();
}

} // namespace kv310sim
