// A real MQTT broker (Debian's mosquitto) on 127.0.0.1 at a free port, and a
// subscriber to it, for the tests of publishing.
//
//   vantrel::test::Broker broker;                 // started, listening
//   vantrel::test::Subscriber sub(broker.port(), "vantrel/#");
//   ... publish ...
//   sub.waitFor([](const auto& all) { return all.size() >= 3; }, 10s);
//   broker.stop(); ... broker.start();            // the same port and store
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace vantrel::test {

class Broker {
public:
    struct Options {
        int port = 0;             // 0: a free port
        bool persistence = false; // sessions and retained messages kept over a stop (SIGTERM)
        std::string user;         // with a user, anonymous clients are refused
        std::string password;
        // TLS on the listener with these PEM files (the CA is for clients).
        std::string certFile, keyFile;
        bool startNow = true;
    };
    Broker() : Broker(Options{}) {}
    explicit Broker(Options options);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Starts the broker and waits until it listens; throws with its log if it does not.
    void start();
    // Ends it with `signal` and waits.
    void stop(int signal = 15);
    bool running() const { return m_pid > 0; }
    int port() const { return m_port; }
    std::string log() const;

    static std::string binaryPath() { return "/usr/sbin/mosquitto"; }
    static bool available();
    // A port nothing listens on now.
    static int freePort();

private:
    Options m_options;
    std::string m_folder;
    int m_port = 0;
    pid_t m_pid = -1;
};

class Subscriber {
public:
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;
    };
    // Connects and subscribes at QoS 1 to `filter`, again after each
    // reconnection. With a `clientId` and `persistent` the broker keeps the
    // session (and queues for it) while this client is away.
    Subscriber(int port, std::string filter, std::string clientId = {}, bool persistent = false);
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::vector<Message> messages() const;
    std::vector<Message> on(const std::string& topic) const;
    bool waitFor(const std::function<bool(const std::vector<Message>&)>& done,
                 std::chrono::milliseconds deadline) const;
    bool connected() const;

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::string m_filter;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    bool m_connected = false;
};

} // namespace vantrel::test
