// The step profile picSprog of the 1 channel screen: the executing pattern's
// line from the start SV through the ten steps, and the current step marked.
#pragma once

#include "core/pattern_profile.h"

#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

namespace vantrel {

class StepProfile final : public QWidget {
    Q_OBJECT
public:
    explicit StepProfile(QWidget* parent = nullptr);

    void setProfile(const std::optional<PatternProfile>& profile); // none: an empty picture
    void setMarker(std::optional<int> step);                       // step 0..9, or none
    std::optional<int> marker() const { return m_marker; }
    // The line's eleven points in the widget's pixels (none when nothing is drawn).
    std::vector<QPointF> points() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PatternProfile> m_profile;
    std::optional<int> m_marker;
};

} // namespace vantrel
