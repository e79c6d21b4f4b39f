// The line run by a thread of its own, for a program whose windows live on
// the application's thread: the gate both sides share, the windows' hold on
// it, the line's thread, and the line's events posted to the windows. Made
// and ended on the windows' thread.
#pragma once

#include "device/device_commands.h"
#include "device/line_gate.h"
#include "device/line_owner.h"
#include "device/line_thread.h"
#include "platform/host.h"
#include "startup/gate_holder_qt.h"

#include <QObject>

#include <functional>

namespace vantrel {

class ThreadedLine {
public:
    // `tick` runs on the line's thread every kTickMs, holding the gate.
    ThreadedLine(LineOwner& owner, DeviceCommands& commands, std::function<void()> tick);
    ~ThreadedLine(); // stops the thread
    ThreadedLine(const ThreadedLine&) = delete;
    ThreadedLine& operator=(const ThreadedLine&) = delete;

    static constexpr int kTickMs = 10;

    void start();
    // Ends after the tick under way (between two requests) and waits for it;
    // the windows let go of the gate meanwhile. Events it posted and not yet
    // told are dropped once this object is gone.
    void stop();
    bool running() const { return m_thread.running(); }
    const LineGate& gate() const { return m_gate; }

    // Runs the windows' event loop until `done` holds (looked at under the
    // gate, every few milliseconds): the windows stay live while the line works.
    static void waitUntil(const std::function<bool()>& done);

    // Runs `fn` on the windows' thread once its loop is back, dropped if this
    // object is gone by then.
    void post(std::function<void()> fn);

private:
    LineOwner& m_owner;
    DeviceCommands& m_commands;
    LineGate m_gate;
    QObject m_context; // what is posted to the windows dies with it
    WindowsHoldTheGate m_holder{m_gate};
    LineThread m_thread;
};

// A prompter for the line's thread: what it is told goes to `windows` as a
// posted event and nothing waits for it. The line never asks a question nor
// chooses a file: those answer No and Cancel. Made on the windows' thread.
class PostedPrompter final : public Prompter {
public:
    explicit PostedPrompter(Prompter& windows) : m_windows(windows) {}
    void message(const std::string& text, const std::string& title = {}) override;
    void notify(const std::string& text, const std::string& title = {}) override;
    void standingNotice(const std::string& key, const std::string& text, const std::string& title = {}) override;
    void closeNotice(const std::string& key) override;
    bool askYesNo(const std::string&, const std::string&, QuestionIcon) override { return false; }
    std::optional<std::string> saveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> openFileName(const FileDialogRequest&) override { return std::nullopt; }

private:
    Prompter& m_windows;
    QObject m_context; // boxes not yet shown are dropped with it
};

} // namespace vantrel
