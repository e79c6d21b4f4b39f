/*
 * Starts and watches the helper programs that tests talk to, and provides small scoped helpers for
 * temporary folders, the working directory and port links. ChildProcess forks a program with its
 * stdout piped back and its stderr sent to a file or /dev/null. waitForLine reads that pipe until
 * a line with a given prefix appears, and stop or the destructor ends the child with SIGTERM, then
 * SIGKILL. PtyPair builds on ChildProcess to run socat, which links two pseudo-terminals into the
 * folder.
 */
#include "peer_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrel::peers {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& stderrPath)
{
    if (argv.empty())
        throw std::invalid_argument("ChildProcess: no program");
    int out[2];
    // Both pipe ends close on exec; the dup2 onto stdout below makes a copy without that flag, so
    // only the child's stdout survives into the new program.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // A crashed test must not leave its peers running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal would ever arrive; a changed
        // parent pid shows this, so the child quits at once.
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        const int err = stderrPath.empty() ? ::open("/dev/null", O_WRONLY)
                                           : ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execvp searches PATH for argv[0]; if it returns, the exec failed and the child exits
        // with 127.
        execvp(args[0], args.data());
        _exit(127);
    }
    ::close(out[1]);
    m_pid = pid;
    m_stdout = out[0];
}

ChildProcess::~ChildProcess()
{
    stop();
    if (m_stdout >= 0)
        ::close(m_stdout);
}

bool ChildProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // Reaps the child once it has ended and sets m_pid to -1, so later calls to stop and running
    // do nothing; an error from waitpid still counts as running.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

std::optional<std::string> ChildProcess::waitForLine(std::string_view prefix, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Scans buffered text first and drops lines without the prefix, while a partial last line
        // waits for more data. With prefix "ok" and pending "warn\nok\nx", "warn" is dropped, "ok"
        // is returned and "x" is kept.
        for (size_t nl; (nl = m_pending.find('\n')) != std::string::npos;) {
            std::string line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || m_stdout < 0)
            return std::nullopt;
        pollfd p{m_stdout, POLLIN, 0};
        // The time left is worked out again on each pass, so retrying after EINTR does not stretch
        // the deadline.
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return std::nullopt;
        char buf[512];
        const ssize_t n = ::read(m_stdout, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt; // the child closed its output or ended
        m_pending.append(buf, static_cast<size_t>(n));
    }
}

void ChildProcess::stop()
{
    if (m_pid <= 0)
        return;
    // Checks every 5 ms for up to 3 s for the child to exit after SIGTERM, then kills it and waits
    // without a limit, so the child is always reaped.
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    m_pid = -1;
}

// m_socat's arguments read m_a and m_b, so those members must be initialised before it.
PtyPair::PtyPair(const fs::path& folder)
    : m_a(folder / "A"), m_b(folder / "B"),
      m_socat({"socat", "-d", "-d", "pty,raw,echo=0,link=" + m_a.string(), "pty,raw,echo=0,link=" + m_b.string()},
              folder / "socat.log")
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::error_code ec;
    // The links appear only once socat has opened both terminals. This fails early if socat has
    // already exited, and the error code keeps a missing path from throwing.
    while (!(fs::is_symlink(m_a, ec) && fs::is_symlink(m_b, ec))) {
        if (!m_socat.running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("socat did not make the pseudo-terminal pair (see " +
                                     (folder / "socat.log").string() + ")");
        std::this_thread::sleep_for(5ms);
    }
}

TempFolder::TempFolder(std::string_view prefix)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX in place, so the final name is read back from pattern.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

CurrentFolder::CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }

CurrentFolder::~CurrentFolder()
{
    std::error_code ec;
    fs::current_path(m_previous, ec);
}

void linkPort(const fs::path& folder, int number, const fs::path& device)
{
    fs::create_directories(folder / "ports");
    const fs::path link = folder / "ports" / ("COM" + std::to_string(number));
    std::error_code ec;
    // Removes an earlier link so that linking the same port number again does not fail.
    fs::remove(link, ec);
    fs::create_symlink(device, link);
}

bool haveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        // The last PATH entry has no colon after it, so substr(0, npos) above takes all that is
        // left.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return false;
}

bool havePymodbus(const std::string& python)
{
    if (access(python.c_str(), X_OK) != 0)
        return false;
    // The line "ok" is printed only if both imports succeed; the probe's destructor stops it in
    // any case.
    ChildProcess probe({python, "-c", "import pymodbus.server, pymodbus.transaction; print('ok')"});
    return probe.waitForLine("ok", 20s).has_value();
}

} // namespace vantrel::peers
