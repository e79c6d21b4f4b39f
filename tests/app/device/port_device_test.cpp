// What is said of a device the line was open on once it cannot be found.
#include "device/port_device.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vantrel;
using namespace vantrel::test;

// COM1 links to a file that exists and COM2 is a link whose target was never made, so only COM2's
// reason names both the link and where it points.
TEST(PortDevice, MissingDeviceReasonNamesWhatIsGone)
{
    TempFolder folder{"port-reason"};
    std::filesystem::create_directory("ports");
    std::ofstream("device").put('x');
    const std::string gone = (folder.path() / "gone").string();
    std::filesystem::create_symlink(folder.path() / "device", "ports/COM1");
    std::filesystem::create_symlink(gone, "ports/COM2");
    const struct {
        const char* device;
        std::string reason;
    } cases[] = {
        {"ports/COM1", ""},
        {"device", ""},
        {"ports/COM2", "ports/COM2 links to " + gone + ", which is gone"},
        {"ports/COM3", "the device link ports/COM3 is gone"},
        {"ttyUSB9", "ttyUSB9 is gone"},
    };
    // An empty reason means the device is present; COM3 is a link name under ports that is
    // missing, and ttyUSB9 is a bare name that is missing.
    for (const auto& c : cases)
        EXPECT_EQ(missingDeviceReason(c.device), c.reason) << c.device;
}
