/*
 * Tests the password functions without any dialog: LoginCheck, PresentPasswordCheck and
 * RegisterPassword, working against the record file in a temporary folder. Behaviours covered are
 * the missing-file default, the master password being accepted only as the present password in
 * registration, the record layout and its 0600 mode, single-byte Windows-1252 storage and the
 * length limit. It also covers write failures and the lock a damaged or unreadable file imposes
 * until a new password is registered through the master password. Messages go to a
 * ScriptedPrompter so each test can check their exact text and count.
 */
#include "config/password.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/binary_file.h"
#include "platform/file_messages.h"
#include "temp_folder.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {
namespace {

using test::bytesOf;
using test::readBytes;
using test::ScriptedPrompter;
using test::writeBytes;

class PasswordTest : public ::testing::Test {
protected:
    test::TempFolder folder{"password"};
    ProgramState state;
    ScriptedPrompter prompter;

    // Calls OpenLogin before every LoginCheck and checks on each call that state.LoginGranted
    // matches the returned result.
    bool login(const std::string& entered)
    {
        OpenLogin(state);
        const bool ok = LoginCheck(state, prompter, entered);
        EXPECT_EQ(state.LoginGranted, ok ? true : false);
        return ok;
    }
    // Masks the mode to the permission bits, so 0600 compares without the file-type bits.
    static mode_t modeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    // Expects exactly one box with the wrong-password text and the "Login" title, then clears the
    // boxes so the next check counts from zero.
    void expectOnlyWrongMessage()
    {
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, kPasswordWrongMessage);
        EXPECT_EQ(prompter.messages[0].title, "Login");
        prompter.messages.clear();
    }
};

TEST_F(PasswordTest, WithoutFileTheEmptyPasswordLogsInAndTheFileIsCreatedPrivate)
{
    // With no file, the empty password logs in and leaves an empty file with mode 0600 behind; any
    // other entry is then refused.
    EXPECT_TRUE(login(""));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(readBytes(kPasswordFileName), "");
    EXPECT_EQ(modeOf(kPasswordFileName), 0600u);

    EXPECT_FALSE(login("x"));
    expectOnlyWrongMessage();
}

TEST_F(PasswordTest, MasterPasswordOnlyServesAsPresentPasswordInRegistration)
{
    // With no file, the empty present password is accepted, and so is the master password, but
    // only in its exact spelling; a trailing space counts as a difference.
    EXPECT_TRUE(PresentPasswordCheck(prompter, ""));
    EXPECT_TRUE(PresentPasswordCheck(prompter, "tolvik"));
    EXPECT_TRUE(prompter.messages.empty());
    for (const char* wrongCase : {"Tolvik", "TOLVIK", "tolviK", "tolvik "}) {
        SCOPED_TRACE(wrongCase);
        EXPECT_FALSE(PresentPasswordCheck(prompter, wrongCase));
        expectOnlyWrongMessage();
    }
    EXPECT_FALSE(login("tolvik"));
    expectOnlyWrongMessage();
}

TEST_F(PasswordTest, RegistrationWritesPrivateRecordAndChangesTheLogin)
{
    // An older file readable by everyone is replaced by a private one.
    writeBytes(kPasswordFileName, std::string(128, '\0'));
    ::chmod(kPasswordFileName, 0644);

    // The record written is {6, 0, "Secret"} plus 120 zero bytes, 128 in all, and the mode drops
    // from 0644 to 0600.
    EXPECT_EQ(RegisterPassword(state, prompter, "Secret", "Secret"), PasswordRegistration::Registered);
    EXPECT_EQ(state.LoginGranted, true);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(readBytes(kPasswordFileName), bytesOf({6, 0, 'S', 'e', 'c', 'r', 'e', 't'}) + std::string(128 - 8, '\0'));
    EXPECT_EQ(modeOf(kPasswordFileName), 0600u);

    EXPECT_FALSE(login(""));
    expectOnlyWrongMessage();
    // Login compares case-sensitively, and after registration the empty present password is
    // refused too.
    EXPECT_FALSE(login("secret"));
    expectOnlyWrongMessage();
    EXPECT_TRUE(login("Secret"));

    EXPECT_FALSE(PresentPasswordCheck(prompter, ""));
    expectOnlyWrongMessage();
    EXPECT_TRUE(PresentPasswordCheck(prompter, "Secret"));
    EXPECT_TRUE(PresentPasswordCheck(prompter, "tolvik"));
}

TEST_F(PasswordTest, WesternCharactersAreStoredAsSingleBytes)
{
    ASSERT_EQ(RegisterPassword(state, prompter, "café", "café"), PasswordRegistration::Registered);
    // The length byte is 4, one byte per character, with é stored as the single byte 0xE9 rather
    // than as a multibyte sequence.
    EXPECT_EQ(readBytes(kPasswordFileName).substr(0, 6), bytesOf({4, 0, 'c', 'a', 'f', 0xE9}));
    EXPECT_TRUE(login("café"));
    EXPECT_FALSE(login("cafe"));
}

TEST_F(PasswordTest, EmptyNewPasswordIsAccepted)
{
    ASSERT_EQ(RegisterPassword(state, prompter, "abc", "abc"), PasswordRegistration::Registered);
    ASSERT_EQ(RegisterPassword(state, prompter, "", ""), PasswordRegistration::Registered);
    // An empty new password gives a length of 0 and an all-zero 128-byte record, which logs in
    // with the empty entry.
    EXPECT_EQ(readBytes(kPasswordFileName), std::string(128, '\0'));
    EXPECT_TRUE(login(""));
}

TEST_F(PasswordTest, RefusedNewPasswordsLeaveTheStoredOneAlone)
{
    ASSERT_EQ(RegisterPassword(state, prompter, "old", "old"), PasswordRegistration::Registered);
    const std::string before = readBytes(kPasswordFileName);
    // Cleared here so each refused case can show that a failed registration never grants login.
    state.LoginGranted = false;

    struct Case {
        const char* what;
        std::string first, second;
        PasswordRegistration result;
        std::string message;
    };
    // The record holds 128 bytes with a 2-byte length, leaving room for at most 126 password
    // bytes. 127 bytes would need 129, so that case fails as a write, while the 126-byte password
    // below fills the record exactly.
    const Case cases[] = {
        {"confirmation differs", "new", "New", PasswordRegistration::Mismatch, kPasswordWrongMessage},
        {"127 bytes", std::string(127, 'a'), std::string(127, 'a'), PasswordRegistration::WriteFailed,
         kFileFailureText},
        {"outside Windows-1252", "пароль", "пароль", PasswordRegistration::WriteFailed, kCodePageRefusedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh prompter per case makes messageTexts hold only that case's single box.
        ScriptedPrompter boxes;
        EXPECT_EQ(RegisterPassword(state, boxes, c.first, c.second), c.result);
        EXPECT_EQ(boxes.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(state.LoginGranted, false);
        EXPECT_EQ(readBytes(kPasswordFileName), before);
    }

    const std::string longest(126, 'z');
    EXPECT_EQ(RegisterPassword(state, prompter, longest, longest), PasswordRegistration::Registered);
    EXPECT_TRUE(login(longest));
}

TEST_F(PasswordTest, WriteFailureShowsFileMessage)
{
    EXPECT_EQ(RegisterPassword(state, prompter, "a", "a", "no-such-folder/KV3PW.DAT"),
              PasswordRegistration::WriteFailed);
    // The box is the file-failure text, a blank line, the absolute path and the system error text.
    EXPECT_EQ(prompter.messageTexts(),
              std::vector<std::string>{std::string(kFileFailureText) + "\r\n\r\n" +
                                       std::filesystem::absolute("no-such-folder/KV3PW.DAT").string() +
                                       ": No such file or directory."});
    EXPECT_EQ(state.LoginGranted, false);
}

TEST_F(PasswordTest, FilesTooShortForALengthReadAsTheEmptyPassword)
{
    // An empty file and a one-byte file are both too short for the 2-byte length, so they read as
    // the empty password, and no damaged copy is made.
    for (const std::string& bytes : {std::string(), bytesOf({5})}) {
        SCOPED_TRACE(bytes.size());
        writeBytes(kPasswordFileName, bytes);
        EXPECT_TRUE(login(""));
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_FALSE(std::filesystem::exists("KV3PW.DAT.damaged"));
    }
}

// A stored password, then the file damaged: nothing logs in, only the master
// password opens the registration, and a new password ends the lock.
TEST_F(PasswordTest, DamagedFileLocksUntilANewPasswordIsRegisteredWithTheMasterPassword)
{
    ASSERT_EQ(RegisterPassword(state, prompter, "Secret", "Secret"), PasswordRegistration::Registered);
    const std::string stored = readBytes(kPasswordFileName);
    // Writes a 16-bit little-endian length at offset 0 over the stored "Secret" record.
    auto withLength = [&](int16_t length) {
        std::string bytes = stored;
        putInt16LE(bytes, 0, length);
        return bytes;
    };
    // The fixed seed makes the noise the same on every run, and the ASSERT confirms it really is
    // undecodable before it is used as a damaged case.
    std::mt19937 random(11);
    std::string noise;
    for (int i = 0; i < kPasswordRecordSize; ++i)
        noise.push_back(static_cast<char>(random() & 0xFF));
    ASSERT_FALSE(decodePasswordFile(noise));
    // 500 and 127 exceed the 126 bytes the record can hold, -3 is negative, and {10, 0, 'a', 'b',
    // 'c'} claims 10 bytes but only 3 follow.
    const std::pair<const char*, std::string> cases[] = {
        {"length 500", withLength(500)},
        {"length -3", withLength(-3)},
        {"length 127, beyond the record", withLength(127)},
        {"length beyond the file", bytesOf({10, 0, 'a', 'b', 'c'})},
        {"random bytes", noise},
    };
    const std::string copyPath = (folder.path() / "KV3PW.DAT.damaged").string();
    const std::string locked =
        "The file KV3PW.DAT is damaged. No password is accepted until a new password is registered: choose "
        "Password registration and enter the master password as the present password. The damaged file was "
        "kept as " +
        copyPath + ".";
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeBytes(kPasswordFileName, bytes);
        // A stale copy with mode 0644 lets the test show that it is overwritten with the damaged
        // bytes and made 0600.
        writeBytes(copyPath, "an older copy");
        ::chmod(copyPath.c_str(), 0644);
        prompter.messages.clear();

        // Every entry is refused with the locked box, including the old stored password and the
        // master password, and LoginGranted is cleared from true.
        for (const char* entered : {"", "Secret", "tolvik", "a"}) {
            SCOPED_TRACE(entered);
            state.LoginGranted = true;
            EXPECT_FALSE(LoginCheck(state, prompter, entered));
            EXPECT_FALSE(state.LoginGranted);
            EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{locked});
            prompter.messages.clear();
        }
        EXPECT_EQ(readBytes(copyPath), bytes);
        EXPECT_EQ(modeOf(copyPath), 0600u);

        // The present-password check refuses everything except the exact master password, and none
        // of these refusals rewrites the damaged file.
        for (const char* present : {"", "Secret", "Tolvik"}) {
            SCOPED_TRACE(present);
            EXPECT_FALSE(PresentPasswordCheck(prompter, present));
            EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{locked});
            prompter.messages.clear();
        }
        EXPECT_EQ(readBytes(kPasswordFileName), bytes) << "refusals leave the file alone";
        EXPECT_TRUE(PresentPasswordCheck(prompter, kMasterPassword));
        EXPECT_TRUE(prompter.messages.empty());

        state.LoginGranted = false;
        // Registering after the master check clears the lock and grants login, while the damaged
        // copy stays as it was.
        ASSERT_EQ(RegisterPassword(state, prompter, "Fresh", "Fresh"), PasswordRegistration::Registered);
        EXPECT_TRUE(state.LoginGranted);
        EXPECT_EQ(readBytes(copyPath), bytes);
        EXPECT_FALSE(login(""));
        expectOnlyWrongMessage();
        EXPECT_TRUE(login("Fresh"));
        EXPECT_TRUE(prompter.messages.empty());
    }
}

// Permissions do not bind root (CI): the login runs as an unprivileged user.
TEST_F(PasswordTest, UnreadableFileLocksToo)
{
    // The record is valid and holds the empty password; only the missing read permission makes the
    // login lock.
    writeBytes(kPasswordFileName, bytesOf({0, 0}));
    ::chmod(kPasswordFileName, 0);
    const auto locks = [&] {
        EXPECT_FALSE(login(""));
        // The false flag gives the variant of the locked text for when no copy could be kept.
        const DamagedCopy notKept{(folder.path() / "KV3PW.DAT.damaged").string(), false};
        EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{passwordLockedMessage(notKept)});
    };
    EXPECT_TRUE(test::passesAsUnprivilegedUser(folder.path(), locks));
}

} // namespace
} // namespace vantrel
