// A small disk a test can fill for real: a tmpfs of a few pages mounted in a
// mount namespace of a child process made for it. The test reaches the disk
// through /proc/<child>/root, so the test process itself (threads and all)
// stays where it is; the mount goes away with the child. Needs the right to
// mount (root in CI); whyNot() says what was missing.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::test {

class SmallDisk {
public:
    explicit SmallDisk(const char* size = "size=64k")
    {
        char pattern[] = "/tmp/small-disk-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_whyNot = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        m_mountPoint = pattern;
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) {
            m_whyNot = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            // Only system calls here: the parent may have threads.
            int status = 0;
            if (::unshare(CLONE_NEWNS) != 0)
                status = 1;
            else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                status = 2;
            else if (::mount("tmpfs", pattern, "tmpfs", 0, size) != 0)
                status = 3;
            const int error = status ? errno : 0;
            const int report[2] = {status, error};
            (void)!::write(ready[1], report, sizeof report);
            char c;
            (void)!::read(hold[0], &c, 1); // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        int report[2] = {-1, 0};
        if (m_child < 0 || ::read(ready[0], report, sizeof report) != sizeof report)
            report[0] = -1;
        ::close(ready[0]);
        static const char* const steps[] = {"", "unshare(CLONE_NEWNS)", "making / private", "mounting a tmpfs"};
        if (report[0] != 0)
            m_whyNot = report[0] < 0 ? std::string("the helper process did not answer")
                                     : std::string(steps[report[0]]) + ": " + std::strerror(report[1]);
        else
            m_root = "/proc/" + std::to_string(m_child) + "/root" + m_mountPoint.string();
    }
    ~SmallDisk()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        std::error_code ignored;
        if (!m_mountPoint.empty())
            std::filesystem::remove(m_mountPoint, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is there.
    const std::string& whyNot() const { return m_whyNot; }
    // The disk's top folder as this process sees it.
    const std::filesystem::path& root() const { return m_root; }

    // Takes every free byte into one file; true when the disk ended up full.
    bool fill()
    {
        const int fd = ::open((m_root / "filler").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const std::string chunk(4096, 'x');
        int error = 0;
        for (size_t size = chunk.size(); size > 0;) {
            if (::write(fd, chunk.data(), size) < 0) {
                error = errno;
                size /= 2; // what is left of the last page
            }
        }
        ::close(fd);
        return error == ENOSPC;
    }
    void freeSpace()
    {
        std::error_code ignored;
        std::filesystem::remove(m_root / "filler", ignored);
    }

private:
    std::filesystem::path m_mountPoint;
    std::filesystem::path m_root;
    std::string m_whyNot;
    pid_t m_child = -1;
    int m_hold = -1;
};

} // namespace vantrel::test
