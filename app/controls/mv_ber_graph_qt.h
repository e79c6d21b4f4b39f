// MV_BerGraph, the MV bar graph control: a horizontal bar over a fixed
// 0..100 % scale showing a manipulated value in units of 0.1 %. The main
// window sets MvValue (clamped to -5.0..105.0 %) after each polling cycle.
#pragma once

#include "controls/mv_ber_graph_logic.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;

namespace vantrel {

class MV_BerGraph final : public QWidget {
    Q_OBJECT
public:
    explicit MV_BerGraph(QWidget* parent = nullptr);

    // Clamps to -50..1050, stores, and shows the value's text in Text1, which sizes the bar.
    void setMvValue(int value);
    // The stored value; Text1 is rewritten with it.
    int16_t mvValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int toPixelX(int twips) const;
    void layoutScale();
    void layoutBar();

    int16_t m_mvValue = 0;

    QFrame* m_back;                                // MV_ShapeBack
    QFrame* m_bar;                                 // MV_Shape
    std::array<QFrame*, kMvTickCount> m_ticks{};   // Line1(0..10)
    std::array<QLabel*, kMvLabelCount> m_labels{}; // Label1(0..2)
    QLineEdit* m_text;                             // Text1, hidden
    QSize m_laidOutSize;
};

} // namespace vantrel
