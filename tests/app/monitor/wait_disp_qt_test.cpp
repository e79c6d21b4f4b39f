// The wait window of the on-demand receive: its Cancel button ends the
// receive at its next item, wired as the program wires it: the line's tick
// runs the receive, the windows act while a request is on the wire.
#include "monitor/wait_disp_qt.h"

#include "device/device_commands.h"
#include "fakes/fake_host.h"
#include "fakes/fake_link.h"
#include "fakes/gated_line.h"
#include "fakes/qt_app.h"
#include "origins.h"
#include "platform/qt_host_qt.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;

TEST(WaitDisp, CancelEndsTheOnDemandReceiveWithoutAMark)
{
    qtApp();
    ProgramState state;
    FakeLink link;
    FakeHost fake;
    FakeLineOwner line{state, fake};
    line->lineUp();
    line->setMode(CommModeValue::Connected);
    WaitDisp wait;
    const WaitDispEvents followed(wait, line);
    auto* cancel = child<QPushButton>(&wait, "cmdWaitCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");

    DeviceCommands commands(state, line, link, fake.host);
    GatedLine gated(commands);
    // The user clicks while the 300th request waits for its reply.
    size_t clickedAt = 0;
    link.responder = [&](const SentRequest& r) {
        gated.windows([&] {
            if (link.sent.size() == 300 && !clickedAt) {
                EXPECT_TRUE(wait.isVisible());
                clickedAt = link.sent.size();
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
        });
        return ackValue(r.item, "0001");
    };

    EXPECT_EQ(gated.readUnitSettings(4), ReceiveResult::Cancelled);
    ASSERT_EQ(clickedAt, 300u);
    EXPECT_EQ(link.sent.size(), clickedAt); // nothing asked after the click
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(wait.isVisible());
    EXPECT_EQ(state.settings.UnitsVisitedMask, 0u);
    EXPECT_EQ(test::unitsFrom(state.settings, SettingOrigin::Unit), 0u);
    EXPECT_EQ(line->heldJob(), nullptr); // the next receive starts afresh
    EXPECT_TRUE(fake.prompter.messages.empty());
    EXPECT_TRUE(fake.prompter.notices.empty());

    // The next receive offers Cancel again and runs to its end.
    link.responder = [](const SentRequest& r) { return ackValue(r.item, "0001"); };
    EXPECT_EQ(gated.readUnitSettings(4), ReceiveResult::Complete);
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(wait.progress()->value(), 1933);
    EXPECT_EQ(test::unitsFrom(state.settings, SettingOrigin::Unit), 0x10u);
}
