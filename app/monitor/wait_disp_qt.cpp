/*
 * A modal wait dialog with a progress bar and a Cancel button, plus WaitDispEvents, a line
 * listener that ties the dialog to settings-read jobs. When a SettingsRead job starts, the
 * listener records it, zeroes the bar and shows the dialog; it then moves the bar on that job's
 * progress and hides the dialog when the job ends. The dialog's cancelRequested callback is set to
 * cancel the recorded job, and it is cleared again when the listener is destroyed.
 */
#include "monitor/wait_disp_qt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

WaitDisp::WaitDisp(QWidget* parent) : QDialog(parent)
{
    setObjectName("WaitDisp");
    setWindowTitle("Wait for a moment");
    // With CustomizeWindowHint and only the title hint, the title bar has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    auto* text = new QLabel("Wait for a moment", this);
    text->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("PrgWait");
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("cmdWaitCancel");
    // autoDefault is off, so pressing Enter in the dialog does not press Cancel.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Once is enough: the receive ends at its next item.
        m_cancel->setEnabled(false);
        // The callback may be empty when no listener is attached, so it is checked before the
        // call.
        if (cancelRequested)
            cancelRequested();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    v->addWidget(text);
    v->addWidget(m_progress);
    v->addLayout(buttons);
    setFixedSize(sizeHint());
}

void WaitDisp::showWait(bool shown)
{
    if (shown) {
        // Cancel is enabled again on each showing, because the last click left it disabled.
        m_cancel->setEnabled(true);
        show();
        raise();
    } else {
        hide();
    }
}

void WaitDisp::closeEvent(QCloseEvent* event) { event->ignore(); }

void WaitDisp::reject() {}

WaitDispEvents::WaitDispEvents(WaitDisp& window, LineOwner& owner)
    : m_window(window), m_owner(owner), m_bar(window.progress())
{
    // The lambda captures this; the destructor clears the callback, so the dialog never calls a
    // destroyed listener.
    m_window.cancelRequested = [this] { m_owner.cancel(m_job.id); };
    m_owner.listen(*this);
}

WaitDispEvents::~WaitDispEvents()
{
    m_owner.unlisten(*this);
    m_window.cancelRequested = nullptr;
}

void WaitDispEvents::jobStarted(const LineJob& job)
{
    if (job.kind != PendingJobValue::SettingsRead)
        return;
    m_job.submitted(job.id);
    m_bar.setValue(0);
    m_window.showWait(true);
}

void WaitDispEvents::jobProgress(const LineJob& job, int value, int maximum, const std::string&)
{
    if (!m_job.is(job))
        return;
    // The maximum is set before the value, so a value above the old maximum is not judged against
    // it.
    m_bar.setMaximum(maximum);
    m_bar.setValue(value);
}

void WaitDispEvents::jobEnded(const JobOutcome& outcome)
{
    if (!m_job.ended(outcome))
        return;
    m_window.showWait(false);
}

} // namespace vantrel
