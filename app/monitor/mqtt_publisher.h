// The program as a publisher on an MQTT broker: libmosquitto on a thread of
// its own, fed through a bounded queue. Whoever publishes only queues (a
// lock held for a push), so neither the line nor the windows ever wait for
// the network; the thread sends at QoS 1 and keeps at most kInFlight
// messages unacknowledged, which the library sends again after a reconnect.
#pragma once

#include "monitor/publish_queue.h"
#include "monitor/publish_settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;

namespace vantrel {

enum class BrokerState : uint8_t {
    Off,        // publishing is not switched on
    Connecting, // the first connection is being made
    Connected,
    Lost,    // was connected, or could not connect: trying again
    Refused, // the broker said no (user, password, client id): trying again slowly
    Stopped, // the publisher has ended
};

struct BrokerStatus {
    BrokerState state = BrokerState::Off;
    std::string broker;    // "host:port"
    std::string reason;    // why not connected, in the library's or the system's words
    bool retrying = false; // another connection will be tried (in retrySeconds)
    int retrySeconds = 0;
    std::size_t waiting = 0; // queued and not yet acknowledged
    uint64_t delivered = 0;  // acknowledged by the broker
    // Given up: the queue was full, the library refused the message (too
    // large, no memory), or it could not be handed on or kept.
    uint64_t droppedValues = 0;
    uint64_t droppedEvents = 0;
    uint64_t connections = 0; // successful connections so far
};

// The status bar's text: empty while publishing is off.
std::string brokerStatusText(const BrokerStatus& status);
// True for the states the user must look at (not connected).
bool brokerStatusAlarming(const BrokerStatus& status);

class MqttPublisher {
public:
    // `statusTopic` gets `onlinePayload` on each connection, `stoppedPayload`
    // at a clean end, and `offlinePayload` from the broker (the last will)
    // when the program dies or its connection breaks. Nothing happens before
    // start().
    struct Identity {
        std::string clientId;
        std::string statusTopic;
        std::string onlinePayload, stoppedPayload, offlinePayload;
    };
    MqttPublisher(PublishSettings settings, Identity identity);
    ~MqttPublisher(); // stop()
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    void start();
    // Sends what it can within `flushMs`, says stopped and disconnects.
    void stop(int flushMs = 1000);
    // Replaced by another publisher: sends nothing more from the queue, waits
    // up to `waitMs` for what is on its way to be acknowledged, says stopped
    // when `sayStopped` (the successor uses another broker or topic) and
    // disconnects. Waits for the thread: not for the windows' thread.
    void retire(int waitMs, bool sayStopped);
    // Once stopped or retired: what was not acknowledged, taken out (events
    // first, each kind in its order). The statuses of its own topics are not
    // in it. Of an abandoned publisher, what was queued only.
    std::vector<PublishMessage> takeUndelivered();
    // stop() and retire() wait for the thread at most their time and
    // kStuckGraceMs more. A thread still inside the library then (a name
    // lookup, or a connection to a host that drops what it is sent, can take
    // minutes) is left to end by itself: the publisher is abandoned, and
    // whoever holds it keeps it with keepAbandoned, never destroying it.
    bool abandoned() const { return m_abandoned; }
    static void keepAbandoned(std::shared_ptr<MqttPublisher> publisher);
    static constexpr int kStuckGraceMs = 2000;

    // From any thread. Queued; given up only as the queue's policy says.
    void publish(PublishMessage message);
    // Messages another publisher did not deliver: they go before everything
    // queued here (see PublishQueue::putFirst).
    void handOver(std::vector<PublishMessage> messages);
    // A retained topic whose last payload is sent again on every connection
    // (a broker restarted without its store has forgotten it).
    void setSticky(const std::string& topic, const std::string& payload);

    BrokerStatus status() const;
    const PublishSettings& settings() const { return m_settings; }

    static constexpr int kInFlight = 20;
    static constexpr int kKeepAliveSeconds = 20;

private:
    void end(int flushMs, bool sendQueue, bool sayStopped);
    void run();
    void finish();
    void connect();
    void feed();
    void lost(const std::string& reason, BrokerState state, int retrySeconds);
    void sendStickies();
    void setState(BrokerState state, const std::string& reason = {}, int retrySeconds = 0);

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);

    const PublishSettings m_settings;
    const Identity m_identity;

    mutable std::mutex m_mutex; // the queue, the stickies and the status
    std::condition_variable m_wake;
    PublishQueue m_queue;
    struct Sticky {
        std::string payload;
        bool due = true; // not sent since it changed or since the last connection
    };
    std::map<std::string, Sticky> m_stickies;
    BrokerStatus m_status;
    std::chrono::steady_clock::time_point m_retryAt{};
    bool m_stopping = false;
    bool m_threadDone = false; // run() has returned, or is about to
    std::condition_variable m_ended;
    bool m_abandoned = false; // the windows' (or the relay's) own
    int m_flushMs = 1000;
    bool m_sendQueueAtEnd = true;
    bool m_sayStopped = true;

    // The thread's own.
    mosquitto* m_mosq = nullptr;
    struct InFlight {
        PublishMessage message;
        bool sticky = false; // the publisher's own status or line: not handed on
    };
    std::map<int, InFlight> m_inFlight; // by message id, until acknowledged
    bool m_connected = false;
    bool m_socketOpen = false;
    bool m_everOpened = false;
    std::string m_refusal; // the broker's answer to the last connection, when it said no
    std::atomic<std::size_t> m_inFlightCount{0};
    int m_backoffSeconds = 1;
    std::chrono::steady_clock::time_point m_nextAttempt{};
    std::thread m_thread;
};

} // namespace vantrel
