// vantrel-demo-seed: the files it writes, and that a call for help or any
// misuse writes none.
#include "file_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantrel::test;

namespace {

struct SeedRun {
    int exitCode = -1;
    std::string out, err;
    std::set<std::string> written;
    int units = 0; // the unit count in the KV3INIT.DAT written
};

std::string quoted(const std::string& arg) { return "'" + arg + "'"; }

// Runs the seed in an empty folder of its own.
SeedRun seed(const std::vector<std::string>& args)
{
    TempFolder folder("demo-seed");
    const fs::path run = folder.path() / "run";
    fs::create_directory(run);
    // The program runs inside the subfolder "run", and its output goes to the parent folder, so
    // out.txt and err.txt never appear among the names collected from "run".
    std::string command = "cd " + quoted(run.string()) + " && " + quoted(VANTREL_SEED);
    for (const std::string& a : args)
        command += " " + quoted(a);
    command += " > ../out.txt 2> ../err.txt";
    const int status = std::system(command.c_str());
    SeedRun r;
    // A run ended by a signal gets -1, which matches neither the 0 nor the 2 the tests expect.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readBytes(folder.path() / "out.txt");
    r.err = readBytes(folder.path() / "err.txt");
    // Only the top-level names in the run folder are gathered, so any stray file the seed leaves
    // there shows up in `written`.
    for (const auto& e : fs::directory_iterator(run))
        r.written.insert(e.path().filename().string());
    if (r.written.count("KV3INIT.DAT")) {
        const std::string init = readBytes(run / "KV3INIT.DAT");
        // The first two bytes are read as a little-endian count: bytes 0x20 0x00 give 32. at()
        // throws on a file shorter than two bytes, so the test fails rather than reading past the
        // end.
        r.units = static_cast<unsigned char>(init.at(0)) | static_cast<unsigned char>(init.at(1)) << 8;
    }
    return r;
}

// The tests compare whole sets, so both a missing file and an extra one fail.
const std::set<std::string> kDataFiles{"KV3INIT.DAT", "KV3TYPE.DAT", "KV3NAME.DAT", "KV3CHART.DAT", "KV3PW.DAT"};

} // namespace

TEST(DemoSeed, HelpPrintsTheUsageAndWritesNothing)
{
    // A help flag wins anywhere in the arguments: after a valid count, and even after an unknown
    // option, the run still exits 0 and writes nothing.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"4", "--help"}, {"--bogus", "-h"}}) {
        SCOPED_TRACE(args.front());
        const SeedRun r = seed(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("Usage: vantrel-demo-seed [UNITS]"), std::string::npos) << r.out;
        EXPECT_TRUE(r.written.empty());
        EXPECT_EQ(r.err, "");
    }
}

TEST(DemoSeed, MisuseIsAnErrorThatWritesNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string told; // part of the error
    };
    const Case cases[] = {
        {{"--units=4"}, "unknown option '--units=4'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--"}, "unknown option '--'"},
        {{"abc"}, "from 1 to 32, not 'abc'"},
        {{"4x"}, "from 1 to 32, not '4x'"},
        {{"0"}, "from 1 to 32, not '0'"},
        {{"33"}, "from 1 to 32, not '33'"},
        {{"-3"}, "from 1 to 32, not '-3'"},
        {{""}, "from 1 to 32, not ''"},
        {{"4", "5"}, "extra argument '5'"},
        {{"4", "--bogus"}, "unknown option '--bogus'"},
    };
    // Each misuse must exit 2, report on stderr alone, and mention --help.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        const SeedRun r = seed(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_TRUE(r.written.empty());
        EXPECT_EQ(r.out, "");
    }
}

TEST(DemoSeed, WritesTheFiveDataFilesForTheUnitCount)
{
    // With no argument the seed writes 8 units; 1 and 32 are the two ends of the accepted range.
    const std::pair<std::vector<std::string>, int> cases[] = {{{}, 8}, {{"1"}, 1}, {{"32"}, 32}};
    for (const auto& [args, units] : cases) {
        SCOPED_TRACE(units);
        const SeedRun r = seed(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.written, kDataFiles);
        EXPECT_EQ(r.units, units);
    }
}
