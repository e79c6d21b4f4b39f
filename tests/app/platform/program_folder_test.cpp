// Where the data files go: beside a built program, in the user's own folder
// for an installed one.
#include "platform/program_folder.h"

#include "file_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantrel;
using namespace vantrel::test;
namespace fs = std::filesystem;

// The kInstalledMarker file in the program folder decides. Without it the data stays beside the
// program. With it the data goes to XDG_DATA_HOME/vantrel when that path is absolute, otherwise to
// home/.local/share/vantrel, with /tmp in place of an empty home.
TEST(ProgramFolders, BuiltBesideItselfInstalledInTheUsersOwnFolder)
{
    test::TempFolder folder("program-folders");
    const std::string built = (folder.path() / "built").string();
    const std::string installed = (folder.path() / "installed").string();
    fs::create_directories(built);
    fs::create_directories(installed);
    // The marker is written empty, so its presence alone must count.
    writeBytes(fs::path(installed) / kInstalledMarker, "");
    struct Case {
        const char* name;
        std::string programDir, xdg, home;
        ProgramFolders expected;
    } cases[] = {
        {"built", built, "/x/data", "/home/op", {built, false}},
        {"installed, XDG_DATA_HOME set", installed, "/x/data", "/home/op", {"/x/data/vantrel", true}},
        {"installed, XDG_DATA_HOME unset", installed, "", "/home/op", {"/home/op/.local/share/vantrel", true}},
        {"installed, XDG_DATA_HOME relative", installed, "data", "/home/op", {"/home/op/.local/share/vantrel", true}},
        {"installed, no home", installed, "", "", {"/tmp/.local/share/vantrel", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolders got = chooseProgramFolders(c.programDir, c.xdg, c.home);
        EXPECT_EQ(got.data, c.expected.data);
        EXPECT_EQ(got.installed, c.expected.installed);
    }
}

TEST(ProgramFolders, UserFolderIsMadeWithPortsAndTheInstalledHelp)
{
    test::TempFolder folder("user-folder");
    const fs::path programDir = folder.path() / "lib" / "vantrel";
    const fs::path data = folder.path() / "home" / ".local" / "share" / "vantrel";
    fs::create_directories(programDir);
    writeBytes(programDir / kHelpFileName, "help of this version");

    // An empty string means success; on failure the returned text is the message to show, as the
    // last check shows.
    EXPECT_EQ(prepareUserFolder(data.string(), programDir.string()), "");
    EXPECT_TRUE(fs::is_directory(data / "ports"));
    EXPECT_EQ(readBytes(data / kHelpFileName), "help of this version");

    // Again, after an upgrade moved the help: the link follows; ports stay.
    fs::create_symlink("/dev/null", data / "ports" / "COM1");
    const fs::path newDir = folder.path() / "lib" / "vantrel-2";
    fs::create_directories(newDir);
    writeBytes(newDir / kHelpFileName, "newer help");
    // The help is reached from the data folder through the program folder given last, so the text
    // read changes to the newer one.
    EXPECT_EQ(prepareUserFolder(data.string(), newDir.string()), "");
    EXPECT_EQ(readBytes(data / kHelpFileName), "newer help");
    EXPECT_TRUE(fs::is_symlink(data / "ports" / "COM1"));

    // A file where the folder should be: said, with the reason.
    writeBytes(folder.path() / "blocked", "");
    // The parent is an ordinary file, so creating the folder fails, and the message must hold both
    // the words and the blocking path.
    const std::string said = prepareUserFolder((folder.path() / "blocked" / "vantrel").string(), programDir.string());
    EXPECT_NE(said.find("cannot be created"), std::string::npos) << said;
    EXPECT_NE(said.find((folder.path() / "blocked").string()), std::string::npos) << said;
}
