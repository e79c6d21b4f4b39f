// The device a port opens: ports/COMn when that path exists, else the
// built-in default; a pinned device path is opened or nothing is. The default
// is a pseudo-terminal here, so opening it in the pin's place would show.
#include "clock.h"
#include "comm_error.h"
#include "serial_port.h"
#include "std_comm.h"

#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace korrin;
using namespace vantrel::test;

TEST(PortDevice, APinnedDeviceIsOpenedOrNothingIs)
{
    TempFolder folder{"port-device"};
    PtyPair fallback, linked;
    const std::string prefix = (folder.path() / "ttyS").string();
    std::filesystem::create_symlink(fallback.slavePath(), prefix + "0");
    const std::string defaultDevice = prefix + "0";

    const struct {
        const char* name;
        bool link;       // ports/COM1 leads to the other terminal
        const char* pin; // "" for the port's own lookup
        bool opens;
        std::string device; // opened, or still the one opened before
    } cases[] = {
        {"no link: the default device", false, "", true, defaultDevice},
        {"the link", true, "", true, "ports/COM1"},
        {"pinned to the link", true, "ports/COM1", true, "ports/COM1"},
        {"pinned to a link that is gone", false, "ports/COM1", false, "ports/COM1"},
        {"pinned to the default", true, defaultDevice.c_str(), true, defaultDevice},
    };
    StdComm comm{std::make_unique<TermiosPort>(prefix), std::make_unique<SystemClock>()};
    comm.setComMsgCheck(true); // failures as a false result
    comm.setPort("COM1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove(folder.path() / "ports" / "COM1", ignored);
        if (c.link)
            folder.linkPort(1, linked.slavePath());
        comm.setPortDevice(c.pin);
        EXPECT_EQ(comm.PortOpen(), c.opens);
        EXPECT_EQ(comm.serialPort().isOpen(), c.opens);
        EXPECT_EQ(comm.openedDevice(), c.device);
        comm.PortClose();
    }

    // Without the quiet switch the failure is an error, and still nothing opens.
    std::filesystem::remove(folder.path() / "ports" / "COM1");
    comm.setComMsgCheck(false);
    comm.setPortDevice("ports/COM1");
    EXPECT_THROW(comm.PortOpen(), CommError);
    EXPECT_FALSE(comm.serialPort().isOpen());
    EXPECT_EQ(comm.openedDevice(), defaultDevice);
}
