// What the chart's widgets share: the settings' colours as Qt colours and the
// naming of their child controls.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace vantrel {

// A colour of the chart settings: red in the low byte.
inline QColor chartColour(uint32_t rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// "name(i)": one member of a control array.
inline QString indexedName(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace vantrel
