/*
 * Draws the step profile of the pattern given to setProfile, with the current step marked as set
 * by setMarker. Both setters repaint only on a change, so a caller may set them on every pass.
 * points() turns the profile into pixels, and paintEvent draws the step columns, that line, and a
 * red dot where the marked step's segment ends.
 */
#include "monitor/step_profile_qt.h"

#include "monitor/monitor_view_qt.h"
#include "monitor/monitor_widgets_qt.h"

#include <QPainter>

namespace vantrel {

namespace {

// The line gets the height less twice this margin and is moved down by it: in a 150-pixel widget
// it is given 137 pixels, so points from 0 to 137 land at 6 to 143.
constexpr double kMargin = 6; // keeps the line and the marker off the border

} // namespace

StepProfile::StepProfile(QWidget* parent) : QWidget(parent)
{
    setObjectName("picSprog");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    keepPlaceWhenHidden(this);
}

void StepProfile::setProfile(const std::optional<PatternProfile>& profile)
{
    // SelMline sets the profile on every refresh, so an unchanged profile must not schedule a
    // repaint.
    if (profile == m_profile)
        return;
    m_profile = profile;
    update();
}

void StepProfile::setMarker(std::optional<int> step)
{
    if (step == m_marker)
        return;
    m_marker = step;
    update();
}

std::vector<QPointF> StepProfile::points() const
{
    std::vector<QPointF> pts;
    if (!m_profile)
        return pts;
    // Each line's start is its predecessor's end, so the first start and every end give one point
    // more than there are lines.
    const ProfileGeometry g{double(width() - 1), height() - 1 - 2 * kMargin, 1};
    const std::vector<ProfileLine> lines = DrawPatternProfile(*m_profile, g);
    if (lines.empty())
        return pts;
    pts.emplace_back(lines.front().x1, kMargin + lines.front().y1);
    for (const ProfileLine& l : lines)
        pts.emplace_back(l.x2, kMargin + l.y2);
    return pts;
}

void StepProfile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ten step columns, matching the step labels underneath.
    p.setPen(QColor(220, 220, 220));
    // Integer columns: a 460-pixel width with ten steps puts them at 46, 92, ... 414, under the
    // 46-pixel step labels.
    for (int s = 1; s < kSteps; ++s) {
        const int x = width() * s / kSteps;
        p.drawLine(x, 0, x, height());
    }
    const std::vector<QPointF> pts = points();
    if (pts.empty())
        return;
    p.setPen(QPen(QColor(0, 0, 192), 2));
    for (size_t i = 1; i < pts.size(); ++i)
        p.drawLine(pts[i - 1], pts[i]);
    if (m_marker && *m_marker >= 0 && *m_marker < kSteps) {
        // The end of the current step's segment: the SV the step heads for.
        const QPointF at = pts[size_t(*m_marker) + 1];
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kRed);
        p.drawEllipse(at, 5, 5);
    }
}

} // namespace vantrel
