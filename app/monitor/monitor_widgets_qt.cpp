/*
 * Builds and colours the widgets the monitor views share: a spin box that edits a manual output in
 * tenths of a percent within a unit's output limits, fixed-size sunken lamps and value labels,
 * operation buttons with a dimmed disabled text, and functions that colour lamps and step cells
 * from a unit's state. Each creator marks its widget to keep its place when hidden, so rows do not
 * shift as lamps and buttons appear and disappear.
 */
#include "monitor/monitor_widgets_qt.h"

#include "core/format_value.h"
#include "core/unit_bits.h"
#include "platform/qt_host_qt.h"

#include <QFrame>
#include <QPushButton>

#include <cmath>

namespace vantrel {

namespace {

// Values are tenths of a percent: -50 to 1050 means -5.0 % to 105.0 %.
constexpr int kDefaultSpinLow = -50, kDefaultSpinHigh = 1050; // 0.1 %
constexpr int kTenthsPerPercent = 10;

} // namespace

// ---- ManualOutputSpin -------------------------------------------------------

ManualOutputSpin::ManualOutputSpin(QWidget* parent) : QSpinBox(parent)
{
    setRange(kDefaultSpinLow, kDefaultSpinHigh);
    setSingleStep(1);
    setAlignment(Qt::AlignRight);
    // One write when the user has finished typing, not one per keystroke.
    setKeyboardTracking(false);
}

void ManualOutputSpin::setOutputLimits(int lowPercent, int highPercent)
{
    // Limits are used only when low is below high; equal or reversed limits fall back to the
    // default range. Example: 0 and 100 give 0 to 1000 tenths.
    if (lowPercent < highPercent)
        setRange(lowPercent * kTenthsPerPercent, highPercent * kTenthsPerPercent);
    else
        setRange(kDefaultSpinLow, kDefaultSpinHigh);
}

QString ManualOutputSpin::textFromValue(int value) const
{
    // The spin's integer is a value in tenths, formatted as such.
    return toQt(FormatValue(ValueKind::Tenths, static_cast<int16_t>(value), 0, 0));
}

int ManualOutputSpin::valueFromText(const QString& text) const
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Example: "12.3" gives 123; text that does not parse keeps the current value.
    return ok ? static_cast<int>(std::lround(v * kTenthsPerPercent)) : value();
}

QValidator::State ManualOutputSpin::validate(QString& text, int&) const
{
    const QString t = text.trimmed();
    // Partial entries stay Intermediate so typing can go on.
    if (t.isEmpty() || t == "-" || t == "." || t == "-.")
        return QValidator::Intermediate;
    bool ok = false;
    const double v = t.toDouble(&ok);
    const int dot = t.indexOf('.');
    // More than one digit after the point is refused: "12.34" is Invalid, "12.3" is not.
    if (!ok || (dot >= 0 && t.size() - dot - 1 > 1))
        return QValidator::Invalid;
    const long raw = std::lround(v * kTenthsPerPercent);
    // Out of range is Intermediate, not Invalid: with a range of 0 to 1000, "200" gives 2000 and
    // can still be edited down.
    return raw >= minimum() && raw <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void applyManualLimits(ManualOutputSpin* spin, const ProgramState& state, int unit)
{
    // An invalid unit leaves the spin's range as it was.
    if (!validUnit(unit))
        return;
    const FixedSettings& f = state.settings.unit[unit].fixed;
    spin->setOutputLimits(f.FOll, f.FOlh);
}

// ---- labels, lamps and buttons ----------------------------------------------

QLabel* makeLamp(QWidget* parent, const QString& name, const QString& text, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFixedSize(width, height);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    setColors(l, palette::kWhite);
    keepPlaceWhenHidden(l);
    return l;
}

QLabel* makeValueLabel(QWidget* parent, const QString& name, int width, int height, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFixedSize(width, height);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setIndent(3); // a contents margin would move the frame inside the cell
    setColors(l, palette::kWhite);
    keepPlaceWhenHidden(l);
    return l;
}

void setButtonColour(QWidget* button, const QColor& background)
{
    setColors(button, background);
    // Disabled button text is set to this grey; once it is set, later calls stop here.
    static const QColor kDimmed(120, 120, 120);
    QPalette p = button->palette();
    if (p.color(QPalette::Disabled, QPalette::ButtonText) == kDimmed)
        return;
    p.setColor(QPalette::Disabled, QPalette::ButtonText, kDimmed);
    p.setColor(QPalette::Disabled, QPalette::WindowText, kDimmed);
    button->setPalette(p);
}

QPushButton* makeOperationButton(QWidget* parent, const QString& name, const QString& caption, int width, int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(width, height);
    b->setFocusPolicy(Qt::NoFocus);
    setButtonColour(b, palette::kGrey);
    keepPlaceWhenHidden(b);
    return b;
}

void showLamp(QWidget* lamp, const Lamp& state)
{
    lamp->setVisible(state.shown);
    // Output lamps light green on white; other lamps light red with white text and are black on
    // white when off.
    if (state.role == LampRole::Output)
        setColors(lamp, state.lit ? palette::kGreen : palette::kWhite);
    else if (state.lit)
        setColors(lamp, palette::kRed, palette::kWhite);
    else
        setColors(lamp, palette::kWhite, palette::kBlack);
}

void showStepColours(QWidget* step, int16_t status)
{
    // The StepMark bit inverts the cell to white on black.
    const bool inverted = hasStatus(status, StatusBit::StepMark);
    const QColor background = inverted ? palette::kBlack : palette::kWhite;
    setColors(step, background, inverted ? palette::kWhite : palette::kBlack);
    // The sunken frame's highlight edge takes the cell's colour: white on black would show as a sliver.
    QPalette p = step->palette();
    if (p.color(QPalette::Light) != background) {
        p.setColor(QPalette::Light, background);
        step->setPalette(p);
    }
}

void keepPlaceWhenHidden(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

} // namespace vantrel
