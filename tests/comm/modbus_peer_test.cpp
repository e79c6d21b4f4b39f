// STDComm, created through the component's class factory, reading and writing
// holding registers of Modbus slaves written by others (pymodbus ASCII and RTU,
// libmodbus RTU) over a socat pseudo-terminal pair.
//
// Every slave holds register i = 0x1000 + i (0..99), register 0 = 0x1234 and
// register 1 = 0xABCD. The expected ASCII replies are those pymodbus sent.
#include "device/std_comm_client.h"
#include "file_bytes.h"
#include "peer_support.h"
#include "test_skip.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vantrel::peers::ChildProcess;
using vantrel::peers::CurrentFolder;
using vantrel::peers::PtyPair;
using vantrel::peers::TempFolder;
using vantrel::test::readBytes;

const std::string kEsc(1, '\x1B');
// Generous, and one attempt per request unless a test says otherwise: a reply that
// only a retry rescues would hide a lost frame.
constexpr int32_t kTimeOutMs = 1000;
constexpr int32_t kProbeTimeOutMs = 300;

enum class Peer { PymodbusAscii, PymodbusRtu, LibmodbusRtu };

struct PeerCase {
    const char* name;
    Peer peer;
    int16_t selectProtocol;
};

bool isRtu(Peer p) { return p != Peer::PymodbusAscii; }

class ModbusPeerTest : public ::testing::TestWithParam<PeerCase> {
protected:
    void SetUp() override
    {
        const Peer peer = GetParam().peer;
        if (!vantrel::peers::haveProgram("socat"))
            VANTREL_SKIP() << "socat is not installed (scripts/setup-deps.sh installs it)";
        if (peer == Peer::LibmodbusRtu && std::string(VANTREL_LIBMODBUS_SLAVE).empty())
            VANTREL_SKIP() << "libmodbus was not found when the build was configured (package libmodbus-dev)";
        if (peer != Peer::LibmodbusRtu && !vantrel::peers::havePymodbus(VANTREL_PEER_PYTHON))
            VANTREL_SKIP() << VANTREL_PEER_PYTHON << " cannot import pymodbus (package python3-pymodbus)";

        m_folder.emplace("vantrel-modbus-peer");
        const auto& dir = m_folder->path();
        m_pair.emplace(dir);
        m_peerLog = dir / "peer.log";
        if (peer == Peer::LibmodbusRtu) {
            m_peer.emplace(std::vector<std::string>{VANTREL_LIBMODBUS_SLAVE, m_pair->b().string()}, m_peerLog);
            ASSERT_TRUE(m_peer->waitForLine("libmodbus-rtu-slave ready", 5s)) << readBytes(m_peerLog);
        } else {
            m_peer.emplace(std::vector<std::string>{VANTREL_PEER_PYTHON, VANTREL_PYMODBUS_SLAVE, m_pair->b().string(),
                                                    isRtu(peer) ? "rtu" : "ascii"},
                           m_peerLog);
        }
        vantrel::peers::linkPort(dir, 1, m_pair->a());
        m_cwd.emplace(dir);

        m_comm.emplace();
        m_comm->setPort("COM1");
        m_comm->setBaudRate("9600");
        m_comm->setDataBit("8");
        m_comm->setPality("NONE");
        m_comm->setStopBit("1");
        m_comm->setEventsCheck(true);
        m_comm->setSelectProtocol(GetParam().selectProtocol);
        ASSERT_TRUE(m_comm->PortOpen());
        m_comm->setTimeOut(kProbeTimeOutMs);
        waitUntilPeerAnswers();
        m_comm->setTimeOut(kTimeOutMs);
    }

    void TearDown() override
    {
        if (m_comm)
            m_comm->PortClose();
        m_comm.reset();
        m_peer.reset();
        m_pair.reset();
        m_cwd.reset();
        m_folder.reset();
    }

    // The slaves take a while to open their end (pymodbus up to about 1.5 s): ask until one answers.
    void waitUntilPeerAnswers()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (transact("01", "03", "00000001", "").empty()) {
            ASSERT_TRUE(m_peer->running()) << "the peer ended:\n" << readBytes(m_peerLog);
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the peer never answered:\n"
                                                                  << readBytes(m_peerLog);
        }
        // Requests queued before the slave opened its end may still be answered:
        // drop what comes until the line has been quiet for a while.
        const int fd = static_cast<int>(m_comm->commId());
        const auto drained = [fd] {
            pollfd p{fd, POLLIN, 0};
            char buf[256];
            return ::poll(&p, 1, 250) == 0 || ::read(fd, buf, sizeof buf) <= 0;
        };
        ASSERT_TRUE(vantrel::test::waitUntil(drained, 20s, 0ms)) << "the peer never fell quiet";
        m_comm->RecvBufClear();
    }

    // As the program does it: both buffers cleared, then one RWcomm.
    std::string transact(const std::string& addr, const std::string& function, const std::string& item,
                         const std::string& data, int16_t tries = 1)
    {
        m_comm->RecvBufClear();
        m_comm->SendBufClear();
        return m_comm->RWcomm(addr, "", function, item, data, tries);
    }

    bool rtu() const { return isRtu(GetParam().peer); }

    // The text form of a reply: ASCII as the slave sent it, RTU as ":" + hex of the
    // reply bytes without the CRC + FFh FFh + CR LF.
    std::string expected(const std::string& asciiReply, const std::string& rtuBody) const
    {
        return rtu() ? ":" + rtuBody + "\xFF\xFF\r\n" : asciiReply;
    }

    std::optional<TempFolder> m_folder;
    std::optional<PtyPair> m_pair;
    std::optional<ChildProcess> m_peer;
    std::optional<CurrentFolder> m_cwd;
    std::optional<vantrel::StdCommClient> m_comm;
    std::filesystem::path m_peerLog;
};

TEST_P(ModbusPeerTest, ReadsOneHoldingRegister)
{
    struct Row {
        const char* item;
        const char* value;
        const char* asciiReply;
        const char* rtuBody;
    };
    const Row rows[] = {
        {"00000001", "1234", ":0103021234B4\r\n", "0103021234"},
        {"00010001", "ABCD", ":010302ABCD82\r\n", "010302ABCD"},
        {"00050001", "1005", ":0103021005E5\r\n", "0103021005"},
        {"00630001", "1063", ":010302106387\r\n", "0103021063"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const std::string reply = transact("01", "03", row.item, "");
        EXPECT_EQ(reply, expected(row.asciiReply, row.rtuBody));
        EXPECT_EQ(m_comm->modASCflg(), !rtu());
        EXPECT_EQ(m_comm->modRTUflg(), rtu());
        EXPECT_FALSE(m_comm->mewtcolflg());
        EXPECT_EQ(m_comm->isDataNum(reply), 1);
        EXPECT_EQ(m_comm->GetNData(reply, 1), row.value);
        EXPECT_EQ(m_comm->GetNData(reply, 0), row.value);
    }
}

TEST_P(ModbusPeerTest, WritesOneRegisterAndReadsItBack)
{
    struct Row {
        const char* value;
        const char* asciiEcho;
    };
    // Two values in turn, so a read-back cannot pass on the slave's initial content.
    const Row rows[] = {
        {"BEEF", ":01060005BEEF47\r\n"},
        {"0042", ":010600050042B2\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(transact("01", "06", "00050001", row.value),
                  expected(row.asciiEcho, std::string("01060005") + row.value));
        const std::string reply = transact("01", "03", "00050001", "");
        EXPECT_EQ(m_comm->GetNData(reply, 1), row.value) << reply;
    }
}

TEST_P(ModbusPeerTest, ExceptionReplyIsReturnedAndCarriesNoValues)
{
    // Register 200 is outside the slaves' map: exception 02, a 5-byte RTU reply.
    const std::string reply = transact("01", "03", "00C80001", "");
    EXPECT_EQ(reply, expected(":0183027A\r\n", "018302"));
    EXPECT_EQ(m_comm->isDataNum(reply), 0);
    EXPECT_EQ(m_comm->GetNData(reply, 1), "");
    EXPECT_EQ(m_comm->GetNData(reply, 0), "");
}

TEST_P(ModbusPeerTest, OtherStationGivesNoReplyAndTheLineStaysUsable)
{
    m_comm->setTimeOut(kProbeTimeOutMs);
    EXPECT_EQ(transact("02", "03", "00000001", "", 2), "");
    m_comm->setTimeOut(kTimeOutMs);
    // Peer quirk: after a frame for another station libmodbus's slave frames the next bytes
    // wrongly until its 0.5 s byte time-out passes, not after the 3.5-character silence.
    if (GetParam().peer == Peer::LibmodbusRtu)
        std::this_thread::sleep_for(600ms);
    EXPECT_EQ(m_comm->GetNData(transact("01", "03", "00010001", ""), 1), "ABCD");
}

INSTANTIATE_TEST_SUITE_P(Peers, ModbusPeerTest,
                         ::testing::Values(PeerCase{"PymodbusAscii", Peer::PymodbusAscii, 2},
                                           PeerCase{"PymodbusRtu", Peer::PymodbusRtu, 3},
                                           PeerCase{"LibmodbusRtu", Peer::LibmodbusRtu, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Framing-specific behaviour, on the one peer that speaks it.
using ModbusAsciiPeerTest = ModbusPeerTest;

TEST_P(ModbusAsciiPeerTest, WritesSeveralRegistersAndReadsThemBackInOneReply)
{
    // Byte count 04 for two registers: a wrong count or LRC gets no reply at all.
    EXPECT_EQ(transact("01", "10", "00100002", "11112222"), ":011000100002DD\r\n");
    const std::string reply = transact("01", "03", "00100002", "");
    EXPECT_EQ(reply, ":0103041111222292\r\n");
    EXPECT_EQ(m_comm->isDataNum(reply), 2);
    EXPECT_EQ(m_comm->GetNData(reply, 1), "1111");
    EXPECT_EQ(m_comm->GetNData(reply, 2), "2222");
    EXPECT_EQ(m_comm->GetNData(reply, 0), "11112222");
    EXPECT_EQ(m_comm->GetNData(reply, 3), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, ModbusAsciiPeerTest,
                         ::testing::Values(PeerCase{"PymodbusAscii", Peer::PymodbusAscii, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

using ModbusRtuPeerTest = ModbusPeerTest;

TEST_P(ModbusRtuPeerTest, TwoRegisterReadIsCutAtSevenBytes)
{
    // The slaves answer with 9 bytes; the framing takes 7 and tests the CRC on the wrong bytes.
    EXPECT_EQ(transact("01", "03", "00000002", ""), kEsc);
    // The tail is dropped by the buffer clear before the next request.
    EXPECT_EQ(transact("01", "03", "00000001", ""), expected("", "0103021234"));
}

INSTANTIATE_TEST_SUITE_P(Peers, ModbusRtuPeerTest,
                         ::testing::Values(PeerCase{"PymodbusRtu", Peer::PymodbusRtu, 3},
                                           PeerCase{"LibmodbusRtu", Peer::LibmodbusRtu, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
