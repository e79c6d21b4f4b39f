// The line's first tick: set the line, open the port, make the start-up
// read, then go on polling.
#pragma once

#include "core/program_state.h"
#include "device/device_commands.h"
#include "device/line_reconnect.h"
#include "device/std_comm_client.h"
#include "platform/host.h"

#include <string>

namespace vantrel {

inline constexpr const char* kConnectionFailedMessage =
    "Check the communication connections.\r\n"
    "Check if communication cables are connected properly or communication condition is set correctly.";

// The message with the port, its device and why it did not open.
std::string connectionFailedMessage(const ProgramState& state);

// Port and speed from the conditions; 7 data bits, even parity, 1 stop bit, no flow control.
void ConfigurePort(const ProgramState& state, StdCommClient& comm);

// Units whose first item may go unanswered before the start-up read gives up
// on a line where nothing answers.
constexpr int kStartupProbeUnits = 4;

// Opens the port (or says why not, through `prompter`) and, when asked to,
// reads every unit's monitor items and unit 0's settings as the owner's
// start-up read job, its progress told as the job's. When none of the first
// units answers, nothing more is read: every unit is marked failed and a box
// that does not wait says so (polling recovers the units that answer later).
// Leaves the owner not yet monitoring: the caller shows the main window, then calls startMonitoring.
void ConnectAtStartup(ProgramState& state, StdCommClient& comm, DeviceCommands& commands, Prompter& prompter);

// The box of a line where no unit answers: port, device, speed, what next.
std::string noUnitAnswersMessage(const ProgramState& state);

// Closes the port and opens it again with the same settings, as start-up
// does, on the device it was open on (a port never opened: on what its name
// finds now); on failure `reason` holds the system's words, or says that
// device is gone.
ReopenResult ReopenLine(const ProgramState& state, StdCommClient& comm, std::string& reason);

// From now on the line's tick polls the units.
void startMonitoring(LineOwner& owner, StdCommClient& comm);

} // namespace vantrel
