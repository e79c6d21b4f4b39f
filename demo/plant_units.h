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
    const char* name; // at most 12 characters
    Role role;
    int inputType;  // 0..33
    int alarm1Type; // 0..13, fitted at the factory
    int alarm2Type;
    bool loopBreak; // loop-break alarm option
    int out2;       // OUT2 option: 0 none, 1 relay or SSR, 2 current
    bool transmission;
    bool timeSignals;
    bool onOffAllowed;
    std::array<const char*, 8> timeSignalNames; // TS1..TS8; nullptr keeps the default
};

inline constexpr int kPlantRoles = 8;

// Input types: 2 R, 0 K, 1 J, 15 Pt100, 6 Pt100 0.1, 12 DC 4-20 mA, 22 Pt100 0.1 deg.F, 13 DC 0-20 mA.
// Alarm types: 1 high, 3 low, 4 low with standby, 5 high/low, 2 high with standby,
// 9 process high, 11 process low, 12 process low with standby.
inline constexpr std::array<PlantUnit, kPlantRoles> kPlantUnits{{
    {"Kiln",
     Role::Kiln,
     2,
     1,
     3,
     true,
     0,
     false,
     true,
     true,
     {nullptr, nullptr, nullptr, nullptr, nullptr, "Vent open", "Damper shut", nullptr}},
    {"Furnace",
     Role::Furnace,
     0,
     1,
     4,
     true,
     0,
     true,
     true,
     true,
     {nullptr, nullptr, nullptr, nullptr, nullptr, "Quench", "N2 purge", nullptr}},
    {"Dryer 1", Role::Dryer, 1, 1, 3, false, 0, false, false, true, {}},
    {"Dryer 2", Role::FixedDryer, 15, 1, 3, false, 0, false, false, true, {}},
    {"Bath",
     Role::Bath,
     6,
     5,
     9,
     false,
     1,
     false,
     true,
     true,
     {nullptr, nullptr, nullptr, nullptr, nullptr, "Sample", nullptr, nullptr}},
    {"Chamber RH", Role::Chamber, 12, 5, 11, false, 2, true, false, false, {}},
    {"Cure oven", Role::CureOven, 22, 2, 12, true, 0, false, false, true, {}},
    {"Steam header", Role::SteamHeader, 13, 11, 9, false, 0, true, false, true, {}},
}};

// Unit u of a longer chain repeats the unit u % 8.
constexpr const PlantUnit& plantUnit(int unit) { return kPlantUnits[static_cast<std::size_t>(unit % kPlantRoles)]; }

} // namespace vantrel_demo
