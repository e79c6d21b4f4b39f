// Small pieces the settings dialogs share: unit lists filled from the name
// table, and the buttons and lists named as the tests find them.
#pragma once

#include "core/program_state.h"

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vantrel {

// A unit list named `name`, wide enough for the longest unit name.
QComboBox* unitList(const QString& name, QWidget* parent);

// Refills `list` with the names of units 0..count-1 and selects `selected`
// (none when it is not one of them), without emitting the list's signals.
// Returns the index the list now shows (-1 for none).
int fillUnitList(QComboBox* list, const ProgramState& state, int count, int selected);

// A unit as a sentence names it: its name, or "unit N" while it has none.
QString unitLabel(const ProgramState& state, int unit);

QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent);

// A read-only text box that grows with its text, so none of it is ever cut off.
QLabel* helpBox(const QString& name, const QString& text, QWidget* parent);

} // namespace vantrel
