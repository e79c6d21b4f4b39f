// What happened on the line, told to whoever shows it. The line's owner and
// the request procedures report through this interface and nothing else: they
// touch no window and show no box; the window side decides what to draw and
// which message to give.
#pragma once

#include "core/program_state.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// The kind of job the line's owner holds (PendingJob). A cancel is not a job:
// it names the job it ends.
enum class PendingJobValue : int16_t {
    None = 0,
    Write = 1,        // the single write of a setting or an operation
    Send = 2,         // the transfer dialog's whole-unit send
    Receive = 3,      // the transfer dialog's whole-unit receive
    Copy = 5,         // the unit-to-unit copy through the units
    SettingsRead = 6, // a unit's settings, received when it is first chosen
    StartupRead = 7,  // the monitor of every unit and unit 0's settings at start-up
};

// Whether the line is handed over to the polling and the jobs: not before the
// start-up read has ended. Who uses it then is the owner's job, not a mode.
enum class CommModeValue : int16_t { NotConnected = 0, Connected = 1 };

// One job as it was submitted: it carries its own units from then on.
struct LineJob {
    uint32_t id = 0; // 0: no job
    PendingJobValue kind = PendingJobValue::None;
    int16_t unit = 0;         // received from or sent to; a copy's source
    int16_t destination = -1; // a copy's destination
};

// How a whole-unit job ended.
enum class TransferResult : int16_t {
    Done = 0,       // every item was answered (a refused item counts as answered)
    Stopped = 1,    // cancelled between two items (STOP, Cancel, the end of the program)
    Shutdown = 2,   // a pattern write was refused: the program is ending
    Incomplete = 3, // some item got no answer (silent unit, bad replies, the line lost)
    OutOfRange = 4, // the store holds values the unit would refuse: nothing was sent
};

// What the unit did with the items of one direction.
struct ItemCounts {
    int acknowledged = 0;
    int refused = 0;    // NAK
    int unanswered = 0; // no reply, ESC or a garbled reply
    int total() const { return acknowledged + refused + unanswered; }
};

struct JobOutcome {
    LineJob job;
    TransferResult result = TransferResult::Done;
    ItemCounts received; // receives, and a copy's first half
    ItemCounts sent;     // sends, and a copy's second half
    std::string refusal; // OutOfRange: what the user is told, naming the values
};

// A job a dialog submitted, followed through the line's events: its id
// while it is held, how it ended once it has.
struct OwnJob {
    uint32_t id = 0; // 0: none held
    std::optional<JobOutcome> last;

    void submitted(uint32_t jobId)
    {
        id = jobId;
        last.reset();
    }
    bool is(const LineJob& job) const { return id != 0 && job.id == id; }
    // True when `outcome` ends this job, which is then kept as the last.
    bool ended(const JobOutcome& outcome)
    {
        if (!is(outcome.job))
            return false;
        id = 0;
        last = outcome;
        return true;
    }
};

// How a write ended: each ends once, with one of these.
enum class WriteEnd : int16_t {
    Done,      // acknowledged
    Refused,   // NAK: the unit would not take it
    GivenUp,   // no answer on a few ticks running
    Dropped,   // the line went down under it, the program ended, or an item no window offers
    Replaced,  // a newer write to the same unit and item came while it waited
    Cancelled, // the operator took it back while it waited
};

class LineEvents {
public:
    virtual ~LineEvents() = default;

    // Monitor values were read: a pass over every unit, or a long cycle's
    // once-a-second show of what it has.
    virtual void monitorRead() {}
    // Every connected unit's monitor items were asked once more: a polling
    // pass ended (or the start-up read). Told before that pass's monitorRead.
    virtual void passRead() {}
    // A unit's status word was stored (the alarm and event check follows it).
    virtual void statusRead(int unit) { (void)unit; }
    // Settings of the unit in the store were replaced from the line.
    virtual void settingsChanged(int unit) { (void)unit; }

    // The write was queued (write.Id names it from now on).
    virtual void writeQueued(const WriteRequest& write) { (void)write; }
    // The write goes on the wire now ("During setting value update").
    virtual void writeStarted(const WriteRequest& write) { (void)write; }
    // It has ended and left the queue, once (Done with RefreshAfterWrite: the
    // setting window shows what the unit took).
    virtual void writeEnded(const WriteRequest& write, WriteEnd end)
    {
        (void)write;
        (void)end;
    }

    // The line went down or came back, or why it is down changed. `lost`: it
    // was up until now (a box is due).
    virtual void lineChanged(const LineState& line, bool lost)
    {
        (void)line;
        (void)lost;
    }

    virtual void jobStarted(const LineJob& job) { (void)job; }
    // `text`: what the job is at ("Reading unit 3 (Kiln): patterns"), empty for nothing.
    virtual void jobProgress(const LineJob& job, int value, int maximum, const std::string& text)
    {
        (void)job;
        (void)value;
        (void)maximum;
        (void)text;
    }
    virtual void jobEnded(const JobOutcome& outcome) { (void)outcome; }
};

// Tells every listener, in the order they came.
class EventFanout final : public LineEvents {
public:
    void add(LineEvents& listener) { m_listeners.push_back(&listener); }
    void remove(LineEvents& listener) { std::erase(m_listeners, &listener); }

    // Where the listeners are told: by default at once, on the caller's
    // thread. A line run by a thread of its own posts each event, its
    // arguments copied, to the thread the windows live on.
    using Post = std::function<void(std::function<void()>)>;
    void setPost(Post post) { m_post = std::move(post); }

    void monitorRead() override
    {
        tell([](LineEvents& e) { e.monitorRead(); });
    }
    void passRead() override
    {
        tell([](LineEvents& e) { e.passRead(); });
    }
    void statusRead(int unit) override
    {
        tell([=](LineEvents& e) { e.statusRead(unit); });
    }
    void settingsChanged(int unit) override
    {
        tell([=](LineEvents& e) { e.settingsChanged(unit); });
    }
    void writeQueued(const WriteRequest& write) override
    {
        tell([=](LineEvents& e) { e.writeQueued(write); });
    }
    void writeStarted(const WriteRequest& write) override
    {
        tell([=](LineEvents& e) { e.writeStarted(write); });
    }
    void writeEnded(const WriteRequest& write, WriteEnd end) override
    {
        tell([=](LineEvents& e) { e.writeEnded(write, end); });
    }
    void lineChanged(const LineState& line, bool lost) override
    {
        tell([=](LineEvents& e) { e.lineChanged(line, lost); });
    }
    void jobStarted(const LineJob& job) override
    {
        tell([=](LineEvents& e) { e.jobStarted(job); });
    }
    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override
    {
        tell([=](LineEvents& e) { e.jobProgress(job, value, maximum, text); });
    }
    void jobEnded(const JobOutcome& outcome) override
    {
        tell([=](LineEvents& e) { e.jobEnded(outcome); });
    }

private:
    // Every event's arguments are captured by value: a posted one outlives the call.
    template <class F> void tell(F f)
    {
        if (m_post)
            m_post([this, f] { each(f); });
        else
            each(f);
    }
    template <class F> void each(const F& f)
    {
        // A listener may leave while it is told (a window closing on an event).
        const std::vector<LineEvents*> listeners = m_listeners;
        for (LineEvents* listener : listeners)
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                f(*listener);
    }

    std::vector<LineEvents*> m_listeners;
    Post m_post;
};

} // namespace vantrel
