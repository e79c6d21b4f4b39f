// The publisher against a real broker on this machine: what a subscriber
// sees, in which order, over an outage, with a full queue and a refusal.
#include "monitor/mqtt_publisher.h"

#include "broker.h"
#include "test_skip.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

PublishSettings settingsFor(int port)
{
    PublishSettings s;
    s.enabled = true;
    s.host = "127.0.0.1";
    s.port = port;
    return s;
}

MqttPublisher::Identity identity(const std::string& prefix)
{
    return {"test-" + prefix, prefix + "/status", R"({"state":"online"})", R"({"state":"stopped"})",
            R"({"state":"offline"})"};
}

PublishMessage event(int n) { return {"t/event", std::to_string(n), false, MessageKind::Event}; }
PublishMessage value(int unit, int n) { return {"t/unit/" + std::to_string(unit), std::to_string(n), true}; }

std::vector<int> numbersOn(const Subscriber& sub, const std::string& topic)
{
    std::vector<int> out;
    for (const auto& m : sub.on(topic))
        out.push_back(std::stoi(m.payload));
    return out;
}

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Broker::available())
            VANTREL_SKIP() << Broker::binaryPath() << " is missing (package mosquitto)";
    }
};

Broker::Options persistent()
{
    Broker::Options o;
    o.persistence = true;
    return o;
}

Broker::Options withUser(const std::string& user, const std::string& password)
{
    Broker::Options o;
    o.user = user;
    o.password = password;
    return o;
}

bool connectedOnce(const MqttPublisher& p) { return p.status().state == BrokerState::Connected; }

} // namespace

TEST_F(PublisherTest, DeliversEveryMessageOnceInOrderAndRetainsTheLastValues)
{
    Broker broker;
    Subscriber live(broker.port(), "t/#");
    MqttPublisher publisher(settingsFor(broker.port()), identity("t"));
    publisher.setSticky("t/line", "open");
    publisher.start();
    publisher.setSticky("t/line", "open"); // the same state again: not sent twice
    ASSERT_TRUE(waitUntil([&] { return connectedOnce(publisher); }, 10s)) << brokerStatusText(publisher.status());
    for (int n = 1; n <= 300; ++n) {
        publisher.publish(event(n));
        publisher.publish(value(n % 4, n));
    }
    ASSERT_TRUE(live.waitFor([](const auto&) { return true; }, 0ms));
    EXPECT_TRUE(waitUntil([&] { return publisher.status().delivered >= 602; }, 20s))
        << brokerStatusText(publisher.status()) << " delivered " << publisher.status().delivered;
    ASSERT_TRUE(live.waitFor([](const auto& all) { return all.size() >= 602; }, 20s)) << live.messages().size();

    std::vector<int> expected(300);
    for (int n = 1; n <= 300; ++n)
        expected[static_cast<size_t>(n - 1)] = n;
    EXPECT_EQ(numbersOn(live, "t/event"), expected);
    EXPECT_EQ(live.on("t/status").at(0).payload, R"({"state":"online"})");
    EXPECT_EQ(live.on("t/line").size(), 1u);
    EXPECT_EQ(publisher.status().waiting, 0u);

    publisher.stop();
    EXPECT_EQ(publisher.status().state, BrokerState::Stopped);
    ASSERT_TRUE(live.waitFor([](const auto& all) { return all.back().payload == R"({"state":"stopped"})"; }, 10s));

    // A subscriber that comes later gets each retained topic's last payload.
    Subscriber late(broker.port(), "t/#");
    ASSERT_TRUE(late.waitFor([](const auto& all) { return all.size() >= 6; }, 10s));
    EXPECT_EQ(numbersOn(late, "t/unit/0"), std::vector<int>{300});
    EXPECT_EQ(numbersOn(late, "t/unit/3"), std::vector<int>{299});
    EXPECT_EQ(late.on("t/status").at(0).payload, R"({"state":"stopped"})");
    EXPECT_TRUE(late.on("t/event").empty()) << "events are not retained";
}

// The broker is away (stopped, its sessions kept) while events go on: they
// wait in the queue and all arrive once it is back, in their order.
TEST_F(PublisherTest, AnOutageLosesNoEventWithinTheQueue)
{
    Broker broker(persistent());
    auto sub = std::make_unique<Subscriber>(broker.port(), "t/event", "outage-watcher", true);
    MqttPublisher publisher(settingsFor(broker.port()), identity("t"));
    publisher.start();
    ASSERT_TRUE(waitUntil([&] { return connectedOnce(publisher); }, 10s));
    for (int n = 1; n <= 50; ++n)
        publisher.publish(event(n));
    ASSERT_TRUE(sub->waitFor([](const auto& all) { return all.size() >= 50; }, 20s));

    broker.stop(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return publisher.status().state == BrokerState::Lost; }, 10s));
    for (int n = 51; n <= 400; ++n)
        publisher.publish(event(n));
    const BrokerStatus away = publisher.status();
    EXPECT_GE(away.waiting, 350u);
    EXPECT_TRUE(away.retrying);
    EXPECT_NE(brokerStatusText(away).find("not connected"), std::string::npos) << brokerStatusText(away);
    EXPECT_TRUE(brokerStatusAlarming(away));
    broker.start();

    ASSERT_TRUE(waitUntil([&] { return publisher.status().state == BrokerState::Connected; }, 20s))
        << brokerStatusText(publisher.status());
    ASSERT_TRUE(sub->waitFor(
        [](const auto& all) {
            std::set<std::string> seen;
            for (const auto& m : all)
                seen.insert(m.payload);
            return seen.size() >= 400;
        },
        30s))
        << sub->messages().size() << " messages";
    // QoS 1: one that was on its way when the broker went may come twice; the
    // first arrivals are every event, in order.
    std::vector<int> first;
    std::set<int> seen;
    for (int n : numbersOn(*sub, "t/event"))
        if (seen.insert(n).second)
            first.push_back(n);
    ASSERT_EQ(first.size(), 400u);
    for (int n = 1; n <= 400; ++n)
        EXPECT_EQ(first[static_cast<size_t>(n - 1)], n);
    EXPECT_EQ(publisher.status().droppedEvents, 0u);
    EXPECT_GE(publisher.status().connections, 2u);
}

// While nothing is reached, a full queue gives up the oldest values first and
// keeps every event; what is kept goes out in its order once the broker is there.
// The watcher's session is kept by the broker from before the outage, so it
// misses nothing the publisher sends before the watcher is back.
TEST_F(PublisherTest, AFullQueueGivesUpOldValuesBeforeEvents)
{
    Broker broker(persistent());
    Subscriber sub(broker.port(), "t/#", "full-queue-watcher", true);
    broker.stop(SIGTERM);
    PublishSettings s = settingsFor(broker.port());
    s.queueLimit = 100;
    MqttPublisher publisher(s, identity("t"));
    publisher.start();
    for (int n = 1; n <= 80; ++n)
        publisher.publish(value(0, n));
    for (int n = 1; n <= 40; ++n)
        publisher.publish(event(n));
    BrokerStatus status = publisher.status();
    EXPECT_EQ(status.waiting, 100u);
    EXPECT_EQ(status.droppedValues, 20u);
    EXPECT_EQ(status.droppedEvents, 0u);
    EXPECT_NE(brokerStatusText(status).find("20 values and 0 events given up"), std::string::npos)
        << brokerStatusText(status);

    broker.start();
    // Acknowledged by the broker is not yet passed on to the subscriber: wait for the events themselves.
    ASSERT_TRUE(sub.waitFor(
        [](const auto& all) {
            return std::count_if(all.begin(), all.end(), [](const auto& m) { return m.topic == "t/event"; }) >= 40;
        },
        20s));
    EXPECT_TRUE(waitUntil([&] { return publisher.status().waiting == 0; }, 20s));
    std::vector<int> events;
    for (int n : numbersOn(sub, "t/event"))
        events.push_back(n);
    ASSERT_EQ(events.size(), 40u) << "every event, once";
    EXPECT_EQ(events.front(), 1);
    EXPECT_EQ(events.back(), 40);
}

TEST_F(PublisherTest, AWrongPasswordIsRefusedWithTheBrokersReasonAndTriedAgainLater)
{
    Broker broker(withUser("plant", "right"));
    PublishSettings s = settingsFor(broker.port());
    s.user = "plant";
    s.password = "wrong";
    MqttPublisher refused(s, identity("t"));
    refused.start();
    ASSERT_TRUE(waitUntil([&] { return refused.status().state == BrokerState::Refused; }, 10s))
        << brokerStatusText(refused.status());
    const BrokerStatus status = refused.status();
    EXPECT_NE(status.reason.find("not authorised"), std::string::npos) << status.reason;
    EXPECT_TRUE(status.retrying);
    EXPECT_GT(status.retrySeconds, 5);
    refused.publish(event(1));
    EXPECT_EQ(refused.status().waiting, 1u) << "kept for when the broker lets it in";

    s.password = "right";
    MqttPublisher allowed(s, identity("u"));
    allowed.start();
    EXPECT_TRUE(waitUntil([&] { return connectedOnce(allowed); }, 10s)) << brokerStatusText(allowed.status());
}

// A message the library will not take (here topics the protocol forbids in a
// publish) is given up and counted by its kind; the others around it go out.
TEST_F(PublisherTest, MessagesTheLibraryRefusesAreCountedAsGivenUp)
{
    Broker broker;
    Subscriber live(broker.port(), "t/#");
    MqttPublisher publisher(settingsFor(broker.port()), identity("t"));
    publisher.start();
    ASSERT_TRUE(waitUntil([&] { return connectedOnce(publisher); }, 10s)) << brokerStatusText(publisher.status());
    publisher.publish(event(1));
    publisher.publish({"t/+/event", "2", false, MessageKind::Event});
    publisher.publish({"t/unit/#", "3", true, MessageKind::Value});
    publisher.publish({"t/\xC0\x80", "4", false, MessageKind::Event}); // not UTF-8
    publisher.publish(event(5));
    ASSERT_TRUE(live.waitFor([](const auto& all) { return all.size() >= 3; }, 10s)) << live.messages().size();
    ASSERT_TRUE(waitUntil([&] { return publisher.status().waiting == 0; }, 10s));
    EXPECT_EQ(numbersOn(live, "t/event"), (std::vector<int>{1, 5}));
    const BrokerStatus status = publisher.status();
    EXPECT_EQ(status.droppedEvents, 2u);
    EXPECT_EQ(status.droppedValues, 1u);
    EXPECT_TRUE(brokerStatusAlarming(status));
    EXPECT_NE(brokerStatusText(status).find("1 values and 2 events given up"), std::string::npos)
        << brokerStatusText(status);
}

// Stopped while the broker is away: nothing is lost inside the publisher,
// every message is there to be taken, events first.
TEST_F(PublisherTest, WhatWasNotDeliveredIsTakenOutAfterTheEnd)
{
    MqttPublisher publisher(settingsFor(Broker::freePort()), identity("t"));
    publisher.start();
    publisher.publish(value(0, 1));
    publisher.publish(event(2));
    publisher.publish(value(1, 3));
    publisher.publish(event(4));
    EXPECT_TRUE(publisher.takeUndelivered().empty()) << "not while it runs";
    publisher.stop();
    std::vector<std::string> taken;
    for (const auto& m : publisher.takeUndelivered())
        taken.push_back(m.topic + " " + m.payload);
    EXPECT_EQ(taken, (std::vector<std::string>{"t/event 2", "t/event 4", "t/unit/0 1", "t/unit/1 3"}));
    EXPECT_EQ(publisher.status().waiting, 0u);
    EXPECT_EQ(publisher.status().droppedEvents + publisher.status().droppedValues, 0u);
}

TEST_F(PublisherTest, NoBrokerIsNamedWithTheSystemsReason)
{
    MqttPublisher publisher(settingsFor(Broker::freePort()), identity("t"));
    publisher.start();
    ASSERT_TRUE(waitUntil([&] { return publisher.status().state == BrokerState::Lost; }, 10s));
    const std::string text = brokerStatusText(publisher.status());
    EXPECT_NE(text.find("Connection refused"), std::string::npos) << text;
    EXPECT_NE(text.find("trying again"), std::string::npos) << text;
    // Stopping does not wait for a broker that is not there.
    publisher.stop();
    EXPECT_EQ(publisher.status().state, BrokerState::Stopped);
}

namespace {

// A listener whose queue is full: the system drops what is sent to it, so a
// connection to it neither succeeds nor fails for minutes.
class BlackHole {
public:
    BlackHole()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        m_port = ntohs(at.sin_port);
        // Connections nobody accepts fill the smallest queue (the system
        // keeps a few more than asked for).
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&at), size);
            m_fillers.push_back(fd);
        }
        std::this_thread::sleep_for(200ms);
    }
    ~BlackHole()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int port() const { return m_port; }
    // Connections to it waiting for an answer (SYN_SENT in /proc/net/tcp).
    int waiting() const
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);
        char port[8];
        std::snprintf(port, sizeof port, ":%04X", m_port);
        int count = 0;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            count += remote.size() > 5 && remote.compare(remote.size() - 5, 5, port) == 0 && state == "02";
        }
        return count;
    }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace

// A connection that hangs (a host that drops what it is sent) holds neither
// the program's end nor a successor: the publisher is left to its thread,
// and what it had queued is taken out all the same.
TEST_F(PublisherTest, AConnectionThatHangsIsLeftBehindAtTheEnd)
{
    BlackHole hole;
    ASSERT_NE(hole.port(), 0) << std::strerror(errno);
    const int before = hole.waiting();
    auto publisher = std::make_shared<MqttPublisher>(settingsFor(hole.port()), identity("t"));
    publisher->start();
    publisher->publish(event(1));
    publisher->publish(value(0, 2));
    ASSERT_TRUE(waitUntil([&] { return hole.waiting() > before; }, 10s)) << "the connection was not made";
    publisher->stop(100);
    ASSERT_TRUE(publisher->abandoned()) << "stop waited for the connection";
    EXPECT_EQ(publisher->status().state, BrokerState::Stopped);
    std::vector<std::string> taken;
    for (const auto& m : publisher->takeUndelivered())
        taken.push_back(m.topic + " " + m.payload);
    EXPECT_EQ(taken, (std::vector<std::string>{"t/event 1", "t/unit/0 2"}));
    // Its thread still uses it: kept, never destroyed.
    MqttPublisher::keepAbandoned(std::move(publisher));
}

namespace {

// A CA, a server certificate it signed for 127.0.0.1, and an unrelated CA, made
// with the openssl tool in `folder`.
bool makeCertificates(const std::string& folder)
{
    const std::string in = "cd '" + folder + "' && ";
    const std::string quiet = " > openssl.log 2>&1";
    const char* steps[] = {
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj /CN=PlantCA",
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.crt -days 2 -subj /CN=OtherCA",
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1",
        "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext",
        ("openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 "
         "-extfile san.ext"),
    };
    for (const char* step : steps)
        if (std::system((in + step + quiet).c_str()) != 0)
            return false;
    return true;
}

} // namespace

// TLS with the CA the broker's certificate was signed by: connected and
// acknowledged. With another CA the broker is not trusted and nothing is sent.
TEST_F(PublisherTest, TlsTrustsOnlyTheChosenCa)
{
    if (std::system("command -v openssl > /dev/null 2>&1") != 0)
        VANTREL_SKIP() << "the openssl tool is missing (package openssl)";
    std::string folder = "/tmp/vantrel-tls-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    ASSERT_TRUE(makeCertificates(folder));
    Broker::Options options;
    options.certFile = folder + "/server.crt";
    options.keyFile = folder + "/server.key";
    Broker broker(options);

    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "the broker's CA" : "another CA");
        PublishSettings s = settingsFor(broker.port());
        s.tls = true;
        s.caFile = folder + (trusted ? "/ca.crt" : "/other.crt");
        MqttPublisher publisher(s, identity("t"));
        publisher.start();
        publisher.publish(event(1));
        if (trusted) {
            EXPECT_TRUE(waitUntil([&] { return publisher.status().delivered >= 2; }, 10s))
                << brokerStatusText(publisher.status());
        } else {
            ASSERT_TRUE(waitUntil([&] { return publisher.status().state == BrokerState::Lost; }, 10s))
                << brokerStatusText(publisher.status());
            EXPECT_EQ(publisher.status().delivered, 0u);
            EXPECT_EQ(publisher.status().connections, 0u);
            EXPECT_NE(publisher.status().reason.find("TLS"), std::string::npos) << publisher.status().reason;
        }
    }
    std::filesystem::remove_all(folder);
}
