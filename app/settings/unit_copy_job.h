// The unit-to-unit copy through the units, as the polling tick runs it while
// PendingJob is 5: receive the source, copy it in the store, send it to the
// destination. Its dialog (SubDisp_Copy) starts and stops it.
#pragma once

#include <functional>

namespace vantrel {

class SettingsTransfer;

class UnitCopyJob {
public:
    explicit UnitCopyJob(SettingsTransfer& transfer);

    void run();

    // Called when the job has changed the copy dialog's controls.
    std::function<void()> dialogChanged;

private:
    void finish();

    SettingsTransfer& m_transfer;
};

} // namespace vantrel
