// Vantrel itself, headless, in a fresh program folder against simulated units:
// what it leaves in its history file, its CSV log and on the line.
#include "file_bytes.h"
#include "program_run.h"
#include "sim_process.h"
#include "temp_folder.h"
#include "test_skip.h"
#include "wait.h"

#include "codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantrel::test;
using namespace std::chrono_literals;

namespace {

void patchBytes(const fs::path& p, size_t offset, const std::string& bytes)
{
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The simulator's log of what the program sent, complete: the simulator
// serves its line in order, so once it has logged a request of ours sent
// after the program ended, every earlier byte has been handled. Ours goes to
// an address with no unit (logged as unit -1), which the program never uses.
size_t programRequestsLogged(const SimProcess& sim)
{
    TtyClient line(sim.path());
    line.write(kv310sim::buildRequest(kv310sim::kFirstAddress + 31, kv310sim::kCmdRead, "0080", ""));
    const auto ours = [&] {
        const auto log = sim.logEntries();
        return !log.empty() && log.back().unit == -1;
    };
    EXPECT_TRUE(waitUntil(ours, 30s)) << "the simulator did not log the closing request";
    return sim.logLines().size() - 1;
}

// Whether this process may make a mount namespace and mount in it (root in CI).
bool canMountInANamespace()
{
    const pid_t pid = fork();
    if (pid == 0) {
        const bool ok = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        mount("/tmp", "/tmp", nullptr, MS_BIND, nullptr) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program in `folder`, which its own mount namespace shows read-only;
// stderr to `errors`.
pid_t startOnReadOnlyFolder(const fs::path& folder, const fs::path& errors, const std::string& script)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(124);
        if (chdir(folder.c_str()) != 0 || !freopen(errors.c_str(), "w", stderr))
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = (folder / "Vantrel").string();
        execl(program.c_str(), program.c_str(), "--unpaced-line", "--operator-script", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

} // namespace

TEST(Vantrel, RunsHeadlessAndLeavesHistoryLogAndRequests)
{
    TempFolder folder("vantrel-e2e");
    const fs::path dir = folder.path();
    SimProcess sim({"--units", "2"});
    const size_t setupRequests = prepareProgramFolder(folder, sim);
    ASSERT_FALSE(HasFailure());

    // No settings read at start; logging running with the default name.
    patchBytes(dir / "KV3INIT.DAT", 6, std::string("\x01\x00", 2));
    patchBytes(dir / "KV3CHART.DAT", 133 * 4, std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00", 10));

    const pid_t pid = startProgram(dir);
    ASSERT_GT(pid, 0);
    // Wait for what a running program produces, then end it like a closed session.
    auto csvLines = [&] {
        auto logs = filesIn(dir / "Logging");
        if (logs.empty())
            return size_t{0};
        const std::string text = readBytes(logs.front());
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    EXPECT_TRUE(waitUntil([&] { return csvLines() >= 4 && sim.logLines().size() >= setupRequests + 2 * 22; }, 60s))
        << "no four log lines and two polling passes";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // History: the header and alarm 1 of unit 0 under its name.
    const auto histories = filesIn(dir / "History");
    ASSERT_EQ(histories.size(), 1u);
    const std::string history = readBytes(histories[0]);
    EXPECT_EQ(history.rfind("\"KV-310 Alarm history\",\"    Data  : \",", 0), 0u) << history;
    EXPECT_NE(history.find("\r\n\"Time\",\"Channel\",\"Contain\"\r\n"), std::string::npos);
    EXPECT_NE(history.find("\"" + seededName(0) + "\",\"Alarm 1(P.END) was turned on.\"\r\n"), std::string::npos)
        << history;

    // CSV: two header lines, then lines of 66 quoted fields.
    const auto logs = filesIn(dir / "Logging");
    ASSERT_EQ(logs.size(), 1u);
    std::istringstream csv(readBytes(logs[0]));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "\"PV of KV-310 \"\r");
    std::getline(csv, line);
    const std::string unit0 = seededName(0);
    EXPECT_EQ(line.rfind("\"Date\",\"Recording time\",\"SV" + unit0 + "\",\"PV" + unit0 + "\"", 0), 0u) << line;
    int dataLines = 0;
    while (std::getline(csv, line)) {
        ++dataLines;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 65) << line;
    }
    EXPECT_GE(dataLines, 2);

    // The line: monitor reads of both units, in order, and nothing else.
    const auto log = sim.logEntries();
    ASSERT_GT(log.size(), setupRequests + 22);
    const char* items[] = {"0080", "0081", "0082", "0083", "0084", "0085", "0086", "0087", "0088", "000C", "003F"};
    for (size_t i = 0; i < 22; ++i) {
        const auto& e = log[setupRequests + i];
        EXPECT_EQ(e.unit, static_cast<int>(i / 11));
        EXPECT_EQ(e.item, items[i % 11]);
        EXPECT_EQ(e.reply, "ACK");
    }
    for (size_t i = setupRequests; i < log.size(); ++i)
        EXPECT_EQ(log[i].command, "20") << "only reads were asked for";
}

// With the settings read at start, the first alarm is seen by the start-up
// read, before the polling begins: its history line still carries the name.
TEST(Vantrel, AnAlarmSeenByTheStartUpReadIsRecordedUnderItsName)
{
    TempFolder folder("vantrel-e2e-startup");
    const fs::path dir = folder.path();
    SimProcess sim({"--units", "2"});
    const size_t setupRequests = prepareProgramFolder(folder, sim);
    ASSERT_FALSE(HasFailure());

    const pid_t pid = startProgram(dir);
    ASSERT_GT(pid, 0);
    // The start-up read: both units' monitor items and unit 0's settings,
    // nothing before them; then one polling pass.
    const size_t startupRead = 2 * 11 + 1843;
    EXPECT_TRUE(sim.waitForLogLines(setupRequests + startupRead + 22, 120s)) << "no polling pass after the read";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const auto log = sim.logEntries();
    ASSERT_GE(log.size(), setupRequests + startupRead + 22);
    EXPECT_EQ(log[setupRequests].unit, 0);
    EXPECT_EQ(log[setupRequests].item, "0080") << "the read starts with unit 0's first monitor item";
    EXPECT_EQ(log[setupRequests + 2 * 11].item, "1000") << "the settings receive follows the monitor read";

    const auto histories = filesIn(dir / "History");
    ASSERT_EQ(histories.size(), 1u);
    const std::string history = readBytes(histories[0]);
    const std::string line = "\"" + seededName(0) + "\",\"Alarm 1(P.END) was turned on.\"\r\n";
    const size_t at = history.find(line);
    EXPECT_NE(at, std::string::npos) << history;
    EXPECT_EQ(history.find(line, at + 1), std::string::npos) << "recorded once";
    EXPECT_EQ(history.find("\"\",\"Alarm"), std::string::npos) << "no line without a name:\n" << history;
}

// Nothing answers on the line: the start-up read gives up after one request
// to each of the first four units, says where it asked, and the main window
// polls (before, every request of the read took its two time-outs: minutes).
TEST(Vantrel, ASilentLineEndsTheStartUpReadAndPollingBegins)
{
    TempFolder folder("vantrel-silent-line");
    const fs::path dir = folder.path();
    SimProcess sim({"--units", "8", "--silent", "0,1,2,3,4,5,6,7"});
    fs::copy_file(VANTREL_BINARY, dir / "Vantrel");
    fs::copy_file(VANTREL_LIBRARY, dir / "libKorrinComm10.so");
    folder.linkPort(1, sim.path());
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && '" VANTREL_SEED "' 8 > /dev/null").c_str()), 0);
    const std::string script = (dir / "operator.txt").string();
    writeBytes(script, "# nothing to do: the boxes are closed and noted\n");

    // The requests as the program sent them, from its own frame log: a
    // simulator starved of the processor may not have read a request before
    // the program's next one flushed the line.
    const fs::path errors = dir / "errors.txt";
    setenv("QT_LOGGING_RULES", "vantrel.frames.debug=true", 1);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = startProgram(dir, errors, {"--operator-script", script});
    unsetenv("QT_LOGGING_RULES");
    ASSERT_GT(pid, 0);
    // 4 units x 2 tries, then polling from unit 0 on.
    EXPECT_TRUE(sim.waitForLogLines(8 + 4, 60s)) << "polling did not begin";
    const auto polling = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::printf("start to polling: %.1f s\n", std::chrono::duration<double>(polling - started).count());

    // "unit item try" of each request sent: time, "->", unit, item, try, ...
    std::vector<std::string> sent;
    const std::string logText = readBytes(errors.string());
    std::istringstream lines(logText);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (fields.size() >= 5 && fields[1] == "->")
            sent.push_back(fields[2] + " " + fields[3] + " " + fields[4]);
    }
    ASSERT_GE(sent.size(), 9u) << logText;
    const std::vector<std::string> read(sent.begin(), sent.begin() + 9);
    EXPECT_EQ(read, (std::vector<std::string>{"0 0080 1", "0 0080 2", "1 0080 1", "1 0080 2", "2 0080 1", "2 0080 2",
                                              "3 0080 1", "3 0080 2", "0 0080 1"}))
        << "four units asked twice each, then polling from unit 0:\n"
        << logText;
    const auto boxes = closedBoxes(script + ".report");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("No unit answers on COM1 (ports/COM1 -> " + sim.path() + ").", 0), 0u) << boxes[0];
}

// A termination signal during the start-up read ends the program between two
// requests, not after the read (here about 20 s of it).
TEST(Vantrel, EndingDuringTheStartUpReadEndsAtOnce)
{
    TempFolder folder("vantrel-end-startup");
    const fs::path dir = folder.path();
    SimProcess sim({"--units", "2", "--turnaround", "10"});
    const size_t setupRequests = prepareProgramFolder(folder, sim);
    ASSERT_FALSE(HasFailure());

    const pid_t pid = startProgram(dir);
    ASSERT_GT(pid, 0);
    // Into unit 0's settings: the monitor read is 1 + 22 requests.
    ASSERT_TRUE(sim.waitForLogLines(setupRequests + 100, 30s));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const size_t sentBefore = sim.logLines().size();
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    std::printf("signal to exit: %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const size_t sent = programRequestsLogged(sim);
    EXPECT_LE(sent, sentBefore + 2) << "the request under way, and no more";
    EXPECT_LT(sent, setupRequests + 1 + 22 + 1843);
}

// Every file under the folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> folderImage(const fs::path& dir)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> image;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            image[e.path().string()] = {readBytes(e.path()), e.last_write_time()};
    return image;
}

// A second copy started in a folder whose program is running says so, naming
// the process, and changes nothing there. The running one is stood in for by
// this test holding the folder, so that nothing else writes meanwhile.
TEST(Vantrel, ASecondCopyInTheSameFolderEndsWithoutTouchingItsFiles)
{
    TempFolder folder("vantrel-second");
    TempFolder elsewhere("vantrel-second-errors");
    const fs::path dir = folder.path();
    fs::copy_file(VANTREL_BINARY, dir / "Vantrel");
    fs::copy_file(VANTREL_LIBRARY, dir / "libKorrinComm10.so");
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && '" VANTREL_SEED "' 2 > /dev/null").c_str()), 0);
    const int held = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const auto before = folderImage(dir);

    const fs::path errors = elsewhere.path() / "stderr.txt";
    const pid_t pid = startProgram(dir, errors);
    ASSERT_GT(pid, 0);
    // It waits on its message box; the message is on its error output too.
    const std::string said = "Vantrel: Vantrel is already running in the folder " + fs::canonical(dir).string() +
                             " (process " + std::to_string(getpid()) + ").";
    EXPECT_TRUE(waitUntil([&] { return readBytes(errors).find(said) != std::string::npos; }, 30s)) << readBytes(errors);
    EXPECT_EQ(folderImage(dir), before);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, 60s, status));
    EXPECT_EQ(folderImage(dir), before);
    close(held);
}

// A read-only program folder (a read-only mount): one message says so, the
// program polls with what it read, and nothing in the folder changes, though
// logging was on and an alarm comes on. A damaged file there is said once
// more (it cannot be kept beside nor replaced).
TEST(Vantrel, AReadOnlyFolderIsNamedOnceAndNothingInItChanges)
{
    if (!canMountInANamespace())
        VANTREL_SKIP() << "no mount namespace can be made here (needs root)";
    struct Case {
        const char* name;
        bool damageNames;
        std::vector<std::string> boxes; // texts the closed boxes hold, in order
    } cases[] = {
        {"every file sound", false, {"is read-only"}},
        {"a damaged name file", true, {"is read-only", "The file KV3NAME.DAT is damaged."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("vantrel-read-only");
        TempFolder elsewhere("vantrel-read-only-run");
        const fs::path dir = folder.path();
        SimProcess sim({"--units", "2"});
        const size_t setupRequests = prepareProgramFolder(folder, sim);
        ASSERT_FALSE(HasFailure());
        patchBytes(dir / "KV3INIT.DAT", 6, std::string("\x01\x00", 2));
        patchBytes(dir / "KV3CHART.DAT", 133 * 4, std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00", 10));
        if (c.damageNames)
            patchBytes(dir / "KV3NAME.DAT", 0, std::string("\xF4\x01", 2)); // a name of 500 characters
        const auto before = folderImage(dir);

        const std::string script = (elsewhere.path() / "operator.txt").string();
        writeBytes(script, "# nothing to do: the boxes are closed and noted\n");
        const pid_t pid = startOnReadOnlyFolder(dir, elsewhere.path() / "stderr.txt", script);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(sim.waitForLogLines(setupRequests + 3 * 22, 60s)) << "no three polling passes";
        // Two more seconds of polling by the simulator's clock: a log line or two would be due.
        const auto lastAt = [&] {
            const auto log = sim.logEntries();
            return log.empty() ? 0.0 : log.back().seconds;
        };
        const double from = lastAt();
        EXPECT_TRUE(waitUntil([&] { return lastAt() >= from + 2.0; }, 60s)) << "polling stopped";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, 60s, status));
        ASSERT_TRUE(WIFEXITED(status)) << readBytes(elsewhere.path() / "stderr.txt");
        ASSERT_NE(WEXITSTATUS(status), 124) << "the read-only mount could not be made";

        EXPECT_GE(sim.logLines().size(), setupRequests + 3 * 22) << "polled with what it read";
        EXPECT_EQ(folderImage(dir), before);
        const auto boxes = closedBoxes(script + ".report");
        ASSERT_EQ(boxes.size(), c.boxes.size()) << readBytes(script + ".report");
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos) << boxes[i];
        EXPECT_NE(boxes[0].find(fs::canonical(dir).string()), std::string::npos) << boxes[0];
    }
}
