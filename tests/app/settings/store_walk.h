// Test helpers over SettingStore: every field of a unit in settings-file order,
// written out by hand (not from the code table, so the two can disagree), a
// fill with distinct values, and a whole-store dump for before/after checks.
#pragma once

#include "core/program_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

inline std::vector<int16_t*> handPatternSection(UnitSettings& u)
{
    std::vector<int16_t*> f;
    for (int p = 0; p < kPatterns; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            StepSettings& st = u.pattern[p].step[s];
            f.insert(f.end(), {&st.StepSV, &st.Tm, &st.Pbk});
            for (int16_t& ts : st.Ts)
                f.push_back(&ts);
            f.insert(f.end(), {&st.Wbk, &st.Abk, &st.Obk, &u.pattern[p].Rep, &u.pattern[p].Chain});
        }
    }
    return f;
}

inline std::vector<int16_t*> handBlockSection(UnitSettings& u)
{
    std::vector<int16_t*> f;
    for (int b = 0; b < kTimeSignalBlocks; ++b) {
        if (b < kBlocks) {
            BlockSettings& k = u.block[b];
            f.insert(f.end(), {&k.P, &k.I, &k.D, &k.Arw, &k.PB, &k.Wait, &k.A1, &k.A2, &k.A3, &k.A4, &k.Olh, &k.Oll,
                               &k.Olhb, &k.Ollb, &k.Orat});
        }
        f.insert(f.end(), {&u.tsblock[b].Tsoff, &u.tsblock[b].Tson});
    }
    return f;
}

inline std::vector<int16_t*> handOtherSection(UnitSettings& u)
{
    OtherSettings& o = u.other;
    return {&o.Al3f,   &o.Al4f,     &o.A1hy,    &o.A2hy,    &o.A3hy, &o.A4hy,   &o.A1dy,   &o.A2dy,
            &o.A3dy,   &o.A4dy,     &o.Lpt,     &o.Lph,     &o.Cyc,  &o.Hys,    &o.Cycb,   &o.Cact,
            &o.Hysb,   &o.Db,       &o.Sh,      &o.Sl,      &o.Stlh, &o.Stll,   &o.Dp,     &o.Hosei,
            &o.Filt,   &o.Trselect, &o.Trsh,    &o.Trsl,    &o.ATmd, &o.Lock,   &o.Stsv,   &o.Stsel,
            &o.Rtyst,  &o.Tmsel,    &o.Stptime, &o.Stptemp, &o.Petm, &o.Svhold, &o.TS1sel, &o.TS2sel,
            &o.TS3sel, &o.TS4sel,   &o.TS5sel,  &o.Pdb,     &o.Otim, &o.Ctim};
}

inline std::vector<int16_t*> handFixedSection(UnitSettings& u)
{
    FixedSettings& x = u.fixed;
    return {&x.FSv,   &x.FP,    &x.FI,   &x.FD,   &x.FArw,  &x.FPb,   &x.Falm1, &x.Falm2,
            &x.Falm3, &x.Falm4, &x.FOlh, &x.FOll, &x.FOlhb, &x.FOllb, &x.FOrat};
}

// The 1843 values of a one-unit file (Rep and Chain ten times per pattern).
inline std::vector<int16_t*> handUnitOrder(UnitSettings& u)
{
    std::vector<int16_t*> all;
    for (auto section : {handPatternSection(u), handBlockSection(u), handOtherSection(u), handFixedSection(u)})
        all.insert(all.end(), section.begin(), section.end());
    return all;
}

inline std::vector<int16_t> values(std::vector<int16_t*> fields)
{
    std::vector<int16_t> out;
    for (const int16_t* f : fields)
        out.push_back(*f);
    return out;
}

// Distinct, mixed-sign values; the seed keeps units apart.
inline void fillDistinct(UnitSettings& u, int seed)
{
    int i = 0;
    for (int16_t* f : handUnitOrder(u))
        *f = static_cast<int16_t>((seed * 4099 + i++ * 37) % 30011 - 15000);
}

inline void fillDistinct(SettingStore& store, int seed)
{
    for (int unit = 0; unit < kMaxUnits; ++unit)
        fillDistinct(store.unit[unit], seed + unit * 101);
}

inline std::vector<int64_t> dumpUnit(UnitSettings u)
{
    std::vector<int64_t> out;
    for (const int16_t* f : handUnitOrder(u))
        out.push_back(*f);
    return out;
}

// Every field of every unit and the store's flags.
inline std::vector<int64_t> dumpStore(const SettingStore& store)
{
    std::vector<int64_t> out;
    for (const UnitSettings& u : store.unit) {
        const auto unit = dumpUnit(u);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    for (SettingOrigin origin : store.Origin)
        out.push_back(static_cast<int64_t>(origin));
    out.push_back(store.UnitsVisitedMask);
    return out;
}

// The spacing rule, written independently of the code under test.
inline std::string lineOf(int16_t v) { return (v < 0 ? "" : " ") + std::to_string(v) + " \r\n"; }

inline std::string textOf(const std::vector<int16_t>& vs)
{
    std::string text;
    for (int16_t v : vs)
        text += lineOf(v);
    return text;
}

} // namespace vantrel::test
