#include "config/password.h"

#include "fakes/fake_host.h"
#include "file_bytes.h"
#include "platform/file_messages.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

    bool login(const std::string& entered)
    {
        OpenLogin(state);
        const bool ok = LoginCheck(state, prompter, entered);
        EXPECT_EQ(state.LoginGranted, ok ? true : false);
        return ok;
    }
    static mode_t modeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 0777;
    }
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
    EXPECT_TRUE(login(""));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(readBytes(kPasswordFileName), "");
    EXPECT_EQ(modeOf(kPasswordFileName), 0600u);

    EXPECT_FALSE(login("x"));
    expectOnlyWrongMessage();
}

TEST_F(PasswordTest, MasterPasswordOnlyServesAsPresentPasswordInRegistration)
{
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

    EXPECT_EQ(RegisterPassword(state, prompter, "Secret", "Secret"), PasswordRegistration::Registered);
    EXPECT_EQ(state.LoginGranted, true);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(readBytes(kPasswordFileName), bytesOf({6, 0, 'S', 'e', 'c', 'r', 'e', 't'}) + std::string(128 - 8, '\0'));
    EXPECT_EQ(modeOf(kPasswordFileName), 0600u);

    EXPECT_FALSE(login(""));
    expectOnlyWrongMessage();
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
    EXPECT_EQ(readBytes(kPasswordFileName).substr(0, 6), bytesOf({4, 0, 'c', 'a', 'f', 0xE9}));
    EXPECT_TRUE(login("café"));
    EXPECT_FALSE(login("cafe"));
}

TEST_F(PasswordTest, EmptyNewPasswordIsAccepted)
{
    ASSERT_EQ(RegisterPassword(state, prompter, "abc", "abc"), PasswordRegistration::Registered);
    ASSERT_EQ(RegisterPassword(state, prompter, "", ""), PasswordRegistration::Registered);
    EXPECT_EQ(readBytes(kPasswordFileName), std::string(128, '\0'));
    EXPECT_TRUE(login(""));
}

TEST_F(PasswordTest, RefusedNewPasswordsLeaveTheStoredOneAlone)
{
    ASSERT_EQ(RegisterPassword(state, prompter, "old", "old"), PasswordRegistration::Registered);
    const std::string before = readBytes(kPasswordFileName);
    state.LoginGranted = false;

    struct Case {
        const char* what;
        std::string first, second;
        PasswordRegistration result;
        std::string message;
    };
    const Case cases[] = {
        {"confirmation differs", "new", "New", PasswordRegistration::Mismatch, kPasswordWrongMessage},
        {"127 bytes", std::string(127, 'a'), std::string(127, 'a'), PasswordRegistration::WriteFailed,
         kFileFailureText},
        {"outside Windows-1252", "пароль", "пароль", PasswordRegistration::WriteFailed, kCodePageRefusedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
    EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{kFileFailureText});
    EXPECT_EQ(state.LoginGranted, false);
}

TEST_F(PasswordTest, ShortOrDamagedFilesReadAsTheEmptyPassword)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"one byte", bytesOf({5}), false},
        {"length 200", bytesOf({200, 0}) + std::string(126, 'x'), true},
        {"length -1", bytesOf({0xFF, 0xFF}) + std::string(126, 'x'), true},
        {"length beyond the file", bytesOf({10, 0, 'a', 'b', 'c'}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(kPasswordFileName, c.bytes);
        prompter.messages.clear();
        EXPECT_TRUE(login(""));
        EXPECT_EQ(prompter.messageTexts(), c.damaged ? std::vector<std::string>{damagedFileMessage(kPasswordFileName)}
                                                     : std::vector<std::string>{});
    }
}

} // namespace
} // namespace vantrel
