// The simulator's command line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "options.h"

namespace kv310sim {
namespace {

// parseOptions takes the arguments without a program name; an empty list must parse. ASSERT stops
// the test on failure, so the defaults are never read from a failed parse.
TEST(Options, DefaultsWithNoArguments)
{
    const ParsedOptions p = parseOptions({});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.units, 1);
    EXPECT_EQ(p.options.baud, 0);
    EXPECT_EQ(p.options.turnaroundMs, 0);
    EXPECT_EQ(p.options.accel, 1);
    EXPECT_EQ(p.options.seed, 1u);
    EXPECT_EQ(p.options.lateMs, 500);
    EXPECT_TRUE(p.options.silent.empty());
    EXPECT_TRUE(p.options.inputTypes.empty());
}

TEST(Options, ParsesEveryOption)
{
    // Both "--name value" and "--name=value" are used. Repeated --silent-span, --input-type and
    // --refuse add up rather than replace each other. In --refuse a single hex item becomes a span
    // with equal ends, so "2a05" gives {3, 0x2A05, 0x2A05} and "F" gives {31, 0xF, 0xF}.
    const ParsedOptions p = parseOptions({"--units",
                                          "32",
                                          "--link",
                                          "/tmp/com1",
                                          "--baud=9600",
                                          "--turnaround",
                                          "2.5",
                                          "--accel",
                                          "60",
                                          "--seed",
                                          "7",
                                          "--drop",
                                          "0.1",
                                          "--corrupt",
                                          "0.2",
                                          "--noise",
                                          "1",
                                          "--late",
                                          "0",
                                          "--late-ms",
                                          "250",
                                          "--silent",
                                          "3,31",
                                          "--silent-span",
                                          "7:30:60.5",
                                          "--silent-span=0:0:1",
                                          "--silent-first",
                                          "5:22",
                                          "--log",
                                          "/tmp/req.log",
                                          "--edge-log",
                                          "/tmp/edges.log",
                                          "--input-type",
                                          "0=6",
                                          "--input-type=31=12",
                                          "--refuse",
                                          "3:0040-0043,2a05",
                                          "--refuse=31:F",
                                          "--no-answer",
                                          "0:1000-10FF"});
    ASSERT_TRUE(p.ok) << p.error;
    const Options& o = p.options;
    EXPECT_EQ(o.units, 32);
    EXPECT_EQ(o.link, "/tmp/com1");
    EXPECT_EQ(o.baud, 9600);
    EXPECT_DOUBLE_EQ(o.turnaroundMs, 2.5);
    EXPECT_DOUBLE_EQ(o.accel, 60);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_DOUBLE_EQ(o.drop, 0.1);
    EXPECT_DOUBLE_EQ(o.corrupt, 0.2);
    EXPECT_DOUBLE_EQ(o.noise, 1);
    EXPECT_DOUBLE_EQ(o.late, 0);
    EXPECT_DOUBLE_EQ(o.lateMs, 250);
    EXPECT_EQ(o.silent, (std::vector<int>{3, 31}));
    EXPECT_EQ(o.silentSpans, (std::vector<SilentSpan>{{7, 30, 60.5}, {0, 0, 1}}));
    EXPECT_EQ(o.silentFirst, (std::map<int, long>{{5, 22}}));
    EXPECT_EQ(o.logPath, "/tmp/req.log");
    EXPECT_EQ(o.edgeLogPath, "/tmp/edges.log");
    EXPECT_EQ(o.inputTypes, (std::map<int, int>{{0, 6}, {31, 12}}));
    EXPECT_EQ(o.refused, (std::vector<ItemSpan>{{3, 0x40, 0x43}, {3, 0x2A05, 0x2A05}, {31, 0xF, 0xF}}));
    EXPECT_EQ(o.unanswered, (std::vector<ItemSpan>{{0, 0x1000, 0x10FF}}));
    // --help and --plant default to off; --plant takes no value, as the next argument after it is
    // another option.
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.plant);
    EXPECT_TRUE(parseOptions({"--help"}).options.help);
    EXPECT_TRUE(parseOptions({"--units", "8", "--plant", "--silent", "3"}).options.plant);
}

TEST(Options, RefusesBadValues)
{
    // Each list must fail with a non-empty error. Among the rules shown: --units must lie in
    // 1..32; units named by --silent, --silent-span, --silent-first, --input-type, --refuse and
    // --no-answer must lie below --units; a span may not end before it starts or start below zero;
    // --silent-first needs U:N with N not 0; --link and --device cannot both be given; an option
    // missing its value, an unknown option, and --input-type together with --plant are all
    // refused.
    const std::vector<std::vector<std::string>> cases = {
        {"--units", "0"},
        {"--units", "33"},
        {"--units", "2x"},
        {"--baud", "-1"},
        {"--turnaround", "-0.5"},
        {"--accel", "0"},
        {"--drop", "1.5"},
        {"--corrupt", "-0.1"},
        {"--noise", "nan"},
        {"--silent", "1,,2"},
        {"--units", "2", "--silent", "2"}, // unit 2 does not exist
        {"--silent-span", "1:30"},
        {"--silent-span", "1:60:30"}, // ends before it starts
        {"--silent-span", "1:-1:5"},
        {"--silent-span", "x:1:5"},
        {"--units", "2", "--silent-span", "2:1:5"},
        {"--silent-first", "1:0"},
        {"--silent-first", "1"},
        {"--silent-first", "1:x"},
        {"--units", "2", "--silent-first", "2:1"},
        {"--input-type", "0=34"},
        {"--input-type", "0:6"},
        {"--units", "2", "--input-type", "5=1"},
        {"--link", "/tmp/x", "--device", "/dev/ttyS0"},
        {"--frobnicate", "1"},
        {"--units"},
        {"--units", "2", "--refuse", "2:0040"},
        {"--units", "2", "--no-answer", "2:0040"},
        {"--no-answer", "0:0043-0040"},
        {"--plant", "--input-type", "0=6"}, // the plant fits its own input types
    };
    for (const auto& args : cases) {
        const ParsedOptions p = parseOptions(args);
        // The joined arguments go into the message, so a case that wrongly passes can be named.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_FALSE(p.ok) << joined;
        EXPECT_FALSE(p.error.empty()) << joined;
    }
}

// A wrong --refuse (or --no-answer: the same form) says what is wrong with it.
TEST(Options, RefuseErrorsSayWhatIsWrong)
{
    // Each error must contain the prefix with the offending value and a phrase about the cause.
    // With --units 4, "32:0040" still gets "unit 0..31", so the unit's general range is checked as
    // part of the value's shape. Items must be 1 to 4 hex digits with no 0x prefix and no dangling
    // dash.
    const struct {
        const char* value;
        const char* said;
    } cases[] = {
        {"0040", "expected U:ITEM[-ITEM][,...]"},
        {"x:0040", "expected U:ITEM[-ITEM][,...]"},
        {"32:0040", "unit 0..31"},
        {"1:", "no items after the unit"},
        {"1:0040,", "the list ends with a comma"},
        {"1:0040,,0041", "\"\" is neither an item of 1 to 4 hex digits"},
        {"1:00G0", "\"00G0\" is neither"},
        {"1:10000", "\"10000\" is neither"},
        {"1:0x40", "\"0x40\" is neither"},
        {"1:0040-", "\"0040-\" is neither"},
        {"1:-0040", "\"-0040\" is neither"},
        {"1:0043-0040", "the range 0043-0040 runs backwards"},
    };
    for (const auto& c : cases) {
        const ParsedOptions p = parseOptions({"--units", "4", "--refuse", c.value});
        EXPECT_FALSE(p.ok) << c.value;
        EXPECT_NE(p.error.find(std::string("invalid value for --refuse: ") + c.value), std::string::npos) << p.error;
        EXPECT_NE(p.error.find(c.said), std::string::npos) << p.error;
    }
    // A well-formed value naming a unit past --units gets a different, exact message with no
    // "invalid value" prefix. With --units 2 the allowed range reads 0..1.
    const ParsedOptions outside = parseOptions({"--units", "2", "--refuse", "3:0040"});
    EXPECT_EQ(outside.error, "--refuse names unit 3, outside 0..1");
}

TEST(Options, HelpNamesEveryOption)
{
    // Each option name is searched as a substring of the help text.
    const std::string help = helpText();
    for (const char* name :
         {"--units",  "--link",      "--device", "--baud",     "--turnaround", "--accel",  "--seed",
          "--drop",   "--corrupt",   "--noise",  "--late",     "--late-ms",    "--silent", "--silent-span",
          "--refuse", "--no-answer", "--log",    "--edge-log", "--input-type", "--plant"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

} // namespace
} // namespace kv310sim
