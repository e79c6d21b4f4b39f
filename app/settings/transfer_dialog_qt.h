// SubDisp_TRS, the transfer dialog: sends the chosen unit's settings to the
// unit or receives them from it. Modal; the job runs on the line's thread and
// the dialog's event loop stays live meanwhile, so STOP is served while it
// runs (the line looks at it before its next request).
#pragma once

#include "core/program_state.h"
#include "platform/qt_host_qt.h"
#include "settings/transfer_jobs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel {

class SubDisp_TRS final : public QDialog {
    Q_OBJECT
public:
    // Takes over the dialog's changed hook for as long as the window lives.
    SubDisp_TRS(ProgramState& state, TransferDialog& dialog, LineOwner& owner, QWidget* parent = nullptr);
    ~SubDisp_TRS() override;

    // The menu's action: the model opens (the line goes to the transfer, the
    // list is preset to `shownUnit`, the setting window's), then the dialog
    // runs modally until cmdTRend or the close box ends it.
    int openModal(int shownUnit);

    // What lblTRstatus says: a job running, stopping, or how the last one ended.
    enum class Activity { Idle, Sending, Receiving, Stopping, Ended };
    Activity activity() const { return m_activity; }

public slots:
    void cmdTRsend_Click();
    void cmdTRecive_Click();
    void cmdTRcancel_Click();
    void cmdTRend_Click();

protected:
    // Escape and the close box: cmdTRend, refused while a job runs.
    void reject() override;

private:
    void start(Activity activity);
    void dialogChanged();
    void showView();
    QString activityText() const;

    ProgramState& m_state;
    TransferDialog& m_dialog;
    LineOwner& m_owner;
    QComboBox* m_names = nullptr;       // cmbName
    QLabel* m_help = nullptr;           // txtSendall
    QPushButton* m_send = nullptr;      // cmdTRsend
    QPushButton* m_receive = nullptr;   // cmdTRecive
    QPushButton* m_stop = nullptr;      // cmdTRcancel
    QPushButton* m_end = nullptr;       // cmdTRend
    QProgressBar* m_progress = nullptr; // prgTRsend
    QLabel* m_status = nullptr;         // lblTRstatus
    Activity m_activity = Activity::Idle;
    bool m_closeRefused = false;
};

} // namespace vantrel
