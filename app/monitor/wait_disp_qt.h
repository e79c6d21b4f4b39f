// WaitDisp: "Wait for a moment" with its progress bar PrgWait, shown while a
// unit's settings are received on demand. It blocks input to the other
// windows meanwhile: the receive yields to the window system between requests.
#pragma once

#include <QDialog>

class QProgressBar;

namespace vantrel {

class WaitDisp final : public QDialog {
    Q_OBJECT
public:
    explicit WaitDisp(QWidget* parent = nullptr);

    QProgressBar* progress() const { return m_progress; } // PrgWait
    void showWait(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override; // not closable by the user
    void reject() override;                       // Escape does nothing either

private:
    QProgressBar* m_progress;
};

} // namespace vantrel
