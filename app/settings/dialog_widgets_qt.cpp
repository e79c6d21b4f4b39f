/*
 * Builds the widgets the settings dialogs share and gives each the object name it is found by.
 * fillUnitList and unitLabel read unit names from the name table in ProgramState; the other
 * functions only set size, look and text behaviour.
 */
#include "settings/dialog_widgets_qt.h"

#include "platform/qt_host_qt.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kNameChars = 12; // the longest unit name the name dialog takes

} // namespace

QComboBox* unitList(const QString& name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setMinimumContentsLength(kNameChars);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMaxVisibleItems(16);
    return list;
}

int fillUnitList(QComboBox* list, const ProgramState& state, int count, int selected)
{
    const QSignalBlocker quiet(list);
    list->clear();
    // The count is kept within 0..kMaxUnits, so the loop reads at most kMaxUnits names; a count of
    // -1 gives an empty list.
    count = std::clamp(count, 0, kMaxUnits);
    for (int u = 0; u < count; ++u)
        list->addItem(toQt(state.names[u].unit));
    // -1 leaves no item shown when `selected` is outside 0..count-1.
    list->setCurrentIndex(selected >= 0 && selected < count ? selected : -1);
    return list->currentIndex();
}

QString unitLabel(const ProgramState& state, int unit)
{
    if (!validUnit(unit))
        return {};
    const QString name = toQt(state.names[unit].unit).trimmed();
    // A name that is blank after trimming gives the index as it is passed, as "unit 3" for unit 3.
    return name.isEmpty() ? QString("unit %1").arg(unit) : name;
}

QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // At least 90 pixels wide, and wider when the caption needs it, with 24 pixels to spare.
    button->setMinimumWidth(std::max(90, button->fontMetrics().horizontalAdvance(caption) + 24));
    return button;
}

QLabel* helpBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QLabel(text, parent);
    box->setObjectName(name);
    box->setWordWrap(true);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Sunken);
    box->setMargin(6);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setBackgroundRole(QPalette::Base);
    box->setAutoFillBackground(true);
    return box;
}

} // namespace vantrel
