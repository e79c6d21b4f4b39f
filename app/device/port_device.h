// The program's serial port names and the devices behind them: COMn is
// ports/COMn in the program folder when that path exists, else /dev/ttyS<n-1>.
#pragma once

#include "core/program_state.h"

#include <string>

namespace vantrel {

// The program's name of the configured port, "COM1".."COM8".
std::string configuredPortName(const ProgramState& state);
// Where that port is opened, as the library finds it: "ports/COM1" in the
// program folder when there is one (with the device it links to:
// "ports/COM1 -> /dev/ttyUSB0"), else "/dev/ttyS0".."/dev/ttyS7".
std::string configuredPortPath(const ProgramState& state);
// The path opened for that port: "ports/COM1" or "/dev/ttyS0".
std::string configuredPortDevice(const ProgramState& state);
// How to choose another device, while the port is the built-in default (no
// ports/COM1 in the program folder); empty once it is mapped. A port that did
// not open is tried again by itself, an open one only at the next start.
std::string portMappingHint(const ProgramState& state, bool triedAgain);
// What a look at the device tells when it cannot be opened: missing, or not
// readable and writable by this user ("Permission denied (members of the
// group dialout may use it)"). Empty when it looks usable.
std::string portAccessProblem(const ProgramState& state);
// The same look at a given device path.
std::string deviceAccessProblem(const std::string& device);
// Why a device the line was open on cannot be opened again, when it is gone:
// "the device link ports/COM1 is gone", "ports/COM1 links to /dev/pts/7,
// which is gone" or "/dev/ttyUSB0 is gone". Empty while it is there.
std::string missingDeviceReason(const std::string& device);

} // namespace vantrel
