/*
 * Turns the configured port index into a COMn name and into the device path the comm library opens
 * for it. It also builds readable reasons for when that device is unmapped, missing or unusable.
 * Every device-facing function starts from configuredPortName, so an index outside 0..7 falls back
 * to COM1 everywhere. The checks use access and stat on the live file system and return empty text
 * when they find nothing wrong.
 */
#include "device/port_device.h"

#include "device/std_comm_client.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

std::string configuredPortName(const ProgramState& state)
{
    // An index outside 0..7 becomes 0, so PortIndex 9 or -1 gives "COM1" and PortIndex 2 gives
    // "COM3".
    const int index =
        state.conditions.PortIndex >= 0 && state.conditions.PortIndex < 8 ? state.conditions.PortIndex : 0;
    return "COM" + std::to_string(index + 1);
}

std::string configuredPortDevice(const ProgramState& state)
{
    // The last character of the name is the port number, always one digit because names stop at
    // COM8: "COM3" gives 3.
    return StdCommClient::deviceForPort(configuredPortName(state).back() - '0');
}

std::string configuredPortPath(const ProgramState& state)
{
    const std::string device = configuredPortDevice(state);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(device, error);
    // When the device is not a symbolic link, or reading it fails, the bare path is returned
    // without an arrow.
    return error ? device : device + " -> " + target.string();
}

std::string portMappingHint(const ProgramState& state, bool triedAgain)
{
    const std::string name = configuredPortName(state);
    const std::string device = configuredPortDevice(state);
    // A device under ports/ means the port is already mapped, so there is no hint to give.
    if (device.rfind("ports/", 0) == 0)
        return {};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string link = (folder / "ports" / name).string();
    return name + " is " + device + " while " + link +
           " does not exist. For another device, such as a USB adapter, make that a link to it" +
           (triedAgain ? "; Vantrel tries the port again every " + std::to_string(kLineRetrySeconds) + " s"
                       : std::string(" and start Vantrel again")) +
           ":\r\nln -s /dev/ttyUSB0 " + link;
}

std::string portAccessProblem(const ProgramState& state) { return deviceAccessProblem(configuredPortDevice(state)); }

std::string deviceAccessProblem(const std::string& device)
{
    // A failed existence check returns the system's reason before any permission is looked at.
    if (::access(device.c_str(), F_OK) != 0)
        return std::strerror(errno);
    if (::access(device.c_str(), R_OK | W_OK) == 0)
        return {};
    std::string text = std::strerror(errno);
    struct stat st {};
    // The group is named only when it may both read and write the device and getgrgid finds its
    // name.
    if (::stat(device.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        if (const struct group* g = ::getgrgid(st.st_gid))
            text += std::string(" (members of the group ") + g->gr_name + " may use it)";
    }
    return text;
}

std::string missingDeviceReason(const std::string& device)
{
    struct stat st {};
    // Only ENOENT counts as gone; a device stat can see, or any other failure, gives empty text.
    if (::stat(device.c_str(), &st) == 0 || errno != ENOENT)
        return {};
    std::error_code error;
    // stat follows links, so a link whose target vanished also reaches here; is_symlink tells that
    // case apart from a path that is missing itself.
    if (!std::filesystem::is_symlink(device, error))
        return (device.rfind("ports/", 0) == 0 ? "the device link " : "") + device + " is gone";
    const std::filesystem::path target = std::filesystem::read_symlink(device, error);
    return device + " links to " + target.string() + ", which is gone";
}

} // namespace vantrel
