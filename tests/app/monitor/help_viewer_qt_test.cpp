/*
 * Checks that showHelpViewer puts a dialog named dlgHelp under the given parent. With the shipped
 * help file, its topic list names the key topics, and every title fits without sideways scrolling.
 * With a file that cannot be opened, the list stays empty and the text pane explains why.
 */
#include "fakes/qt_app.h"
#include "monitor/help_viewer_qt.h"

#include <QDialog>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Finds the dialog by object name among the parent's children, so it is null when none was
// created.
QDialog* openViewer(QWidget& parent, const QString& path)
{
    showHelpViewer(&parent, path);
    return parent.findChild<QDialog*>("dlgHelp");
}

} // namespace

TEST(HelpViewer, TheShippedHelpOpensWithItsTopics)
{
    test::qtApp();
    QWidget parent;
    QDialog* dialog = openViewer(parent, VANTREL_SOURCE_DIR "/docs/Vantrel_US.HLP");
    ASSERT_NE(dialog, nullptr);
    auto* topics = test::child<QListWidget>(dialog, "helpTopics");
    ASSERT_NE(topics, nullptr);
    QStringList names;
    for (int i = 0; i < topics->count(); ++i)
        names << topics->item(i)->text();
    // What an operator looks for first: the screens, the ports and the simulator.
    for (const char* topic : {"Serial ports on Linux", "Trying it without hardware: the simulator",
                              "The 32-Channel monitor", "CSV logging", "Password"})
        EXPECT_TRUE(names.contains(topic)) << topic;
    EXPECT_TRUE(test::child<QTextBrowser>(dialog, "helpText")->toPlainText().contains("ttyUSB0"));

    // Every topic fits the list: nothing clipped, nothing to scroll sideways.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // A maximum of 0 means the widest item is no wider than the viewport.
    EXPECT_EQ(topics->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(topics->horizontalScrollBar()->isVisible());
    for (int i = 0; i < topics->count(); ++i) {
        const QRect item = topics->visualItemRect(topics->item(i));
        // For example, an item starting at x 4 with text 200 pixels wide needs a viewport at least
        // 204 wide.
        EXPECT_LE(topics->fontMetrics().horizontalAdvance(topics->item(i)->text()) + item.left(),
                  topics->viewport()->width())
            << topics->item(i)->text().toStdString();
    }
}

TEST(HelpViewer, AMissingFileIsSaidInTheViewer)
{
    test::qtApp();
    QWidget parent;
    QDialog* dialog = openViewer(parent, "/nonexistent/Vantrel_US.HLP");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(test::child<QListWidget>(dialog, "helpTopics")->count(), 0);
    EXPECT_TRUE(test::child<QTextBrowser>(dialog, "helpText")->toPlainText().contains("cannot be opened"));
}
