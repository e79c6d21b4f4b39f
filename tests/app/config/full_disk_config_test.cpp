// The password and the communication conditions on a disk that is full: the
// box says why the file could not be written, and nothing changes.
#include "config/comm_conditions_file.h"
#include "config/password.h"
#include "fakes/fake_host.h"
#include "platform/text_file.h"
#include "small_disk.h"
#include "test_skip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vantrel;
using namespace vantrel::test;

namespace {

TEST(FullDisk, PasswordAndConditionsSayTheSystemsReason)
{
    SmallDisk disk;
    if (!disk.whyNot().empty())
        VANTREL_SKIP() << "no small disk for this test: " << disk.whyNot();
    const std::string pw = (disk.root() / "KV3PW.DAT").string();
    const std::string init = (disk.root() / "KV3INIT.DAT").string();
    ASSERT_TRUE(disk.fill());

    ProgramState state;
    state.conditions.UnitCount = 4;
    struct Case {
        const char* name;
        std::string path;
        std::function<bool(Prompter&)> write; // true when it reports success
    } cases[] = {
        {"password registration", pw,
         [&](Prompter& p) { return RegisterPassword(state, p, "abc", "abc", pw) == PasswordRegistration::Registered; }},
        {"conditions at start", init,
         [&](Prompter& p) {
             CommConditions shown;
             shown.UnitCount = 6;
             return OpuningCommOK(state, p, shown, init) != OpuningCommOkOutcome::FileError;
         }},
        {"conditions in the main window", init,
         [&](Prompter& p) {
             CommConditions shown = state.conditions;
             shown.UnitCount = 8;
             return MainCommOK(state, p, shown, init).applied;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        EXPECT_FALSE(c.write(prompter));
        EXPECT_EQ(prompter.messageTexts(), std::vector<std::string>{std::string(kFileFailureText) + "\r\n\r\n" +
                                                                    c.path + ": No space left on device."});
        // At most the empty password file a first login creates: nothing partial.
        EXPECT_EQ(std::filesystem::exists(c.path) ? std::filesystem::file_size(c.path) : 0u, 0u);
    }
    EXPECT_FALSE(state.LoginGranted);
    EXPECT_EQ(state.conditions.UnitCount, 4);
}

} // namespace
