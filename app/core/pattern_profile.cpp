/*
 * Takes a pattern's start SV, step SVs and setting limits from the state and turns them into ten
 * connected line segments in picture coordinates. The state form chains patternProfile and the
 * pure drawing routine, and returns no lines for an invalid unit or pattern. profileMarkerStep
 * separately decides which step the monitor highlights.
 */
#include "core/pattern_profile.h"

#include "core/unit_bits.h"

namespace vantrel {

std::optional<PatternProfile> patternProfile(const ProgramState& state, int unit, int pattern)
{
    if (!validUnit(unit) || pattern < 0 || pattern >= kPatterns)
        return std::nullopt;
    const UnitSettings& u = state.settings.unit[unit];
    PatternProfile p;
    p.stsv = u.other.Stsv;
    for (int s = 0; s < kSteps; ++s)
        p.stepSV[s] = u.pattern[pattern].step[s].StepSV;
    p.sl = u.other.Sl;
    p.sh = u.other.Sh;
    return p;
}

std::vector<ProfileLine> DrawPatternProfile(const PatternProfile& p, const ProfileGeometry& g)
{
    std::vector<ProfileLine> lines;
    const double span = static_cast<double>(p.sh) - p.sl;
    if (span == 0) // equal main setting limits: nothing to scale by
        return lines;
    const double perPixel = g.widthUnitsPerPixel > 0 ? g.widthUnitsPerPixel : 1;
    const double h = g.scaleHeight;
    // Maps Sl to the bottom (y = h) and Sh to the top (y = 0): with Sl 0, Sh 1000 and h 100, a
    // value of 250 lands at y 75.
    auto yOf = [&](int value) { return h - h * (static_cast<double>(value) - p.sl) / span; };
    double x = 0;
    double y = yOf(p.stsv);
    for (int s = 0; s < kSteps; ++s) {
        // Steps get equal widths: a width of 5000 at 15 units per pixel puts the end of step 0 at
        // 33.3 and of step 9 at 333.3.
        const double nx = g.width * static_cast<double>(s + 1) / kSteps / perPixel;
        const double ny = yOf(p.stepSV[s]);
        lines.push_back({x, y, nx, ny});
        x = nx;
        y = ny;
    }
    return lines;
}

std::vector<ProfileLine> DrawPatternProfile(const ProgramState& state, int unit, int pattern,
                                            const ProfileGeometry& geometry)
{
    const std::optional<PatternProfile> p = patternProfile(state, unit, pattern);
    return p ? DrawPatternProfile(*p, geometry) : std::vector<ProfileLine>{};
}

std::optional<int> profileMarkerStep(int16_t status, int16_t patternStep)
{
    const bool automatic = !hasStatus(status, StatusBit::Manual);
    const int step = executingStep(patternStep);
    if (hasStatus(status, StatusBit::Running) && automatic && step < kSteps)
        return step;
    return std::nullopt;
}

} // namespace vantrel
