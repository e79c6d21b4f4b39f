// "Communication status": each connected unit's counters on the line and its
// last minute, refreshed every second while the window is shown.
#pragma once

#include "core/program_state.h"
#include "device/line_health.h"

#include <QWidget>

class QLabel;
class QTableWidget;
class QTimer;

namespace vantrel {

// Puts a window of the Line menu over its parent, below the parent's menu bar
// and tabs, the `nth` a step further down and right, inside the screen.
void placeBelowMenus(QWidget* window, int nth);

// The line's state over a window of the Line menu, as the main window shows
// it: red while the line is down (its counters stand still and no frame
// comes), hidden while it is up.
QLabel* makeLineStateLabel(QWidget* parent);
void showLineState(QLabel* label, const ProgramState& state);

class LineStatusWindow final : public QWidget {
    Q_OBJECT
public:
    // Reset is the window's one write to `health`.
    LineStatusWindow(LineHealth& health, const ProgramState& state, QWidget* parent = nullptr);

    // The menu entry: fill the rows, show the window modeless and bring it to the front.
    void open();
    // The rows from a new snapshot (the timer calls it every second).
    void refresh();

    QTableWidget* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitToUnits();

    LineHealth& m_health;
    const ProgramState& m_state;
    QTableWidget* m_grid;
    QTimer* m_timer;
    int m_fullWidth = 0;
    QLabel* m_lineState;
};

} // namespace vantrel
