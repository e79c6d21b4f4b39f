// Waiting in tests for an event, never for a fixed time: a condition is polled
// until it holds or a generous deadline passes, and the deadline only turns a
// hang into a failure (how long something took is for bench/).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace vantrel::test {

// Whether `condition()` came true before `deadline` passed.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds deadline,
               std::chrono::milliseconds every = std::chrono::milliseconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(every);
    }
}

// Waits for the child `pid` to end and puts its status in `status`; one that
// is still running at `deadline` is killed and fails the assertion.
inline ::testing::AssertionResult endsWithin(pid_t pid, std::chrono::milliseconds deadline, int& status)
{
    pid_t ended = 0;
    const bool done = waitUntil([&] { return (ended = ::waitpid(pid, &status, WNOHANG)) != 0; }, deadline);
    if (done && ended == pid)
        return ::testing::AssertionSuccess();
    if (done)
        return ::testing::AssertionFailure() << "waitpid(" << pid << ") failed";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "process " << pid << " did not end within " << deadline.count()
                                         << " ms; killed";
}

} // namespace vantrel::test
