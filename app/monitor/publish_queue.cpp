/*
 * Keeps value and event messages in two deques, each sorted by a sequence number the queue
 * assigns, and pop merges them back into one oldest-first stream. Pushes number upward from the
 * middle of the range and putFirst numbers downward from it, so handed-over messages sort before
 * anything pushed. giveBack reinserts taken messages under their old numbers. Going past the limit
 * drops the oldest value first, and an event only when no value is queued; each loss is counted.
 */
#include "monitor/publish_queue.h"

#include <algorithm>

namespace vantrel {

namespace {

// The deque must already be sorted by seq. lower_bound finds the first entry that is not older, so
// a returned message lands just before everything newer.
void insertInOrder(std::deque<PublishMessage>& queue, PublishMessage message)
{
    const auto at = std::lower_bound(queue.begin(), queue.end(), message.seq,
                                     [](const PublishMessage& m, uint64_t seq) { return m.seq < seq; });
    queue.insert(at, std::move(message));
}

} // namespace

bool PublishQueue::push(PublishMessage message)
{
    if (size() >= m_limit) {
        // The queue is full and holds only events, so a value would be first to go anyway. The new
        // value is refused instead of displacing an event.
        if (message.kind == MessageKind::Value && m_values.empty()) {
            ++m_droppedValues;
            return false;
        }
        // Otherwise the oldest message is dropped to make room: a value if any is queued, else the
        // oldest event. This holds even when the new message is an event.
        makeRoom();
    }
    message.seq = m_nextSeq++;
    (message.kind == MessageKind::Event ? m_events : m_values).push_back(std::move(message));
    return true;
}

void PublishQueue::dropOldest()
{
    if (!m_values.empty()) {
        m_values.pop_front();
        ++m_droppedValues;
    } else {
        m_events.pop_front();
        ++m_droppedEvents;
    }
}

void PublishQueue::makeRoom()
{
    while (size() >= m_limit)
        dropOldest();
}

std::optional<PublishMessage> PublishQueue::pop()
{
    std::deque<PublishMessage>* from = nullptr;
    // Takes whichever front has the smaller seq. The value front is taken only when it is strictly
    // older or there are no events.
    if (!m_values.empty() && (m_events.empty() || m_values.front().seq < m_events.front().seq))
        from = &m_values;
    else if (!m_events.empty())
        from = &m_events;
    if (!from)
        return std::nullopt;
    PublishMessage message = std::move(from->front());
    from->pop_front();
    return message;
}

void PublishQueue::giveBack(std::vector<PublishMessage> messages)
{
    for (PublishMessage& message : messages) {
        if (size() >= m_limit) {
            // Older than everything queued: a value given back is the one to drop.
            if (message.kind == MessageKind::Value) {
                ++m_droppedValues;
                continue;
            }
            // Among events alone the oldest goes, as for a push: that may be this one.
            if (m_values.empty() && message.seq < m_events.front().seq) {
                ++m_droppedEvents;
                continue;
            }
            makeRoom();
        }
        // The message keeps the seq it had, so it sits among newer messages where it was before it
        // was popped.
        insertInOrder(message.kind == MessageKind::Event ? m_events : m_values, std::move(message));
    }
}

void PublishQueue::putFirst(std::vector<PublishMessage> messages)
{
    // Walking backwards with a falling counter gives the first message the lowest seq. For [a,b],
    // b gets kMiddleSeq-1 and a gets one less, and pushing each to the front leaves a first.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        it->seq = m_frontSeq--;
        (it->kind == MessageKind::Event ? m_events : m_values).push_front(std::move(*it));
    }
    // Trimming comes after insertion, so dropOldest may discard values that were just put first
    // before touching any queued event.
    while (size() > m_limit)
        dropOldest();
}

void PublishQueue::giveUp(const PublishMessage& message)
{
    ++(message.kind == MessageKind::Event ? m_droppedEvents : m_droppedValues);
}

std::vector<PublishMessage> PublishQueue::takeAll()
{
    std::vector<PublishMessage> all;
    all.reserve(size());
    // Events come out first, then values, each already in seq order. The moved-from deques are
    // cleared afterwards.
    for (auto* from : {&m_events, &m_values})
        for (PublishMessage& message : *from)
            all.push_back(std::move(message));
    m_events.clear();
    m_values.clear();
    return all;
}

} // namespace vantrel
