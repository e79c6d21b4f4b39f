/*
 * Drives the Qt login and password-registration dialogs end to end and checks both the widgets
 * they show and the state and file they leave behind. Each test first writes a password record. It
 * then queues a callback with onNextModal that types into the named line edits and clicks the
 * named buttons once the dialog is open. Finally it calls runLoginGuard or runPasswordRegistration
 * and checks the returned grant, state.LoginGranted, the boxes the ScriptedPrompter collected and
 * the bytes on disk. The callback has to be queued before the run call, because it is what answers
 * and closes the modal dialog.
 */
#include "config/password_dialogs_qt.h"

#include "config/modal_step.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "temp_folder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::bytesOf;
using test::child;
using test::onNextModal;
using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

// Each test gets its own temporary folder, and the relative file names used below are expected to
// resolve inside it, as the damaged-copy path built from folder.path() later shows.
class PasswordDialogsTest : public ::testing::Test {
protected:
    test::TempFolder folder{"password-dialogs"};

    // Runs before every test so an application object exists before any widget is built.
    void SetUp() override { test::qtApp(); }

    // Builds the record the reader expects: a length byte, a zero byte, the password bytes, then
    // zero padding to kPasswordRecordSize. For example, "old" becomes {3, 0, 'o', 'l', 'd', 0,
    // ...}, which is what the check after the mismatch compares against. Only the first byte
    // carries the length, so this holds only for passwords under 256 bytes.
    static void storePassword(const std::string& password)
    {
        std::string record;
        record.push_back(static_cast<char>(password.size()));
        record.push_back('\0');
        record += password;
        record.resize(kPasswordRecordSize, '\0');
        writeBytes(kPasswordFileName, record);
    }
    static void enter(QWidget* dialog, const char* box, const QString& text)
    {
        // A failed ASSERT here returns from this helper only, not from the test; the streamed name
        // tells which box was missing.
        auto* edit = child<QLineEdit>(dialog, box);
        ASSERT_NE(edit, nullptr) << box;
        edit->setText(text);
    }
    static void click(QWidget* dialog, const char* button)
    {
        auto* b = child<QPushButton>(dialog, button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    // Shared by every case of a looping test, so a case that depends on LoginGranted sets it
    // itself.
    ProgramState state;
    ScriptedPrompter prompter;
};

TEST_F(PasswordDialogsTest, LoginGuardGrantsOnlyForTheStoredPassword)
{
    struct Case {
        const char* name;
        const char* stored;   // nullptr: no KV3PW.DAT
        QStringList attempts; // OK with each text; Cancel after the last wrong one
        bool granted;
        int wrongMessages;
    };
    // Each wrong OK should produce exactly one wrong-password box. For instance, "wrong twice,
    // then right" expects two boxes and a grant on the third text.
    const Case cases[] = {
        {"cancel", "secret", {}, false, 0},
        {"right", "secret", {"secret"}, true, 0},
        {"wrong case, then cancel", "secret", {"Secret"}, false, 1},
        {"wrong twice, then right", "secret", {"x", "secre", "secret"}, true, 2},
        {"master password is not a login", "secret", {"tolvik"}, false, 1},
        {"no file: empty entry", nullptr, {""}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file keeps an earlier case's record from leaking in; for the nullptr case
        // the file then stays absent.
        std::filesystem::remove(kPasswordFileName);
        if (c.stored)
            storePassword(c.stored);
        prompter.messages.clear();
        // Setting the flag to true lets the check inside the dialog show that the guard clears it
        // before the dialog is shown.
        state.LoginGranted = true; // an earlier grant must not carry over

        onNextModal([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "SubDisp_Login");
            EXPECT_EQ(dialog.windowTitle(), "The password input");
            EXPECT_EQ(state.LoginGranted, false);
            auto* box = child<QLineEdit>(&dialog, "txtPassword");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->echoMode(), QLineEdit::Password);
            auto* label = child<QLabel>(&dialog, "lblPassword");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->buddy(), box); // the field is named, and Alt+P reaches it
            for (qsizetype i = 0; i < c.attempts.size(); ++i) {
                // Only the last attempt of a granted case is the right one. With {"x", "secre",
                // "secret"}, attempts 0 and 1 must leave the dialog open with the wrong text
                // selected for retyping, and attempt 2 must close it.
                const bool right = c.granted && i == c.attempts.size() - 1;
                enter(&dialog, "txtPassword", c.attempts[i]);
                click(&dialog, "cmdOK");
                EXPECT_EQ(dialog.isVisible(), !right) << "attempt " << i;
                if (!right) {
                    EXPECT_EQ(box->selectedText(), c.attempts[i]) << "attempt " << i;
                }
            }
            // After a refused last attempt, or with no attempts at all, the dialog is still open
            // and only Cancel ends the modal so runLoginGuard can return.
            if (dialog.isVisible())
                click(&dialog, "cmdCancel");
        });
        EXPECT_EQ(runLoginGuard(state, nullptr, prompter), c.granted);
        EXPECT_EQ(state.LoginGranted, c.granted ? true : false);
        // ASSERT rather than EXPECT, so a wrong count stops the case before the loop compares text
        // that does not exist.
        ASSERT_EQ(static_cast<int>(prompter.messages.size()), c.wrongMessages);
        for (const auto& box : prompter.messages) {
            EXPECT_EQ(box.text, kPasswordWrongMessage);
            EXPECT_EQ(box.title, kPasswordWrongTitle);
        }
    }
}

TEST_F(PasswordDialogsTest, ClosingTheWindowRefuses)
{
    // An empty stored password with an empty entry would be accepted on OK, so this isolates the
    // close itself as the refusal.
    storePassword("");
    onNextModal([](QDialog& dialog) {
        enter(&dialog, "txtPassword", "");
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(runLoginGuard(state, nullptr, prompter));
}

TEST_F(PasswordDialogsTest, RegistrationAcceptsMasterOrStoredPasswordThenTheNewOneTwice)
{
    // Both routes into the second stage are tried, the master password and the stored one, each
    // starting again from a stored "old".
    for (const char* present : {"tolvik", "old"}) {
        SCOPED_TRACE(present);
        storePassword("old");
        prompter.messages.clear();
        SubDisp_Password dialog(state, prompter);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "The registration of the password");
        for (const char* hidden : {"txtPassword(1)", "txtPassword(2)", "lblPassword(1)", "lblPassword(2)"})
            EXPECT_FALSE(child(&dialog, hidden)->isVisible()) << hidden;

        enter(&dialog, "txtPassword(0)", present);
        click(&dialog, "cmdOK");
        ASSERT_TRUE(dialog.newPasswordStage());
        for (const char* shown : {"txtPassword(1)", "txtPassword(2)", "lblPassword(1)", "lblPassword(2)"})
            EXPECT_TRUE(child(&dialog, shown)->isVisible()) << shown;

        // The two entries differ only in case, so the dialog must stay open with one wrong box,
        // select the first new entry and leave the stored "old" record untouched.
        enter(&dialog, "txtPassword(1)", "New1");
        enter(&dialog, "txtPassword(2)", "new1");
        click(&dialog, "cmdOK");
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, kPasswordWrongMessage);
        EXPECT_EQ(child<QLineEdit>(&dialog, "txtPassword(1)")->selectedText(), "New1");
        EXPECT_EQ(readBytes(kPasswordFileName).substr(0, 5), bytesOf({3, 0, 'o', 'l', 'd'}));

        // Once the entries match, the dialog accepts, grants login and rewrites the full record,
        // with 4 as the length for "New1".
        enter(&dialog, "txtPassword(2)", "New1");
        click(&dialog, "cmdOK");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(state.LoginGranted, true);
        const std::string bytes = readBytes(kPasswordFileName);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kPasswordRecordSize));
        EXPECT_EQ(bytes.substr(0, 6), bytesOf({4, 0, 'N', 'e', 'w', '1'}));
    }

    // The changed password is what the next guarded action asks for.
    onNextModal([](QDialog& dialog) {
        enter(&dialog, "txtPassword", "old");
        click(&dialog, "cmdOK");
        enter(&dialog, "txtPassword", "New1");
        click(&dialog, "cmdOK");
    });
    prompter.messages.clear();
    EXPECT_TRUE(runLoginGuard(state, nullptr, prompter));
    EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(PasswordDialogsTest, RegistrationRefusesWrongPresentPasswordAndCancelWritesNothing)
{
    storePassword("old");
    const std::string before = readBytes(kPasswordFileName);
    SubDisp_Password dialog(state, prompter);
    dialog.show();
    // These include case variants of the master password and the empty string. Each is refused
    // with one box and leaves the dialog in its first stage with the text selected.
    for (const char* wrong : {"Tolvik", "TOLVIK", "Old", ""}) {
        SCOPED_TRACE(wrong);
        prompter.messages.clear();
        enter(&dialog, "txtPassword(0)", wrong);
        click(&dialog, "cmdOK");
        EXPECT_FALSE(dialog.newPasswordStage());
        EXPECT_FALSE(child(&dialog, "txtPassword(1)")->isVisible());
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].title, kPasswordWrongTitle);
        EXPECT_EQ(child<QLineEdit>(&dialog, "txtPassword(0)")->selectedText(), wrong);
    }
    enter(&dialog, "txtPassword(0)", "old");
    click(&dialog, "cmdOK");
    enter(&dialog, "txtPassword(1)", "x");
    enter(&dialog, "txtPassword(2)", "x");
    // Setting the flag to true first lets the check after Cancel show that Cancel clears it; the
    // file must still match the bytes saved before the dialog opened.
    state.LoginGranted = true;
    click(&dialog, "cmdCancel");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.LoginGranted, false);
    EXPECT_EQ(readBytes(kPasswordFileName), before);
}

TEST_F(PasswordDialogsTest, EmptyNewPasswordThroughTheMenuEntryThenEmptyLogin)
{
    storePassword("old");
    onNextModal([](QDialog& dialog) {
        enter(&dialog, "txtPassword(0)", "tolvik");
        click(&dialog, "cmdOK");
        // A second OK with both new boxes empty registers the empty password, so the stored length
        // becomes 0.
        click(&dialog, "cmdOK"); // both new boxes empty
    });
    EXPECT_TRUE(runPasswordRegistration(state, nullptr, prompter));
    EXPECT_EQ(readBytes(kPasswordFileName).substr(0, 2), bytesOf({0, 0}));

    // With the empty password stored, an OK on an empty box grants without any box being shown.
    onNextModal([](QDialog& dialog) { click(&dialog, "cmdOK"); });
    EXPECT_TRUE(runLoginGuard(state, nullptr, prompter));
    EXPECT_TRUE(prompter.messages.empty());
}

// What the user meets with a damaged file: the guard refuses even an empty
// entry, the menu entry's dialog takes only the master password, and then the
// new password opens the guard again.
TEST_F(PasswordDialogsTest, DamagedFileIsUnlockedOnlyThroughTheMasterPassword)
{
    storePassword("old");
    // The first two bytes are replaced so the stored length exceeds what the record holds, while
    // the rest of the record is kept.
    const std::string damaged = bytesOf({0xF4, 0x01}) + readBytes(kPasswordFileName).substr(2); // length 500
    writeBytes(kPasswordFileName, damaged);
    // Expected text when the damaged file was copied aside: the true flag says a copy was kept, at
    // the path built from the test folder.
    const std::string locked = passwordLockedMessage({(folder.path() / "KV3PW.DAT.damaged").string(), true});

    onNextModal([](QDialog& dialog) {
        // An empty entry and the formerly stored "old" are both refused with the locked box, and
        // the dialog stays open for another try.
        for (const char* entered : {"", "old"}) {
            enter(&dialog, "txtPassword", entered);
            click(&dialog, "cmdOK");
            EXPECT_TRUE(dialog.isVisible()) << entered;
        }
        click(&dialog, "cmdCancel");
    });
    EXPECT_FALSE(runLoginGuard(state, nullptr, prompter));
    EXPECT_EQ(prompter.messageTexts(), (std::vector<std::string>{locked, locked}));
    // The guard keeps the damaged bytes unchanged in the side copy.
    EXPECT_EQ(readBytes("KV3PW.DAT.damaged"), damaged);

    prompter.messages.clear();
    onNextModal([](QDialog& dialog) {
        // The stored password no longer opens the second stage (this is the one locked box counted
        // below), while the master password does.
        enter(&dialog, "txtPassword(0)", "old");
        click(&dialog, "cmdOK");
        EXPECT_FALSE(static_cast<SubDisp_Password&>(dialog).newPasswordStage());
        enter(&dialog, "txtPassword(0)", "tolvik");
        click(&dialog, "cmdOK");
        EXPECT_TRUE(static_cast<SubDisp_Password&>(dialog).newPasswordStage());
        enter(&dialog, "txtPassword(1)", "again");
        enter(&dialog, "txtPassword(2)", "again");
        click(&dialog, "cmdOK");
    });
    EXPECT_TRUE(runPasswordRegistration(state, nullptr, prompter));
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{locked});

    prompter.messages.clear();
    // The newly registered password ends the lock: it grants with no box at all.
    onNextModal([](QDialog& dialog) {
        enter(&dialog, "txtPassword", "again");
        click(&dialog, "cmdOK");
    });
    EXPECT_TRUE(runLoginGuard(state, nullptr, prompter));
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace
} // namespace vantrel
