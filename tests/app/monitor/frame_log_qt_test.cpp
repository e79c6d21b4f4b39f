// The frames category of the log: silent by default, each frame's save line when its rule is on.
#include "fakes/qt_app.h"
#include "monitor/frame_log_qt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vantrel;

// With no filter rule set, the first send must log nothing; after the rule turns the category on,
// the second must log exactly one line.
TEST(FrameLog, WritesFramesOnlyWhenItsRuleIsOn)
{
    test::qtApp();
    // Static so the captureless lambda, which has to convert to a plain QtMessageHandler function
    // pointer, can still reach it.
    static std::vector<std::string> messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            // Only messages of the frames category are kept, and the null check covers messages
            // that carry no category.
            if (context.category && std::strcmp(context.category, "vantrel.frames") == 0)
                messages.push_back(text.toStdString());
        });
    LineHealth health;
    health.setFrameListener(frameLogListener());
    const std::string bytes = "\x02" + std::string("0 R0080\x03");
    auto send = [&] { health.frame(FrameKind::Sent, 1, 0, bytes.data(), bytes.size()); };

    send();
    EXPECT_TRUE(messages.empty());

    QLoggingCategory::setFilterRules("vantrel.frames=true");
    send();
    // Clearing the rules turns the category off again, so the third send adds nothing.
    QLoggingCategory::setFilterRules({});
    send();
    // The earlier handler goes back before the assertions, because a failing ASSERT returns early.
    qInstallMessageHandler(previous);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], formatFrameLine(health.framesAfter(1).front()));
}
