// The program's version as the version window shows it. Keep in step with
// project(VERSION) in the top-level CMakeLists.txt.
#pragma once

#include <string>

namespace vantrel {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

inline constexpr ProgramVersion kProgramVersion{1, 0, 0};

// "major.minor.revision".
inline std::string versionText(const ProgramVersion& v = kProgramVersion)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

} // namespace vantrel
