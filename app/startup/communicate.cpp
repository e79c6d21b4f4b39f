#include "startup/communicate.h"

#include "config/comm_conditions_file.h"
#include "device/transfer_items.h"

namespace vantrel {

void ConfigurePort(const ProgramState& state, StdCommClient& comm)
{
    const CommConditions& c = state.conditions;
    const size_t port = static_cast<size_t>(c.PortIndex) < kPortNames.size() ? c.PortIndex : 0;
    const size_t speed = static_cast<size_t>(c.SpeedIndex) < kSpeedNames.size() ? c.SpeedIndex : 0;
    comm.setPort(kPortNames[port]);
    comm.setBaudRate(kSpeedNames[speed]);
    comm.setDataBit("7");
    comm.setStopBit("1");
    comm.setFlow("NONE");
    comm.setPality("Even");
    comm.setRThreshold(4);
}

void ConnectAtStartup(ProgramState& state, StdCommClient& comm, DeviceCommands& commands, Host& host)
{
    bool opened = false;
    try {
        ConfigurePort(state, comm);
        opened = comm.PortOpen();
    } catch (const CommError&) {
        opened = false; // the library's own error; the program reports it in its words
    }
    state.PortOpened = opened;
    if (!opened && host.prompter)
        host.prompter->message(kConnectionFailedMessage);

    if (host.startupProgress) {
        host.startupProgress->setMaximum(kMonitorItemCount * state.conditions.UnitCount + kTransferProgressMax);
        host.startupProgress->setValue(0);
    }
    if (!opened)
        return;
    if (state.conditions.ReadSettingsIndex == 0) {
        state.StartupReadDone = true;
        commands.ReadAllMonitorItems();
        commands.EnsureUnitSettings(0);
    } else {
        state.StartupReadDone = false;
        state.settings.UnitsVisitedMask = 0xFFFFFFFFu;
        if (host.redrawMonitor)
            host.redrawMonitor();
    }
}

void startMonitoring(ProgramState& state, StdCommClient& comm)
{
    state.CommMode = CommModeValue::Monitoring;
    try {
        comm.setEventsCheck(true);
    } catch (const CommError&) {
    }
}

} // namespace vantrel
