// SubDisp_Copy, the unit-to-unit copy through the units: receives the source
// unit, copies it in the store and sends it to the destination, as a job of
// the line's owner that the polling tick runs. Not modal: the monitor goes on around it.
#pragma once

#include "core/program_state.h"
#include "platform/qt_host_qt.h"
#include "settings/setting_copy.h"
#include "settings/transfer_jobs.h"

#include <QDialog>

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;

namespace vantrel {

class SubDisp_Copy final : public QDialog {
    Q_OBJECT
public:
    // The clip is kCopyClipFile in programFolder; without it the copy runs
    // with no animation. Takes over the dialog's changed hook for as long as
    // the window lives.
    SubDisp_Copy(ProgramState& state, UnitCopyDialog& dialog, const std::string& programFolder,
                 QWidget* parent = nullptr);
    ~SubDisp_Copy() override;

    // The menu's action: lists refilled and preset to `shownUnit`, the
    // setting window's unit; shown, not modal.
    void openWindow(int shownUnit);

    // Animation1's clip; null when the file could not be read.
    QMovie* clip() const { return m_clip; }

public slots:
    void cmdFileallrun_Click(int index); // 0 "OK", 1 "STOP", 2 "END"

protected:
    // Escape and the close box: "END", refused while a copy runs.
    void reject() override;

private:
    void showView();

    ProgramState& m_state;
    UnitCopyDialog& m_dialog;
    std::array<QComboBox*, 2> m_names{}; // cmbName(0) source, (1) destination
    std::array<QPushButton*, 3> m_run{}; // cmdFileallrun(0..2)
    QProgressBar* m_progress = nullptr;  // ProgressBar1
    QLabel* m_animation = nullptr;       // Animation1
    QLabel* m_status = nullptr;          // lblStatus
    QMovie* m_clip = nullptr;
    // STOP reached a job that still holds the line until its next request.
    bool m_stopPending = false;
    bool m_closeRefused = false;
};

} // namespace vantrel
