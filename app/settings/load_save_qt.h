// The settings file dialogs: SubDisp_LoadSave for one unit's settings and
// SubDisp_AllLoadSave for all 32 units'. Both are modal and only forward
// their Command1 buttons to SettingFiles, which asks for the file, checks it
// and redraws the setting window.
#pragma once

#include "core/program_state.h"
#include "settings/setting_files.h"

#include <QDialog>
#include <QLabel>

#include <array>

class QComboBox;
class QPushButton;

namespace vantrel {

class LoadSaveDialog : public QDialog {
    Q_OBJECT
public:
    // Refills the unit list (one-unit dialog) with the connected units'
    // names, preset to `shownUnit` (the setting window's unit), and runs the dialog.
    int openModal(int shownUnit);

    SettingFileKind kind() const { return m_kind; }
    // What the last load or save came to (Cancelled before the first).
    SettingFileResult lastResult() const { return m_lastResult; }

public slots:
    // 0 "<<Load", 1 "Save>>", 2 "End".
    void Command1_Click(int index);

protected:
    LoadSaveDialog(ProgramState& state, SettingFiles& files, SettingFileKind kind, QWidget* parent);

private:
    ProgramState& m_state;
    SettingFiles& m_files;
    SettingFileKind m_kind;
    QComboBox* m_names = nullptr; // cmbName, one-unit dialog only
    std::array<QPushButton*, 3> m_buttons{};
    SettingFileResult m_lastResult = SettingFileResult::Cancelled;
    QLabel* m_result = nullptr;
};

// "Load/Save(1 unit)".
class SubDisp_LoadSave final : public LoadSaveDialog {
    Q_OBJECT
public:
    SubDisp_LoadSave(ProgramState& state, SettingFiles& files, QWidget* parent = nullptr);
};

// "Load/Save (32 units)".
class SubDisp_AllLoadSave final : public LoadSaveDialog {
    Q_OBJECT
public:
    SubDisp_AllLoadSave(ProgramState& state, SettingFiles& files, QWidget* parent = nullptr);
};

} // namespace vantrel
