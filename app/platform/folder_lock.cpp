/*
 * Keeps one program per folder by holding a non-blocking exclusive flock on the folder's own
 * directory descriptor for the FolderLock's lifetime. When another process holds it, the
 * constructor finds that process by parsing /proc/locks with flockHolder against the folder's
 * device and inode. folderReadOnly and the message builders do not use the lock; they only answer
 * yes or no, or build text for the caller to show.
 */
#include "platform/folder_lock.h"

#include "platform/binary_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace vantrel {

FolderLock::FolderLock(const std::string& folder)
{
    // A directory can be flocked through a read-only descriptor, so no file is created and a
    // read-only folder can still be locked.
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return;
    }
    // Only EWOULDBLOCK means another holder. Any other error leaves m_held false, with the reason
    // in m_error and holder 0.
    if (errno != EWOULDBLOCK) {
        m_error = std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) == 0)
        m_holder = flockHolder(readWholeFile("/proc/locks").value_or(""), info.st_dev, info.st_ino);
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

pid_t flockHolder(const std::string& lockTable, dev_t device, ino_t inode)
{
    // "1: FLOCK  ADVISORY  WRITE 4242 08:02:1311 0 EOF"; a waiting request is
    // listed as "1: -> FLOCK ...", and is not the holder. Some file systems
    // (overlays) list another device number: one flock on the same inode will do.
    std::istringstream lines(lockTable);
    std::string line;
    pid_t sameInode = 0;
    int sameInodeCount = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, where;
        long pid = 0;
        // A waiting request, "1: -> FLOCK ...", puts "->" in kind and is skipped here.
        if (!(fields >> number >> kind) || kind != "FLOCK")
            continue;
        if (!(fields >> advisory >> mode >> pid >> where) || pid <= 0)
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        char colon1 = 0, colon2 = 0;
        std::istringstream id(where);
        // The device is written as hexadecimal major:minor and the inode in decimal, so the stream
        // switches base between them.
        if (!(id >> std::hex >> major >> colon1 >> minor >> colon2 >> std::dec >> node) || colon1 != ':' ||
            colon2 != ':' || node != inode)
            continue;
        // An exact device match answers at once. Otherwise the pid is kept as a candidate and
        // counted.
        if (makedev(major, minor) == device)
            return static_cast<pid_t>(pid);
        sameInode = static_cast<pid_t>(pid);
        ++sameInodeCount;
    }
    // Two or more candidates on other devices cannot be told apart, so the answer is 0.
    return sameInodeCount == 1 ? sameInode : 0;
}

std::string alreadyRunningMessage(const std::string& folder, pid_t holder)
{
    std::string text = "Vantrel is already running in the folder " + folder;
    if (holder > 0)
        text += " (process " + std::to_string(holder) + ")";
    return text + ". This copy ends without changing any of its files.";
}

bool folderReadOnly(const std::string& folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
        return true;
    // A mount flagged read-only answers at once. Otherwise errno from access decides, so a missing
    // folder (ENOENT) is not called read-only.
    return ::access(folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

std::string readOnlyFolderMessage(const std::string& folder)
{
    return "The program folder " + folder +
           " is read-only. Vantrel runs with the settings it could read and writes nothing there: no alarm "
           "history, no logging into its Logging folder, and changes to names, conditions and chart settings are "
           "not kept.";
}

} // namespace vantrel
