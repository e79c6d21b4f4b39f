// The file dialogs and the Yes/No boxes as the program's prompter opens them.
#include "fakes/qt_app.h"
#include "platform/qt_host_qt.h"
#include "temp_folder.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace vantrel;

namespace {

// Runs `answer` on the file dialog once it is up.
void whenDialogOpens(std::function<void(QFileDialog&)> answer)
{
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

} // namespace

TEST(QtPrompterFileDialogs, FiltersAndDefaultExtensionAsThePromptAsks)
{
    test::qtApp();
    test::TempFolder folder("prompter");
    QtPrompter prompter;
    const FileDialogRequest request{"", folder.path().string(), "", "*.csv(csv file)|*.csv|*.txt(text)|*.txt", "csv"};

    QStringList shown;
    whenDialogOpens([&](QFileDialog& d) {
        shown = d.nameFilters();
        EXPECT_EQ(d.directory().absolutePath(), toQt(folder.path().string()));
        d.selectFile("run1");
        static_cast<QDialog&>(d).accept(); // as the Save button does
    });
    const auto chosen = prompter.saveFileName(request);
    EXPECT_EQ(shown, QStringList({"*.csv(csv file) (*.csv)", "*.txt(text) (*.txt)"}));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (folder.path() / "run1.csv").string());

    whenDialogOpens([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(prompter.openFileName(request).has_value());
}

TEST(QtPrompterQuestions, YesNoBoxWithTheIconAsked)
{
    test::qtApp();
    QtPrompter prompter;
    const struct {
        std::optional<QuestionIcon> icon; // none: the default
        QMessageBox::Icon shown;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {std::nullopt, QMessageBox::Question, QMessageBox::Yes},
        {QuestionIcon::Question, QMessageBox::Question, QMessageBox::No},
        {QuestionIcon::Warning, QMessageBox::Warning, QMessageBox::No},
        {QuestionIcon::Warning, QMessageBox::Warning, QMessageBox::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shown));
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            buttons = box->standardButtons();
            title = box->windowTitle();
            box->button(c.answer)->click();
        });
        const bool yes = c.icon ? prompter.askYesNo("Replace?", {}, *c.icon) : prompter.askYesNo("Replace?");
        EXPECT_EQ(icon, c.shown);
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(title, "Vantrel");
        EXPECT_EQ(yes, c.answer == QMessageBox::Yes);
    }
}

TEST(QtPrompterNotices, BoxIsUpWhileTheCallerAndItsTimersGoOn)
{
    test::qtApp();
    QWidget window;
    window.show();
    QtPrompter prompter(&window);
    prompter.notify("Cannot write in the file. Check if the file is being opened.");

    // Back at once, with the box up and nobody waiting for its answer.
    QPointer<QMessageBox> box = test::child<QMessageBox>(&window, "noticeBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Cannot write in the file. Check if the file is being opened.");
    EXPECT_EQ(box->windowTitle(), "Vantrel");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    while (ticks < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(box->isVisible());

    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());

    prompter.setQuitting();
    prompter.notify("dropped");
    EXPECT_EQ(test::child<QMessageBox>(&window, "noticeBox"), nullptr);
}

// Start-up tells some failures before the main window exists: they open over
// it once it is there, in the order told.
TEST(QtPrompterNotices, NoticesWithoutAWindowOpenOnceTheWindowIsSet)
{
    test::qtApp();
    QtPrompter prompter;
    prompter.notify("first");
    prompter.notify("second", "History");
    QWidget window;
    window.show();
    prompter.setParent(&window);
    EXPECT_EQ(test::child<QMessageBox>(&window, "noticeBox"), nullptr) << "opened before the window is up";

    QCoreApplication::processEvents();
    const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>("noticeBox");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->text(), "first");
    EXPECT_EQ(boxes[1]->text(), "second");
    EXPECT_EQ(boxes[1]->windowTitle(), "History");
    EXPECT_TRUE(boxes[1]->isVisible());

    // Set again, nothing is told twice.
    prompter.setParent(&window);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChildren<QMessageBox*>("noticeBox").size(), 2);
}

// A notice of a passing state blocks no window. A newer one of the same key takes its place, and
// closing the key takes it away; other keys are left alone.
TEST(QtPrompterNotices, AStandingNoticeBlocksNothingAndGoesWhenClosed)
{
    test::qtApp();
    QWidget window;
    window.show();
    QtPrompter prompter(&window);
    prompter.standingNotice("line-lost", "The communication line was lost. COM1: gone.");
    prompter.standingNotice("line-lost", "The communication line was lost. COM1: still gone.");
    prompter.standingNotice("other", "Another state.");

    const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>("standingNoticeBox");
    ASSERT_EQ(boxes.size(), 2);
    QPointer<QMessageBox> lost = boxes[0];
    EXPECT_EQ(lost->text(), "The communication line was lost. COM1: still gone.");
    EXPECT_TRUE(lost->isVisible());
    EXPECT_EQ(lost->windowModality(), Qt::NonModal);
    EXPECT_FALSE(QApplication::activeModalWidget()); // a window-modal box would be one

    prompter.closeNotice("line-lost");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lost.isNull());
    EXPECT_EQ(window.findChildren<QMessageBox*>("standingNoticeBox").size(), 1);
    prompter.closeNotice("line-lost"); // closed already: nothing happens

    // Told before the window is there: shown once it is, unless closed meanwhile.
    QtPrompter early;
    early.standingNotice("a", "shown");
    early.standingNotice("b", "closed before the window came");
    early.closeNotice("b");
    QWidget later;
    later.show();
    early.setParent(&later);
    QCoreApplication::processEvents();
    const QList<QMessageBox*> shown = later.findChildren<QMessageBox*>("standingNoticeBox");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->text(), "shown");
}
