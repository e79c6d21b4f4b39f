/*
 * Turns the line's events into window updates. Monitor reads and line changes redraw the main
 * window. Settings changes and some finished writes redraw the setting window. Each write event or
 * line change resets the wait mark from the owner's queue.
 */
#include "startup/window_events_qt.h"

#include "monitor/main_disp_qt.h"
#include "settings/setting_window_qt.h"

namespace vantrel {

WindowEvents::WindowEvents(const LineOwner& owner, MainDisp& mainDisp, const QPointer<SubDisp_Set>& settingWindow,
                           ProgressSink& startupProgress)
    : m_owner(owner), m_mainDisp(mainDisp), m_settingWindow(settingWindow), m_startupProgress(startupProgress)
{}

void WindowEvents::redrawSettings()
{
    // The QPointer is null once the setting window is gone, so a closed window is skipped.
    if (m_settingWindow)
        m_settingWindow->SetDispUpDate();
}

void WindowEvents::monitorRead() { m_mainDisp.CRTAllMon(); }

void WindowEvents::settingsChanged(int) { redrawSettings(); }

void WindowEvents::showSetWait()
{
    // Shown while any write has not ended: the queue, not this event, says so.
    if (m_settingWindow)
        m_settingWindow->showSetWait(m_owner.writesWaiting());
}

void WindowEvents::writeStarted(const WriteRequest&) { showSetWait(); }

void WindowEvents::writeEnded(const WriteRequest& write, WriteEnd end)
{
    showSetWait();
    // Only a write that ended Done and asked for a refresh redraws. Any other end leaves the shown
    // settings as they are.
    if (end == WriteEnd::Done && write.RefreshAfterWrite)
        redrawSettings();
}

void WindowEvents::lineChanged(const LineState&, bool)
{
    showSetWait();
    m_mainDisp.CRTAllMon();
}

void WindowEvents::jobProgress(const LineJob& job, int value, int maximum, const std::string& text)
{
    // Progress of any job but the start-up read never reaches the start window's bar.
    if (job.kind != PendingJobValue::StartupRead)
        return;
    m_startupProgress.setMaximum(maximum);
    m_startupProgress.setValue(value);
    m_startupProgress.setText(text);
}

} // namespace vantrel
