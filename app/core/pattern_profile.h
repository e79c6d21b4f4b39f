// The step profile of a pattern: a line from the start SV through each step's
// SV, scaled between the unit's main setting limits. The setting window and
// the 1 channel screen draw the same line.
#pragma once

#include "core/program_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The picture's coordinate system: width in the unit the picture is measured
// in (twips on the original form), scale height in its scale units, and how
// many width units make one pixel (the screen's twips per pixel; 1 when the
// width is already in pixels).
struct ProfileGeometry {
    double width = 0;
    double scaleHeight = 0;
    double widthUnitsPerPixel = 1;
};
struct ProfileLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What a profile is drawn from.
struct PatternProfile {
    int16_t stsv = 0; // start SV
    std::array<int16_t, kSteps> stepSV{};
    int16_t sl = 0, sh = 0; // main setting limits
    bool operator==(const PatternProfile&) const = default;
};
// One pattern of one unit; none outside the tables.
std::optional<PatternProfile> patternProfile(const ProgramState& state, int unit, int pattern);

// Ten lines from the start SV through each step's SV; none when the limits
// give no span to scale by. A value outside the limits lies outside the picture.
std::vector<ProfileLine> DrawPatternProfile(const PatternProfile& profile, const ProfileGeometry& geometry);
std::vector<ProfileLine> DrawPatternProfile(const ProgramState& state, int unit, int pattern,
                                            const ProfileGeometry& geometry);

// The step marked on the monitor's profile: the executing step while the unit
// runs in automatic output; none otherwise.
std::optional<int> profileMarkerStep(int16_t status, int16_t patternStep);

} // namespace vantrel
