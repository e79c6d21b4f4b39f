// WaitDisp: "Wait for a moment" with its progress bar PrgWait, shown while a
// unit's settings are received on demand. It blocks input to the other
// windows meanwhile; the receive runs on the line's thread, so its Cancel
// button is served at once and ends the receive before its next request.
#pragma once

#include "device/line_events.h"
#include "device/line_owner.h"
#include "platform/qt_host_qt.h"

#include <QDialog>

#include <functional>

class QProgressBar;
class QPushButton;

namespace vantrel {

class WaitDisp final : public QDialog {
    Q_OBJECT
public:
    explicit WaitDisp(QWidget* parent = nullptr);

    QProgressBar* progress() const { return m_progress; } // PrgWait
    void showWait(bool shown);

    // cmdWaitCancel: asks the running receive to end at its next item.
    std::function<void()> cancelRequested;

protected:
    void closeEvent(QCloseEvent* event) override; // not closable by the user
    void reject() override;                       // Escape does nothing either

private:
    QProgressBar* m_progress;
    QPushButton* m_cancel;
};

// The wait window follows the on-demand receive of a unit's settings: shown
// with its bar while that job runs, and its Cancel ends that job only.
class WaitDispEvents final : public LineEvents {
public:
    // Listens to `owner` and takes over the window's cancelRequested while it lives.
    WaitDispEvents(WaitDisp& window, LineOwner& owner);
    ~WaitDispEvents() override;
    WaitDispEvents(const WaitDispEvents&) = delete;
    WaitDispEvents& operator=(const WaitDispEvents&) = delete;

    void jobStarted(const LineJob& job) override;
    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override;
    void jobEnded(const JobOutcome& outcome) override;

private:
    WaitDisp& m_window;
    LineOwner& m_owner;
    ProgressBarSink m_bar;
    OwnJob m_job; // the receive shown
};

} // namespace vantrel
