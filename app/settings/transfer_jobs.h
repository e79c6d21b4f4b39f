// Whole-unit transfers of settings: the four group sends, the send, receive
// and unit-to-unit copy jobs the polling tick runs for the line's owner, and
// the transfer dialog's controls.
#pragma once

#include "core/program_state.h"
#include "device/device_commands.h"
#include "device/line_events.h"
#include "device/line_messages.h"
#include "device/line_owner.h"
#include "platform/host.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// The result line of a transfer or copy dialog: what the job did, with its
// counts ("Sent to Furnace A: 1843 items, 2 refused by the unit.").
std::string jobResultText(const ProgramState& state, const JobOutcome& outcome);

// SubDisp_TRS, the transfer dialog: what its controls show.
struct TransferDialogState {
    bool Visible = false;
    int16_t NameCount = 0;      // entries of cmbName: units 0..NameCount-1
    int16_t NameIndex = -1;     // cmbName's choice; -1 none
    bool NameEnabled = true;    // cmbName
    bool SendEnabled = true;    // cmdTRsend
    bool ReceiveEnabled = true; // cmdTRecive
    bool EndEnabled = true;     // cmdTRend
    int32_t ProgressValue = 0;  // prgTRsend
    int32_t ProgressMax = 1933;
};

// The transfer dialog (SubDisp_TRS); its controls show view(). It hears the
// line's events and follows its own job only.
class TransferDialog final : public LineEvents {
public:
    // `prompter` tells the user why a send or receive is refused; without one
    // the refusal is silent.
    TransferDialog(ProgramState& state, LineOwner& owner, Prompter* prompter = nullptr);
    ~TransferDialog() override;
    TransferDialog(const TransferDialog&) = delete;
    TransferDialog& operator=(const TransferDialog&) = delete;

    const TransferDialogState& view() const { return m_view; }
    void setNameIndex(int16_t unit); // cmbName's choice, as the window writes it

    // Menu "Sending and receiving of the setting value", preset to the unit
    // the setting window shows.
    void open(int shownUnit);
    // Queue the job for the chosen unit; refused (with a message, nothing
    // changes) while a single write still waits for its unit or another job runs.
    void cmdTRsend();
    void cmdTRecive();
    // STOP: ends this dialog's job only.
    void cmdTRcancel();
    void cmdTRend();

    // The job this dialog started and that has not ended yet (0 for none);
    // after STOP it still holds the line until its next request.
    uint32_t jobId() const { return m_job.id; }
    // The unit of the job running or last ended.
    int jobUnit() const { return m_jobUnit; }
    // How this dialog's last job ended; none since it was opened.
    const std::optional<JobOutcome>& lastOutcome() const { return m_job.last; }

    // Called when the line changed the dialog's controls.
    std::function<void()> changed;

    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override;
    void jobEnded(const JobOutcome& outcome) override;

private:
    void startJob(PendingJobValue job);

    ProgramState& m_state;
    LineOwner& m_owner;
    Prompter* m_prompter;
    TransferDialogState m_view;
    OwnJob m_job;
    int m_jobUnit = 0;
};

class SettingsTransfer {
public:
    explicit SettingsTransfer(DeviceCommands& commands);
    SettingsTransfer(const SettingsTransfer&) = delete;
    SettingsTransfer& operator=(const SettingsTransfer&) = delete;

    // One group each, written from the unit's store values; nothing while the
    // port is closed. `progress` (may be null) advances by one an item;
    // `counts` (may be null) adds what the unit answered.
    TransferResult PtnSend(int unit, ProgressSink* progress = nullptr, ItemCounts* counts = nullptr);
    TransferResult BlkSend(int unit, ProgressSink* progress = nullptr, ItemCounts* counts = nullptr);
    TransferResult OTRSend(int unit, ProgressSink* progress = nullptr, ItemCounts* counts = nullptr);
    TransferResult FIXSend(int unit, ProgressSink* progress = nullptr, ItemCounts* counts = nullptr);

    // All four groups to or from one unit, the monitor refreshed between
    // them. A receive marks the unit read only when every item was answered.
    TransferResult SetTRsend(int unit, ProgressSink* progress, ItemCounts& counts);
    TransferResult SetTRecive(int unit, ProgressSink* progress, ItemCounts& counts);

    // What the polling tick runs for the owner's held job: the job from its
    // start to its end, told through the owner.
    void runJob(const LineJob& job);
    void runSendJob(const LineJob& job);
    void runReceiveJob(const LineJob& job);
    // Receive the source, copy it in the store, send it to the destination.
    void runCopyJob(const LineJob& job);

    DeviceCommands& commands() { return m_commands; }

private:
    template <class Passes>
    TransferResult sendGroup(int unit, Passes passes, bool patternGroup, ProgressSink* progress, ItemCounts* counts);
    bool stopped() const;
    // True, with the outcome telling why, when the unit's store holds values
    // out of their limits; `before` leads the text.
    bool refuseOutOfRange(int unit, JobOutcome& outcome, const std::string& before = {});
    void refreshMonitor();
    void finish(JobOutcome& outcome);

    DeviceCommands& m_commands;
    ProgramState& m_state;
    LineOwner& m_owner;
};

} // namespace vantrel
