// The login dialog, the password registration dialog and the guard the main
// window runs before its password-protected actions.
#pragma once

#include "config/password.h"
#include "core/program_state.h"
#include "platform/host.h"

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

// "The password input". Constructing it is opening it: LoginGranted becomes 0.
class SubDisp_Login final : public QDialog {
    Q_OBJECT
public:
    SubDisp_Login(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr,
                  std::string passwordPath = kPasswordFileName);

public slots:
    void cmdOK_Click();
    void reject() override; // Cancel, Escape and closing the window

private:
    ProgramState& m_state;
    Prompter& m_prompter;
    std::string m_path;
    QLineEdit* m_password;
};

// "The registration of the password": the present password (or the master
// password) first, then the new one twice.
class SubDisp_Password final : public QDialog {
    Q_OBJECT
public:
    SubDisp_Password(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr,
                     std::string passwordPath = kPasswordFileName);

    bool newPasswordStage() const { return m_newStage; }

public slots:
    void cmdOK_Click();
    void reject() override;

private:
    void showNewPasswordBoxes(bool shown);

    ProgramState& m_state;
    Prompter& m_prompter;
    std::string m_path;
    std::array<QLineEdit*, 3> m_boxes{};
    std::array<QLabel*, 3> m_labels{};
    bool m_newStage = false;
};

// A guarded action's first step: shows the login dialog modally. True only
// when the one-shot grant was given; the action then goes on.
bool runLoginGuard(ProgramState& state, QWidget* parent, Prompter& prompter,
                   const std::string& passwordPath = kPasswordFileName);

// The password change menu entry: the registration dialog, modally, always
// opening in its first stage with empty boxes. True when a new password was stored.
bool runPasswordRegistration(ProgramState& state, QWidget* parent, Prompter& prompter,
                             const std::string& passwordPath = kPasswordFileName);

} // namespace vantrel
