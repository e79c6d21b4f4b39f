// The 32-Channel monitor: one compact row per unit.
#pragma once

#include "monitor/monitor_view_qt.h"

#include <array>

class QFrame;
class QPushButton;

namespace vantrel {

class AllMon32View final : public MonitorView {
    Q_OBJECT
public:
    AllMon32View(ProgramState& state, MonitorActions& actions, QWidget* parent = nullptr);
    void refresh() override;
    void namesChanged() override;
    QSize minimumSizeHint() const override; // 32 rows at their least height

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToWindow();
    // Widgets of one unit's compact row; every pointer starts null.
    struct Row {
        QFrame* frame = nullptr;
        QLabel* name = nullptr;
        ClickLabel* ptn = nullptr;
        QLabel *stp = nullptr, *pv = nullptr, *sv = nullptr, *time = nullptr, *status = nullptr;
        QPushButton *run = nullptr, *stop = nullptr;
        QLabel* comerr = nullptr;
    };
    // One Row for each of the kMaxUnits units.
    std::array<Row, kMaxUnits> m_rows;
    // Value-initialized, so all seven heading pointers start null.
    std::array<QLabel*, 7> m_headings{};
    double m_scale = 0;
    int m_rowHeight = 0;
};

} // namespace vantrel
