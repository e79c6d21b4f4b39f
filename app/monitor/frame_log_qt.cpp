#include "monitor/frame_log_qt.h"

namespace vantrel {

// Warnings and worse by default: the frames' debug messages cost one check until asked for.
Q_LOGGING_CATEGORY(lcFrames, "vantrel.frames", QtWarningMsg)

std::function<void(const Frame&)> frameLogListener()
{
    return [](const Frame& frame) {
        // Checked before the line is formatted: it runs on the line's thread for every frame.
        if (!lcFrames().isDebugEnabled())
            return;
        qCDebug(lcFrames).noquote() << QString::fromStdString(formatFrameLine(frame));
    };
}

} // namespace vantrel
