/*
 * Builds a compact spin control from two auto-repeating arrow buttons stacked without margins.
 * Each click calls stepBy with +1 or -1, which clamps the value to the range and emits stepped
 * only when the value moves.
 */
#include "controls/up_down_qt.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 11);
    return button;
}

} // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), m_up(arrowButton(this, Qt::UpArrow, "up")), m_down(arrowButton(this, Qt::DownArrow, "down"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    setFixedSize(16, 22);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum collapses the range to the single value minimum, so the clamps
    // never see an inverted range.
    m_maximum = std::max(minimum, maximum);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
}

void UpDown::setValue(int value) { m_value = std::clamp(value, m_minimum, m_maximum); }

void UpDown::stepBy(int steps)
{
    if (!isEnabled())
        return;
    // With range 0..5, step 2 and value 4, one up click gives 6, which is clamped to 5. A second
    // click gives 5 again and returns without a signal.
    const int next = std::clamp(m_value + steps * m_step, m_minimum, m_maximum);
    if (next == m_value)
        return;
    m_value = next;
    emit stepped(m_value);
}

QSize UpDown::sizeHint() const { return {16, 22}; }

} // namespace vantrel
