// The messages waiting for the broker: bounded, in the order they were made.
// When it is full the oldest value message goes first; an event goes only
// when no value message is left to give up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

enum class MessageKind : uint8_t {
    Value, // a unit's retained values: the next pass sends newer ones
    Event, // an alarm or time-signal edge: sent once, never replaced
};

struct PublishMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
    MessageKind kind = MessageKind::Value;
    uint64_t seq = 0; // the queue's own order
};

class PublishQueue {
public:
    explicit PublishQueue(std::size_t limit) : m_limit(limit < 1 ? 1 : limit) {}

    // False when the message itself was given up (the queue is full of events
    // and it is a value, or the limit is reached by events alone).
    bool push(PublishMessage message);
    // The oldest message, taken out.
    std::optional<PublishMessage> pop();
    // Messages taken out and not delivered go back in their old places,
    // before everything pushed since (they are older).
    void giveBack(std::vector<PublishMessage> messages);
    // Messages of another queue (a publisher being replaced, the spool of the
    // last run) go before everything queued, in the order given. Past the
    // limit values are given up first, then the oldest events.
    void putFirst(std::vector<PublishMessage> messages);
    // Counts a message that was taken out and cannot be sent as given up.
    void giveUp(const PublishMessage& message);
    // Everything queued, taken out: events first, each kind in its order.
    std::vector<PublishMessage> takeAll();

    std::size_t size() const { return m_values.size() + m_events.size(); }
    bool empty() const { return size() == 0; }
    std::size_t limit() const { return m_limit; }
    uint64_t droppedValues() const { return m_droppedValues; }
    uint64_t droppedEvents() const { return m_droppedEvents; }

private:
    void dropOldest(); // a value while there are any, else an event
    void makeRoom();

    std::size_t m_limit;
    std::deque<PublishMessage> m_values;
    std::deque<PublishMessage> m_events;
    // Pushes count up from the middle, putFirst down from it.
    static constexpr uint64_t kMiddleSeq = uint64_t{1} << 62;
    uint64_t m_nextSeq = kMiddleSeq;
    uint64_t m_frontSeq = kMiddleSeq - 1;
    uint64_t m_droppedValues = 0;
    uint64_t m_droppedEvents = 0;
};

} // namespace vantrel
