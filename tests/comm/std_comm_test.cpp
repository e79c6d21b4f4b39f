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
        hooks.trace = [this](bool outgoing, std::string_view bytes) {
            if (!outgoing)
                received.push_back({m_clock->now, std::string(bytes)});
        };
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
    struct Received {
        uint32_t at; // when the reply was taken as complete (or given up)
        std::string bytes;
    };
    std::vector<Received> received;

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

// The port is told a request has left only when a reply to it came: the
// clear of the transmit queue before the next request may then be spared.
TEST_F(StdCommTest, RetriesAndCheckCodeOutcomes)
{
    const std::string good = stdReply(kACK, "   008001F4");
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        int16_t tries;
        std::string expected;
        size_t frames;
        bool outputWaits; // the last request may still wait to be sent
    } cases[] = {
        {"bad checksum twice gives ESC", {badChecksum(good), badChecksum(good)}, 2, "\x1B", 2, false},
        {"bad then good gives the good reply", {badChecksum(good), good}, 2, good, 2, false},
        {"silence then good", {"", good}, 2, good, 2, false},
        {"silence on every attempt gives the empty text", {"", "", ""}, 3, "", 3, true},
        {"NAK with a good checksum is returned at once",
         {stdReply(kNAK, "   008002")},
         2,
         stdReply(kNAK, "   008002"),
         1,
         false},
        {"no attempts sends nothing", {good}, 0, "", 0, false},
        {"negative attempts sends nothing", {good}, -1, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_port->written.clear();
        m_port->outputWaits = false;
        openPort();
        answerWith(c.replies);
        EXPECT_EQ(read0080(c.tries), c.expected);
        EXPECT_EQ(m_port->written.size(), c.frames);
        EXPECT_EQ(m_port->outputWaits, c.outputWaits);
    }
}

TEST_F(StdCommTest, AReplyForAnotherItemTimesOutTheAttempt)
{
    openPort();
    answerWith({stdReply(kACK, "   008101F4"), stdReply(kACK, "   008101F4")});
    const uint32_t start = m_clock->now;
    EXPECT_EQ(read0080(), "");
    EXPECT_EQ(m_clock->now - start, 400u); // two full 200 ms attempts
    EXPECT_TRUE(m_port->outputWaits) << "no reply to this request came";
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

namespace {

// A unit on a real line: its reply follows the request's own wire time and a
// turnaround, one character every 10 bits at 9600 bit/s (the fake port's
// speed, 7E1). Each character is there from the millisecond it has arrived in.
std::vector<FakePort::Reply> pacedReply(const std::string& request, uint32_t turnaroundMs, const std::string& reply)
{
    std::vector<FakePort::Reply> out;
    for (size_t i = 0; i < reply.size(); ++i) {
        const uint64_t us = (request.size() + i + 1) * 10 * 1000000ull / 9600 + turnaroundMs * 1000ull;
        out.push_back({static_cast<uint32_t>((us + 999) / 1000), reply.substr(i, 1)});
    }
    return out;
}

std::string withCrc(std::string bytes)
{
    const uint16_t crc = framing::crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    bytes += static_cast<char>(crc & 0xFF);
    bytes += static_cast<char>(crc >> 8);
    return bytes;
}

} // namespace

// Every kind of reply, the short ones included, completes the moment its last
// character is in: the sleep through the wire time never outlasts the shortest
// reply its lead allows, with or without yielding to the host.
TEST_F(StdCommTest, EveryReplyKindCompletesWhenItsLastCharacterArrives)
{
    const std::string ascii = ":018302" + framing::modbusLrc("018302") + "\r\n";
    const std::string mewtocol = "%01!42" + framing::mewtocolBcc("%01!42") + "\r";
    struct Case {
        const char* name;
        int16_t protocol;
        const char* cmd;
        const char* item;
        std::string reply;
        std::string expected;
        uint32_t lateMs = 0; // taken at most this much after its last character
    } cases[] = {
        {"ACK to a read", 0, " ", "0080", stdReply(kACK, "   008001F4"), stdReply(kACK, "   008001F4")},
        {"ACK to a two-word read", 0, "!", "0080", stdReply(kACK, "  !0080000001F4"),
         stdReply(kACK, "  !0080000001F4")},
        {"NAK", 0, " ", "0080", stdReply(kNAK, "   008002"), stdReply(kNAK, "   008002")},
        // Not a reply a unit sends (an ACK to a read carries the value): it is
        // still taken, within the value's wire time (4 characters, 4.2 ms).
        {"ACK to a read without its value", 0, " ", "0080", stdReply(kACK, "   0080"), stdReply(kACK, "   0080"), 5},
        {"ACK to a write", 0, "P", "2000", stdReply(kACK, "  P2000"), stdReply(kACK, "  P2000")},
        {"bad check code: ESC", 0, " ", "0080", badChecksum(stdReply(kACK, "   008001F4")), "\x1B"},
        {"modbus ascii exception", 2, "03", "00000001", ascii, ascii},
        {"modbus rtu exception", 3, "03", "00000001", withCrc(std::string("\x01\x83\x02", 3)), ":018302\xFF\xFF\r\n"},
        {"mewtocol error", 1, "RD", "0000000001", mewtocol, mewtocol},
    };
    openPort();
    for (const bool eventsCheck : {true, false}) {
        for (const uint32_t turnaround : {0u, 7u}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (eventsCheck ? ", events check" : ", yielding") + ", turnaround " +
                             std::to_string(turnaround));
                comm->setEventsCheck(eventsCheck);
                comm->setSelectProtocol(c.protocol);
                uint32_t last = 0;
                m_port->peer = [&](const std::string& request) {
                    auto replies = pacedReply(request, turnaround, c.reply);
                    last = m_clock->now + replies.back().delayMs;
                    return replies;
                };
                received.clear();
                m_port->waits = 0;
                m_clock->sleeps = 0;
                EXPECT_EQ(comm->RWcomm("01", " ", c.cmd, c.item, "", 1), c.expected);
                ASSERT_EQ(received.size(), 1u);
                EXPECT_GE(received[0].at, last);
                EXPECT_LE(received[0].at - last, c.lateMs);
                // Slept through most of it instead of waking at every character
                // (a yielding wait also wakes every millisecond of the turnaround).
                EXPECT_GT(m_clock->sleeps, 0);
                if (eventsCheck) {
                    EXPECT_LT(m_port->waits, static_cast<int>(c.reply.size()) / 2 + 2);
                }
            }
        }
    }
}

// Whether the wait sleeps is the object's setting alone: an unpaced line is
// never slept on, and a paced one is not talked out of sleeping by replies
// that came faster than its speed. The peer here writes the first character
// 1 ms after the request and the rest 1 ms later.
TEST_F(StdCommTest, ThePacedSettingAloneDecidesWhetherTheWaitSleeps)
{
    openPort();
    comm->setEventsCheck(true);
    const std::string good = stdReply(kACK, "   008001F4");
    // After an ACK to a read the reply needs 14 more characters, the next a
    // whole character after the ACK that woke the wait: 14 x 1.04 ms = 14.6 ms.
    const uint32_t paced = 1 + 14;
    struct Step {
        const char* name;
        bool paced;
        uint32_t completesAfter;
    } steps[] = {
        {"paced (the default)", true, paced},
        {"unpaced", false, 2},
        {"unpaced again", false, 2},
        {"paced after fast replies", true, paced},
    };
    EXPECT_TRUE(comm->linePaced());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.paced != comm->linePaced())
            comm->setLinePaced(s.paced);
        comm->RecvBufClear();
        m_port->peer = [&](const std::string&) -> std::vector<FakePort::Reply> {
            return {{1, good.substr(0, 1)}, {2, good.substr(1)}};
        };
        received.clear();
        m_clock->sleeps = 0;
        const uint32_t start = m_clock->now;
        EXPECT_EQ(read0080(), good);
        ASSERT_EQ(received.size(), 1u);
        // The clock's microseconds carry over from the step before: up to 1 ms later.
        EXPECT_GE(received[0].at - start, s.completesAfter);
        EXPECT_LE(received[0].at - start, s.completesAfter + 1);
        EXPECT_EQ(m_clock->sleeps > 0, s.paced);
    }
}

// A sleep ends at the deadline at the latest, and a reply that came in while
// it slept is taken, not thrown away because the deadline has been reached.
TEST_F(StdCommTest, AReplyThatCameDuringTheSleepSurvivesTheDeadline)
{
    openPort();
    comm->setEventsCheck(true);
    comm->setTimeOut(10); // the sleep after the first character would last to 16.5 ms
    const std::string good = stdReply(kACK, "   008001F4");
    m_port->peer = [&](const std::string&) -> std::vector<FakePort::Reply> {
        return {{3, good.substr(0, 1)}, {4, good.substr(1)}};
    };
    const uint32_t start = m_clock->now;
    EXPECT_EQ(read0080(1), good);
    EXPECT_EQ(m_clock->now - start, 10u);

    // Nothing came: the attempt ends at the deadline with the empty text.
    answerWith({""});
    const uint32_t again = m_clock->now;
    EXPECT_EQ(read0080(1), "");
    EXPECT_EQ(m_clock->now - again, 10u);
}

// A lost line is not a silent unit: the failure reaches the caller as it was
// reported, without further attempts, and the port is left closed so that
// PortOpen reconnects.
TEST_F(StdCommTest, ALostLineIsRaisedNotTakenForSilence)
{
    const std::string good = stdReply(kACK, "   008001F4");
    struct Case {
        const char* name;
        std::vector<FakePort::Reply> before; // what arrives before the line fails at 10 ms
        bool eventsCheck;
    } cases[] = {
        {"while waiting for the reply", {}, true},
        {"while yielding", {}, false},
        {"in the middle of a reply", {{2, good.substr(0, 6)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPort();
        comm->setEventsCheck(c.eventsCheck);
        m_port->written.clear();
        m_port->peer = [&](const std::string&) {
            m_port->loseLine(m_clock->now + 10, "COM1 (ports/COM1): device disconnected");
            return c.before;
        };
        try {
            read0080(3);
            ADD_FAILURE() << "no error raised";
        } catch (const CommError& e) {
            EXPECT_EQ(e.number, err::kLineLost);
            EXPECT_EQ(e.description, "COM1 (ports/COM1): device disconnected");
        }
        EXPECT_EQ(m_port->written.size(), 1u);
        EXPECT_FALSE(m_port->isOpen());

        // Reconnecting is opening again.
        const int opened = m_port->openCount;
        ASSERT_TRUE(comm->PortOpen());
        EXPECT_EQ(m_port->openCount, opened + 1);
        answerWith({good});
        EXPECT_EQ(read0080(), good);
    }
}

// The frame hook tells each try of a request and what became of its reply,
// with the time from the request to the reply's last character.
TEST_F(StdCommTest, EveryFrameIsReportedWithWhatBecameOfIt)
{
    struct Seen {
        FrameKind kind;
        int attempt;
        int64_t elapsedUs;
        std::string bytes;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    comm->setFrameHook([&](const FrameReport& f) {
        seen.push_back({f.kind, f.attempt, f.elapsedUs, std::string(f.bytes)});
    });
    const std::string request = "\x02   0080D8\x03";
    const std::string good = stdReply(kACK, "   008001F4");
    const std::string other = stdReply(kACK, "   008101F4");
    const std::string nak = stdReply(kNAK, "   008002");
    using K = FrameKind;
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::vector<Seen> frames;
    } cases[] = {
        {"a good reply", {good}, {{K::Sent, 1, 0, request}, {K::Reply, 1, 5000, good}}},
        {"a NAK is a reply", {nak}, {{K::Sent, 1, 0, request}, {K::Reply, 1, 5000, nak}}},
        {"a dropped reply, then a good one",
         {"", good},
         {{K::Sent, 1, 0, request}, {K::NoReply, 1, 200000, ""}, {K::Sent, 2, 0, request}, {K::Reply, 2, 5000, good}}},
        {"a corrupted reply, then a good one",
         {badChecksum(good), good},
         {{K::Sent, 1, 0, request},
          {K::BadCheck, 1, 5000, badChecksum(good)},
          {K::Sent, 2, 0, request},
          {K::Reply, 2, 5000, good}}},
        {"a reply for another item is passed over and the try times out",
         {other, good},
         {{K::Sent, 1, 0, request},
          {K::OtherItem, 1, 5000, other},
          {K::NoReply, 1, 200000, ""},
          {K::Sent, 2, 0, request},
          {K::Reply, 2, 5000, good}}},
    };
    openPort();
    comm->setLinePaced(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        answerWith(c.replies);
        read0080();
        ASSERT_EQ(seen.size(), c.frames.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].kind, c.frames[i].kind);
            EXPECT_EQ(seen[i].attempt, c.frames[i].attempt);
            EXPECT_EQ(seen[i].elapsedUs, c.frames[i].elapsedUs);
            EXPECT_EQ(seen[i].bytes, c.frames[i].bytes);
        }
    }

    // What came before the time-out goes with the no-reply frame.
    seen.clear();
    const std::string half = good.substr(0, 6);
    answerWith({half});
    EXPECT_EQ(read0080(1), "");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, K::NoReply);
    EXPECT_EQ(seen[1].bytes, half);
}
