#include "controls/mv_ber_graph_qt.h"

#include "platform/qt_host_qt.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The part of the twips layout that is shown: the background frame with room
// either side for the "0" and "100" captions.
constexpr int kViewLeft = kMvBackLeft - 100;
constexpr int kViewRight = kMvBackLeft + kMvBackWidth + 100;
const QColor kBarColour(0, 160, 0);
const QColor kBackColour(Qt::white);

QFrame* filled(QWidget* parent, const char* name, const QColor& colour)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, colour);
    frame->setPalette(p);
    return frame;
}

} // namespace

MV_BerGraph::MV_BerGraph(QWidget* parent) : QWidget(parent)
{
    m_back = filled(this, "MV_ShapeBack", kBackColour);
    m_back->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_bar = filled(this, "MV_Shape", kBarColour);
    for (int i = 0; i < kMvTickCount; ++i) {
        QFrame* tick = filled(this, "", palette().color(QPalette::WindowText));
        tick->setObjectName(QStringLiteral("Line1(%1)").arg(i));
        m_ticks[std::size_t(i)] = tick;
    }
    for (int i = 0; i < kMvLabelCount; ++i) {
        auto* label = new QLabel(kMvLabelTexts[std::size_t(i)], this);
        label->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_labels[std::size_t(i)] = label;
    }
    m_text = new QLineEdit("0", this);
    m_text->setObjectName("Text1");
    m_text->hide();
    connect(m_text, &QLineEdit::textChanged, this, [this] { layoutBar(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layoutScale();
}

void MV_BerGraph::setMvValue(int value)
{
    m_mvValue = clampMvValue(value);
    m_text->setText(QString::number(m_mvValue));
}

int16_t MV_BerGraph::mvValue() const
{
    m_text->setText(QString::number(m_mvValue));
    return m_mvValue;
}

QSize MV_BerGraph::sizeHint() const { return {200, std::max(32, 2 * fontMetrics().height() + 6)}; }
QSize MV_BerGraph::minimumSizeHint() const { return {100, fontMetrics().height() + 14}; }

int MV_BerGraph::toPixelX(int twips) const
{
    return int(std::lround(double(twips - kViewLeft) * width() / double(kViewRight - kViewLeft)));
}

// Horizontal positions follow the twips layout; vertically the captions take
// one text line under short ticks and the background frame takes the rest.
void MV_BerGraph::layoutScale()
{
    m_laidOutSize = size();
    const int lineHeight = m_labels[0]->fontMetrics().height();
    const int tickLength = std::max(3, height() / 8);
    const int backTop = 1;
    const int backHeight = std::max(6, height() - backTop - tickLength - lineHeight);
    const int backBottom = backTop + backHeight;
    m_back->setGeometry(toPixelX(kMvBackLeft), backTop, toPixelX(kMvBackLeft + kMvBackWidth) - toPixelX(kMvBackLeft),
                        backHeight);
    for (int i = 0; i < kMvTickCount; ++i)
        m_ticks[std::size_t(i)]->setGeometry(toPixelX(mvTickX(i)), backBottom - 1, 1, tickLength + 1);
    for (int i = 0; i < kMvLabelCount; ++i) {
        QLabel* label = m_labels[std::size_t(i)];
        const int w = label->fontMetrics().horizontalAdvance(label->text()) + 4;
        const int centre = toPixelX(mvTickX(kMvLabelTicks[std::size_t(i)]));
        label->setGeometry(centre - w / 2, backBottom + tickLength, w, lineHeight);
    }
    layoutBar();
}

void MV_BerGraph::layoutBar()
{
    // A hidden control gets its resize event only when shown: lay out the scale for the size it has now.
    if (size() != m_laidOutSize) {
        layoutScale();
        return;
    }
    const QRect back = m_back->geometry();
    const int left = toPixelX(kMvBarLeft);
    // The clamp limit's bar ends a few twips inside the frame: keep the frame's border.
    const int right = std::min(toPixelX(kMvBarLeft + mvBarWidthTwips(fromQt(m_text->text()))), back.right() - 1);
    // The bar's right edge sits on the tick of its value: the tick's pixel column is included.
    m_bar->setGeometry(left, back.top() + 1, std::max(0, right - left + 1), back.height() - 2);
    m_bar->setVisible(right > left);
    m_bar->raise();
}

void MV_BerGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScale();
}

} // namespace vantrel
