// Vantrel: start-up, the main loop and the end of the program.
#include "device/std_comm_client.h"
#include "korrin/korrin_comm.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"
#include "platform/qt_host_qt.h"
#include "startup/operator_script_qt.h"
#include "startup/program_qt.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

using namespace vantrel;

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the program like a confirmed close.
void watchTerminationSignals(QObject* owner, const std::function<void()>& quit)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [quit] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string programDir = fromQt(QCoreApplication::applicationDirPath());
    auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const ProgramFolders folders = chooseProgramFolders(programDir, environment("XDG_DATA_HOME"), environment("HOME"));
    const std::string& programFolder = folders.data;

    QtPrompter prompter;
    if (folders.installed) {
        const std::string failed = prepareUserFolder(programFolder, programDir);
        if (!failed.empty()) {
            std::fprintf(stderr, "Vantrel: %s\n", failed.c_str());
            prompter.message(failed);
            return 1;
        }
    }
    // No one answers a box in an unattended run, from the first one on.
    std::unique_ptr<UnattendedBoxes> unattendedBoxes;
    if (unattendedRun(QCoreApplication::arguments()))
        unattendedBoxes = std::make_unique<UnattendedBoxes>();
    // A second copy in the same folder would log and record into the first
    // one's files: it says so and ends before it touches any of them.
    const FolderLock folderLock(programFolder);
    if (!folderLock.held() && folderLock.error().empty()) {
        const std::string text = alreadyRunningMessage(programFolder, folderLock.holder());
        std::fprintf(stderr, "Vantrel: %s\n", text.c_str());
        prompter.message(text);
        return 1;
    }
    LocalWallClock clock;
    KorrinHostHooks hooks{};
    hooks.context = &prompter;
    // The line has a thread of its own: there the library neither turns the
    // windows' event loop nor shows a box itself; its box is posted to them.
    hooks.yield = [](void*) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            yieldToWindowSystem();
    };
    hooks.message = [](void* p, const char* text) {
        auto* windows = static_cast<QtPrompter*>(p);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            windows->message(text);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [windows, copy = std::string(text)] { windows->message(copy); },
            Qt::QueuedConnection);
    };
    KorrinSetHostHooks(&hooks);

    std::unique_ptr<StdCommClient> comm;
    try {
        comm = std::make_unique<StdCommClient>();
        // A unit on a cable sends its reply at the line's speed; a simulator
        // started without a speed writes it at once and says so with this.
        comm->setLinePaced(!QCoreApplication::arguments().contains("--unpaced-line"));
    } catch (const CommError& e) {
        prompter.message(e.description);
        return 1;
    }

    const QStringList arguments = QCoreApplication::arguments();
    VantrelProgram program(*comm, prompter, clock, programFolder, arguments, unattendedBoxes.get());
    // SIGTERM and SIGINT end the program like a confirmed close.
    watchTerminationSignals(&app, [&] { program.terminate(); });
    program.start();
    program.run();
    return 0;
}
