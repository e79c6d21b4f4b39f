// The program's type record of a unit of the demonstration plant, as
// vantrel-demo-seed writes it to KV3TYPE.DAT.
#pragma once

#include "core/program_state.h"
#include "plant_units.h"

namespace vantrel_demo {

inline vantrel::TypeRecord plantTypeRecord(int unit)
{
    const PlantUnit& p = plantUnit(unit);
    vantrel::TypeRecord t;
    t.InputType = static_cast<int16_t>(p.inputType);
    t.Alarm1Type = static_cast<int16_t>(p.alarm1Type);
    t.Alarm2Type = static_cast<int16_t>(p.alarm2Type);
    t.LaAbsent = !p.loopBreak;
    t.DxOption = static_cast<int16_t>(p.out2);
    t.TxAbsent = !p.transmission;
    t.TsAbsent = !p.timeSignals;
    t.OnOffAllowed = p.onOffAllowed;
    return t;
}

} // namespace vantrel_demo
