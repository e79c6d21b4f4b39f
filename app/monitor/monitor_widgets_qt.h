// Controls and colour rules the monitor views build their frames from: value
// labels, lamps, operation buttons and the manual output spin control.
#pragma once

#include "core/program_state.h"
#include "core/unit_lamps.h"
#include "monitor/monitor_view_qt.h"

#include <QSpinBox>

class QPushButton;

namespace vantrel {

// The manual output spin control: holds the raw value (0.1 %) and shows it
// with one decimal, so "505" reads "50.5".
class ManualOutputSpin final : public QSpinBox {
    Q_OBJECT
public:
    explicit ManualOutputSpin(QWidget* parent = nullptr);
    // The range from the unit's output limits (whole percent).
    void setOutputLimits(int lowPercent, int highPercent);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

// The spin range of a unit: its fixed-value output limits, or the control's
// default -5.0 .. 105.0 % when the limits give no range.
void applyManualLimits(ManualOutputSpin* spin, const ProgramState& state, int unit);

QLabel* makeLamp(QWidget* parent, const QString& name, const QString& text, int width, int height);
QLabel* makeValueLabel(QWidget* parent, const QString& name, int width, int height,
                       Qt::Alignment align = Qt::AlignRight);
// A button's colour; disabled, its caption is dimmed so it does not look pressable.
void setButtonColour(QWidget* button, const QColor& background);
// An operation button: fixed size, no focus, grey, keeping its place when hidden.
QPushButton* makeOperationButton(QWidget* parent, const QString& name, const QString& caption, int width, int height);
// Shows or hides a lamp and gives it the colours of its role and state.
void showLamp(QWidget* lamp, const Lamp& state);
void showStepColours(QWidget* step, int16_t status); // inverted while StepMark is set
// Hidden controls keep their place, so the layout does not jump with the mode.
void keepPlaceWhenHidden(QWidget* w);

} // namespace vantrel
