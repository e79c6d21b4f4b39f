// The frames category of the program's log: every frame on the line as a
// debug message, off unless QT_LOGGING_RULES="vantrel.frames=true".
#pragma once

#include "device/line_health.h"

#include <QLoggingCategory>

#include <functional>

namespace vantrel {

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

// A LineHealth frame listener writing each frame's save line to the category.
std::function<void(const Frame&)> frameLogListener();

} // namespace vantrel
