// The channel name dialog (all 32 unit names) and the time signal name dialog
// (the eight names of one unit), both writing KV3NAME.DAT.
#pragma once

#include "config/name_file.h"
#include "core/program_state.h"
#include "platform/host.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLineEdit;

namespace vantrel {

// "The channel name registration". Created hidden at start-up; every showing
// fills txtName(0..31) from the name table.
class SubDisp_Name final : public QDialog {
    Q_OBJECT
public:
    SubDisp_Name(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr,
                 std::string nameFilePath = kNameFileName);

    // Runs after the names were stored (the main window's NameSet).
    void setNamesSaved(std::function<void()> callback) { m_saved = std::move(callback); }

    // txtName(0..31) from the name table (also done on every showing).
    void loadNames();

public slots:
    void cmdOK_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProgramState& m_state;
    Prompter& m_prompter;
    std::string m_path;
    std::array<QLineEdit*, kMaxUnits> m_boxes{};
    std::function<void()> m_saved;
};

// "The time signal name registration" for one unit.
class SubDisp_Tsname final : public QDialog {
    Q_OBJECT
public:
    SubDisp_Tsname(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr,
                   std::string nameFilePath = kNameFileName);

    // Runs after the names were stored, with the unit (the main window's Tsnameset).
    void setNamesSaved(std::function<void(int unit)> callback) { m_saved = std::move(callback); }

    // The unit selected in the main window; fills txtName(0..7) with its names.
    void setUnit(int unit);
    int unit() const { return m_unit; }

public slots:
    void cmdOK_Click();

private:
    ProgramState& m_state;
    Prompter& m_prompter;
    std::string m_path;
    std::array<QLineEdit*, 8> m_boxes{};
    int m_unit = 0;
    std::function<void(int)> m_saved;
};

// The time-signal name button after login: the dialog for `unit`, modally.
void runTimeSignalNameDialog(SubDisp_Tsname& dialog, int unit);

} // namespace vantrel
