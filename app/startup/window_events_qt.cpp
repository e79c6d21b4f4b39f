#include "startup/window_events_qt.h"

#include "monitor/main_disp_qt.h"
#include "settings/setting_window_qt.h"

namespace vantrel {

WindowEvents::WindowEvents(MainDisp& mainDisp, const QPointer<SubDisp_Set>& settingWindow,
                           ProgressSink& startupProgress)
    : m_mainDisp(mainDisp), m_settingWindow(settingWindow), m_startupProgress(startupProgress)
{}

void WindowEvents::redrawSettings()
{
    if (m_settingWindow)
        m_settingWindow->SetDispUpDate();
}

void WindowEvents::monitorRead() { m_mainDisp.CRTAllMon(); }

void WindowEvents::settingsChanged(int) { redrawSettings(); }

void WindowEvents::writeStarted(const WriteRequest&)
{
    if (m_settingWindow)
        m_settingWindow->showSetWait(true);
}

void WindowEvents::writeEnded(const WriteRequest& write, WriteEnd end)
{
    if (m_settingWindow)
        m_settingWindow->showSetWait(false);
    if (end == WriteEnd::Done && write.RefreshAfterWrite)
        redrawSettings();
}

void WindowEvents::lineChanged(const LineState&, bool)
{
    if (m_settingWindow)
        m_settingWindow->showSetWait(false);
    m_mainDisp.CRTAllMon();
}

void WindowEvents::jobProgress(const LineJob& job, int value, int maximum, const std::string& text)
{
    if (job.kind != PendingJobValue::StartupRead)
        return;
    m_startupProgress.setMaximum(maximum);
    m_startupProgress.setValue(value);
    m_startupProgress.setText(text);
}

} // namespace vantrel
