// The help viewer: the help file's topics in a list beside the text.
#pragma once

#include <QString>

class QWidget;

namespace vantrel {

// Opens the viewer on `path` (an HTML document whose h2 headings are its
// topics). A missing file is reported by the viewer itself.
void showHelpViewer(QWidget* parent, const QString& path);

} // namespace vantrel
