#include "fake_line.h"
#include "std_comm.h"

#include <gtest/gtest.h>

using namespace korrin;
using framing::kACK;
using framing::kESC;
using framing::kETX;
using framing::kNAK;
using korrin::test::FakeClock;
using korrin::test::FakePort;

namespace {

std::string stdReply(char head, const std::string& body)
{
    return std::string(1, head) + body + framing::standardChecksum(body) + kETX;
}

std::string badChecksum(std::string reply)
{
    reply[reply.size() - 2] = reply[reply.size() - 2] == '0' ? '1' : '0';
    return reply;
}

class StdCommTest : public ::testing::Test {
protected:
    explicit StdCommTest(uint32_t clockStart = 1000)
    {
        auto clock = std::make_unique<FakeClock>(clockStart);
        auto port = std::make_unique<FakePort>(*clock);
        m_clock = clock.get();
        m_port = port.get();
        HostHooks hooks;
        hooks.yield = [this] { ++yields; };
        hooks.message = [this](const std::string& text) { messages.push_back(text); };
        comm = std::make_unique<StdComm>(std::move(port), std::move(clock), hooks);
    }

    void openPort()
    {
        ASSERT_TRUE(comm->PortOpen());
        comm->setTimeOut(200);
    }

    // Each request is answered by the next scripted reply (empty = silence).
    void answerWith(std::vector<std::string> replies, uint32_t delayMs = 5)
    {
        m_script = std::move(replies);
        m_next = 0;
        m_port->peer = [this, delayMs](const std::string&) -> std::vector<FakePort::Reply> {
            if (m_next >= m_script.size() || m_script[m_next].empty()) {
                ++m_next;
                return {};
            }
            return {{delayMs, m_script[m_next++]}};
        };
    }

    std::string read0080(int16_t tries = 2) { return comm->RWcomm(" ", " ", " ", "0080", "", tries); }

    FakeClock* m_clock = nullptr;
    FakePort* m_port = nullptr;
    std::unique_ptr<StdComm> comm;
    int yields = 0;
    std::vector<std::string> messages;

private:
    std::vector<std::string> m_script;
    size_t m_next = 0;
};

} // namespace

TEST_F(StdCommTest, ReadReturnsTheCheckedReplyAndSendsTheFrameOnce)
{
    openPort();
    const std::string reply = stdReply(kACK, "   008001F4");
    answerWith({reply});
    EXPECT_EQ(read0080(), reply);
    ASSERT_EQ(m_port->written.size(), 1u);
    EXPECT_EQ(m_port->written[0], "\x02   0080D8\x03");
    EXPECT_EQ(comm->outputBuffer(), m_port->written[0]);
    EXPECT_EQ(m_port->inputLen, 1); // one character per read from now on
    EXPECT_FALSE(comm->mewtcolflg || comm->modASCflg || comm->modRTUflg);
}

TEST_F(StdCommTest, RetriesAndCheckCodeOutcomes)
{
    const std::string good = stdReply(kACK, "   008001F4");
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        int16_t tries;
        std::string expected;
        size_t frames;
    } cases[] = {
        {"bad checksum twice gives ESC", {badChecksum(good), badChecksum(good)}, 2, "\x1B", 2},
        {"bad then good gives the good reply", {badChecksum(good), good}, 2, good, 2},
        {"silence then good", {"", good}, 2, good, 2},
        {"silence on every attempt gives the empty text", {"", "", ""}, 3, "", 3},
        {"NAK with a good checksum is returned at once",
         {stdReply(kNAK, "   008002")},
         2,
         stdReply(kNAK, "   008002"),
         1},
        {"no attempts sends nothing", {good}, 0, "", 0},
        {"negative attempts sends nothing", {good}, -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_port->written.clear();
        openPort();
        answerWith(c.replies);
        EXPECT_EQ(read0080(c.tries), c.expected);
        EXPECT_EQ(m_port->written.size(), c.frames);
    }
}

TEST_F(StdCommTest, AReplyForAnotherItemTimesOutTheAttempt)
{
    openPort();
    answerWith({stdReply(kACK, "   008101F4"), stdReply(kACK, "   008101F4")});
    const uint32_t start = m_clock->now;
    EXPECT_EQ(read0080(), "");
    EXPECT_EQ(m_clock->now - start, 400u); // two full 200 ms attempts
}

TEST_F(StdCommTest, NoiseBeforeTheReplyIsDropped)
{
    openPort();
    const std::string good = stdReply(kACK, "   0080FF9C");
    answerWith({"\x7F\x01noise\x03" + good});
    EXPECT_EQ(read0080(), good);
}

TEST_F(StdCommTest, YieldsOnlyWhileEventsCheckIsOff)
{
    openPort();
    answerWith({stdReply(kACK, "   008001F4")}, 20);
    read0080();
    EXPECT_GT(yields, 0);
    yields = 0;
    comm->setEventsCheck(true);
    answerWith({stdReply(kACK, "   008001F4")}, 20);
    read0080();
    EXPECT_EQ(yields, 0);
}

TEST_F(StdCommTest, ModbusRtuKeepsItsSilentIntervalsAndAnswersAsText)
{
    comm->setBaudRate("19200");
    openPort();
    EXPECT_EQ(comm->modRTUspeed, 6);
    comm->setSelectProtocol(3);
    std::string reply("\x01\x03\x02\x00\x2A", 5);
    const uint16_t crc = framing::crc16(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    reply += static_cast<char>(crc & 0xFF);
    reply += static_cast<char>(crc >> 8);
    answerWith({reply}, 3);
    const uint32_t start = m_clock->now;
    EXPECT_EQ(comm->RWcomm("01", "", "03", "00000001", "", 2), ":010302002A\xFF\xFF\r\n");
    EXPECT_TRUE(comm->modRTUflg);
    EXPECT_EQ(m_port->inputMode(), InputMode::Binary);
    ASSERT_EQ(m_port->writeTimes.size(), 1u);
    EXPECT_EQ(m_port->writeTimes[0] - start, 6u); // silence before sending
    // 6 after sending, the reply 3 after sending, then 6 more.
    EXPECT_EQ(m_clock->now - start, 6u + 6u + 6u);
    EXPECT_EQ(std::string(m_port->written[0]), std::string("\x01\x03\x00\x00\x00\x01\x84\x0A", 8));
}

TEST_F(StdCommTest, MewtocolDrainsTheTailOfItsLongItem)
{
    openPort();
    comm->setSelectProtocol(1);
    // % 25 ^ 0 30 = 15, ^ 1 31 = 24, ^ $ 24 = 00, ^ R 52 = 52, ^ D 44 = 16; the four 0s cancel.
    const std::string reply = "%01$RD000016\r";
    m_port->peer = [&](const std::string&) -> std::vector<FakePort::Reply> {
        return {{5, reply}, {50, "tail"}, {150, "more"}};
    };
    const uint32_t start = m_clock->now;
    EXPECT_EQ(comm->RWcomm("01", "", "RD", std::string(framing::kMewtocolDrainItem), "", 1), reply);
    EXPECT_TRUE(comm->mewtcolflg);
    // The last tail came 150 ms after sending; the drain ends 200 ms after it.
    EXPECT_EQ(m_clock->now - start, 350u);
    EXPECT_EQ(m_port->inBufferCount(), 0);
}

// The deadline keeps working where the 32-bit millisecond count crosses 2^31 and wraps at 2^32.
class ClockWrapTest : public StdCommTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    ClockWrapTest() : StdCommTest(GetParam()) {}
};

TEST_P(ClockWrapTest, DeadlineAcrossTheWrap)
{
    openPort();
    answerWith({"", ""});
    const uint32_t start = m_clock->now;
    EXPECT_EQ(read0080(), "");
    EXPECT_EQ(m_clock->now - start, 400u);

    const std::string good = stdReply(kACK, "   008001F4");
    answerWith({good}, 150);
    EXPECT_EQ(read0080(), good);
}

INSTANTIATE_TEST_SUITE_P(NearTheEdges, ClockWrapTest,
                         ::testing::Values(0xFFFFFF9Cu, 0x7FFFFF9Cu, 0xFFFFFFFFu, 0x7FFFFFFFu));

TEST_F(StdCommTest, RWcommOnAClosedPortIsRaised)
{
    try {
        read0080();
        FAIL() << "no error raised";
    } catch (const CommError& e) {
        EXPECT_EQ(e.number, err::kPortNotOpen);
    }
}

TEST_F(StdCommTest, PortNamesAndLineSettings)
{
    struct Case {
        const char* text;
        int number; // 0: rejected with 30001
    } ports[] = {{"com3", 3},  {"COM1", 1}, {"Com8", 8}, {"COM9", 0}, {"COM0", 0},
                 {"COM10", 0}, {"COM", 0},  {"", 0},     {"COMX", 0}, {" COM1", 0}};
    for (const Case& c : ports) {
        SCOPED_TRACE(c.text);
        if (c.number) {
            comm->setPort(c.text);
            EXPECT_EQ(m_port->portNumber(), c.number);
            EXPECT_EQ(comm->port(), "COM" + std::to_string(c.number));
        } else {
            try {
                comm->setPort(c.text);
                FAIL() << "accepted";
            } catch (const CommError& e) {
                EXPECT_EQ(e.number, 30001);
                EXPECT_EQ(e.description, "このプロパティにはCOM1～COM8までの値を代入してください。");
            }
        }
    }
    // Quiet: an invalid name selects no port instead of raising.
    comm->setComMsgCheck(true);
    comm->setPort("COM9");
    EXPECT_EQ(m_port->portNumber(), 0);
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(m_port->openCount, 0);
    EXPECT_FALSE(comm->eventsCheck());
    EXPECT_TRUE(comm->comMsgCheck());
}

TEST_F(StdCommTest, PortOpenPassesTheLineSettings)
{
    struct Case {
        const char *speed, *parity, *data, *stop, *flow;
        std::string settings;
        int handshaking;
        int16_t silence;
    } cases[] = {
        {"2400", "NONE", "8", "1", "NONE", "2400,N,8,1", 0, 38},
        {"4800", "Even", "7", "2", "XON/XOFF", "4800,E,7,2", 1, 20},
        {"9600", "odd", "7", "1", "RTS/CTS", "9600,O,7,1", 2, 10},
        {"19200", "EVEN", "8", "2", "BOTH", "19200,E,8,2", 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        comm->setBaudRate(c.speed);
        comm->setPality(c.parity);
        comm->setDataBit(c.data);
        comm->setStopBit(c.stop);
        comm->setFlow(c.flow);
        EXPECT_TRUE(comm->PortOpen());
        EXPECT_EQ(m_port->settings, c.settings);
        EXPECT_EQ(m_port->handshaking(), c.handshaking);
        EXPECT_EQ(comm->flow(), c.flow);
        EXPECT_EQ(comm->modRTUspeed, c.silence);
        EXPECT_EQ(comm->pality(), c.parity); // stored as given
    }
}

TEST_F(StdCommTest, PortOpenFailures)
{
    struct Case {
        const char* name;
        std::function<void(StdComm&, FakePort&)> arrange;
    } cases[] = {
        {"speed not offered", [](StdComm& c, FakePort&) { c.setBaudRate("38400"); }},
        {"parity", [](StdComm& c, FakePort&) { c.setPality("MARK"); }},
        {"data bits", [](StdComm& c, FakePort&) { c.setDataBit("6"); }},
        {"stop bits", [](StdComm& c, FakePort&) { c.setStopBit("1.5"); }},
        {"port refused", [](StdComm&, FakePort& p) { p.failOpen = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_unique<FakeClock>();
        auto port = std::make_unique<FakePort>(*fresh);
        FakePort& p = *port;
        StdComm obj(std::move(port), std::move(fresh));
        c.arrange(obj, p);
        try {
            obj.PortOpen();
            FAIL() << "no error raised";
        } catch (const CommError& e) {
            EXPECT_EQ(e.number, 30019);
            EXPECT_EQ(e.description, "通信コントロールの接続中に原因不明エラーが発生しました。");
        }
        obj.setComMsgCheck(true);
        EXPECT_FALSE(obj.PortOpen());
    }
    // Flow is checked when it is set, without folding case.
    try {
        comm->setFlow("none");
        FAIL() << "accepted";
    } catch (const CommError& e) {
        EXPECT_EQ(e.number, 30006);
    }
}

TEST_F(StdCommTest, ClearToSendNotAssertedLeavesThePortClosed)
{
    m_port->cts = false;
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_FALSE(m_port->isOpen());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Communications port cannot be opend.(通信ポートをオープン出来ません！)");
    comm->setComMsgCheck(true);
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(messages.size(), 1u); // quiet
}

TEST_F(StdCommTest, PortOpenOnAnOpenPortReopens)
{
    openPort();
    openPort();
    EXPECT_EQ(m_port->openCount, 2);
    EXPECT_TRUE(m_port->isOpen());
}

TEST_F(StdCommTest, PortCloseWaitIsBounded)
{
    openPort();
    m_port->stuckOutCount = 96; // a held-off line never drains
    const uint32_t start = m_clock->now;
    comm->PortClose();
    EXPECT_FALSE(m_port->isOpen());
    // 96 characters at 9600 bit/s need 100 ms; the wait gives up a second later.
    EXPECT_GE(m_clock->now - start, 1100u);
    EXPECT_LE(m_clock->now - start, 1102u);
    EXPECT_TRUE(m_port->written.empty());
    comm->PortClose(); // closing a closed port does nothing
}

TEST_F(StdCommTest, SimpleMembers)
{
    comm->setSelectProtocol(7);
    EXPECT_EQ(comm->selectProtocol(), 0);
    comm->setSelectProtocol(2);
    EXPECT_EQ(comm->selectProtocol(), 2);
    comm->setSelectProtocol(-1);
    EXPECT_EQ(comm->selectProtocol(), 0);

    comm->setInputBufSize(4096);
    EXPECT_EQ(comm->inputBufSize(), 4096);
    EXPECT_EQ(m_port->inBufferSize(), 4096);
    for (int32_t tooBig : {32768, 100000, -40000}) {
        try {
            comm->setOutputBufSize(tooBig);
            FAIL() << tooBig;
        } catch (const CommError& e) {
            EXPECT_EQ(e.number, err::kOverflow);
        }
    }
    comm->setRThreshold(1);
    EXPECT_EQ(comm->rThreshold(), 1);
    comm->setRecvError("x");
    EXPECT_EQ(comm->recvError(), "x");

    // InputBuffer takes everything before the first transaction, one character after it.
    openPort();
    m_port->arrive(m_clock->now, "abc");
    EXPECT_EQ(comm->inputBuffer(), "abc");
    answerWith({stdReply(kACK, "   008001F4")});
    read0080();
    m_port->arrive(m_clock->now, "xyz");
    EXPECT_EQ(comm->inputBuffer(), "x");
}
