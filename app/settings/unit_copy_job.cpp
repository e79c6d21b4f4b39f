#include "settings/unit_copy_job.h"

#include "device/device_commands.h"
#include "settings/setting_copy.h"
#include "settings/transfer_jobs.h"

namespace vantrel {

UnitCopyJob::UnitCopyJob(SettingsTransfer& transfer) : m_transfer(transfer) {}

void UnitCopyJob::finish()
{
    ProgramState& state = m_transfer.commands().state();
    state.TransferJobRunning = false;
    state.PendingJob = PendingJobValue::None;
    m_transfer.copyDialog().jobEnded(&m_transfer.copyProgress());
    if (dialogChanged)
        dialogChanged();
}

void UnitCopyJob::run()
{
    ProgramState& state = m_transfer.commands().state();
    Host& host = m_transfer.commands().host();
    const UnitCopyDialogState& dialog = m_transfer.copyDialog().view();
    const int source = dialog.NameIndex[0];
    const int destination = dialog.NameIndex[1];
    // Checked before anything goes on the line; left queued, the job would
    // show the message again on every tick.
    if (!copyUnitsInRange(source, destination)) {
        if (host.prompter)
            host.prompter->message(kCopyRangeMessage);
        finish();
        return;
    }

    state.TransferJobRunning = true;
    const TransferResult result = m_transfer.SetTRecive();
    // After STOP, or when the source did not give every value, the store does
    // not hold the source's settings: nothing is copied or sent.
    if (result == TransferResult::Done) {
        CopyWholeUnit(state, source, destination);
        if (host.redrawSettings)
            host.redrawSettings();
        m_transfer.SetTRsend();
    } else if (host.redrawSettings) {
        host.redrawSettings(); // the source's values may be partly updated
    }
    finish();
    if (result == TransferResult::Incomplete && host.prompter)
        host.prompter->message(receiveFailedMessage(state, source) + " Nothing was copied to " +
                               unitName(state, destination) + ".");
}

} // namespace vantrel
