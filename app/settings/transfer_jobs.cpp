#include "settings/transfer_jobs.h"

#include "device/transfer_items.h"
#include "settings/setting_copy.h"
#include "settings/unit_copy_job.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kCopyProgressMax = 2 * kTransferProgressMax;

void setDialogIdle(TransferDialogState& d) { d.NameEnabled = d.SendEnabled = d.ReceiveEnabled = d.EndEnabled = true; }

void setDialogRunning(TransferDialogState& d)
{
    d.NameEnabled = d.SendEnabled = d.ReceiveEnabled = d.EndEnabled = false;
}

} // namespace

void DialogProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    if (view)
        view->setMaximum(maximum);
}

void DialogProgress::setValue(int value)
{
    m_value = value;
    if (view)
        view->setValue(value);
}

SettingsTransfer::SettingsTransfer(DeviceCommands& commands, TransferDialog& transferDialog, UnitCopyDialog& copyDialog)
    : m_commands(commands), m_state(commands.state()), m_transferDialog(transferDialog), m_copyDialog(copyDialog),
      m_transferProgress(transferDialog.progressValue(), transferDialog.progressMax()),
      m_copyProgress(copyDialog.progressValue(), copyDialog.progressMax())
{}

// Ending the program stops a transfer between two requests too.
bool SettingsTransfer::stopped() const { return m_state.PendingJob == PendingJobValue::Stop || m_state.QuitRequested; }

ProgressSink* SettingsTransfer::runningProgress()
{
    switch (m_state.PendingJob) {
    case PendingJobValue::Send:
    case PendingJobValue::Receive: return &m_transferProgress;
    case PendingJobValue::Copy: return &m_copyProgress;
    default: return nullptr;
    }
}

int SettingsTransfer::jobUnit(bool source) const
{
    const int index = m_state.PendingJob == PendingJobValue::Copy ? m_copyDialog.view().NameIndex[source ? 0 : 1]
                                                                  : m_transferDialog.view().NameIndex;
    return index < 0 ? 0 : index; // no choice in the list means the first unit
}

void SettingsTransfer::refreshMonitor()
{
    // A stopped job ends where it stands; the polling tick refreshes the monitor again.
    if (m_state.CommMode != CommModeValue::NotConnected && !stopped())
        m_commands.ReadAllMonitorItems();
}

template <class Passes> TransferResult SettingsTransfer::sendGroup(int unit, Passes passes, bool patternGroup)
{
    if (!m_state.PortOpened || !validUnit(unit))
        return TransferResult::Done;
    ProgressSink* progress = runningProgress();
    int lastPattern = -1;
    for (const TransferPass& pass : passes) {
        if (patternGroup && pass.pattern != lastPattern) {
            lastPattern = pass.pattern;
            if (stopped())
                return TransferResult::Stopped;
            if (m_state.CommMode != CommModeValue::NotConnected)
                m_commands.ReadAllMonitorItems();
        }
        m_commands.yieldToWindows();
        if (stopped())
            return TransferResult::Stopped;
        if (pass.field) {
            if (pass.prepareOutputLimit) {
                m_state.edit.EditUnit = static_cast<int16_t>(unit);
                m_commands.PrepareOutputLimitWrite(unit);
            }
            const ReplyClass answer = ClassifyReply(m_commands.request(unit, "P", pass.item, hex4(*pass.field)));
            if (answer == ReplyClass::Ack) {
                m_state.devices[unit].CommFailed = false;
            } else if (answer == ReplyClass::None || answer == ReplyClass::Esc) {
                m_state.devices[unit].CommFailed = true;
            } else if (answer == ReplyClass::Nak && patternGroup) {
                Host& host = m_commands.host();
                if (host.prompter)
                    host.prompter->message(kPatternRefusedMessage);
                if (host.quitProgram)
                    host.quitProgram();
                return TransferResult::Shutdown;
            }
            // NAK in the other groups and any other reply: go on with the next item.
        }
        advance(progress);
    }
    return TransferResult::Done;
}

TransferResult SettingsTransfer::PtnSend(int unit)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, patternPasses(m_state.settings.unit[unit]), true);
}

TransferResult SettingsTransfer::BlkSend(int unit)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, blockPasses(m_state.settings.unit[unit]), false);
}

TransferResult SettingsTransfer::OTRSend(int unit)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, otherPasses(m_state.settings.unit[unit]), false);
}

TransferResult SettingsTransfer::FIXSend(int unit)
{
    if (!validUnit(unit))
        return TransferResult::Done;
    return sendGroup(unit, fixedPasses(m_state.settings.unit[unit]), false);
}

TransferResult SettingsTransfer::SetTRsend()
{
    const bool copyJob = m_state.PendingJob == PendingJobValue::Copy;
    const int unit = jobUnit(false);
    if (!copyJob) {
        m_transferProgress.setMaximum(kTransferProgressMax);
        m_transferProgress.setValue(0);
    }
    TransferResult result = TransferResult::Done;
    if (validUnit(unit)) {
        result = PtnSend(unit);
        if (result == TransferResult::Done) {
            refreshMonitor();
            result = BlkSend(unit);
        }
        if (result == TransferResult::Done) {
            refreshMonitor();
            result = OTRSend(unit);
        }
        if (result == TransferResult::Done) {
            refreshMonitor();
            result = FIXSend(unit);
        }
    }
    m_state.PendingJob = PendingJobValue::None;
    // After STOP the bars keep their value until the next job.
    if (result != TransferResult::Stopped) {
        m_transferProgress.setValue(0);
        m_copyProgress.setValue(0);
    }
    return result;
}

TransferResult SettingsTransfer::SetTRecive()
{
    const bool copyJob = m_state.PendingJob == PendingJobValue::Copy;
    const int unit = jobUnit(true);
    DialogProgress& progress = copyJob ? m_copyProgress : m_transferProgress;
    progress.setMaximum(copyJob ? kCopyProgressMax : kTransferProgressMax);
    progress.setValue(0);
    if (!validUnit(unit))
        return TransferResult::Incomplete;

    const ReceiveResult received = m_commands.ReceiveUnit(unit, &progress);
    // Only values that all came from the unit are labelled as the unit's.
    if (received == ReceiveResult::Complete)
        m_state.settings.UnitsReadMask |= 1u << unit;
    if (m_state.PendingJob == PendingJobValue::Receive)
        m_state.PendingJob = PendingJobValue::None;
    TransferResult result = TransferResult::Done;
    if (received == ReceiveResult::Cancelled)
        result = TransferResult::Stopped;
    else if (received == ReceiveResult::Failed)
        result = TransferResult::Incomplete;
    if (result != TransferResult::Stopped)
        m_transferProgress.setValue(0);
    return result;
}

void SettingsTransfer::finishDialogJob(TransferResult result)
{
    m_state.TransferJobRunning = false;
    m_state.PendingJob = PendingJobValue::None;
    m_transferDialog.jobEnded();
    if (result != TransferResult::Stopped)
        m_transferProgress.setValue(0);
    if (dialogChanged)
        dialogChanged();
}

void SettingsTransfer::runSendJob()
{
    m_state.TransferJobRunning = true;
    finishDialogJob(SetTRsend());
}

void SettingsTransfer::runReceiveJob()
{
    m_state.TransferJobRunning = true;
    const int unit = jobUnit(true);
    const TransferResult result = SetTRecive();
    finishDialogJob(result);
    if (result == TransferResult::Done)
        m_state.settings.FileLoaded = false;
    Host& host = m_commands.host();
    if (host.redrawSettings)
        host.redrawSettings();
    if (result == TransferResult::Incomplete && host.prompter)
        host.prompter->message(receiveFailedMessage(m_state, unit));
}

TransferDialog::TransferDialog(ProgramState& state, Prompter* prompter) : m_state(state), m_prompter(prompter) {}

void TransferDialog::setNameIndex(int16_t unit) { m_view.NameIndex = unit; }

void TransferDialog::jobEnded() { setDialogIdle(m_view); }

void TransferDialog::open()
{
    TransferDialogState& d = m_view;
    d.NameCount = std::clamp<int16_t>(m_state.conditions.UnitCount, 0, kMaxUnits);
    const int shown = m_state.edit.EditUnit;
    d.NameIndex = static_cast<int16_t>(shown >= 0 && shown < d.NameCount ? shown : -1);
    setDialogIdle(d);
    d.ProgressMax = kTransferProgressMax;
    d.ProgressValue = 0;
    m_state.CommMode = CommModeValue::Transfer;
    d.Visible = true;
}

void TransferDialog::startJob(PendingJobValue job)
{
    // The job would take the slot of a write still waiting for its unit.
    if (!transferAllowed(m_state)) {
        if (m_prompter)
            m_prompter->message(kWriteWaitingMessage);
        return;
    }
    m_state.CommMode = CommModeValue::Transfer;
    m_state.PendingJob = job;
    setDialogRunning(m_view);
}

void TransferDialog::cmdTRsend() { startJob(PendingJobValue::Send); }

void TransferDialog::cmdTRecive() { startJob(PendingJobValue::Receive); }

void TransferDialog::cmdTRcancel()
{
    m_state.CommMode = CommModeValue::Transfer;
    m_state.PendingJob = PendingJobValue::Stop;
    setDialogIdle(m_view);
}

void TransferDialog::cmdTRend()
{
    m_state.CommMode = CommModeValue::Monitoring;
    // A STOP that found no job to end would stay queued and make later
    // on-demand receives return at once; nothing is running now to see it.
    if (m_state.PendingJob == PendingJobValue::Stop && !m_state.TransferJobRunning)
        m_state.PendingJob = PendingJobValue::None;
    m_view.Visible = false;
}

} // namespace vantrel
