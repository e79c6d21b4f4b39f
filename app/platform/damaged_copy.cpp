#include "platform/damaged_copy.h"

#include "platform/binary_file.h"

#include <filesystem>

namespace vantrel {

std::string damagedCopyPath(const std::string& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    return absolute.lexically_normal().string() + kDamagedCopySuffix;
}

DamagedCopy keepDamagedCopy(const std::string& path, const std::optional<std::string>& bytes, mode_t mode)
{
    DamagedCopy copy{damagedCopyPath(path), false};
    // Written whole and renamed into place: an older copy is only replaced by a complete one.
    copy.kept = bytes && writeFileAtomically(copy.path, *bytes, mode);
    return copy;
}

} // namespace vantrel
