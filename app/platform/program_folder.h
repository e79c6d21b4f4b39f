// Where the program keeps its data files (KV3*.DAT, Logging, History,
// Setdata, ports). A program built or unpacked by its user keeps them beside
// itself. An installed one (its folder holds the marker file) cannot write
// there: each user gets a folder of their own, made on the first start.
#pragma once

#include <string>

namespace vantrel {

// Laid beside the program by the install step.
inline constexpr const char* kInstalledMarker = "vantrel-installed";
// Shared with the data folder, so that the help opens from it as beside a built program.
inline constexpr const char* kHelpFileName = "Vantrel_US.HLP";

struct ProgramFolders {
    std::string data; // the program folder the rest of the program works in
    bool installed = false;
};

// `programDir` is the folder of the running program; `xdgDataHome` and `home`
// the environment's values (empty when unset).
ProgramFolders chooseProgramFolders(const std::string& programDir, const std::string& xdgDataHome,
                                    const std::string& home);

// Makes an installed program's data folder and its ports folder, and links
// the installed help into it. Empty on success, else what failed, with the
// system's reason.
std::string prepareUserFolder(const std::string& dataFolder, const std::string& programDir);

} // namespace vantrel
