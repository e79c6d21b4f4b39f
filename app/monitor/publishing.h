// The program's publishing to a broker, as one piece: its settings, the
// publisher while it is switched on, and what it is fed: each unit's values
// after every polling pass, each recorded alarm and time-signal edge, and the line's
// state. Runs where the line's events are told (the windows' thread); only
// queues, never waits for the network: a publisher replaced by new settings
// is retired by a thread of its own, which hands what it did not deliver to
// its successor (or to the spool when publishing is switched off).
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"
#include "device/line_owner.h"
#include "monitor/alarm_history.h"
#include "monitor/mqtt_publisher.h"
#include "monitor/publish_messages.h"
#include "monitor/publish_settings.h"
#include "platform/host.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

class Publishing final : public LineEvents {
public:
    Publishing(const ProgramState& state, LineOwner& owner, WallClock& clock, std::string programFolder);
    ~Publishing() override; // finish()
    Publishing(const Publishing&) = delete;
    Publishing& operator=(const Publishing&) = delete;

    // Reads the settings files and starts publishing when they say so. The
    // problem found in them, empty for none (publishing then stays off).
    std::string load();
    // Uses new settings from now on: the publisher is stopped and, when they
    // are switched on, started again with them. The caller has saved them.
    void apply(const PublishSettings& settings);
    // The settings dialog's OK: a problem is told and nothing changes (false);
    // else they are saved (a failed save is told: they hold until the end) and
    // used when they differ from those in use.
    bool change(const PublishSettings& settings, Prompter& prompter);
    // The program ends: publishers being replaced are waited for, the one in
    // use sends what it can for a second, and the events still undelivered
    // are kept in the spool for the next start. Publishing is off afterwards.
    void finish();

    const PublishSettings& settings() const { return m_settings; }
    bool running() const { return m_publisher != nullptr; }
    // Off while publishing is off (with what was given up); Stopped after finish().
    BrokerStatus status() const;
    // As it was when finish() began (the state and what was waiting then); nullopt before.
    const std::optional<BrokerStatus>& statusAtEnd() const { return m_atEnd; }
    // Events kept in the spool for the next start (by finish(), or when
    // publishing was switched off with events undelivered).
    uint64_t spooledEvents() const;
    // This run of the program, as every event and the status carry it: when it started.
    const std::string& run() const { return m_run; }
    // The topics in use with the current settings.
    PublishTopics topics() const;
    // Counts every change of settings, so a window can tell a new refusal from one it told.
    int generation() const { return m_generation; }

    int unitCount() const { return m_state.conditions.UnitCount; }
    // The program's name of the port the line uses ("COM1").
    std::string portName() const;

    // PollingCycle::historyRecorded.
    void recorded(const HistoryEntry& entry);

    // LineEvents
    void passRead() override;
    void lineChanged(const LineState& line, bool lost) override;

private:
    class Relay;
    // A unit's message: failed while the line is down, with the values last
    // read on a line that was up (and when).
    std::string unitMessage(int unit, const LocalDateTime& now) const;

    const ProgramState& m_state;
    LineOwner& m_owner;
    WallClock& m_clock;
    std::string m_programFolder;
    PublishSettings m_settings;
    PublishTopics m_topics;
    LocalDateTime m_runStart;
    std::string m_run;
    std::shared_ptr<MqttPublisher> m_publisher;
    std::unique_ptr<Relay> m_relay;
    std::optional<BrokerStatus> m_ended; // after finish()
    std::optional<BrokerStatus> m_atEnd;
    std::array<std::optional<UnitValues>, kMaxUnits> m_lastValues;
    uint64_t m_eventSeq = 0;
    int m_generation = 0;
};

} // namespace vantrel
