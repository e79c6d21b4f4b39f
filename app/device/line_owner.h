// The line's owner: what runs on the line next, for which unit, and how it is
// cancelled. Windows submit the single write and the whole-unit jobs here;
// the polling tick asks next() what to run; the runners (the tick, the
// transfer and copy jobs, the on-demand and start-up reads) start and finish
// their job here and ask between two requests whether it was stopped. Every
// change is told through LineEvents.
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"
#include "device/line_health.h"
#include "platform/host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr const char* kTransferRunningMessage =
    "A transfer of setting values is running. Try again when it has ended.";
inline constexpr const char* kWriteWaitingMessage =
    "A setting value is still being written to a unit. Try again when it has ended.";
inline constexpr const char* kWriteQueueFullMessage =
    "64 setting values are waiting to be written. Try again when some have been sent, or cancel some of them.";

// Why a write or job cannot be queued now.
enum class LineRefusal : int16_t {
    None,
    LineDown,     // nothing can reach the units; a write would only wait
    JobHeld,      // a send, receive, copy or settings read is queued or running
    WriteWaiting, // a whole-unit job would start before a waiting write was sent
    QueueFull,    // kWriteQueueLimit writes wait already
};

// Writes waiting at most; beyond it a new one is refused.
inline constexpr int kWriteQueueLimit = 64;
// Ticks a write is sent without an answer before it is given up.
inline constexpr int16_t kWriteAttempts = 3;

// What the polling tick does next.
enum class TickWork : int16_t { Nothing, Poll, Job };

class LineOwner {
public:
    explicit LineOwner(ProgramState& state);
    LineOwner(const LineOwner&) = delete;
    LineOwner& operator=(const LineOwner&) = delete;

    // Everything the line does is told to every listener.
    LineEvents& events() { return m_events; }
    // Events posted to the windows' thread instead of told at once (a line
    // run by a thread of its own).
    void postEvents(EventFanout::Post post) { m_events.setPost(std::move(post)); }
    void listen(LineEvents& listener) { m_events.add(listener); }
    // Where the line's turns (lost, opened) are kept among its frames. Set before the line starts.
    void setLineHealth(LineHealth* health) { m_health = health; }
    void unlisten(LineEvents& listener) { m_events.remove(listener); }

    CommModeValue mode() const { return m_mode; }
    void setMode(CommModeValue mode) { m_mode = mode; }

    // The kind of job held: Write while a write waits, the job's kind
    // while one is queued or running, else None.
    PendingJobValue pendingJob() const;

    // --- Writes: queued in order, each with an id, each ending once through
    // writeEnded. A newer write to the same unit and item replaces a waiting
    // one (not the one on the wire). The line takes a copy of the next one
    // (takeWrite) and tells how its request went (writeTried).
    LineRefusal writeRefusal() const;
    LineRefusal submitWrite(const WriteRequest& write);
    // The same, telling the user why not. The write's id, 0 when refused.
    uint32_t submitWrite(const WriteRequest& write, Prompter& prompter);
    // The id the last accepted write got.
    uint32_t lastWriteId() const { return m_lastWriteId; }
    // Whether a write would be taken now, telling the user why not.
    bool checkWriteAllowed(Prompter& prompter) const;
    bool writesWaiting() const { return !m_writes.empty(); }
    // Every write not ended yet, in the order queued (the one on the wire too).
    std::vector<WriteRequest> writes() const;
    // The newest write not ended yet; null for none.
    const WriteRequest* pendingWrite() const { return m_writes.empty() ? nullptr : &m_writes.back().write; }
    const WriteRequest* findWrite(uint32_t id) const;
    // The write on the wire now, 0 for none.
    uint32_t writeOnWire() const { return m_onWire; }
    // Ends a waiting write as Cancelled. False when it is on the wire or has ended.
    bool cancelWrite(uint32_t id);
    // Ends the write `id` (nothing when it has ended already).
    void endWrite(uint32_t id, WriteEnd end);
    // Ends every write not ended yet (the program is closing, the line is down).
    void dropWrites();

    // The line's side. The next write to send, a copy marked on the wire:
    // the first waiting write of each unit is a candidate (a unit's writes
    // keep their order), one not tried yet before one that went unanswered.
    std::optional<WriteRequest> takeWrite();
    // Its request ended: `end` when it was answered (Done, Refused) or
    // cannot be sent (Dropped); nullopt for no answer, so it waits for its
    // next attempt, or is given up after kWriteAttempts.
    void writeTried(uint32_t id, std::optional<WriteEnd> end);

    // --- Whole-unit jobs: one at a time. Refused while another is held, and
    // (all but the reads) while a write still waits on an open line.
    LineRefusal jobRefusal(PendingJobValue kind) const;
    // The job's id, 0 when refused.
    uint32_t submit(PendingJobValue kind, int unit, int destination = -1);
    uint32_t submit(PendingJobValue kind, int unit, int destination, Prompter& prompter);
    // The job queued or running; null for none.
    const LineJob* heldJob() const { return m_job ? &*m_job : nullptr; }
    bool jobRunning() const { return m_job && m_running; }
    // Ends the job `id` only: a queued one at once, a running one at its next
    // request. False when no such job is held (it has ended already).
    bool cancel(uint32_t id);
    // The runner's check between two requests.
    bool stopRequested(const LineJob& job) const;
    bool stopRequested(uint32_t id) const;
    // The runner takes the job (it must be the one held) and gives it back.
    void start(const LineJob& job);
    void finish(const JobOutcome& outcome);
    // Progress of the running job, told as events.
    void progress(const LineJob& job, int value, int maximum, const std::string& text = {});

    // --- The end of the program: every job ends between two requests and
    // nothing new is queued or sent.
    void requestQuit();
    bool quitRequested() const { return m_quit; }

    // --- The port and the line's state (ProgramState::line is its record).
    bool portOpened() const { return m_portOpened; }
    // The port opened (at start-up or again): requests go out.
    void lineUp();
    // Every connected unit is marked failed, nothing is sent until lineUp, and
    // the waiting writes are dropped (they would go out long after they were given).
    // True when the line was up before.
    bool lineDown(LineStatus status, const std::string& reason);
    // Why a line that is down stays down, as the latest attempt found.
    void setLineReason(const std::string& reason);

    TickWork next() const;

private:
    ProgramState& m_state;
    LineHealth* m_health = nullptr;
    EventFanout m_events;
    CommModeValue m_mode = CommModeValue::NotConnected;
    struct Queued {
        WriteRequest write;
        uint64_t unansweredAt = 0; // m_unanswered when it last went unanswered; 0: not yet
    };
    std::vector<Queued>::iterator findQueued(uint32_t id);
    std::vector<Queued> m_writes;
    uint64_t m_unanswered = 0;
    uint32_t m_onWire = 0;
    uint32_t m_lastWriteId = 0;
    std::optional<LineJob> m_job;
    bool m_running = false;
    bool m_cancelRequested = false;
    uint32_t m_lastId = 0;
    bool m_quit = false;
    bool m_portOpened = false;
};

// What the user is told for a refusal; empty for None.
std::string refusalMessage(const ProgramState& state, LineRefusal refusal);

} // namespace vantrel
