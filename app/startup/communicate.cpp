#include "startup/communicate.h"

#include "config/comm_conditions_file.h"
#include "device/transfer_items.h"

#include <algorithm>
#include <cerrno>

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

namespace {

constexpr const char* kNotOpenedReason = "the port cannot be opened";

// Opens the configured port, on `device` when one is given (opened or
// nothing), else on what the port's name finds.
bool openPort(const ProgramState& state, StdCommClient& comm, std::string& reason, const std::string& device = {})
{
    try {
        ConfigurePort(state, comm);
        comm.setPortDevice(device);
        if (comm.PortOpen())
            return true;
        reason = kNotOpenedReason;
    } catch (const CommError& error) {
        // The component says what failed below its own fixed text.
        reason = error.reason.empty() ? kNotOpenedReason : error.reason;
        // A device this user may not use: the look below names the group that may.
        if (error.systemError == EACCES)
            reason = kNotOpenedReason;
    }
    // The library's own words may not say why: a look at the device can.
    if (reason == kNotOpenedReason) {
        const std::string problem = device.empty() ? portAccessProblem(state) : deviceAccessProblem(device);
        if (!problem.empty())
            reason = problem;
    }
    return false;
}

// A message about the port, with how to choose another device while the
// built-in default is in use.
std::string withMappingHint(std::string text, const ProgramState& state, bool triedAgain)
{
    const std::string hint = portMappingHint(state, triedAgain);
    return hint.empty() ? text : text + "\r\n" + hint;
}

} // namespace

std::string connectionFailedMessage(const ProgramState& state)
{
    return withMappingHint(std::string(kConnectionFailedMessage) + "\r\n\r\n" + configuredPortName(state) + " (" +
                               configuredPortPath(state) + "): " + state.line.Reason + ".",
                           state, true);
}

std::string noUnitAnswersMessage(const ProgramState& state)
{
    const CommConditions& c = state.conditions;
    const size_t speed = static_cast<size_t>(c.SpeedIndex) < kSpeedNames.size() ? c.SpeedIndex : 0;
    return withMappingHint(
        "No unit answers on " + configuredPortName(state) + " (" + configuredPortPath(state) +
            ").\r\nCheck that the units are switched on and connected to this port, and that they communicate at " +
            kSpeedNames[speed] +
            " bit/s.\r\nVantrel goes on without the start-up read: every unit shows a communication error until it "
            "answers.",
        state, false);
}

namespace {

// Every unit's monitor items in order, as polling reads them. While nothing
// has answered yet, a unit whose first item goes unanswered is passed over
// (its other items would cost two time-outs each), and after the first
// kStartupProbeUnits such units the read gives up. False when it gave up.
bool readStartupMonitor(ProgramState& state, DeviceCommands& commands, ProgressSink& progress)
{
    const int units = std::min<int>(state.conditions.UnitCount, kMaxUnits);
    bool anyAnswered = false;
    int silentUnits = 0;
    for (int u = 0; u < units; ++u) {
        describe(&progress, state, u, "monitor values");
        for (int i = 0; i < kMonitorItemCount; ++i) {
            if (commands.jobStopped())
                return true;
            const bool answered = commands.readMonitorItem(u, i) == ReplyClass::Ack;
            advance(&progress);
            anyAnswered = anyAnswered || answered;
            if (!anyAnswered && i == 0) {
                progress.setValue(progress.value() + kMonitorItemCount - 1);
                ++silentUnits;
                break;
            }
        }
        if (!anyAnswered && silentUnits >= std::min(units, kStartupProbeUnits))
            return false;
    }
    commands.events().passRead();
    commands.events().monitorRead();
    return true;
}

} // namespace

void ConnectAtStartup(ProgramState& state, StdCommClient& comm, DeviceCommands& commands, Prompter& prompter)
{
    LineOwner& owner = commands.owner();
    // Until a unit answers, its zeros would pass for readings.
    for (DeviceRow& d : state.devices)
        d.NeverRead = true;
    std::string reason;
    const bool opened = openPort(state, comm, reason);
    if (opened)
        owner.lineUp();
    else
        owner.lineDown(LineStatus::NotOpened, reason);
    if (!opened)
        prompter.message(connectionFailedMessage(state));

    if (owner.submit(PendingJobValue::StartupRead, 0) == 0)
        return;
    const LineJob job = *owner.heldJob();
    owner.start(job);
    JobProgress progress(owner, job, kMonitorItemCount * state.conditions.UnitCount + kTransferProgressMax);
    JobOutcome outcome;
    outcome.job = job;
    if (!opened) {
        outcome.result = TransferResult::Incomplete;
    } else if (state.conditions.ReadSettingsIndex != 0) {
        state.StartupReadDone = false;
        state.settings.UnitsVisitedMask = 0xFFFFFFFFu;
        commands.events().monitorRead();
    } else if (!readStartupMonitor(state, commands, progress)) {
        // Still never read: shown blank until they answer.
        for (int u = 0; u < state.conditions.UnitCount && u < kMaxUnits; ++u)
            state.devices[u].CommFailed = true;
        progress.setText({});
        prompter.notify(noUnitAnswersMessage(state));
        outcome.result = TransferResult::Incomplete;
    } else if (commands.jobStopped()) {
        outcome.result = TransferResult::Stopped;
    } else {
        state.StartupReadDone = true;
        ReceiveTally tally;
        outcome.result = transferResult(commands.receiveUnitSettings(0, &progress, &tally));
        outcome.received = itemCounts(tally);
    }
    owner.finish(outcome);
}

ReopenResult ReopenLine(const ProgramState& state, StdCommClient& comm, std::string& reason)
{
    try {
        comm.PortClose();
    } catch (const CommError&) {
        // Already closed, or gone with the device: the open below says what counts.
    }
    // A line that was open comes back on the device it was open on, or not at
    // all: with its link gone, the port's name alone would find the built-in
    // default, another device's cable. A port never opened still finds its
    // device by name, so a link made meanwhile is taken up.
    const std::string device = comm.openedDevice();
    if (!openPort(state, comm, reason, device)) {
        if (const std::string gone = device.empty() ? std::string() : missingDeviceReason(device); !gone.empty()) {
            reason = gone;
            return ReopenResult::deviceGone();
        }
        return false;
    }
    try {
        comm.setEventsCheck(true);
    } catch (const CommError&) {
    }
    return true;
}

void startMonitoring(LineOwner& owner, StdCommClient& comm)
{
    owner.setMode(CommModeValue::Connected);
    try {
        comm.setEventsCheck(true);
    } catch (const CommError&) {
    }
}

} // namespace vantrel
