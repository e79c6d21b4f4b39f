// What the monitor views share: the state they show and the actions their
// controls ask the main window for.
#pragma once

#include "core/program_state.h"
#include "monitor/operation_commands.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace vantrel {

class MonitorActions {
public:
    virtual ~MonitorActions() = default;
    virtual void operation(int unit, Operation op) = 0;
    virtual void manualValue(int unit, int16_t value) = 0;
    virtual void choosePattern(int unit) = 0; // a pattern label was double-clicked
};

class MonitorView : public QWidget {
    Q_OBJECT
public:
    MonitorView(ProgramState& state, MonitorActions& actions, QWidget* parent = nullptr)
        : QWidget(parent), m_state(state), m_actions(actions)
    {}
    // Shows the current DeviceTable; called after every polling pass.
    virtual void refresh() = 0;
    // Unit names changed.
    virtual void namesChanged() {}

protected:
    ProgramState& m_state;
    MonitorActions& m_actions;
};

// The screens' colours.
namespace palette {
inline const QColor kGrey(192, 192, 192);
inline const QColor kLightGreen(128, 255, 128);
inline const QColor kYellow(255, 255, 0);
inline const QColor kGreen(0, 255, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kWhite(255, 255, 255);
inline const QColor kBlack(0, 0, 0);
inline const QColor kOrange(255, 128, 0);
inline const QColor kPurple(192, 0, 192);
} // namespace palette

// Background and text colour of a label or button, through its palette
// (cheap to repeat every pass: unchanged colours do not repaint).
void setColors(QWidget* w, const QColor& background, const QColor& text = palette::kBlack);
// A text that repaints only when it changed.
void setTextIfChanged(QLabel* label, const QString& text);
// "name(i)" for the members of an indexed set of controls.
QString indexedName(const char* name, int index);

// A label that reports double-clicks (the pattern labels).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace vantrel
