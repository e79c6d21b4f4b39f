// "Publish to broker" and the broker's state on the status bar, without a
// broker: what the dialog shows, what OK checks, saves and starts.
#include "device/line_owner.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "monitor/publish_qt.h"
#include "monitor/publishing.h"
#include "temp_folder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;
using test::child;

namespace {

// A local port nobody listens on: one the system just gave out and took back.
int closedLocalPort()
{
    // Binding to port zero has the system pick a free port: sin_port is zero because the address
    // is value-initialised. getsockname reads back which port it chose, and closing the socket
    // releases it, so a connection to that port right after is refused. Any failure gives 0, which
    // the test that uses this rejects with ASSERT_NE.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    ::close(fd);
    // The port comes back in network byte order, and ntohs turns it into the plain number that the
    // spin box and the broker text use.
    return ntohs(address.sin_port);
}

// Members are built in the order written. The Qt application comes first, then the folder, so
// Publishing is given a path that already exists. The dialog comes last, built over the Publishing
// and the prompter it is handed.
class PublishDialogTest : public ::testing::Test {
protected:
    PublishDialogTest() { state.conditions.PortIndex = 2; } // COM3

    QLineEdit* edit(const char* name) { return child<QLineEdit>(&dialog, name); }
    QCheckBox* check(const char* name) { return child<QCheckBox>(&dialog, name); }
    QSpinBox* spin(const char* name) { return child<QSpinBox>(&dialog, name); }
    QLabel* label(const char* name) { return child<QLabel>(&dialog, name); }
    QWidget* widget(const char* name) { return child<QWidget>(&dialog, name); }
    std::string folderPath() const { return folder.path().string(); }
    // Either settings file counts, so a save that wrote only one of the two still shows up as
    // something written.
    bool savedAny() const
    {
        return std::filesystem::exists(folder.path() / kPublishConfFile) ||
               std::filesystem::exists(folder.path() / kPublishSecretFile);
    }

    QApplication& app = test::qtApp(); // before the dialog
    test::TempFolder folder{"publish-dialog"};
    ProgramState state;
    LineOwner owner{state};
    test::FakeWallClock clock;
    Publishing publishing{state, owner, clock, folder.path().string()};
    test::ScriptedPrompter prompter;
    PublishDialog dialog{publishing, prompter};
};

TEST_F(PublishDialogTest, ShowsTheSettingsInUse)
{
    PublishSettings s;
    s.host = "broker.plant";
    s.port = 8883;
    s.user = "operator";
    s.password = "p w";
    s.tls = true;
    s.caFile = "/etc/ssl/plant-ca.pem";
    s.queueLimit = 500;
    publishing.apply(s);
    dialog.load();

    // s.enabled keeps its default, which is off. So after apply and load the publish box starts
    // unchecked while every other field shows the applied value.
    EXPECT_FALSE(check("chkPublish")->isChecked());
    EXPECT_EQ(edit("txtBrokerHost")->text(), "broker.plant");
    EXPECT_EQ(spin("spnBrokerPort")->value(), 8883);
    EXPECT_EQ(edit("txtBrokerUser")->text(), "operator");
    EXPECT_EQ(edit("txtBrokerPassword")->text(), "p w");
    EXPECT_EQ(edit("txtBrokerPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(check("chkTls")->isChecked());
    EXPECT_EQ(edit("txtCaFile")->text(), "/etc/ssl/plant-ca.pem");
    EXPECT_EQ(spin("spnQueue")->value(), 500);
    // shown() reads the widgets back into settings. Equality with s means every field made the
    // round trip through the dialog unchanged.
    EXPECT_EQ(dialog.shown(), s);

    // Empty fields stand for the defaults of this machine and the program's port.
    const QString host = QString::fromStdString(localHostName());
    EXPECT_EQ(edit("txtClientId")->text(), "");
    EXPECT_EQ(edit("txtClientId")->placeholderText(), "vantrel-" + host + "-COM3");
    EXPECT_EQ(edit("txtTopicPrefix")->placeholderText(), "vantrel/" + host + "/COM3");
    // The topics label lists whole topics under the default prefix, the event topic among them.
    EXPECT_TRUE(label("lblTopics")->text().contains("vantrel/" + host + "/COM3/event"));
    EXPECT_EQ(label("lblPublishState")->text(), "Publishing is off.");

    // The topics follow the prefix as it is typed.
    edit("txtTopicPrefix")->setText("plant/line3");
    EXPECT_TRUE(label("lblTopics")->text().contains("plant/line3/unit/0"));
    EXPECT_TRUE(label("lblTopics")->text().contains("plant/line3/status"));
    EXPECT_FALSE(label("lblTopics")->text().contains("vantrel/"));

    // Off dims everything; TLS off dims the CA file.
    struct Dimming {
        bool publish, tls;
        bool fields, ca;
    };
    // Each row is publish, tls, then whether the general fields and the two CA file widgets are
    // enabled. The CA file is usable only when both boxes are ticked, and every other field
    // follows the publish box alone.
    for (const Dimming d : {Dimming{false, true, false, false}, Dimming{true, true, true, true},
                            Dimming{true, false, true, false}, Dimming{false, false, false, false}}) {
        SCOPED_TRACE(std::to_string(d.publish) + " " + std::to_string(d.tls));
        check("chkPublish")->setChecked(d.publish);
        check("chkTls")->setChecked(d.tls);
        for (const char* name : {"txtBrokerHost", "spnBrokerPort", "txtClientId", "txtTopicPrefix", "txtBrokerUser",
                                 "txtBrokerPassword", "chkTls", "spnQueue"})
            EXPECT_EQ(widget(name)->isEnabled(), d.fields) << name;
        EXPECT_EQ(widget("txtCaFile")->isEnabled(), d.ca);
        EXPECT_EQ(widget("cmdCaFile")->isEnabled(), d.ca);
    }
}

TEST_F(PublishDialogTest, AProblemIsToldAndNothingIsWrittenOrUsed)
{
    dialog.load();
    check("chkPublish")->setChecked(true);
    check("chkTls")->setChecked(true);
    // A CA file of spaces counts as none. With publishing and TLS on, the shown settings therefore
    // cannot be used.
    edit("txtCaFile")->setText("  ");

    // applyShown() reports failure and tells the problem once through the prompter, under the
    // dialog's title. It leaves the files, the publisher and the settings in use as they were.
    EXPECT_FALSE(dialog.applyShown());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].text.find("CA certificate file"), std::string::npos) << prompter.messages[0].text;
    EXPECT_EQ(prompter.messages[0].title, "Publish to broker");
    EXPECT_FALSE(savedAny());
    EXPECT_FALSE(publishing.running());
    EXPECT_EQ(publishing.settings(), PublishSettings{});

    // OK leaves the dialog open to put it right.
    dialog.show();
    // Clicking OK runs the same check, so a second message is shown and the dialog stays visible.
    QTest::mouseClick(child<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_FALSE(savedAny());
}

TEST_F(PublishDialogTest, GoodSettingsSwitchedOffAreSavedAndUsed)
{
    dialog.load();
    // Host and password are typed with spaces around them. The saved host comes back trimmed, but
    // the password comes back exactly as typed.
    edit("txtBrokerHost")->setText(" broker.plant ");
    spin("spnBrokerPort")->setValue(1884);
    edit("txtTopicPrefix")->setText("plant/line3");
    edit("txtBrokerUser")->setText("operator");
    edit("txtBrokerPassword")->setText(" s3cret= "); // spaces may belong to a password
    spin("spnQueue")->setValue(2000);

    // With the publish box unchecked, the settings are saved and become the ones in use, but no
    // publisher runs. The secret file is readable and writable by its owner only.
    EXPECT_TRUE(dialog.applyShown());
    EXPECT_TRUE(prompter.messages.empty());
    const PublishSettingsLoad saved = loadPublishSettings(folderPath());
    EXPECT_EQ(saved.problem, "");
    EXPECT_EQ(saved.settings.host, "broker.plant");
    EXPECT_EQ(saved.settings.port, 1884);
    EXPECT_EQ(saved.settings.password, " s3cret= ");
    EXPECT_EQ(saved.settings, dialog.shown());
    EXPECT_EQ(publishing.settings(), saved.settings);
    EXPECT_FALSE(publishing.running());
    struct stat st {};
    ASSERT_EQ(::stat((folder.path() / kPublishSecretFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PublishDialogTest, SettingsThatCannotBeSavedAreStillUsed)
{
    // A directory where the secret file goes makes that one write fail, while the folder itself
    // stays writable.
    std::filesystem::create_directories(folder.path() / kPublishSecretFile / "in-the-way");
    dialog.load();
    edit("txtBrokerHost")->setText("broker.plant");

    // The apply still succeeds. The message names the file's path followed by a colon and says the
    // settings hold until the program ends, and Publishing takes them anyway.
    EXPECT_TRUE(dialog.applyShown());
    ASSERT_EQ(prompter.messages.size(), 1u);
    const std::string& told = prompter.messages[0].text;
    EXPECT_NE(told.find((folder.path() / kPublishSecretFile).string() + ":"), std::string::npos) << told;
    EXPECT_NE(told.find("used until the program ends"), std::string::npos) << told;
    EXPECT_EQ(publishing.settings().host, "broker.plant");
}

TEST_F(PublishDialogTest, BrowseAndCancel)
{
    dialog.load();
    check("chkPublish")->setChecked(true);
    check("chkTls")->setChecked(true);
    // The prompter answers the two Browse clicks in turn: first a path, then nullopt for a
    // cancelled file dialog.
    prompter.openAnswers = {std::string("/etc/ssl/plant-ca.pem"), std::nullopt};
    auto* browse = child<QPushButton>(&dialog, "cmdCaFile");
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(edit("txtCaFile")->text(), "/etc/ssl/plant-ca.pem");
    QTest::mouseClick(browse, Qt::LeftButton); // cancelled: the file stays
    EXPECT_EQ(edit("txtCaFile")->text(), "/etc/ssl/plant-ca.pem");
    ASSERT_EQ(prompter.openDialogs.size(), 2u);
    EXPECT_NE(prompter.openDialogs[0].filter.find("*.pem"), std::string::npos);

    dialog.show();
    // Cancel hides the dialog without applying what was shown. No file is written and the default
    // settings stay in use.
    QTest::mouseClick(child<QPushButton>(&dialog, "cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(savedAny());
    EXPECT_EQ(publishing.settings(), PublishSettings{});
}

TEST_F(PublishDialogTest, SwitchedOnItStartsPublishingAndTheStatusBarNamesTheBroker)
{
    // A port that refuses connections lets the publisher start without a broker. Whether it is
    // still connecting or already refused when the label refreshes, the text must begin with the
    // broker's address and port.
    const int port = closedLocalPort();
    ASSERT_NE(port, 0);
    BrokerStateLabel stateLabel(publishing, prompter);
    EXPECT_EQ(stateLabel.objectName(), "lblBrokerState");
    stateLabel.refresh();
    // With publishing never started, refresh() hides the status-bar label.
    EXPECT_TRUE(stateLabel.isHidden());

    dialog.load();
    check("chkPublish")->setChecked(true);
    edit("txtBrokerHost")->setText("127.0.0.1");
    spin("spnBrokerPort")->setValue(port);
    EXPECT_TRUE(dialog.applyShown());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(publishing.running());
    EXPECT_TRUE(loadPublishSettings(folderPath()).settings.enabled);

    // Connecting or already refused by the closed port: either way the broker is named.
    const QString broker = "Broker 127.0.0.1:" + QString::number(port) + ": ";
    stateLabel.refresh();
    EXPECT_FALSE(stateLabel.isHidden());
    EXPECT_TRUE(stateLabel.text().startsWith(broker)) << stateLabel.text().toStdString();
    // Reloading the dialog shows the same broker state in the dialog's own label.
    dialog.load();
    EXPECT_TRUE(label("lblPublishState")->text().startsWith(broker));

    // Switched off again: the publisher ends and the status bar says nothing.
    check("chkPublish")->setChecked(false);
    EXPECT_TRUE(dialog.applyShown());
    EXPECT_FALSE(publishing.running());
    stateLabel.refresh();
    EXPECT_TRUE(stateLabel.isHidden());
    EXPECT_EQ(stateLabel.text(), "");
    // Switching publishing off on purpose raises no notice through the prompter.
    EXPECT_TRUE(prompter.notices.empty());
}

} // namespace
