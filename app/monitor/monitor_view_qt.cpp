/*
 * Helpers the monitor views share: palette colouring and label text that do nothing when
 * unchanged, "name(i)" object names, and a label that signals double-clicks.
 */
#include "monitor/monitor_view_qt.h"

#include <QMouseEvent>

namespace vantrel {

void setColors(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    // All four conditions must hold to skip, so a widget without auto-fill is still set.
    if (p.color(QPalette::Window) == background && p.color(QPalette::Button) == background &&
        p.color(QPalette::WindowText) == text && w->autoFillBackground())
        return;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::Button, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// Example: indexedName("lbl", 3) gives "lbl(3)".
QString indexedName(const char* name, int index) { return QString("%1(%2)").arg(name).arg(index); }

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

} // namespace vantrel
