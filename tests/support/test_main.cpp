// The main of every test program. It runs the tests in a scratch folder of
// its own: a test that writes a file where it stands (a program file under
// its default relative name) cannot leave it in the source tree when the
// program is started from there, and a file left behind fails the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    namespace fs = std::filesystem;
    const fs::path started = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "vantrel-test-cwd-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("test_main: mkdtemp");
        return 1;
    }
    const fs::path scratch = pattern;
    fs::current_path(scratch);

    int result = RUN_ALL_TESTS();

    std::error_code ignored;
    fs::current_path(started, ignored);
    for (const auto& left : fs::directory_iterator(scratch, ignored)) {
        std::fprintf(stderr,
                     "test_main: a test left %s in the folder it started in; give it a folder of its own "
                     "(tests/support/temp_folder.h)\n",
                     left.path().filename().c_str());
        result = 1;
    }
    fs::remove_all(scratch, ignored);
    return result;
}
