// "Writes waiting": every write of a setting or an operation not ended yet
// (unit, item, value, since when, on the wire or waiting, its attempts), and
// the last ones that ended with how they ended. A waiting write can be
// cancelled; the one on the wire cannot (it is the unit's to answer now).
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"
#include "device/line_owner.h"

#include <QWidget>

#include <deque>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vantrel {

class WriteQueueWindow final : public QWidget, public LineEvents {
    Q_OBJECT
public:
    // Listens to `owner`'s events (told on the windows' thread) from now on.
    WriteQueueWindow(LineOwner& owner, const ProgramState& state, QWidget* parent = nullptr);
    ~WriteQueueWindow() override;

    void open();
    void refresh();
    // Cancels the selected waiting writes; the number cancelled.
    int cancelSelected();

    QTableWidget* grid() const { return m_grid; }
    QPushButton* cancelButton() const { return m_cancel; }

    static constexpr int kEndedShown = 20;

    void writeQueued(const WriteRequest& write) override;
    void writeStarted(const WriteRequest& write) override;
    void writeEnded(const WriteRequest& write, WriteEnd end) override;
    void lineChanged(const LineState& line, bool lost) override;

private:
    struct Ended {
        WriteRequest write;
        WriteEnd end;
        int64_t atMs;
    };
    void changed();
    void updateButtons();

    LineOwner& m_owner;
    const ProgramState& m_state;
    QTableWidget* m_grid;
    QLabel* m_summary;
    QPushButton* m_cancel;
    QLabel* m_lineState;
    std::deque<Ended> m_ended; // newest first
};

} // namespace vantrel
