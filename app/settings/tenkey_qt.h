// SubDisp_Tenkey, the numeric keypad window: shows the Keypad model and
// forwards its keys. Not modal; the main window opens it for the pattern to
// run and the manual output value, the setting window for its numeric labels.
#pragma once

#include "settings/keypad.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class SubDisp_Tenkey final : public QDialog {
    Q_OBJECT
public:
    explicit SubDisp_Tenkey(Keypad& keypad, QWidget* parent = nullptr);

    // Each opens the model for the item and shows the window; false (window
    // unchanged) when the model refuses the item.
    bool openRunPattern(int unit);
    bool openManualOutput(int unit);
    bool openSetting(int unit, int pattern, int code, int index, int timePart);

    Keypad& keypad() { return m_keypad; }

public slots:
    void cmdOK_Click();
    void cmdCAN_Click();

signals:
    // cmdOK stored or sent a value, or was refused: the outcome as the model gave it.
    void entryFinished(const vantrel::KeypadOutcome& outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape

private:
    bool showOpened(bool opened);
    bool typeKey(QKeyEvent* event); // true when the key was the keypad's
    void finish(const KeypadOutcome& outcome);
    void showTexts();

    Keypad& m_keypad;
    QLabel* m_now = nullptr;                 // lblNow
    QLabel* m_limit = nullptr;               // lblLimit
    QLineEdit* m_entry = nullptr;            // txtNewSet
    QLabel* m_input = nullptr;               // lblInput, hidden
    std::array<QPushButton*, 10> m_digits{}; // Ten_key
};

} // namespace vantrel
