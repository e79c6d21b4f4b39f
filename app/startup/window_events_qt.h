// The windows' side of the line's events: what each event redraws, shows or
// hides. The line itself touches no window.
#pragma once

#include "device/line_events.h"
#include "platform/host.h"

#include <QPointer>

#include <cstdint>

namespace vantrel {

class MainDisp;
class SubDisp_Set;
class WaitDisp;

class WindowEvents final : public LineEvents {
public:
    // `settingWindow` is followed as it comes and goes; `startupProgress` is
    // the start window's bar.
    WindowEvents(MainDisp& mainDisp, const QPointer<SubDisp_Set>& settingWindow, WaitDisp& waitDisp,
                 ProgressSink& startupProgress, ProgressSink& waitProgress);

    // The on-demand receive the wait window shows; 0 while none runs.
    uint32_t waitJob() const { return m_waitJob; }

    void monitorRead() override;
    void settingsChanged(int unit) override;
    void writeStarted(const WriteRequest& write) override;
    void writeEnded(const WriteRequest& write, WriteEnd end) override;
    void lineChanged(const LineState& line, bool lost) override;
    void jobStarted(const LineJob& job) override;
    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override;
    void jobEnded(const JobOutcome& outcome) override;

private:
    void redrawSettings();

    MainDisp& m_mainDisp;
    const QPointer<SubDisp_Set>& m_settingWindow;
    WaitDisp& m_waitDisp;
    ProgressSink& m_startupProgress;
    ProgressSink& m_waitProgress;
    uint32_t m_waitJob = 0;
};

} // namespace vantrel
