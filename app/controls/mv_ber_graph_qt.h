// MV_BerGraph, the MV bar graph control: a horizontal bar over a fixed
// 0..100 % scale showing a manipulated value in units of 0.1 %. The main
// window sets MvValue (clamped to -5.0..105.0 %) after each polling cycle.
// The other properties are stored for the container and change nothing on
// screen; every property setter emits propertyChanged with the property's name.
#pragma once

#include "controls/mv_ber_graph_logic.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;

namespace vantrel {

class MV_BerGraph final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ enabledProperty WRITE setEnabledProperty)
    Q_PROPERTY(QFont Font READ fontProperty WRITE setFontProperty)
    Q_PROPERTY(qint16 BackStyle READ backStyle WRITE setBackStyle)
    Q_PROPERTY(qint16 BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(qint16 MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(qint16 MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(qint16 MvValue READ mvValue WRITE setMvValue)
public:
    explicit MV_BerGraph(QWidget* parent = nullptr);

    // Clamps to -50..1050, stores, and shows the value's text in Text1, which sizes the bar.
    void setMvValue(int value);
    // The stored value; Text1 is rewritten with it.
    int16_t mvValue() const;
    // Present for the container; does nothing.
    void Refresh() {}

    quint32 backColor() const { return m_backColor; }
    quint32 foreColor() const { return m_foreColor; }
    bool enabledProperty() const { return m_enabled; }
    QFont fontProperty() const { return m_font; }
    int16_t backStyle() const { return m_backStyle; }
    int16_t borderStyle() const { return m_borderStyle; }
    int16_t maxValue() const { return m_maxValue; }
    int16_t minValue() const { return m_minValue; }
    void setBackColor(quint32 colour);
    void setForeColor(quint32 colour);
    void setEnabledProperty(bool enabled);
    void setFontProperty(const QFont& font);
    void setBackStyle(int16_t style);
    void setBorderStyle(int16_t style);
    void setMaxValue(int16_t value);
    void setMinValue(int16_t value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void propertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int toPixelX(int twips) const;
    void layoutScale();
    void layoutBar();

    quint32 m_backColor = 0;
    quint32 m_foreColor = 0;
    bool m_enabled = false;
    QFont m_font;
    int16_t m_backStyle = 0;
    int16_t m_borderStyle = 0;
    int16_t m_maxValue = kMvDefaultMaxValue;
    int16_t m_minValue = kMvDefaultMinValue;
    int16_t m_mvValue = 0;

    QFrame* m_back;  // MV_ShapeBack
    QFrame* m_bar;   // MV_Shape
    std::array<QFrame*, kMvTickCount> m_ticks{};    // Line1(0..10)
    std::array<QLabel*, kMvLabelCount> m_labels{};  // Label1(0..2)
    QLineEdit* m_text;  // Text1, hidden
    QSize m_laidOutSize;
};

} // namespace vantrel
