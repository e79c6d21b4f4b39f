// The program put together: its records, the line's owner and the requests
// on the line, the polling, the windows and their dialogs, wired as one.
// main() makes one over the serial object and runs it; a test can make one
// over a program folder and a simulated line.
#pragma once

#include "core/program_state.h"
#include "device/line_messages.h"
#include "device/line_owner.h"
#include "device/std_comm_client.h"
#include "platform/host.h"
#include "platform/qt_host_qt.h"

#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>

namespace vantrel {

class MainDisp;
class Opuning;
class UnattendedBoxes;

class VantrelProgram {
public:
    // `boxes` is given for an unattended run (--operator-script).
    VantrelProgram(StdCommClient& comm, QtPrompter& prompter, WallClock& clock, std::string programFolder,
                   const QStringList& arguments, UnattendedBoxes* boxes = nullptr);
    ~VantrelProgram();
    VantrelProgram(const VantrelProgram&) = delete;
    VantrelProgram& operator=(const VantrelProgram&) = delete;

    // The start: the program folder's files and the start window, the
    // windows, the port and the start-up read, then the main window and the
    // polling. False when the program was ended meanwhile.
    bool start();
    // The event loop until the program ends; the port is closed after it.
    void run();
    // Ends the program as a confirmed close does: every job between two
    // requests, boxes waiting for an answer closed.
    void terminate();
    bool ending() const { return m_endNow || m_owner.quitRequested(); }

    ProgramState& state() { return m_state; }
    LineOwner& owner() { return m_owner; }
    // Null before start() has made the windows.
    MainDisp* mainWindow();

private:
    struct Windows;
    void endProgram();

    StdCommClient& m_comm;
    QtPrompter& m_prompter;
    std::string m_programFolder;
    QStringList m_arguments;
    UnattendedBoxes* m_boxes;
    Host m_host;
    ProgramState m_state;
    LineOwner m_owner;
    // The line's boxes wait for no answer: polling and reopening go on under them.
    LineMessageBoxes m_lineBoxes;
    ProgressBarSink m_startupProgress;
    std::unique_ptr<Opuning> m_opuning;
    std::unique_ptr<Windows> m_windows;
    QTimer m_closeModals;
    bool m_endNow = false;
};

} // namespace vantrel
