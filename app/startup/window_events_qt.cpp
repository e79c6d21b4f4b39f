#include "startup/window_events_qt.h"

#include "monitor/main_disp_qt.h"
#include "monitor/wait_disp_qt.h"
#include "settings/setting_window_qt.h"

namespace vantrel {

WindowEvents::WindowEvents(MainDisp& mainDisp, const QPointer<SubDisp_Set>& settingWindow, WaitDisp& waitDisp,
                           ProgressSink& startupProgress, ProgressSink& waitProgress)
    : m_mainDisp(mainDisp), m_settingWindow(settingWindow), m_waitDisp(waitDisp),
      m_startupProgress(startupProgress), m_waitProgress(waitProgress)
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

void WindowEvents::jobStarted(const LineJob& job)
{
    if (job.kind != PendingJobValue::SettingsRead)
        return;
    m_waitJob = job.id;
    m_waitProgress.setValue(0);
    m_waitDisp.showWait(true);
}

void WindowEvents::jobProgress(const LineJob& job, int value, int maximum, const std::string& text)
{
    ProgressSink* bar = job.kind == PendingJobValue::StartupRead    ? &m_startupProgress
                        : job.kind == PendingJobValue::SettingsRead ? &m_waitProgress
                                                                    : nullptr;
    if (!bar)
        return;
    bar->setMaximum(maximum);
    bar->setValue(value);
    bar->setText(text);
}

void WindowEvents::jobEnded(const JobOutcome& outcome)
{
    if (outcome.job.kind == PendingJobValue::SettingsRead && outcome.job.id == m_waitJob) {
        m_waitJob = 0;
        m_waitDisp.showWait(false);
    }
}

} // namespace vantrel
