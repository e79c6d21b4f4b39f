// "Frame monitor": the frames on the line as they go, newest at the bottom,
// with a pause, a choice of unit and a save to a text file.
#pragma once

#include "core/program_state.h"
#include "device/line_health.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace vantrel {

// The frames taken from the line, at most LineHealth::kRingFrames of them,
// and the rows of those the unit choice shows.
class FrameTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FrameTableModel(QObject* parent = nullptr);

    // Adds frames newer than those held, dropping the oldest beyond the
    // limit: the rows that went from the top, and those added at the bottom.
    struct Appended {
        int dropped = 0;
        int added = 0;
    };
    Appended append(std::vector<Frame> frames);
    void setUnitFilter(int unit); // -1 every frame
    int unitFilter() const { return m_unit; }
    // The line's turns concern every unit.
    bool shows(const Frame& frame) const { return m_unit < 0 || frame.unit == m_unit || isLineTurn(frame.kind); }
    const Frame& frameAt(int row) const { return *m_rows[static_cast<size_t>(row)]; }
    size_t heldFrames() const { return m_count; }
    const QFont& monoFont() const { return m_mono; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The i-th frame held, oldest first.
    const Frame& frameAtIndex(size_t i) const { return m_slots[(m_head + i) % m_slots.size()]; }

    // A ring of the line's size, made whole up front and reused: the window
    // open for weeks holds no more memory than in its first minutes.
    std::vector<Frame> m_slots;
    size_t m_head = 0;               // the oldest frame's slot
    size_t m_count = 0;              // frames held
    std::deque<const Frame*> m_rows; // into m_slots: the frames the unit choice shows
    int m_unit = -1;
    QFont m_mono;
};

// A table that, as rows come at the bottom and go from the top, moves what
// it has drawn and draws only the rows that are new on screen: a repaint of
// the whole view at every pull would cost more than everything else the
// windows do.
class FrameTableView final : public QTableView {
    Q_OBJECT
public:
    explicit FrameTableView(FrameTableModel* model, QWidget* parent = nullptr);

    // Adds the frames to the model: down to the newest when `follow`, else
    // the rows in sight stay where the reader left them.
    FrameTableModel::Appended takeFrames(std::vector<Frame> frames, bool follow);

private:
    FrameTableModel* m_frames;
};

class FrameMonitorWindow final : public QWidget {
    Q_OBJECT
public:
    FrameMonitorWindow(const LineHealth& health, const ProgramState& state, QWidget* parent = nullptr);

    // The menu entry: the connected units in cmbUnit, the frames so far, the
    // window shown modeless and brought to the front.
    void open();
    // Takes the line's new frames: into the view, or held while paused (the timer, once a second).
    void pull();
    // cmdSave: the frames the view shows, one line each, to the file chooseSavePath names.
    void save();

    // The save file dialog; an empty name is a cancel. Tests put their own.
    std::function<QString()> chooseSavePath;

    FrameTableModel* model() const { return m_model; }
    FrameTableView* view() const { return m_view; }
    // The view stays at the newest frame until the reader scrolls up, and
    // again once scrolled back to the bottom.
    bool following() const { return m_follow; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillUnits();
    void setPaused(bool paused);
    void takeIn(std::vector<Frame> frames);
    void showCounts();

    const LineHealth& m_health;
    const ProgramState& m_state;
    FrameTableModel* m_model;
    FrameTableView* m_view;
    QPushButton* m_pause;
    QComboBox* m_units;
    QLabel* m_waiting;
    QLabel* m_count;
    QLabel* m_saveResult;
    QLabel* m_lineState;
    QTimer* m_timer;
    uint64_t m_lastSeq = 0;
    bool m_paused = false;
    bool m_follow = true;
    std::deque<Frame> m_held; // arrived while paused, at most the ring's size
};

} // namespace vantrel
