// The simulator's end of the line: a new pseudo-terminal or an existing tty.
#pragma once

#include <string>

namespace kv310sim {

class SerialEndpoint {
public:
    SerialEndpoint() = default;
    ~SerialEndpoint();
    SerialEndpoint(SerialEndpoint&& other) noexcept;
    SerialEndpoint& operator=(SerialEndpoint&& other) noexcept;
    SerialEndpoint(const SerialEndpoint&) = delete;
    SerialEndpoint& operator=(const SerialEndpoint&) = delete;

    // A new pty in raw mode; path() is the terminal a client opens.
    bool openPty(std::string& error);
    // An existing tty, raw, 7E1 where the device takes it, at `baud` when that
    // is a standard rate.
    bool openDevice(const std::string& path, long baud, std::string& error, std::string& warning);

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }

private:
    void close();

    int m_fd = -1;
    // Our own handle on the pty's terminal side: without it the master sees a
    // hang-up whenever no client has the terminal open.
    int m_holdFd = -1;
    std::string m_path;
};

// A symbolic link that is removed again on destruction, if it still points
// where we made it point.
class SymlinkGuard {
public:
    SymlinkGuard() = default;
    ~SymlinkGuard();
    SymlinkGuard(const SymlinkGuard&) = delete;
    SymlinkGuard& operator=(const SymlinkGuard&) = delete;

    bool create(const std::string& link, const std::string& target, std::string& error);
    void remove();

private:
    std::string m_link;
    std::string m_target;
};

} // namespace kv310sim
