// The installed layout: `cmake --install` into a temporary prefix, the
// program started through bin/vantrel as the desktop entry does. Its data
// files go to the user's own folder, made on the first start; nothing is
// written in the installed folder. kv310-sim is installed and on the path;
// vantrel-demo-seed, which writes made-up data files, is not installed.
#include "file_bytes.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

// The names are sorted so the comparisons with fixed lists do not depend on the order
// directory_iterator yields them.
std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Installed, FirstStartMakesTheUsersFolderAndLeavesTheInstalledOneAlone)
{
    TempFolder folder("vantrel-install");
    const fs::path prefix = folder.path() / "usr";
    // CMAKE_COMMAND and BUILD_DIR are string literals joined to their neighbours at compile time,
    // and only the prefix and log path are added at run time. All install output goes to
    // install.log, which is shown if the install fails.
    const std::string install = "'" CMAKE_COMMAND "' --install '" BUILD_DIR "' --prefix '" + prefix.string() + "' > '" +
                                (folder.path() / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << readBytes(folder.path() / "install.log");
    const fs::path programDir = prefix / "lib" / "vantrel";
    EXPECT_EQ(namesIn(programDir), (std::vector<std::string>{"Filecopy.gif", "Vantrel", "Vantrel_US.HLP", "kv310-sim",
                                                             "libKorrinComm10.so", "vantrel-installed"}));
    EXPECT_EQ(namesIn(prefix / "bin"), (std::vector<std::string>{"kv310-sim", "vantrel"}));
    // Both links are relative, so they resolve inside the prefix wherever it lies.
    EXPECT_EQ(fs::read_symlink(prefix / "bin" / "vantrel"), "../lib/vantrel/Vantrel");
    EXPECT_EQ(fs::read_symlink(prefix / "bin" / "kv310-sim"), "../lib/vantrel/kv310-sim");
    const std::string desktop = readBytes(prefix / "share" / "applications" / "vantrel.desktop");
    EXPECT_NE(desktop.find("\nExec=vantrel\n"), std::string::npos) << desktop;
    EXPECT_TRUE(fs::exists(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "vantrel.svg"));

    const fs::path home = folder.path() / "home";
    fs::create_directories(home);
    const pid_t pid = fork();
    if (pid == 0) {
        // Starting from "/" keeps the program from finding its files through the working
        // directory. The exit codes 126 and 127 tell a failed chdir apart from a failed exec.
        if (chdir("/") != 0)
            _exit(126);
        setenv("HOME", home.c_str(), 1);
        // With XDG_DATA_HOME unset and HOME pointing at the temporary folder, the data folder must
        // resolve to home/.local/share/vantrel. The offscreen platform lets the program start
        // without a display.
        unsetenv("XDG_DATA_HOME");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = (prefix / "bin" / "vantrel").string();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const fs::path data = home / ".local" / "share" / "vantrel";
    const auto madeAll = [&] {
        for (const char* made : {"ports", "History", "Logging", "Setdata"})
            if (!fs::is_directory(data / made))
                return false;
        return fs::exists(data / "KV3INIT.DAT") && fs::exists(data / "Vantrel_US.HLP");
    };
    // This is EXPECT rather than ASSERT so that the child is still sent SIGTERM below when the
    // folder never appears.
    EXPECT_TRUE(waitUntil(madeAll, 60s)) << "the user's folder was not made in full";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The check is repeated after exit to show the folder stays in full once the program has
    // ended.
    EXPECT_TRUE(madeAll());
    EXPECT_EQ(readBytes(data / "Vantrel_US.HLP"), readBytes(programDir / "Vantrel_US.HLP"));
    // Six is the count listed above, so any file the run added to the installed folder would fail
    // this check.
    EXPECT_EQ(namesIn(programDir).size(), 6u) << "nothing written beside the installed program";
}
