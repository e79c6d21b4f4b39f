// SubDisp_File, the copy inside the program's store: all settings of one
// unit onto another, or one pattern onto another. Modal; nothing goes to the
// units from here.
#pragma once

#include "core/program_state.h"
#include "settings/setting_copy.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vantrel {

class SubDisp_File final : public QDialog {
    Q_OBJECT
public:
    SubDisp_File(ProgramState& state, ScreenCopyDialog& dialog, QWidget* parent = nullptr);

    // The menu's action: lists refilled and preset to the setting window's
    // unit and pattern (those given), both frames hidden; runs until cmdFileCan.
    int openModal(int shownUnit, int shownPattern);

public slots:
    void cmdFileall_Click();
    void cmdFilesel_Click();
    void cmdFileallrun_Click(int index);
    void cmdFileselrun_Click(int index);
    void cmdFileCan_Click();

protected:
    void reject() override; // Escape and the close box: cmdFileCan

private:
    void showView();
    void focusModes();

    ProgramState& m_state;
    ScreenCopyDialog& m_dialog;
    QLabel* m_help = nullptr;                   // txtFilemsg
    QPushButton* m_fileall = nullptr;           // cmdFileall
    QPushButton* m_filesel = nullptr;           // cmdFilesel
    QGroupBox* m_frmFileall = nullptr;          // frmFileall
    QGroupBox* m_frmFilesel = nullptr;          // frmFilesel
    std::array<QComboBox*, 4> m_names{};        // cmbName(0..3)
    std::array<QComboBox*, 2> m_patterns{};     // cmbPtn(0..1)
    std::array<QPushButton*, 2> m_fileallRun{}; // cmdFileallrun(0..1)
    std::array<QPushButton*, 2> m_fileselRun{}; // cmdFileselrun(0..1)
    QPushButton* m_cancel = nullptr;            // cmdFileCan
};

} // namespace vantrel
