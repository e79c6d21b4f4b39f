#include "monitor/publishing.h"

#include "device/port_device.h"
#include "monitor/publish_spool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// How long a replaced publisher waits for what is on its way to be acknowledged.
constexpr int kRetireWaitMs = 1000;
// How long the publisher in use sends what is queued when the program ends.
constexpr int kFinishFlushMs = 1000;

std::string withPrefix(const std::string& topic, const std::string& from, const std::string& to)
{
    if (from == to || topic.compare(0, from.size() + 1, from + "/") != 0)
        return topic;
    return to + topic.substr(from.size());
}

} // namespace

// Where retired publishers' messages go, and the thread that retires them:
// one at a time, in the order they were replaced, so two connections of
// this program never overlap and a successor starts only when its
// predecessor has said stopped.
class Publishing::Relay {
public:
    explicit Relay(std::string programFolder) : m_programFolder(std::move(programFolder)) {}
    ~Relay() { finish(); }

    // The publisher in use from now on (null: publishing is off), under `prefix`.
    void use(std::shared_ptr<MqttPublisher> publisher, std::string prefix)
    {
        std::lock_guard lock(m_mutex);
        m_current = std::move(publisher);
        m_prefix = std::move(prefix);
        if (!m_current)
            return;
        // The last run's events go before anything of this one.
        SpoolTaken spooled = takeSpool(m_programFolder);
        m_givenUpEvents += spooled.damaged;
        std::vector<PublishMessage> events;
        for (std::string& payload : spooled.events)
            events.push_back({m_prefix + "/event", std::move(payload), false, MessageKind::Event});
        if (!events.empty())
            m_current->handOver(std::move(events));
    }

    // `old` (may be null) is retired, then `next` (may be null) started if it
    // is still the one in use.
    void replace(std::shared_ptr<MqttPublisher> old, std::string oldPrefix, std::shared_ptr<MqttPublisher> next)
    {
        {
            std::lock_guard lock(m_jobsMutex);
            m_jobs.push_back({std::move(old), std::move(oldPrefix), std::move(next)});
            if (!m_worker.joinable())
                m_worker = std::thread([this] { work(); });
        }
        m_wake.notify_all();
    }

    // Waits for every replacement asked for.
    void finish()
    {
        {
            std::lock_guard lock(m_jobsMutex);
            m_ending = true;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    // Messages a publisher did not deliver go to the one in use, under its
    // prefix; with none, events are kept in the spool and values given up.
    void take(std::vector<PublishMessage> messages, const std::string& fromPrefix)
    {
        if (messages.empty())
            return;
        std::lock_guard lock(m_mutex);
        if (m_current) {
            for (PublishMessage& message : messages)
                message.topic = withPrefix(message.topic, fromPrefix, m_prefix);
            m_current->handOver(std::move(messages));
            return;
        }
        std::vector<std::string> events;
        for (const PublishMessage& message : messages) {
            if (message.kind == MessageKind::Event)
                events.push_back(message.payload);
            else
                ++m_givenUpValues;
        }
        const SpoolKept kept = keepInSpool(m_programFolder, events);
        m_spooled += kept.kept;
        m_givenUpEvents += kept.notKept;
    }

    // What publishers gone gave up.
    void carry(const BrokerStatus& last)
    {
        std::lock_guard lock(m_mutex);
        m_givenUpValues += last.droppedValues;
        m_givenUpEvents += last.droppedEvents;
    }

    void addTo(BrokerStatus& status) const
    {
        std::lock_guard lock(m_mutex);
        status.droppedValues += m_givenUpValues;
        status.droppedEvents += m_givenUpEvents;
    }

    uint64_t spooled() const
    {
        std::lock_guard lock(m_mutex);
        return m_spooled;
    }

private:
    struct Job {
        std::shared_ptr<MqttPublisher> old;
        std::string oldPrefix;
        std::shared_ptr<MqttPublisher> next;
    };

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_jobsMutex);
                m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (job.old) {
                job.old->retire(kRetireWaitMs, true);
                std::vector<PublishMessage> left = job.old->takeUndelivered();
                carry(job.old->status());
                take(std::move(left), job.oldPrefix);
                if (job.old->abandoned())
                    MqttPublisher::keepAbandoned(job.old);
                job.old.reset();
            }
            bool inUse = false;
            {
                std::lock_guard lock(m_mutex);
                inUse = job.next && job.next == m_current;
            }
            // One replaced again before it started never connects: the job
            // that retires it hands its messages on.
            if (inUse)
                job.next->start();
        }
    }

    const std::string m_programFolder;
    mutable std::mutex m_mutex; // the publisher in use, the counts and the spool
    std::shared_ptr<MqttPublisher> m_current;
    std::string m_prefix;
    uint64_t m_givenUpValues = 0;
    uint64_t m_givenUpEvents = 0;
    uint64_t m_spooled = 0;

    std::mutex m_jobsMutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_ending = false;
    std::thread m_worker;
};

Publishing::Publishing(const ProgramState& state, LineOwner& owner, WallClock& clock, std::string programFolder)
    : m_state(state), m_owner(owner), m_clock(clock), m_programFolder(std::move(programFolder)),
      m_runStart(clock.now()), m_run(isoLocalTime(m_runStart)), m_relay(std::make_unique<Relay>(m_programFolder))
{
    m_owner.listen(*this);
}

Publishing::~Publishing()
{
    m_owner.unlisten(*this);
    finish();
}

std::string Publishing::portName() const { return configuredPortName(m_state); }

PublishTopics Publishing::topics() const { return {topicPrefixFor(m_settings, localHostName(), portName())}; }

std::string Publishing::load()
{
    PublishSettingsLoad loaded = loadPublishSettings(m_programFolder);
    apply(loaded.settings);
    return loaded.problem;
}

void Publishing::apply(const PublishSettings& settings)
{
    if (m_ended)
        return;
    std::shared_ptr<MqttPublisher> old = std::move(m_publisher);
    const std::string oldPrefix = m_topics.prefix;
    m_settings = settings;
    ++m_generation;
    if (m_settings.enabled) {
        m_topics = topics();
        const std::string port = portName();
        MqttPublisher::Identity identity;
        identity.clientId = clientIdFor(m_settings, localHostName(), port);
        identity.statusTopic = m_topics.status();
        identity.onlinePayload = statusPayload("online", port, m_runStart);
        identity.stoppedPayload = statusPayload("stopped", port, m_runStart);
        identity.offlinePayload = statusPayload("offline", port, m_runStart);
        m_publisher = std::make_shared<MqttPublisher>(m_settings, identity);
        m_publisher->setSticky(m_topics.line(), linePayload(m_state.line, false, port, m_clock.now()));
    }
    m_relay->use(m_publisher, m_topics.prefix);
    if (old || m_publisher)
        m_relay->replace(std::move(old), oldPrefix, m_publisher);
}

bool Publishing::change(const PublishSettings& settings, Prompter& prompter)
{
    if (const std::string problem = publishSettingsProblem(settings); !problem.empty()) {
        prompter.message(problem, "Publish to broker");
        return false;
    }
    if (const auto failure = savePublishSettings(m_programFolder, settings))
        prompter.message(*failure + "\nThe settings are used until the program ends.", "Publish to broker");
    if (!(settings == m_settings))
        apply(settings);
    return true;
}

void Publishing::finish()
{
    if (m_ended)
        return;
    m_atEnd = status();
    m_relay->finish();
    BrokerStatus last;
    if (std::shared_ptr<MqttPublisher> publisher = std::exchange(m_publisher, nullptr)) {
        m_relay->use(nullptr, m_topics.prefix);
        publisher->stop(kFinishFlushMs);
        if (publisher->abandoned())
            MqttPublisher::keepAbandoned(publisher);
        std::vector<PublishMessage> left = publisher->takeUndelivered();
        last = publisher->status();
        m_relay->carry(last);
        m_relay->take(std::move(left), m_topics.prefix);
        last.droppedValues = last.droppedEvents = 0; // carried
        last.waiting = 0;
    }
    m_ended = last;
}

BrokerStatus Publishing::status() const
{
    BrokerStatus s = m_publisher ? m_publisher->status() : m_ended.value_or(BrokerStatus{});
    m_relay->addTo(s);
    return s;
}

uint64_t Publishing::spooledEvents() const { return m_relay->spooled(); }

void Publishing::recorded(const HistoryEntry& entry)
{
    ++m_eventSeq;
    if (m_publisher)
        m_publisher->publish({m_topics.event(), eventPayload(entry, m_eventSeq, m_run), false, MessageKind::Event});
}

std::string Publishing::unitMessage(int unit, const LocalDateTime& now) const
{
    const DeviceRow& row = m_state.devices[static_cast<size_t>(unit)];
    const auto& values = m_lastValues[static_cast<size_t>(unit)];
    return unitPayload(m_state, unit, now, row.CommFailed || lineDown(m_state), values ? &*values : nullptr);
}

void Publishing::passRead()
{
    const LocalDateTime now = m_clock.now();
    const int units = std::clamp<int>(m_state.conditions.UnitCount, 1, kMaxUnits);
    // Only values read on the line as it is open now are new: a unit that has
    // not answered since a loss keeps those it had, with their time.
    for (int unit = 0; unit < units; ++unit) {
        const DeviceRow& row = m_state.devices[static_cast<size_t>(unit)];
        if (!lineDown(m_state) && !row.CommFailed && !row.NeverRead && pvSvReadSinceOpen(row))
            m_lastValues[static_cast<size_t>(unit)] = UnitValues{unitValuesJson(m_state, unit), now};
    }
    if (!m_publisher)
        return;
    for (int unit = 0; unit < units; ++unit)
        m_publisher->publish({m_topics.unit(unit), unitMessage(unit, now), true, MessageKind::Value});
}

void Publishing::lineChanged(const LineState& line, bool lost)
{
    if (!m_publisher)
        return;
    const LocalDateTime now = m_clock.now();
    m_publisher->setSticky(m_topics.line(), linePayload(line, lost, portName(), now));
    if (line.Status == LineStatus::Up)
        return;
    // No pass is read while the line is down: every unit's retained message
    // says so now, not when the line is back.
    const int units = std::clamp<int>(m_state.conditions.UnitCount, 1, kMaxUnits);
    for (int unit = 0; unit < units; ++unit) {
        const auto& values = m_lastValues[static_cast<size_t>(unit)];
        m_publisher->publish({m_topics.unit(unit), unitPayload(m_state, unit, now, true, values ? &*values : nullptr),
                              true, MessageKind::Value});
    }
}

} // namespace vantrel
