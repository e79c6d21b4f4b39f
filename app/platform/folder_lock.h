// One program per program folder: the folder itself is locked (flock on the
// directory), so a second copy started there can tell, even on a read-only
// folder, without creating or touching any file.
#pragma once

#include <string>
#include <sys/types.h>

namespace vantrel {

class FolderLock {
public:
    // Takes the lock on `folder`; held() says whether it was got.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }
    // The process holding the folder when held() is false; 0 when it cannot be told.
    pid_t holder() const { return m_holder; }
    // Why the lock could not be taken for a reason other than another holder.
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_held = false;
    pid_t m_holder = 0;
    std::string m_error;
};

// The process that holds an flock on the file or folder (device, inode), from
// the kernel's lock table text (/proc/locks); 0 when none is listed.
pid_t flockHolder(const std::string& lockTable, dev_t device, ino_t inode);

// "Vantrel is already running in the folder ... (process N)."
std::string alreadyRunningMessage(const std::string& folder, pid_t holder);

// Whether nothing can be written in `folder`: a read-only mount, or no write
// permission for this user.
bool folderReadOnly(const std::string& folder);

std::string readOnlyFolderMessage(const std::string& folder);

} // namespace vantrel
