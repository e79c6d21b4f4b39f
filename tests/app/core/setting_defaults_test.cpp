// Datainitial: the settings every unit starts with.
#include "core/setting_defaults.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

class Defaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.types[0].InputType = 0;   // K, deg.C
        state.types[1].InputType = 6;   // Pt100, tenth
        state.types[2].InputType = 12;  // DC
        state.types[3].InputType = 31;  // Pt100, deg.F
        state.types[4].InputType = 34;  // no such type
        // Old values everywhere, to see that everything is reset.
        for (UnitSettings& u : state.settings.unit) {
            u.pattern[9].step[9].StepSV = 777;
            u.pattern[3].Rep = 5;
            u.block[9].Oll = 7;
            u.tsblock[15].Tson = 99;
            u.fixed.FSv = 300;
            u.other.Db = 12;
            u.other.Dp = 2;
        }
        state.settings.FileLoaded = true;
        state.settings.UnitsReadMask = 0x5;
        state.settings.UnitsVisitedMask = 0xFFFFFFFFu;
        Datainitial(state);
    }

    const OtherSettings& other(int u) const { return state.settings.unit[u].other; }

    ProgramState state;
};

TEST_F(Defaults, RangesFollowEachUnitsInputType)
{
    struct Case {
        int unit, low, high;
    } cases[] = {{0, -200, 1370}, {1, -1999, 8500}, {2, -1999, 9999}, {3, -320, 1560}, {4, 0, 0}, {31, -200, 1370}};
    for (const Case& c : cases) {
        const OtherSettings& o = other(c.unit);
        EXPECT_EQ(o.Sl, c.low) << "unit " << c.unit;
        EXPECT_EQ(o.Trsl, c.low) << "unit " << c.unit;
        EXPECT_EQ(o.Stll, c.low) << "unit " << c.unit;
        EXPECT_EQ(o.Sh, c.high) << "unit " << c.unit;
        EXPECT_EQ(o.Trsh, c.high) << "unit " << c.unit;
        EXPECT_EQ(o.Stlh, c.high) << "unit " << c.unit;
    }
}

TEST_F(Defaults, FixedOtherAndBlockValues)
{
    for (int u : {0, 2, 31}) {
        const UnitSettings& s = state.settings.unit[u];
        const FixedSettings& f = s.fixed;
        EXPECT_EQ(f.FSv, 0);
        EXPECT_EQ(f.FP, 25);
        EXPECT_EQ(f.FI, 200);
        EXPECT_EQ(f.FD, 50);
        EXPECT_EQ(f.FArw, 50);
        EXPECT_EQ(f.FPb, 10);
        EXPECT_EQ(f.FOlh, 100);
        EXPECT_EQ(f.FOll, 0);
        EXPECT_EQ(f.FOlhb, 100);
        EXPECT_EQ(f.FOllb, 0);
        EXPECT_EQ(f.FOrat, 0);

        const OtherSettings& o = s.other;
        EXPECT_EQ(o.Al3f, 1);
        EXPECT_EQ(o.Al4f, 3);
        for (int16_t hy : {o.A1hy, o.A2hy, o.A3hy, o.A4hy, o.Hys, o.Hysb})
            EXPECT_EQ(hy, 10);
        EXPECT_EQ(o.Cyc, 30);
        EXPECT_EQ(o.Cycb, 30);
        EXPECT_EQ(o.Pdb, 30);
        EXPECT_EQ(o.Otim, 1);
        EXPECT_EQ(o.Ctim, 1);
        EXPECT_EQ(o.Db, 0);
        EXPECT_EQ(o.Dp, 0);
        EXPECT_EQ(o.Lpt, 0);

        for (const BlockSettings& b : s.block) {
            EXPECT_EQ(b.P, 25);
            EXPECT_EQ(b.I, 200);
            EXPECT_EQ(b.D, 50);
            EXPECT_EQ(b.Arw, 50);
            EXPECT_EQ(b.PB, 10);
            EXPECT_EQ(b.Olh, 100);
            EXPECT_EQ(b.Olhb, 100);
            EXPECT_EQ(b.Oll, 0);
            EXPECT_EQ(b.Wait, 0);
            EXPECT_EQ(b.A1, 0);
        }
    }
}

TEST_F(Defaults, PatternsAndTimeSignalsStartEmpty)
{
    for (const UnitSettings& s : state.settings.unit) {
        EXPECT_EQ(s.pattern[9].step[9].StepSV, 0);
        EXPECT_EQ(s.pattern[3].Rep, 0);
        EXPECT_EQ(s.tsblock[15].Tson, 0);
    }
}

TEST_F(Defaults, StoreFlagsAreNotSettings)
{
    EXPECT_EQ(state.settings.FileLoaded, true);
    EXPECT_EQ(state.settings.UnitsReadMask, 0x5u);
    EXPECT_EQ(state.settings.UnitsVisitedMask, 0xFFFFFFFFu);
}

} // namespace
