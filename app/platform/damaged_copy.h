// A data file that cannot be read is kept beside itself as <name>.damaged
// before anything replaces it, so what it held can still be recovered by hand.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace vantrel {

inline constexpr const char* kDamagedCopySuffix = ".damaged";

struct DamagedCopy {
    std::string path; // absolute, so a message can name it
    bool kept = false;
};

// The absolute path of path's copy.
std::string damagedCopyPath(const std::string& path);

// Writes the damaged file's bytes, as they were read, to its copy (replacing an
// older copy). Not kept when the file could not be read (bytes is nullopt) or
// the copy could not be written.
DamagedCopy keepDamagedCopy(const std::string& path, const std::optional<std::string>& bytes, mode_t mode = 0644);

} // namespace vantrel
