// WaitDisp: "Wait for a moment" with its progress bar PrgWait, shown while a
// unit's settings are received on demand. It blocks input to the other
// windows meanwhile: the receive yields to the window system between requests,
// which is also when its Cancel button is served.
#pragma once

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

    // cmdWaitCancel: asks the running receive to end at its next item
    // (SettingStore::ReceiveCancelRequested).
    std::function<void()> cancelRequested;

protected:
    void closeEvent(QCloseEvent* event) override; // not closable by the user
    void reject() override;                       // Escape does nothing either

private:
    QProgressBar* m_progress;
    QPushButton* m_cancel;
};

} // namespace vantrel
