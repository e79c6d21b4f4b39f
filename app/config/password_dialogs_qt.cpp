/*
 * Qt dialogs that put the checks of the password module on screen. The login dialog clears the
 * grant when it is constructed and accepts only when LoginCheck succeeds. The registration dialog
 * has two stages tracked by m_newStage: the first OK checks the present password and reveals the
 * two new-password boxes, and the second OK hands them to RegisterPassword. Both dialogs override
 * reject so that every way of cancelling clears the grant. The run functions build a fresh dialog
 * on the stack for each use, so each use starts with empty boxes in the first stage.
 */
#include "config/password_dialogs_qt.h"

#include "platform/qt_host_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// Limits input to kMaxPasswordBytes characters, the record's 126 bytes for single-byte
// Windows-1252 text.
QLineEdit* maskedBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", whatever the style's own mask character.
    box->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    box->setMaxLength(kMaxPasswordBytes);
    box->setMinimumWidth(220);
    return box;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumWidth(90);
    return b;
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// After a refusal the wrong text is selected, so typing replaces it.
void focusAndSelect(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
}

} // namespace

SubDisp_Login::SubDisp_Login(ProgramState& state, Prompter& prompter, QWidget* parent, std::string passwordPath)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_path(std::move(passwordPath))
{
    setObjectName("SubDisp_Login");
    setWindowTitle("The password input");
    setModal(true);

    m_password = maskedBox("txtPassword", this);
    auto* ok = button("cmdOK", "OK", this);
    auto* cancel = button("cmdCancel", "Cancel", this);
    // Enter in the box triggers OK.
    ok->setDefault(true);

    auto* label = new QLabel("&Password:", this);
    label->setObjectName("lblPassword");
    // The "&P" mnemonic moves focus to the password box.
    label->setBuddy(m_password);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addLayout(buttonRow(ok, cancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &SubDisp_Login::cmdOK_Click);
    // Routed to the overridden reject so Cancel clears the grant too.
    connect(cancel, &QPushButton::clicked, this, &SubDisp_Login::reject);

    // From here on, any earlier grant no longer counts.
    OpenLogin(m_state);
    m_password->setFocus();
}

void SubDisp_Login::cmdOK_Click()
{
    if (LoginCheck(m_state, m_prompter, fromQt(m_password->text()), m_path)) {
        accept();
        return;
    }
    focusAndSelect(m_password);
}

void SubDisp_Login::reject()
{
    // The grant is cleared before the dialog closes, so runLoginGuard reads false.
    CancelLogin(m_state);
    QDialog::reject();
}

SubDisp_Password::SubDisp_Password(ProgramState& state, Prompter& prompter, QWidget* parent, std::string passwordPath)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_path(std::move(passwordPath))
{
    setObjectName("SubDisp_Password");
    setWindowTitle("The registration of the password");
    setModal(true);

    // The second and third captions are identical: the new password and its confirmation.
    static const char* const captions[] = {
        "The input of the present password:", "The input of the new password:", "The input of the new password:"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(captions[i], this);
        m_labels[i]->setObjectName(QString("lblPassword(%1)").arg(i));
        m_boxes[i] = maskedBox(QString("txtPassword(%1)").arg(i), this);
        m_labels[i]->setBuddy(m_boxes[i]);
        grid->addWidget(m_labels[i], i, 0);
        grid->addWidget(m_boxes[i], i, 1);
    }
    auto* ok = button("cmdOK", "OK", this);
    auto* cancel = button("cmdCancel", "Cancel", this);
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(ok, cancel));
    // The dialog shrinks and grows with the second stage's boxes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &SubDisp_Password::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &SubDisp_Password::reject);

    // The dialog always opens in the first stage with only the present-password box shown.
    showNewPasswordBoxes(false);
    m_boxes[0]->setFocus();
}

void SubDisp_Password::showNewPasswordBoxes(bool shown)
{
    m_newStage = shown;
    for (int i = 1; i < 3; ++i) {
        m_labels[i]->setVisible(shown);
        m_boxes[i]->setVisible(shown);
    }
}

void SubDisp_Password::cmdOK_Click()
{
    if (!m_newStage) {
        // First stage: a refusal keeps the stage and reselects the entry.
        if (!PresentPasswordCheck(m_prompter, fromQt(m_boxes[0]->text()), m_path)) {
            focusAndSelect(m_boxes[0]);
            return;
        }
        showNewPasswordBoxes(true);
        // The cursor starts at the first new-password box.
        m_boxes[1]->setFocus();
        m_boxes[1]->setCursorPosition(0);
        return;
    }
    // Box 1 holds the new password and box 2 its confirmation.
    switch (RegisterPassword(m_state, m_prompter, fromQt(m_boxes[1]->text()), fromQt(m_boxes[2]->text()), m_path)) {
    case PasswordRegistration::Registered: accept(); return;
    // The dialog stays in the second stage with both entries kept; the first one is selected for
    // retyping.
    case PasswordRegistration::Mismatch:
        m_boxes[1]->setFocus();
        m_boxes[1]->setCursorPosition(0);
        m_boxes[1]->selectAll();
        return;
    // RegisterPassword has already shown its message; the dialog stays open for another try.
    case PasswordRegistration::WriteFailed: return;
    }
}

void SubDisp_Password::reject()
{
    CancelLogin(m_state);
    QDialog::reject();
}

bool runLoginGuard(ProgramState& state, QWidget* parent, Prompter& prompter, const std::string& passwordPath)
{
    SubDisp_Login dialog(state, prompter, parent, passwordPath);
    dialog.exec();
    // The grant is returned rather than exec's result; a successful LoginCheck sets it, and every
    // reject clears it.
    return state.LoginGranted;
}

bool runPasswordRegistration(ProgramState& state, QWidget* parent, Prompter& prompter, const std::string& passwordPath)
{
    SubDisp_Password dialog(state, prompter, parent, passwordPath);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vantrel
