/*
 * Starts the kv310-sim binary as a child process and learns the terminal it serves from the first
 * line it prints. It keeps a temporary folder for the child's stderr and, unless given another
 * path, its request log. It reads that log back as raw lines or parsed SimLogEntry records, and
 * can poll until enough lines exist. PtyPair opens both ends of a pseudo-terminal in raw mode.
 * TtyClient opens a terminal non-blocking in raw 7E1 and uses poll with deadlines for writing,
 * reading up to a terminator, or reading for a fixed window.
 */
#include "sim_process.h"

#include "file_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef VANTREL_KV310_SIM_PATH
#error "VANTREL_KV310_SIM_PATH must name the kv310-sim binary"
#endif

namespace vantrel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno at the call, so it must be built before anything else can change errno.
std::runtime_error sysError(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to 0, because a negative poll timeout would block indefinitely. A deadline passed 30
    // ms ago gives 0, so poll returns at once.
    return static_cast<int>(std::max<long long>(0, left));
}

void makeRaw7E1(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        throw sysError("tcgetattr");
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    // VMIN and VTIME of 0 make read return immediately with whatever is queued.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    termios sevenEven = t;
    // Clearing size, two stop bits and odd parity, then adding CS7|PARENB, gives 7 data bits, even
    // parity and one stop bit. `t` remains the raw 8N1 fallback.
    sevenEven.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD);
    sevenEven.c_cflag |= CS7 | PARENB;
    // Some kernels refuse parity on a pseudo-terminal, which carries plain
    // bytes anyway; raw 8N1 is then the same line for our purposes.
    if (tcsetattr(fd, TCSANOW, &sevenEven) == 0)
        return;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        throw sysError("tcsetattr");
}

} // namespace

std::string SimProcess::binaryPath() { return VANTREL_KV310_SIM_PATH; }

SimProcess::SimProcess(std::vector<std::string> args, std::chrono::milliseconds readyTimeout)
{
    char tmpl[] = "/tmp/kv310sim-XXXXXX";
    if (!mkdtemp(tmpl))
        throw sysError("mkdtemp");
    m_tempDir = tmpl;
    m_stderrPath = m_tempDir + "/stderr.txt";

    // Accepts both "--log path" and "--log=path"; substr(6) skips the six characters of "--log=".
    // The last occurrence wins, and a trailing "--log" without a value is ignored.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--log" && i + 1 < args.size())
            m_logPath = args[i + 1];
        else if (args[i].rfind("--log=", 0) == 0)
            m_logPath = args[i].substr(6);
    }
    if (m_logPath.empty()) {
        // The destructor unlinks only files inside the temp folder, so a caller-supplied log path
        // elsewhere is left in place.
        m_logPath = m_tempDir + "/requests.log";
        args.push_back("--log");
        args.push_back(m_logPath);
    }

    int out[2];
    // Both ends are close-on-exec. dup2 onto stdout clears that flag on the copy, so only the
    // child's stdout survives exec.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw sysError("pipe");
    const std::string binary = binaryPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0)
        throw sysError("fork");
    if (m_pid == 0) {
        // If stderr.txt cannot be opened, the child keeps the inherited stderr.
        const int err = open(m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out[1], STDOUT_FILENO);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        // The child must not keep the test's own terminals open.
        close_range(3, ~0U, 0);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // Closing the write end in the parent lets read return 0 (EOF) if the child exits without a
    // ready line.
    close(out[1]);

    std::string line;
    const auto deadline = Clock::now() + readyTimeout;
    // Stops at the first newline, or on time-out, poll error, EOF or read error. Bytes after the
    // newline are discarded.
    while (line.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);

    const std::string prefix = "kv310-sim ready ";
    const auto nl = line.find('\n');
    // The line must be complete and begin with the prefix. For "kv310-sim ready /dev/pts/7\n",
    // m_path becomes "/dev/pts/7".
    if (nl == std::string::npos || line.rfind(prefix, 0) != 0) {
        // A throwing constructor gets no destructor call, so the child is stopped here.
        stop();
        throw std::runtime_error("kv310-sim did not become ready; stdout: \"" + line + "\" stderr: " + stderrText());
    }
    m_path = line.substr(prefix.size(), nl - prefix.size());
}

SimProcess::~SimProcess()
{
    stop();
    for (const std::string& f : {m_stderrPath, m_tempDir + "/requests.log"})
        unlink(f.c_str());
    // rmdir succeeds only if the folder is empty after the two fixed files are removed.
    rmdir(m_tempDir.c_str());
}

int SimProcess::stop()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    pid_t r = 0;
    // Checks every 5 ms for up to 5 s. A result of 0 means the child is still running, which
    // triggers SIGKILL and a blocking wait.
    while ((r = waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (r == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    return status;
}

std::vector<std::string> SimProcess::logLines() const
{
    std::vector<std::string> lines;
    // Re-reads the whole file on each call and skips blank lines.
    std::istringstream in(readBytes(m_logPath));
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            lines.push_back(l);
    return lines;
}

std::vector<SimLogEntry> SimProcess::logEntries() const
{
    std::vector<SimLogEntry> entries;
    for (const std::string& l : logLines()) {
        std::istringstream in(l);
        SimLogEntry e;
        in >> e.seconds >> e.unit >> e.command >> e.item >> e.data >> e.reply;
        if (in)
            entries.push_back(e);
    }
    return entries;
}

bool SimProcess::waitForLogLines(std::size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The count is checked before the deadline, so an already satisfied condition returns true
        // even with a zero timeout.
        if (logLines().size() >= count)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string SimProcess::stderrText() const { return readBytes(m_stderrPath); }

PtyPair::PtyPair()
{
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        throw sysError("posix_openpt");
    // The slave cannot be opened until grantpt and unlockpt have succeeded.
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw sysError("grantpt/unlockpt");
    const char* name = ptsname(m_master);
    if (!name)
        throw sysError("ptsname");
    m_slavePath = name;
    m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        throw sysError("open " + m_slavePath);
    termios t{};
    tcgetattr(m_slave, &t);
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
}

PtyPair::~PtyPair()
{
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

TtyClient::TtyClient(const std::string& path)
{
    // Non-blocking, so reads and writes never stall; all waiting happens in poll with a deadline.
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        throw sysError("open " + path);
    makeRaw7E1(m_fd);
    // Discards bytes already queued in either direction before the first exchange.
    tcflush(m_fd, TCIOFLUSH);
}

TtyClient::~TtyClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

void TtyClient::write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Resumes partial writes at `done`. On EAGAIN, EINTR or a zero-byte write it waits up to
        // 100 ms for POLLOUT and retries; other errors throw.
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw sysError("write");
        } else {
            pollfd p{m_fd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

std::string TtyClient::readUntil(char terminator, std::chrono::milliseconds timeout, int* reads)
{
    std::string got;
    const auto deadline = Clock::now() + timeout;
    // Checks the whole accumulated buffer, so bytes after the terminator in the same read are
    // returned too. On time-out, the partial data is returned.
    while (got.find(terminator) == std::string::npos) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
            if (reads)
                ++*reads;
        }
    }
    return got;
}

std::string TtyClient::readFor(std::chrono::milliseconds window)
{
    std::string got;
    const auto deadline = Clock::now() + window;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        // Ends only at the end of the window or on a poll error, whatever has arrived.
        if (poll(&p, 1, msLeft(deadline)) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

std::string TtyClient::transact(const std::string& request, std::chrono::milliseconds timeout)
{
    write(request);
    // 0x03 is ETX, which ends one reply.
    return readUntil(0x03, timeout);
}

} // namespace vantrel::test
