// The line's owner: what runs on the line next, for which unit, and how it is
// cancelled. Windows submit the single write and the whole-unit jobs here;
// the polling tick asks next() what to run; the runners (the tick, the
// transfer and copy jobs, the on-demand and start-up reads) start and finish
// their job here and ask between two requests whether it was stopped. Every
// change is told through LineEvents.
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"
#include "platform/host.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kTransferRunningMessage =
    "A transfer of setting values is running. Try again when it has ended.";
inline constexpr const char* kWriteWaitingMessage =
    "A setting value is still being written to a unit. Try again when it has ended.";

// Why a write or job cannot be queued now.
enum class LineRefusal : int16_t {
    None,
    LineDown,     // nothing can reach the units; a write would only wait
    JobHeld,      // a send, receive, copy or settings read is queued or running
    WriteWaiting, // a whole-unit job would start before a waiting write was sent
};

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
    void unlisten(LineEvents& listener) { m_events.remove(listener); }

    CommModeValue mode() const { return m_mode; }
    void setMode(CommModeValue mode) { m_mode = mode; }

    // The kind of job held: Write while a single write waits, the job's kind
    // while one is queued or running, else None.
    PendingJobValue pendingJob() const;

    // --- The single write: one slot, a newer write replaces a waiting one.
    LineRefusal writeRefusal() const;
    LineRefusal submitWrite(const WriteRequest& write);
    // The same, telling the user why not. True when queued.
    bool submitWrite(const WriteRequest& write, Prompter& prompter);
    // Whether a write would be taken now, telling the user why not.
    bool checkWriteAllowed(Prompter& prompter) const;
    // The write waiting for the tick; null for none.
    WriteRequest* pendingWrite() { return m_write ? &*m_write : nullptr; }
    const WriteRequest* pendingWrite() const { return m_write ? &*m_write : nullptr; }
    // The write leaves its slot.
    void endWrite(WriteEnd end);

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
    // a waiting write is dropped (it would go out long after it was given).
    // True when the line was up before.
    bool lineDown(LineStatus status, const std::string& reason);
    // Why a line that is down stays down, as the latest attempt found.
    void setLineReason(const std::string& reason);

    TickWork next() const;

private:
    ProgramState& m_state;
    EventFanout m_events;
    CommModeValue m_mode = CommModeValue::NotConnected;
    std::optional<WriteRequest> m_write;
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
