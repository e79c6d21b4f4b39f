// Whole-unit transfers of settings: the four group sends, the send and
// receive jobs the polling tick runs, and the transfer dialog's controls.
#pragma once

#include "core/program_state.h"
#include "device/device_commands.h"
#include "platform/host.h"

#include <cstdint>
#include <functional>

namespace vantrel {

class UnitCopyDialog;

// How a send or receive ended.
enum class TransferResult : int16_t {
    Done = 0,       // every pass made (a send: failed items included; a receive: every value came)
    Stopped = 1,    // PendingJob 4 seen between two items
    Shutdown = 2,   // a pattern write was refused: the program is ending
    Incomplete = 3, // a receive that did not get every value (silent unit, refused items, closed port)
};

inline constexpr const char* kPatternRefusedMessage =
    "The operation is invalid, or the setting is out of the range.\r\nThe Vantrel will be shut down.";

// A dialog's progress bar: the value lives in the dialog's record; a window
// may mirror it while the job runs (the job yields between items).
class DialogProgress final : public ProgressSink {
public:
    DialogProgress(int32_t& value, int32_t& maximum) : m_value(value), m_maximum(maximum) {}
    void setMaximum(int maximum) override;
    void setValue(int value) override;
    int value() const override { return m_value; }

    ProgressSink* view = nullptr;

private:
    int32_t& m_value;
    int32_t& m_maximum;
};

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

// The transfer dialog (SubDisp_TRS); its controls show view().
class TransferDialog {
public:
    // `prompter` tells the user why a send or receive is refused; without one
    // the refusal is silent.
    explicit TransferDialog(ProgramState& state, Prompter* prompter = nullptr);
    // The send and receive jobs' progress bar refers into this dialog.
    TransferDialog(const TransferDialog&) = delete;
    TransferDialog& operator=(const TransferDialog&) = delete;

    const TransferDialogState& view() const { return m_view; }
    void setNameIndex(int16_t unit); // cmbName's choice, as the window writes it

    void open(); // menu "Sending and receiving of the setting value"
    // Queue the job; refused (with a message, nothing changes) while a single
    // write still waits for its unit.
    void cmdTRsend();
    void cmdTRecive();
    void cmdTRcancel();
    void cmdTRend();

    // A send or receive job's last step: the list and buttons enabled again.
    void jobEnded();
    // prgTRsend, which the send and receive jobs fill.
    int32_t& progressValue() { return m_view.ProgressValue; }
    int32_t& progressMax() { return m_view.ProgressMax; }

private:
    void startJob(PendingJobValue job);

    ProgramState& m_state;
    Prompter* m_prompter;
    TransferDialogState m_view;
};

class SettingsTransfer {
public:
    // The unit to send to or receive from is `transferDialog`'s choice; a copy
    // job's source and destination are `copyDialog`'s.
    SettingsTransfer(DeviceCommands& commands, TransferDialog& transferDialog, UnitCopyDialog& copyDialog);
    SettingsTransfer(const SettingsTransfer&) = delete;
    SettingsTransfer& operator=(const SettingsTransfer&) = delete;

    // One group each, written from the unit's store values; nothing while the
    // port is closed. Progress goes to the bar of the running job.
    TransferResult PtnSend(int unit);
    TransferResult BlkSend(int unit);
    TransferResult OTRSend(int unit);
    TransferResult FIXSend(int unit);

    // All four groups to or from one unit: the transfer dialog's choice while
    // PendingJob is 2 or 3, the copy dialog's destination or source while it is 5.
    // A receive marks the unit read only when it got every value.
    TransferResult SetTRsend();
    TransferResult SetTRecive();
    // The unit SetTRecive takes (source) or SetTRsend sends to (destination).
    int jobUnit(bool source) const;

    // What the polling tick runs for PendingJob 2 and 3: the job, then the
    // dialog back to idle. A receive that did not get every value is reported.
    void runSendJob();
    void runReceiveJob();

    DialogProgress& transferProgress() { return m_transferProgress; }
    DialogProgress& copyProgress() { return m_copyProgress; }
    DeviceCommands& commands() { return m_commands; }
    UnitCopyDialog& copyDialog() { return m_copyDialog; }

    // Called when a job has changed the transfer dialog's controls.
    std::function<void()> dialogChanged;

private:
    template <class Passes> TransferResult sendGroup(int unit, Passes passes, bool patternGroup);
    ProgressSink* runningProgress();
    bool stopped() const;
    void refreshMonitor();
    void finishDialogJob(TransferResult result);

    DeviceCommands& m_commands;
    ProgramState& m_state;
    TransferDialog& m_transferDialog;
    UnitCopyDialog& m_copyDialog;
    DialogProgress m_transferProgress;
    DialogProgress m_copyProgress;
};

} // namespace vantrel
