#include "core/setting_defaults.h"

#include "core/input_types.h"

namespace vantrel {
namespace {

void initialiseUnit(UnitSettings& s, int inputType)
{
    s = UnitSettings{};

    // A type outside the table has no rated range: its range fields stay 0.
    if (const std::optional<InputType> type = vantrel::inputType(inputType)) {
        // The DC rows of the table hold the default scaling -1999..9999.
        const RatedRange& rated = type->range;
        s.other.Sl = s.other.Trsl = s.other.Stll = rated.low;
        s.other.Sh = s.other.Trsh = s.other.Stlh = rated.high;
    }

    FixedSettings& f = s.fixed;
    f.FP = 25;
    f.FI = 200;
    f.FD = 50;
    f.FArw = 50;
    f.FPb = 10;
    f.FOlh = 100;
    f.FOlhb = 100;

    OtherSettings& o = s.other;
    o.Al3f = 1;
    o.Al4f = 3;
    o.A1hy = o.A2hy = o.A3hy = o.A4hy = 10;
    o.Cyc = 30;
    o.Hys = 10;
    o.Cycb = 30;
    o.Hysb = 10;
    o.Pdb = 30;
    o.Otim = 1;
    o.Ctim = 1;

    for (BlockSettings& b : s.block) {
        b.P = 25;
        b.I = 200;
        b.D = 50;
        b.Arw = 50;
        b.PB = 10;
        b.Olh = 100;
        b.Olhb = 100;
    }
}

} // namespace

void Datainitial(ProgramState& state)
{
    for (int u = 0; u < kMaxUnits; ++u)
        initialiseUnit(state.settings.unit[u], state.types[u].InputType);
}

} // namespace vantrel
