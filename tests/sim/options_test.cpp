// The simulator's command line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "options.h"

namespace kv310sim {
namespace {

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
                                          "--log",
                                          "/tmp/req.log",
                                          "--edge-log",
                                          "/tmp/edges.log",
                                          "--input-type",
                                          "0=6",
                                          "--input-type=31=12"});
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
    EXPECT_EQ(o.logPath, "/tmp/req.log");
    EXPECT_EQ(o.edgeLogPath, "/tmp/edges.log");
    EXPECT_EQ(o.inputTypes, (std::map<int, int>{{0, 6}, {31, 12}}));
    EXPECT_FALSE(o.help);
    EXPECT_TRUE(parseOptions({"--help"}).options.help);
}

TEST(Options, RefusesBadValues)
{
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
        {"--input-type", "0=34"},
        {"--input-type", "0:6"},
        {"--units", "2", "--input-type", "5=1"},
        {"--link", "/tmp/x", "--device", "/dev/ttyS0"},
        {"--frobnicate", "1"},
        {"--units"},
    };
    for (const auto& args : cases) {
        const ParsedOptions p = parseOptions(args);
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_FALSE(p.ok) << joined;
        EXPECT_FALSE(p.error.empty()) << joined;
    }
}

TEST(Options, HelpNamesEveryOption)
{
    const std::string help = helpText();
    for (const char* name :
         {"--units", "--link", "--device", "--baud", "--turnaround", "--accel", "--seed", "--drop", "--corrupt",
          "--noise", "--late", "--late-ms", "--silent", "--silent-span", "--log", "--edge-log", "--input-type"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

} // namespace
} // namespace kv310sim
