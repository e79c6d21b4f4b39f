// "Alarm history": the history ring in a grid, with "Clear" and "Return".
#pragma once

#include "core/program_state.h"

#include <QWidget>

class QTableWidget;

namespace vantrel {

class SubDisp_History final : public QWidget {
    Q_OBJECT
public:
    explicit SubDisp_History(ProgramState& state, QWidget* parent = nullptr);

    // The history menu entry: fill the grid from the history table, show the
    // window modeless and bring it to the front.
    void open();

    // Grid rows 1..100 from the history table, row 101 blank. The main window
    // calls it after events were recorded while the window is visible.
    void refresh();

    QTableWidget* grid() const { return m_grid; }

public slots:
    void Command1_Click(int index); // 1 "Clear", 2 "Return"

private:
    ProgramState& m_state;
    QTableWidget* m_grid;
};

} // namespace vantrel
