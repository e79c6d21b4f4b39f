// The windows' side of the line's events: what each event redraws, shows or
// hides. The line itself touches no window.
#pragma once

#include "device/line_events.h"
#include "device/line_owner.h"
#include "platform/host.h"

#include <QPointer>

#include <cstdint>

namespace vantrel {

class MainDisp;
class SubDisp_Set;

class WindowEvents final : public LineEvents {
public:
    // `settingWindow` is followed as it comes and goes; `startupProgress` is
    // the start window's bar.
    WindowEvents(const LineOwner& owner, MainDisp& mainDisp, const QPointer<SubDisp_Set>& settingWindow,
                 ProgressSink& startupProgress);

    void monitorRead() override;
    void settingsChanged(int unit) override;
    void writeStarted(const WriteRequest& write) override;
    void writeEnded(const WriteRequest& write, WriteEnd end) override;
    void lineChanged(const LineState& line, bool lost) override;
    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override;

private:
    void redrawSettings();
    void showSetWait();

    const LineOwner& m_owner;
    MainDisp& m_mainDisp;
    const QPointer<SubDisp_Set>& m_settingWindow;
    ProgressSink& m_startupProgress;
};

} // namespace vantrel
