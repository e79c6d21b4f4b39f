#include "monitor/publishing.h"

#include "device/port_device.h"

namespace vantrel {

Publishing::Publishing(const ProgramState& state, LineOwner& owner, WallClock& clock, std::string programFolder)
    : m_state(state), m_owner(owner), m_clock(clock), m_programFolder(std::move(programFolder))
{
    m_owner.listen(*this);
}

Publishing::~Publishing()
{
    m_owner.unlisten(*this);
    m_publisher.reset();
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
    m_publisher.reset();
    m_settings = settings;
    ++m_generation;
    if (!m_settings.enabled)
        return;
    m_topics = topics();
    const LocalDateTime now = m_clock.now();
    const std::string port = portName();
    MqttPublisher::Identity identity;
    identity.clientId = clientIdFor(m_settings, localHostName(), port);
    identity.statusTopic = m_topics.status();
    identity.onlinePayload = statusPayload("online", port, now);
    identity.stoppedPayload = statusPayload("stopped", port, now);
    identity.offlinePayload = statusPayload("offline", port, now);
    m_publisher = std::make_unique<MqttPublisher>(m_settings, identity);
    m_publisher->setSticky(m_topics.line(), linePayload(m_state.line, false, port, now));
    m_publisher->start();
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

BrokerStatus Publishing::status() const
{
    if (!m_publisher)
        return {};
    return m_publisher->status();
}

void Publishing::recorded(const HistoryEntry& entry)
{
    ++m_eventSeq;
    if (m_publisher)
        m_publisher->publish({m_topics.event(), eventPayload(entry, m_eventSeq), false, MessageKind::Event});
}

void Publishing::passRead()
{
    if (!m_publisher)
        return;
    const LocalDateTime now = m_clock.now();
    const int units = std::clamp<int>(m_state.conditions.UnitCount, 1, kMaxUnits);
    for (int unit = 0; unit < units; ++unit)
        m_publisher->publish({m_topics.unit(unit), unitPayload(m_state, unit, now), true, MessageKind::Value});
}

void Publishing::lineChanged(const LineState& line, bool lost)
{
    if (m_publisher)
        m_publisher->setSticky(m_topics.line(), linePayload(line, lost, portName(), m_clock.now()));
}

} // namespace vantrel
