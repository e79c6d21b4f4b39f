// STDComm, created through the class factory, against simulated units on a
// real pseudo-terminal.
#include "device/std_comm_client.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using vantrel::StdCommClient;
using vantrel::test::SimProcess;
using vantrel::test::TempFolder;

namespace {

constexpr char kACK = 0x06;
constexpr char kNAK = 0x15;

class SimLink : public ::testing::Test {
protected:
    void open(std::vector<std::string> simArgs)
    {
        sim = std::make_unique<SimProcess>(std::move(simArgs));
        folder.linkPort(1, sim->path());
        comm = std::make_unique<StdCommClient>();
        comm->setPort("COM1");
        comm->setBaudRate("19200");
        ASSERT_TRUE(comm->PortOpen());
        comm->setEventsCheck(true);
    }
    std::string transact(int unit, const std::string& cmd, const std::string& item, const std::string& data = {})
    {
        comm->setTimeOut(200);
        comm->RecvBufClear();
        comm->SendBufClear();
        return comm->RWcomm(std::string(1, char(0x20 + unit)), " ", cmd, item, data, 2);
    }

    TempFolder folder{"simlink"};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<StdCommClient> comm;
};

} // namespace

TEST_F(SimLink, ReadsWritesAndRefusals)
{
    open({"--units", "3"});
    const std::string pv = transact(2, " ", "0080");
    ASSERT_EQ(pv.size(), 15u);
    EXPECT_EQ(pv[0], kACK);
    EXPECT_EQ(pv.substr(1, 7), "\"  0080"); // unit 2, sub-address, read, item
    EXPECT_EQ(comm->isDataNum(pv), 1);

    // A write is acknowledged and reads back.
    EXPECT_EQ(transact(1, "P", "2000", "0064")[0], kACK);
    const std::string p = transact(1, " ", "2000");
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(comm->GetNData(p, 1), "0064");

    // Out of range, unknown item: refused with a good checksum.
    EXPECT_EQ(transact(0, "P", "2001", "FFFF")[0], kNAK); // integral time below 0
    EXPECT_EQ(transact(0, " ", "0FFF")[0], kNAK);

    const auto log = sim->logEntries();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].unit, 2);
    EXPECT_EQ(log[0].item, "0080");
    EXPECT_EQ(log[1].command, "50");
    EXPECT_EQ(log[1].data, "0064");
    EXPECT_EQ(log[3].reply, "NAK");
}

TEST_F(SimLink, ASilentUnitTimesOutAfterBothAttempts)
{
    open({"--units", "2", "--silent", "1"});
    EXPECT_EQ(transact(1, " ", "0080"), "");
    EXPECT_EQ(transact(0, " ", "0080")[0], kACK); // the line is still fine
    const auto log = sim->logEntries();
    ASSERT_EQ(log.size(), 3u); // two attempts to the silent unit, one to the other
    EXPECT_EQ(log[0].reply, "NONE");
    EXPECT_EQ(log[1].reply, "NONE");
    EXPECT_EQ(log[2].reply, "ACK");
}

TEST_F(SimLink, CorruptedRepliesAreRetriedAndNoiseIgnored)
{
    open({"--units", "1", "--corrupt", "0.5", "--noise", "0.5", "--seed", "7"});
    int good = 0, esc = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string r = transact(0, " ", "0083");
        if (!r.empty() && r[0] == kACK)
            ++good;
        else if (r == "\x1B")
            ++esc;
        else
            ADD_FAILURE() << "unexpected reply of " << r.size() << " characters";
    }
    // With half the replies corrupted, about a quarter of two-attempt reads end in ESC.
    EXPECT_GT(good, 15);
    EXPECT_GT(esc, 0);
}

// On a paced line (the default) the wait sleeps through a reply's wire time
// instead of waking at every character; a reply must still come whole however
// late it begins, and from a peer that writes at once.
TEST_F(SimLink, RepliesComeWholeAtAnyPaceAndTurnaround)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"no pace", {}},
        {"line pace, quick unit", {"--baud", "19200", "--turnaround", "1"}},
        {"line pace, unit slower than a whole reply", {"--baud", "19200", "--turnaround", "40"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--units", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        open(args);
        for (int i = 0; i < 3; ++i) {
            const std::string pv = transact(i % 2, " ", "0080");
            ASSERT_EQ(pv.size(), 15u) << c.name << ", read " << i;
            EXPECT_EQ(pv.substr(0, 8), std::string(1, kACK) + char(0x20 + i % 2) + "  0080") << c.name;
            EXPECT_EQ(transact(i % 2, "P", "2000", "0064")[0], kACK) << c.name;
        }
        comm.reset();
        sim.reset();
    }
}
