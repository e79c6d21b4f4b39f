/*
 * Picks the data folder from the program's folder and the environment, and for an installed
 * program makes that folder and links the installed help into it. chooseProgramFolders decides,
 * and prepareUserFolder acts on the folder it chose.
 */
#include "platform/program_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vantrel {

ProgramFolders chooseProgramFolders(const std::string& programDir, const std::string& xdgDataHome,
                                    const std::string& home)
{
    std::error_code error;
    // A failed check sets `error` and counts as no marker, so the program then works beside
    // itself.
    if (!fs::exists(fs::path(programDir) / kInstalledMarker, error))
        return {programDir, false};
    // Relative values are not meant for us (the base directory rules say to ignore them).
    if (!xdgDataHome.empty() && fs::path(xdgDataHome).is_absolute())
        return {(fs::path(xdgDataHome) / "vantrel").string(), true};
    // With no HOME the folder falls under /tmp, as /tmp/.local/share/vantrel.
    const std::string base = home.empty() ? std::string("/tmp") : home;
    return {(fs::path(base) / ".local" / "share" / "vantrel").string(), true};
}

std::string prepareUserFolder(const std::string& dataFolder, const std::string& programDir)
{
    std::error_code error;
    const fs::path ports = fs::path(dataFolder) / "ports";
    fs::create_directories(ports, error);
    if (error)
        return "The folder " + ports.string() + " cannot be created: " + error.message() + ".";
    // The help of the installed version, also after an upgrade.
    const fs::path help = fs::path(dataFolder) / kHelpFileName;
    const fs::path installedHelp = fs::path(programDir) / kHelpFileName;
    // A link, even one left dangling by an upgrade, is replaced; a real file of that name is left
    // as it is. Errors of remove and create_symlink are not reported: the result stays empty.
    if (fs::is_symlink(help, error) || !fs::exists(help, error)) {
        fs::remove(help, error);
        fs::create_symlink(installedHelp, help, error);
    }
    return {};
}

} // namespace vantrel
