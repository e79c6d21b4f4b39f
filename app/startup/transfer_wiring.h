// The polling tick runs the settings transfers and the unit copy: the monitor
// and the settings rooms do not know each other, so they meet here.
#pragma once

#include "monitor/polling_cycle.h"
#include "settings/transfer_jobs.h"
#include "settings/unit_copy_job.h"

namespace vantrel {

inline void installTransferJobs(PollingCycle& cycle, SettingsTransfer& transfer, UnitCopyJob& copy)
{
    cycle.jobs.send = [&transfer] { transfer.runSendJob(); };
    cycle.jobs.receive = [&transfer] { transfer.runReceiveJob(); };
    cycle.jobs.copy = [&copy] { copy.run(); };
}

} // namespace vantrel
