// kv310-sim as a process behind a real pseudo-terminal: hand-built frames in,
// replies and request-log lines out.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "codec.h"
#include "sim_process.h"

namespace kv310sim {
namespace {

using namespace std::chrono_literals;
using vantrel::test::PtyPair;
using vantrel::test::SimLogEntry;
using vantrel::test::SimProcess;
using vantrel::test::TtyClient;

// Same byte-by-byte helper as in the codec tests, for hand-written frames.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

// The unit number is offset from kFirstAddress. Unit 31 comes out as '?', and 0x40 lies one past
// the last of the 32 units.
char addressOf(int unit) { return static_cast<char>(kFirstAddress + unit); }

std::string readRequest(int unit, const char* item) { return buildRequest(addressOf(unit), kCmdRead, item, ""); }
std::string writeRequest(int unit, const char* item, const char* data)
{
    return buildRequest(addressOf(unit), kCmdWrite, item, data);
}

// Swaps the reply's lead byte (ACK or NAK) for STX and runs the request parser, so the reply
// checksum is checked by the same rule. The size check comes first and also keeps substr(1) from
// throwing on an empty reply.
bool checksumOk(const std::string& reply)
{
    return reply.size() >= kWriteReplyLength && parseRequest("\x02" + reply.substr(1)).status == ParseStatus::Ok;
}

// The data of a read reply, or a text saying what came instead.
std::string valueOf(const std::string& reply)
{
    // A read reply carries its value at positions 8..11, after the lead byte, address,
    // sub-address, command and four-character item.
    if (reply.size() != kReadReplyLength || reply[0] != kAck || !checksumOk(reply))
        return "bad reply";
    return reply.substr(8, 4);
}

// One expected request-log line. Command, item and data are text, with "-" for no data. The reply
// is ACK, NAK, NONE or BAD as used below, and unit -1 stands for an address outside the units.
struct LogLine {
    int unit;
    const char* command;
    const char* item;
    const char* data;
    const char* reply;
};

// The simulator is a separate process, so its log is awaited before it is read. The ASSERTs return
// only from this helper. Timestamps must not go backwards from line to line.
void expectLog(const SimProcess& sim, const std::vector<LogLine>& expected)
{
    ASSERT_TRUE(sim.waitForLogLines(expected.size())) << sim.stderrText();
    const std::vector<SimLogEntry> got = sim.logEntries();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].unit, expected[i].unit) << "line " << i;
        EXPECT_EQ(got[i].command, expected[i].command) << "line " << i;
        EXPECT_EQ(got[i].item, expected[i].item) << "line " << i;
        EXPECT_EQ(got[i].data, expected[i].data) << "line " << i;
        EXPECT_EQ(got[i].reply, expected[i].reply) << "line " << i;
        if (i > 0) {
            EXPECT_GE(got[i].seconds, got[i - 1].seconds) << "line " << i;
        }
    }
}

TEST(SimOverPty, AnswersHandBuiltFramesAndLogsThem)
{
    // --silent 1 keeps unit 1 from answering, and --input-type 2=6 is what lets unit 2 take the
    // 300.0 write below.
    SimProcess sim({"--units", "32", "--silent", "1", "--input-type", "2=6"});
    TtyClient line(sim.path());

    // The read example of the device documentation; PV is at room temperature.
    EXPECT_EQ(line.transact(bytes({0x02, 0x20, 0x20, 0x20, 0x30, 0x30, 0x38, 0x30, 0x44, 0x38, 0x03})),
              bytes({0x06, 0x20, 0x20, 0x20, 0x30, 0x30, 0x38, 0x30, 0x30, 0x30, 0x31, 0x39, 0x30, 0x45, 0x03}));

    // Unit 2 has a tenths input, so 300.0 is within its range.
    const std::string written = line.transact(writeRequest(2, "0001", "0BB8"));
    EXPECT_EQ(written.size(), kWriteReplyLength);
    EXPECT_EQ(written[0], kAck);
    EXPECT_TRUE(checksumOk(written));
    EXPECT_EQ(valueOf(line.transact(readRequest(2, "0001"))), "0BB8");

    const std::string refused = line.transact(writeRequest(0, "0027", "055B")); // Sh 1371 > rated 1370
    EXPECT_EQ(refused.size(), kNakReplyLength);
    EXPECT_EQ(refused[0], kNak);
    EXPECT_TRUE(checksumOk(refused));

    EXPECT_EQ(valueOf(line.transact(readRequest(31, "0088"))), "0001") << "unit 31 at '?', program mode, stopped";

    // Three frames that must get no reply: a silent unit, an address past the units, and a read
    // whose second checksum character was changed to '9'. Each is given 300 ms.
    line.write(readRequest(1, "0080"));
    EXPECT_EQ(line.readFor(300ms), "") << "silent unit";
    line.write(buildRequest(0x40, kCmdRead, "0080", ""));
    EXPECT_EQ(line.readFor(300ms), "") << "address beyond the 32 units";
    std::string corrupt = readRequest(0, "0080");
    corrupt[corrupt.size() - 2] = '9';
    line.write(corrupt);
    EXPECT_EQ(line.readFor(300ms), "") << "bad checksum";

    // Line noise first, then one frame in two pieces.
    const std::string sv = readRequest(0, "0083");
    line.write("\x7f~noise" + sv.substr(0, 4));
    line.write(sv.substr(4));
    EXPECT_EQ(valueOf(line.readUntil()), "0000");

    // Every request is logged, including those not answered: the silent unit as NONE, the address
    // past the units as unit -1, and the bad checksum as BAD with the item it claimed.
    expectLog(sim, {
                       {0, "20", "0080", "-", "ACK"},
                       {2, "50", "0001", "0BB8", "ACK"},
                       {2, "20", "0001", "-", "ACK"},
                       {0, "50", "0027", "055B", "NAK"},
                       {31, "20", "0088", "-", "ACK"},
                       {1, "20", "0080", "-", "NONE"},
                       {-1, "20", "0080", "-", "NONE"},
                       {0, "20", "0080", "-", "BAD"},
                       {0, "20", "0083", "-", "ACK"},
                   });
}

// Three clients open and close the terminal in turn; the simulator must keep answering after each
// close.
TEST(SimOverPty, ServesClientsThatComeAndGo)
{
    SimProcess sim;
    for (int i = 0; i < 3; ++i) {
        TtyClient line(sim.path());
        EXPECT_EQ(valueOf(line.transact(readRequest(0, "0002"))), "0019") << "client " << i; // FP default 2.5 %
    }
}

// --device serves a terminal that already exists. The test writes to the pty master directly and
// polls up to 2 s for each read until the end byte arrives.
TEST(SimOverPty, ServesAnExistingTerminalWithDevice)
{
    PtyPair pair;
    SimProcess sim({"--device", pair.slavePath(), "--units", "2"});
    EXPECT_EQ(sim.path(), pair.slavePath());

    const std::string request = readRequest(1, "0002");
    ASSERT_EQ(write(pair.master(), request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string reply;
    while (reply.find(kEtx) == std::string::npos) {
        pollfd p{pair.master(), POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            break;
        char buf[64];
        const ssize_t n = read(pair.master(), buf, sizeof buf);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(valueOf(reply), "0019");
    expectLog(sim, {{1, "20", "0002", "-", "ACK"}});
}

TEST(SimOverPty, PacingShowsInTheLog)
{
    // One character is 10 bits, so at 1200 baud it takes 1/120 s, about 8.33 ms.
    const double charTime = 10.0 / 1200;
    const double turnaround = 0.020;
    SimProcess sim({"--baud", "1200", "--turnaround", "20"});
    TtyClient line(sim.path());
    const std::string first = line.transact(readRequest(0, "0080"));
    const std::string second = line.transact(readRequest(0, "0002"));
    EXPECT_EQ(valueOf(first), "0019");
    EXPECT_EQ(valueOf(second), "0019");

    ASSERT_TRUE(sim.waitForLogLines(2));
    const std::vector<SimLogEntry> log = sim.logEntries();
    ASSERT_EQ(log.size(), 2u);
    // The second request could only start once the first reply was out
    // (turnaround, then 15 characters, the last written 14 character times
    // after the first) and counts only after its own 11 characters.
    const double lowerBound = turnaround + (14 + 11) * charTime;
    EXPECT_GE(log[1].seconds - log[0].seconds, lowerBound - 2e-6);
}

// Each fault is set to probability 1 so it happens on the first request. Only dropping changes the
// logged reply; corrupt, noise and late replies are still logged as ACK.
TEST(SimOverPty, InjectsFaultsOnRequest)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"drop", {"--drop", "1"}, "NONE"},
        {"corrupt", {"--corrupt", "1"}, "ACK"},
        {"noise", {"--noise", "1"}, "ACK"},
        {"late", {"--late", "1", "--late-ms", "400"}, "ACK"},
    };
    for (const Case& c : cases) {
        SimProcess sim(c.args);
        TtyClient line(sim.path());
        line.write(readRequest(0, "0002"));
        const std::string name = c.name;
        // A dropped reply is given 300 ms to stay silent; the others get 100 ms, after which
        // readUntil waits up to 3 s for the end byte. A late reply must miss the first window.
        const std::string early = line.readFor(name == "drop" ? 300ms : 100ms);
        std::string reply = early;
        if (name != "drop" && reply.find(kEtx) == std::string::npos)
            reply += line.readUntil(kEtx, 3000ms);
        if (name == "drop") {
            EXPECT_EQ(reply, "");
        } else if (name == "corrupt") {
            ASSERT_EQ(reply.size(), kReadReplyLength);
            EXPECT_EQ(reply[0], kAck);
            EXPECT_EQ(reply.substr(8, 4), "0019");
            EXPECT_FALSE(checksumOk(reply));
        } else if (name == "noise") {
            ASSERT_GT(reply.size(), kReadReplyLength);
            const std::string garbage = reply.substr(0, reply.size() - kReadReplyLength);
            for (char ch : garbage)
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "control character in the noise";
            EXPECT_EQ(valueOf(reply.substr(garbage.size())), "0019");
        } else {
            EXPECT_EQ(early, "") << "a late reply must not come at once";
            EXPECT_EQ(valueOf(reply), "0019");
        }
        ASSERT_TRUE(sim.waitForLogLines(1)) << c.name;
        EXPECT_EQ(sim.logEntries().at(0).reply, c.logged) << c.name;
    }
}

// The two writes are answered before the loop starts. The loop then reads the status word until
// bit 0x08 clears, with a 20 s limit, and collects item 0084 on each pass, which must start at 3
// or less and never rise.
TEST(SimOverPty, ProgramRunsOnAcceleratedTime)
{
    // Three minutes of step time at 90 times speed: two seconds of wall time,
    // where an unaccelerated unit would still be in its first minute.
    SimProcess sim({"--accel", "90"});
    TtyClient line(sim.path());
    ASSERT_EQ(line.transact(writeRequest(0, "1001", "0003"))[0], kAck);
    ASSERT_EQ(line.transact(writeRequest(0, "0042", "0001"))[0], kAck);

    std::vector<int> stepTimes;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Both reads are parsed as base-16 text.
        status = std::stoi(valueOf(line.transact(readRequest(0, "0088"))), nullptr, 16);
        if (!(status & 0x08))
            break; // no longer running
        stepTimes.push_back(std::stoi(valueOf(line.transact(readRequest(0, "0084"))), nullptr, 16));
        usleep(50'000);
    }
    EXPECT_EQ(status & 0x08, 0) << "the step did not end within 20 s";
    EXPECT_NE(status & 0x20, 0) << "program end";
    ASSERT_FALSE(stepTimes.empty());
    EXPECT_LE(stepTimes.front(), 3);
    for (std::size_t i = 1; i < stepTimes.size(); ++i) {
        EXPECT_LE(stepTimes[i], stepTimes[i - 1]) << "counts down";
    }
}

// mkdtemp makes a unique folder, and a dangling link left in it must be replaced by the
// simulator's own link to its terminal.
TEST(SimOverPty, MakesAndRemovesTheLink)
{
    char dir[] = "/tmp/kv310link-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/COM1";
    ASSERT_EQ(symlink("/nonexistent/stale", link.c_str()), 0); // left over from an earlier run

    {
        SimProcess sim({"--link", link});
        // readlink writes no terminating zero, so the buffer starts zeroed and one byte is kept
        // free.
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), sim.path());
        TtyClient line(link);
        EXPECT_EQ(valueOf(line.transact(readRequest(0, "0080"))), "0019");

        // stop() returns the wait status, which must show a normal exit with code 0, and after
        // that the link must be gone.
        const int status = sim.stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM ends it cleanly";
        char after[256];
        EXPECT_LT(readlink(link.c_str(), after, sizeof after), 0) << "link removed on exit";
    }
    // rmdir only removes an empty folder, so it relies on the link having been removed.
    rmdir(dir);
}

} // namespace
} // namespace kv310sim
