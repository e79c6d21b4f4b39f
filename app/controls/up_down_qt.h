// An up-down control: two arrow buttons stepping a value inside a range. The
// value is shown by a separate label (its buddy), so the control has no text.
#pragma once

#include <QWidget>

class QToolButton;

namespace vantrel {

class UpDown final : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    void setSingleStep(int step) { m_step = step; }
    // Sets the value without a stepped() signal (the owner syncs it to its buddy).
    void setValue(int value);
    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    // Steps as the arrows do: stepped() when the value changes.
    void stepBy(int steps);

    QSize sizeHint() const override;

signals:
    void stepped(int value);

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum = 0, m_maximum = 100, m_step = 1, m_value = 0;
};

} // namespace vantrel
