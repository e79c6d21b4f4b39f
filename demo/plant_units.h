// The units of the demonstration plant: what each one is, as vantrel-demo-seed
// records it in the program's type and name files and as `kv310-sim --plant`
// fits it at the factory. One table, so the two cannot drift apart. The
// settings each role runs with are the simulator's (sim/plant.cpp).
#pragma once

#include <array>
#include <cstddef>

namespace vantrel_demo {

enum class Role { Kiln, Furnace, Dryer, FixedDryer, Bath, Chamber, CureOven, SteamHeader };

struct PlantUnit {
    const char* name = ""; // at most 12 characters
    Role role = Role::Kiln;
    int inputType = 0;  // 0..33
    int alarm1Type = 0; // 0..13, fitted at the factory
    int alarm2Type = 0;
    bool loopBreak = false; // loop-break alarm option
    int out2 = 0;           // OUT2 option: 0 none, 1 DR or DS, 2 DA
    bool transmission = false;
    bool timeSignals = false;
    bool onOffAllowed = true;
    std::array<const char*, 8> timeSignalNames{}; // TS1..TS8; nullptr keeps the default
};

inline constexpr int kPlantRoles = 8;

// Input types: 2 R, 0 K, 1 J, 15 Pt100, 6 Pt100 0.1, 12 DC 4-20 mA, 22 Pt100 0.1 deg.F, 13 DC 0-20 mA.
// Alarm types: 1 high, 3 low, 4 low with standby, 5 high/low, 2 high with standby,
// 9 process high, 11 process low, 12 process low with standby.
inline constexpr std::array<PlantUnit, kPlantRoles> kPlantUnits{{
    {.name = "Kiln",
     .role = Role::Kiln,
     .inputType = 2,
     .alarm1Type = 1,
     .alarm2Type = 3,
     .loopBreak = true,
     .timeSignals = true,
     .timeSignalNames = {nullptr, nullptr, nullptr, nullptr, nullptr, "Vent open", "Damper shut"}},
    {.name = "Furnace",
     .role = Role::Furnace,
     .inputType = 0,
     .alarm1Type = 1,
     .alarm2Type = 4,
     .loopBreak = true,
     .transmission = true,
     .timeSignals = true,
     .timeSignalNames = {nullptr, nullptr, nullptr, nullptr, nullptr, "Quench", "N2 purge"}},
    {.name = "Dryer 1", .role = Role::Dryer, .inputType = 1, .alarm1Type = 1, .alarm2Type = 3},
    {.name = "Dryer 2", .role = Role::FixedDryer, .inputType = 15, .alarm1Type = 1, .alarm2Type = 3},
    {.name = "Bath",
     .role = Role::Bath,
     .inputType = 6,
     .alarm1Type = 5,
     .alarm2Type = 9,
     .out2 = 1,
     .timeSignals = true,
     .timeSignalNames = {nullptr, nullptr, nullptr, nullptr, nullptr, "Sample"}},
    {.name = "Chamber RH",
     .role = Role::Chamber,
     .inputType = 12,
     .alarm1Type = 5,
     .alarm2Type = 11,
     .out2 = 2,
     .transmission = true,
     .onOffAllowed = false},
    {.name = "Cure oven",
     .role = Role::CureOven,
     .inputType = 22,
     .alarm1Type = 2,
     .alarm2Type = 12,
     .loopBreak = true},
    {.name = "Steam header",
     .role = Role::SteamHeader,
     .inputType = 13,
     .alarm1Type = 11,
     .alarm2Type = 9,
     .transmission = true},
}};

// Unit u of a longer chain repeats the unit u % 8.
constexpr const PlantUnit& plantUnit(int unit) { return kPlantUnits[static_cast<std::size_t>(unit % kPlantRoles)]; }

} // namespace vantrel_demo
