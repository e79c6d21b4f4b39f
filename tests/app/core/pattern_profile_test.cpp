// The step profile shared by the setting window and the 1 channel screen:
// its scaling, the limits that give no line, and the step the monitor marks.
#include "core/pattern_profile.h"

#include "core/unit_bits.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(DrawPatternProfile, StepsScaleIntoThePicture)
{
    // 4800 twips wide at 15 twips per pixel: 320 pixels; 1000 scale units high.
    const ProfileGeometry g{4800, 1000, 15};
    const PatternProfile p{
        .stsv = 0, .stepSV = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, .sl = 0, .sh = 1000};
    const std::vector<ProfileLine> lines = DrawPatternProfile(p, g);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_DOUBLE_EQ(lines[0].x1, 0);
    EXPECT_DOUBLE_EQ(lines[0].y1, 1000); // Stsv at Sl: the bottom
    EXPECT_DOUBLE_EQ(lines[0].x2, 32);
    EXPECT_DOUBLE_EQ(lines[0].y2, 900);
    for (std::size_t s = 1; s < lines.size(); ++s) {
        EXPECT_DOUBLE_EQ(lines[s].x1, lines[s - 1].x2);
        EXPECT_DOUBLE_EQ(lines[s].y1, lines[s - 1].y2);
    }
    EXPECT_DOUBLE_EQ(lines[9].x2, 320);
    EXPECT_DOUBLE_EQ(lines[9].y2, 0); // Sh: the top
}

TEST(DrawPatternProfile, NegativeLowLimitAndStoreForm)
{
    ProgramState state;
    UnitSettings& u = state.settings.unit[1];
    u.other.Sl = -100;
    u.other.Sh = 100;
    u.other.Stsv = 0;
    u.pattern[4].step[0].StepSV = -100;
    u.pattern[4].step[1].StepSV = 50;
    u.pattern[5].step[2].StepSV = 100; // another pattern
    const std::vector<ProfileLine> lines = DrawPatternProfile(state, 1, 4, ProfileGeometry{200, 200, 1});
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_DOUBLE_EQ(lines[0].y1, 100);
    EXPECT_DOUBLE_EQ(lines[0].x2, 20);
    EXPECT_DOUBLE_EQ(lines[0].y2, 200);
    EXPECT_DOUBLE_EQ(lines[1].y2, 50);
    EXPECT_DOUBLE_EQ(lines[2].y2, 100); // an untouched step: 0
}

// The monitor once clamped values into the picture and fell back to the
// input's rated range on unusable limits; both now follow these rules.
TEST(DrawPatternProfile, LimitEdges)
{
    const ProfileGeometry g{100, 100, 1};
    struct Case {
        const char* what;
        int16_t stsv, firstSV, sl, sh;
        std::size_t lines;
        double y1, y2; // of the first line
    };
    const Case cases[] = {
        {"no span", 500, 500, 500, 500, 0, 0, 0},
        {"both limits 0", 0, 0, 0, 0, 0, 0, 0},
        {"above Sh: above the top", 0, 1500, 0, 1000, 10, 100, -50},
        {"below Sl: below the bottom", 0, -500, 0, 1000, 10, 100, 150},
        {"reversed limits: upside down", 0, 1000, 1000, 0, 10, 0, 100},
    };
    for (const Case& c : cases) {
        PatternProfile p{.stsv = c.stsv, .sl = c.sl, .sh = c.sh};
        p.stepSV[0] = c.firstSV;
        const std::vector<ProfileLine> lines = DrawPatternProfile(p, g);
        ASSERT_EQ(lines.size(), c.lines) << c.what;
        if (lines.empty())
            continue;
        EXPECT_DOUBLE_EQ(lines[0].y1, c.y1) << c.what;
        EXPECT_DOUBLE_EQ(lines[0].y2, c.y2) << c.what;
    }
}

TEST(DrawPatternProfile, NothingOutsideTheTables)
{
    ProgramState state;
    state.settings.unit[0].other.Sh = 1000;
    state.settings.unit[31].other.Sh = 1000;
    EXPECT_EQ(DrawPatternProfile(state, 0, 9, ProfileGeometry{100, 100, 1}).size(), 10u);
    EXPECT_EQ(DrawPatternProfile(state, 31, 0, ProfileGeometry{100, 100, 1}).size(), 10u);
    for (const auto& [unit, pattern] : {std::pair{0, 10}, std::pair{0, -1}, std::pair{32, 0}, std::pair{-1, 0}}) {
        EXPECT_FALSE(patternProfile(state, unit, pattern)) << unit << "/" << pattern;
        EXPECT_TRUE(DrawPatternProfile(state, unit, pattern, ProfileGeometry{100, 100, 1}).empty())
            << unit << "/" << pattern;
    }
}

TEST(ProfileMarkerStep, OnlyWhileRunningInAutomatic)
{
    using namespace StatusBit;
    struct Case {
        int16_t status, patternStep;
        std::optional<int> step;
    };
    const Case cases[] = {
        {ProgramMode | Running, 0x23, 2},
        {ProgramMode | Running | Holding | StepMark, 0x93, 9},
        {ProgramMode | Running | Manual, 0x23, std::nullopt},
        {ProgramMode, 0x23, std::nullopt},
        {ProgramMode | Running, 0xA3, std::nullopt}, // no step 10
        {ProgramMode | Running, int16_t(0xF0F3), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profileMarkerStep(c.status, c.patternStep), c.step) << c.status << " " << c.patternStep;
}

} // namespace
