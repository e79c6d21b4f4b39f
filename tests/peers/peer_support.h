// Helpers for running STDComm against outside peers over pseudo-terminals:
// a child process that is always stopped, a socat pty pair, a temporary
// folder that can be made current.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vantrel::peers {

// A program started with fork/exec. Its stdout can be read line by line; its
// stderr goes to `stderrPath` (or is dropped). The destructor stops it
// (SIGTERM, then SIGKILL) and reaps it; the child also gets SIGTERM if this
// process dies first.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stderrPath = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    // Reads stdout until a line starting with `prefix` arrives; the line, or nothing on time-out or exit.
    std::optional<std::string> waitForLine(std::string_view prefix, std::chrono::milliseconds timeout);
    void stop();

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_pending;
};

// Two linked pseudo-terminals made by socat (links `folder`/A and `folder`/B):
// what is written to one end is read from the other. Throws std::runtime_error
// when socat does not make them.
class PtyPair {
public:
    explicit PtyPair(const std::filesystem::path& folder);
    const std::filesystem::path& a() const { return m_a; }
    const std::filesystem::path& b() const { return m_b; }

private:
    std::filesystem::path m_a, m_b;
    ChildProcess m_socat;
};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Makes a folder current for its lifetime (STDComm opens ports/COMn relative to it).
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// Links `folder`/ports/COM`number` to `device`.
void linkPort(const std::filesystem::path& folder, int number, const std::filesystem::path& device);

// Whether a program is on PATH.
bool haveProgram(const std::string& name);
// Whether `python` can import pymodbus's serial server.
bool havePymodbus(const std::string& python);

} // namespace vantrel::peers
