// File permissions do not bind root, and CI runs as root. A check that needs
// them runs here in a forked child that, under root, first hands `folder` to
// the unprivileged user nobody and becomes that user; as anyone else it runs
// as it is. The child's test failures come back as this assertion's failure.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::test {

// Runs `check` in a forked child and reads back, through a pipe, the text of each failure it
// reported; exit code 3 means the child could not drop its rights, and 4 means it could not write
// that text.
inline ::testing::AssertionResult passesAsUnprivilegedUser(const std::filesystem::path& folder,
                                                           const std::function<void()>& check)
{
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        // lchown changes a symbolic link itself rather than its target, so links inside `folder`
        // hand nothing outside it to nobody.
        if (::lchown(folder.c_str(), kNobody, kNobody) != 0)
            return ::testing::AssertionFailure() << "cannot hand " << folder << " to user " << kNobody;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0)
                return ::testing::AssertionFailure() << "cannot hand " << entry.path() << " to user " << kNobody;
    }
    int report[2];
    if (::pipe(report) != 0)
        return ::testing::AssertionFailure() << "pipe failed";
    // Flushes stdio first so output still buffered in the parent is not written a second time by
    // the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) {
        ::close(report[0]);
        // Supplementary groups and the group go first, because once the user is nobody the process
        // may no longer change them.
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                     ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(3);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            // Only failures raised on this thread are caught; ones from threads that `check`
            // starts are not.
            check();
        }
        std::string failures;
        for (int i = 0; i < results.size(); ++i) {
            const auto& r = results.GetTestPartResult(i);
            if (r.failed())
                failures += std::string(r.file_name() ? r.file_name() : "?") + ":" + std::to_string(r.line_number()) +
                            ": " + r.message() + "\n";
        }
        // Loops over partial writes; a write that blocks on a full pipe goes on once the parent
        // reads.
        for (size_t at = 0; at < failures.size();) {
            const ssize_t n = ::write(report[1], failures.data() + at, failures.size() - at);
            if (n <= 0)
                ::_exit(4);
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string failures;
    char buffer[4096];
    // Reads to end of file before waitpid, or a child stuck on a full pipe would never exit.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        failures.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    // A child ended by a signal does not count as exited.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return ::testing::AssertionFailure() << "the unprivileged child did not finish";
    if (WEXITSTATUS(status) == 3)
        return ::testing::AssertionFailure() << "the child could not become user " << kNobody;
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "the unprivileged child ended with " << WEXITSTATUS(status);
    if (!failures.empty())
        return ::testing::AssertionFailure() << "as an unprivileged user:\n" << failures;
    return ::testing::AssertionSuccess();
}

} // namespace vantrel::test
