/*
 * Runs an MQTT publisher on a thread of its own. publish, handOver and setSticky only touch the
 * queue and the sticky map under m_mutex. run() owns the mosquitto handle and loops: it connects,
 * sends the stickies that are due, feeds queued messages until kInFlight are unacknowledged, and
 * drives the library with mosquitto_loop, whose callbacks run on that same thread and update the
 * connection flag, the in-flight map and the status. stop() and retire() both go through end(),
 * which asks run() to flush in finish() and waits for it; a thread that does not end in time is
 * detached and the publisher is marked abandoned.
 */
#include "monitor/mqtt_publisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// After a failed connect or a failed loop the delay doubles from 1 second and is capped here, so
// the waits run 1, 2, 4, 5, 5 seconds until onConnect resets the delay.
constexpr int kMaxBackoffSeconds = 5;
// A refusal by the broker waits this long before the next attempt, which is longer than any
// ordinary backoff.
constexpr int kRefusedRetrySeconds = 30;
// Each mosquitto_loop call waits at most this long, so run() comes back often enough to see a stop
// request and newly queued messages.
constexpr int kLoopMs = 50;

// mosquitto_lib_init runs once per process, whichever publisher's thread gets here first; later
// publishers skip it.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// MOSQ_ERR_ERRNO only says that a system call failed, so for that code the reason is taken from
// errno.
std::string reasonOf(int rc)
{
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
}

// The message is in the library's session: it is sent, or sent again after a
// reconnect, until the broker acknowledges it.
bool taken(int rc)
{
    // Any other code leads feed() to give the message up instead of tracking it by its mid.
    switch (rc) {
    case MOSQ_ERR_SUCCESS:
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_ERRNO: return true;
    default: return false;
    }
}

} // namespace

// Builds the line from pieces that are empty when they do not apply. For example, Lost with reason
// "Connection refused", retrySeconds 4 and waiting 12 gives "Broker h:1883: not connected
// (Connection refused) — trying again in 4 s, 12 waiting".
std::string brokerStatusText(const BrokerStatus& s)
{
    const std::string waiting = s.waiting > 0 ? ", " + std::to_string(s.waiting) + " waiting" : "";
    std::string dropped;
    // The dropped part appears only once at least one value or event has been given up.
    if (s.droppedValues + s.droppedEvents > 0)
        dropped = ", " + std::to_string(s.droppedValues) + " values and " + std::to_string(s.droppedEvents) +
                  " events given up";
    std::string retry;
    if (s.retrying)
        retry = s.retrySeconds > 0 ? " \u2014 trying again in " + std::to_string(s.retrySeconds) + " s"
                                   : " \u2014 trying again";
    switch (s.state) {
    // Off says nothing, unless something was given up when it was switched off.
    case BrokerState::Off: return dropped.empty() ? std::string() : "Publishing off" + dropped;
    case BrokerState::Connecting: return "Broker " + s.broker + ": connecting" + waiting + dropped;
    case BrokerState::Connected: return "Broker " + s.broker + ": connected" + waiting + dropped;
    case BrokerState::Lost:
        return "Broker " + s.broker + ": not connected (" + s.reason + ")" + retry + waiting + dropped;
    case BrokerState::Refused: return "Broker " + s.broker + ": refused (" + s.reason + ")" + retry + waiting + dropped;
    case BrokerState::Stopped: return "Broker " + s.broker + ": stopped" + dropped;
    }
    // Reached only for a value outside the enum.
    return {};
}

// Given-up values alone do not alarm. A given-up event does, and so does any state in which the
// broker cannot be reached.
bool brokerStatusAlarming(const BrokerStatus& s)
{
    return s.state == BrokerState::Lost || s.state == BrokerState::Refused || s.droppedEvents > 0;
}

// The queue gets room for at least one message even when queueLimit is zero or negative.
MqttPublisher::MqttPublisher(PublishSettings settings, Identity identity)
    : m_settings(std::move(settings)), m_identity(std::move(identity)),
      m_queue(static_cast<std::size_t>(std::max(1, m_settings.queueLimit)))
{
    m_status.broker = m_settings.host + ":" + std::to_string(m_settings.port);
    // Made to be started: its thread may start a moment later.
    m_status.state = BrokerState::Connecting;
    // The online payload starts out due, so the first connection sends it through sendStickies.
    if (!m_identity.statusTopic.empty())
        m_stickies[m_identity.statusTopic] = {m_identity.onlinePayload, true};
}

MqttPublisher::~MqttPublisher() { stop(); }

void MqttPublisher::start()
{
    // Calling start() again while the thread exists does nothing.
    if (m_thread.joinable())
        return;
    setState(BrokerState::Connecting);
    m_thread = std::thread([this] { run(); });
}

void MqttPublisher::stop(int flushMs) { end(flushMs, true, true); }

void MqttPublisher::retire(int waitMs, bool sayStopped) { end(waitMs, false, sayStopped); }

// The flags are set under the lock before the thread is woken, because run() checks m_stopping and
// finish() reads the rest under that same lock. A publisher that was never started becomes Stopped
// at once. Otherwise the wait is bounded: for stop(), 1000 + 2000 = 3000 ms.
void MqttPublisher::end(int flushMs, bool sendQueue, bool sayStopped)
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_flushMs = flushMs;
        m_sendQueueAtEnd = sendQueue;
        m_sayStopped = sayStopped;
    }
    m_wake.notify_all();
    if (!m_thread.joinable()) {
        setState(BrokerState::Stopped);
        return;
    }
    bool done = false;
    {
        std::unique_lock lock(m_mutex);
        done =
            m_ended.wait_for(lock, std::chrono::milliseconds(flushMs + kStuckGraceMs), [this] { return m_threadDone; });
    }
    if (done) {
        m_thread.join();
        return;
    }
    // The program must not wait minutes to end, nor a successor to start.
    m_thread.detach();
    // Once detached, m_thread is no longer joinable. m_abandoned then tells takeUndelivered that
    // the in-flight map still belongs to the running thread.
    m_abandoned = true;
    setState(BrokerState::Stopped, "left connecting");
}

void MqttPublisher::keepAbandoned(std::shared_ptr<MqttPublisher> publisher)
{
    // Never destroyed: its thread may still be inside the library when the
    // program ends, and uses what the publisher holds until it returns.
    static auto* kept = new std::vector<std::shared_ptr<MqttPublisher>>;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Each call adds one more owner, and no publisher kept here is ever released.
    kept->push_back(std::move(publisher));
}

std::vector<PublishMessage> MqttPublisher::takeUndelivered()
{
    if (m_abandoned) {
        // The messages on their way are its thread's still.
        std::lock_guard lock(m_mutex);
        return m_queue.takeAll();
    }
    // m_inFlight is read below without the lock. This is done only after the thread has been
    // joined, or when it was never started; while the thread is still joinable, nothing is
    // returned.
    if (m_thread.joinable())
        return {};
    // What is on its way is older than what is queued: it goes back first.
    std::vector<PublishMessage> onItsWay;
    // Sticky entries are dropped rather than returned, so the result never holds this publisher's
    // own status or sticky topics.
    for (auto& [mid, flying] : m_inFlight)
        if (!flying.sticky)
            onItsWay.push_back(std::move(flying.message));
    m_inFlight.clear();
    m_inFlightCount = 0;
    std::lock_guard lock(m_mutex);
    // giveBack puts the unacknowledged messages ahead of the queue, in ascending message id, the
    // order the map iterates in.
    m_queue.giveBack(std::move(onItsWay));
    return m_queue.takeAll();
}

void MqttPublisher::publish(PublishMessage message)
{
    std::lock_guard lock(m_mutex);
    // The lock is held only for the push; PublishQueue decides what a full queue gives up.
    m_queue.push(std::move(message));
}

void MqttPublisher::handOver(std::vector<PublishMessage> messages)
{
    std::lock_guard lock(m_mutex);
    m_queue.putFirst(std::move(messages));
}

// A changed payload is marked due. The next pass of run() sends it while connected, and onConnect
// marks it due again after a reconnect. An empty payload is marked due every time, even when it
// has not changed.
void MqttPublisher::setSticky(const std::string& topic, const std::string& payload)
{
    std::lock_guard lock(m_mutex);
    Sticky& sticky = m_stickies[topic];
    // The same state again (the line told open at start) is not sent twice.
    if (sticky.payload == payload && !sticky.payload.empty())
        return;
    sticky = {payload, true};
}

BrokerStatus MqttPublisher::status() const
{
    std::lock_guard lock(m_mutex);
    BrokerStatus s = m_status;
    // waiting counts both the queued and the unacknowledged messages, so 7 queued and 3 in flight
    // gives 10. m_inFlightCount is atomic because the thread updates it outside the lock.
    s.waiting = m_queue.size() + m_inFlightCount.load();
    s.droppedValues = m_queue.droppedValues();
    s.droppedEvents = m_queue.droppedEvents();
    if (s.retrying) {
        // The retry delay is recomputed from m_retryAt and rounded up, so 2.3 s left shows as 3; a
        // time already past shows as 0.
        const auto left = std::chrono::ceil<std::chrono::seconds>(m_retryAt - std::chrono::steady_clock::now());
        s.retrySeconds = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    return s;
}

void MqttPublisher::setState(BrokerState state, const std::string& reason, int retrySeconds)
{
    std::lock_guard lock(m_mutex);
    m_status.state = state;
    m_status.reason = reason;
    m_status.retrySeconds = retrySeconds;
    // Lost always counts as retrying. Refused counts only with a positive delay, so a TLS setup
    // failure or a failed mosquitto_new, which pass no delay, shows no retry.
    m_status.retrying = state == BrokerState::Lost || (state == BrokerState::Refused && retrySeconds > 0);
    m_retryAt = std::chrono::steady_clock::now() + std::chrono::seconds(retrySeconds);
    // Every Connected state adds one, reconnects included.
    if (state == BrokerState::Connected)
        ++m_status.connections;
}

void MqttPublisher::onConnect(mosquitto*, void* self, int rc)
{
    auto& p = *static_cast<MqttPublisher*>(self);
    // A non-zero rc is the broker's refusal. It is only recorded here; when mosquitto_loop next
    // fails in run(), the refusal turns into the Refused state with its 30-second wait.
    if (rc != 0) {
        p.m_refusal = mosquitto_connack_string(rc);
        return;
    }
    p.m_connected = true;
    p.m_refusal.clear();
    // A successful connection resets the backoff to 1 s and marks every sticky due, so the broker
    // receives them all again.
    p.m_backoffSeconds = 1;
    p.setState(BrokerState::Connected);
    std::lock_guard lock(p.m_mutex);
    for (auto& [topic, sticky] : p.m_stickies)
        sticky.due = true;
}

void MqttPublisher::onDisconnect(mosquitto*, void* self, int)
{
    // Only clears m_connected, which stops feed() and sendStickies(); the state itself is set
    // elsewhere.
    static_cast<MqttPublisher*>(self)->m_connected = false;
}

void MqttPublisher::onPublish(mosquitto*, void* self, int mid)
{
    auto& p = *static_cast<MqttPublisher*>(self);
    // An acknowledgement for an id that is not tracked is ignored, so delivered rises once per
    // tracked message.
    if (p.m_inFlight.erase(mid) == 0)
        return;
    p.m_inFlightCount = p.m_inFlight.size();
    std::lock_guard lock(p.m_mutex);
    ++p.m_status.delivered;
}

void MqttPublisher::lost(const std::string& reason, BrokerState state, int retrySeconds)
{
    m_connected = false;
    // With the socket marked closed, run() waits until m_nextAttempt before it calls connect()
    // again.
    m_socketOpen = false;
    setState(state, reason, retrySeconds);
    m_nextAttempt = std::chrono::steady_clock::now() + std::chrono::seconds(retrySeconds);
}

void MqttPublisher::connect()
{
    // The first open names the broker; later ones keep the library's session
    // (the messages it has not had acknowledged are sent again).
    // Blocking (the name lookup and the TCP connection) on this thread, as
    // mosquitto_loop expects; nobody else waits for it.
    const int rc = m_everOpened
                       ? mosquitto_reconnect(m_mosq)
                       : mosquitto_connect(m_mosq, m_settings.host.c_str(), m_settings.port, kKeepAliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS) {
        m_socketOpen = true;
        m_everOpened = true;
        m_refusal.clear();
        return;
    }
    // The current delay is used for this wait, and the next one doubles up to the cap.
    const int retry = m_backoffSeconds;
    m_backoffSeconds = std::min(kMaxBackoffSeconds, m_backoffSeconds * 2);
    lost(reasonOf(rc), BrokerState::Lost, retry);
}

void MqttPublisher::sendStickies()
{
    // Due flags are cleared and the topics copied out under the lock, so mosquitto_publish runs
    // without holding m_mutex. Stickies are published retained at QoS 1.
    std::vector<std::pair<std::string, std::string>> stickies;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [topic, sticky] : m_stickies)
            if (std::exchange(sticky.due, false))
                stickies.emplace_back(topic, sticky.payload);
    }
    for (const auto& [topic, payload] : stickies) {
        int mid = 0;
        const int rc =
            mosquitto_publish(m_mosq, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
        if (taken(rc))
            m_inFlight[mid] = {PublishMessage{topic, payload, true, MessageKind::Value, 0}, true};
    }
    m_inFlightCount = m_inFlight.size();
}

void MqttPublisher::feed()
{
    // Stops at kInFlight unacknowledged messages: with 18 in flight, at most two more are popped.
    // The lock is taken once per message, so publishers are never held for the whole batch.
    while (m_connected && m_inFlight.size() < kInFlight) {
        std::optional<PublishMessage> message;
        {
            std::lock_guard lock(m_mutex);
            message = m_queue.pop();
        }
        if (!message)
            break;
        int mid = 0;
        const int rc =
            mosquitto_publish(m_mosq, &mid, message->topic.c_str(), static_cast<int>(message->payload.size()),
                              message->payload.data(), 1, message->retain);
        if (taken(rc)) {
            m_inFlight[mid] = {std::move(*message), false};
        } else {
            // The message itself is unusable (too large, a topic the protocol
            // refuses) or memory ran out: sending it again would fail again.
            std::lock_guard lock(m_mutex);
            m_queue.giveUp(*message);
        }
    }
    m_inFlightCount = m_inFlight.size();
}

// The handle gets this publisher as its user data, which the static callbacks cast back. If the
// handle cannot be made, the thread only reports Refused and waits for a stop.
void MqttPublisher::run()
{
    initLibrary();
    // An empty client id passes nullptr so that the library picks one; this requires the clean
    // session, which is set to true.
    m_mosq = mosquitto_new(m_identity.clientId.empty() ? nullptr : m_identity.clientId.c_str(), true, this);
    if (!m_mosq) {
        setState(BrokerState::Refused, std::strerror(errno));
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping; });
        m_status.state = BrokerState::Stopped;
        m_threadDone = true;
        m_ended.notify_all();
        return;
    }
    mosquitto_connect_callback_set(m_mosq, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttPublisher::onPublish);
    std::string setupProblem;
    const std::string& will = m_identity.offlinePayload;
    // The will has the broker publish offlinePayload, retained, when the connection breaks without
    // a clean disconnect.
    if (!m_identity.statusTopic.empty())
        mosquitto_will_set(m_mosq, m_identity.statusTopic.c_str(), static_cast<int>(will.size()), will.data(), 1, true);
    if (!m_settings.user.empty())
        mosquitto_username_pw_set(m_mosq, m_settings.user.c_str(),
                                  m_settings.password.empty() ? nullptr : m_settings.password.c_str());
    if (m_settings.tls) {
        const int rc = mosquitto_tls_set(m_mosq, m_settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            setupProblem = "TLS with " + m_settings.caFile + ": " + reasonOf(rc);
    }
    // A failed TLS setup leaves setupProblem set, and the loop below then never connects; it only
    // waits for a stop.
    if (!setupProblem.empty())
        setState(BrokerState::Refused, setupProblem);

    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_stopping)
                break;
            // While disconnected, the loop waits in steps of 100 ms until m_nextAttempt; end()'s
            // notify wakes it early.
            if (!m_socketOpen && (!setupProblem.empty() || std::chrono::steady_clock::now() < m_nextAttempt)) {
                m_wake.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
        }
        // connect() runs outside the lock because it blocks.
        if (!m_socketOpen) {
            connect();
            continue;
        }
        // Stickies go before the queue, so after each connection the status reaches the library
        // ahead of the queued data.
        if (m_connected) {
            sendStickies();
            feed();
        }
        const int rc = mosquitto_loop(m_mosq, kLoopMs, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            // A recorded refusal waits kRefusedRetrySeconds; any other failure uses the doubling
            // backoff.
            if (!m_refusal.empty()) {
                lost(m_refusal, BrokerState::Refused, kRefusedRetrySeconds);
            } else {
                const std::string reason = reasonOf(rc);
                const int retry = m_backoffSeconds;
                m_backoffSeconds = std::min(kMaxBackoffSeconds, m_backoffSeconds * 2);
                lost(reason, BrokerState::Lost, retry);
            }
        }
    }

    // finish() runs before the handle is destroyed, so the last messages and the stopped status
    // still use the open connection.
    finish();
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    setState(BrokerState::Stopped);
    {
        // The flag is set under the lock so that end()'s wait_for predicate sees it.
        std::lock_guard lock(m_mutex);
        m_threadDone = true;
    }
    m_ended.notify_all();
}

void MqttPublisher::finish()
{
    // A clean end: what is queued goes out while there is time (not when
    // replaced: the successor sends it), then the status says stopped (the
    // broker keeps its will for a death).
    if (!m_connected)
        return;
    int flushMs = 0;
    bool sendQueue = true;
    {
        std::lock_guard lock(m_mutex);
        flushMs = m_flushMs;
        sendQueue = m_sendQueueAtEnd;
        if (m_sayStopped && !m_identity.statusTopic.empty())
            m_stickies[m_identity.statusTopic] = {m_identity.stoppedPayload, true};
    }
    // With sendQueue false, as set by retire(), only the messages already in flight are awaited.
    // The loop ends at the deadline, once nothing is queued or in flight, or when the connection
    // fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(flushMs);
    sendStickies();
    while (m_connected && std::chrono::steady_clock::now() < deadline) {
        if (sendQueue)
            feed();
        bool queued = false;
        {
            std::lock_guard lock(m_mutex);
            queued = sendQueue && !m_queue.empty();
        }
        if (!queued && m_inFlight.empty())
            break;
        if (mosquitto_loop(m_mosq, 20, 1) != MOSQ_ERR_SUCCESS)
            break;
    }
    // One short loop after the disconnect lets the library write it, so the broker ends the
    // session cleanly rather than publishing the will.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop(m_mosq, 10, 1);
}

} // namespace vantrel
