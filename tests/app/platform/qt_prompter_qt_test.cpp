// The file dialogs as the program's prompter opens them.
#include "fakes/qt_app.h"
#include "platform/qt_host_qt.h"
#include "temp_folder.h"

#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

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
