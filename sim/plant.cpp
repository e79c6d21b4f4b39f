#include "plant.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "item_map.h"
#include "plant_units.h"

namespace kv310sim {

namespace {

using vantrel_demo::Role;

constexpr int kMaxStepMinutes = 99 * 60 + 59; // a time-signal block that lasts the whole step
constexpr int kMaxRepeats = 9999;             // a cycle that goes on for the whole demonstration

// Step times count in minutes (Tmsel 0), as a plant's programs do.
struct Step {
    int sv = 0;
    int minutes = 0;
    int pid = 0;
    int alarm = 0;
    int wait = 0;
    std::array<int, kTimeSignals> signals{}; // time-signal block of TS1..TS8; block 0 never switches
};

struct Pattern {
    int repeats = 0;
    std::vector<Step> steps;
};

enum class Start { Stopped, Running, Fixed, Manual };

struct RoleSettings {
    std::vector<std::pair<std::uint16_t, int>> general; // written in this order: ranges bound each other
    std::vector<Pattern> patterns;
    std::vector<std::array<int, kPidFields>> pid;     // blocks from 0
    std::vector<std::array<int, kAlarmFields>> alarm; // blocks from 0
    std::vector<int> wait;                            // blocks from 0
    std::vector<std::array<int, 2>> signals;          // blocks from 1, {off, on} in minutes from the step's start
    Start start = Start::Stopped;
    int minutesAgo = 0; // how long it has been at it when the line opens
    int manualMv = 0;   // 0.1 %
};

std::array<int, kTimeSignals> signal(int n, int block)
{
    std::array<int, kTimeSignals> s{};
    s[static_cast<std::size_t>(n - 1)] = block;
    return s;
}

// The offsets of the running units are staggered so that, with the time
// accelerated 20 times, steps change and alarms come and go within the first
// minutes of watching.

RoleSettings kiln()
{
    RoleSettings r;
    r.general = {{item::Sh, 1300}, {item::Sl, 0},  {item::Al3f, 10}, {item::Al4f, 13},
                 {item::Lpt, 30},  {item::Lph, 5}, {item::Petm, 30}};
    const auto vent = signal(6, 1);
    r.patterns = {
        // Glaze firing: dry, burn out, quartz inversion, top temperature, controlled cooling.
        {0,
         {{120, 60, 1, 0, 0, vent},
          {120, 45, 1, 0, 0, vent},
          {600, 240, 1, 0, 0, signal(6, 2)},
          {600, 30, 1, 0, 1, {}},
          {1000, 160, 2, 1, 0, {}},
          {1200, 200, 2, 1, 0, {}},
          {1200, 30, 2, 0, 1, signal(7, 1)},
          {800, 120, 2, 0, 0, {}},
          {800, 30, 2, 0, 0, {}},
          {100, 350, 1, 0, 0, {}}}},
        // Bisque firing.
        {0,
         {{100, 60, 1, 0, 0, vent},
          {100, 60, 1, 0, 0, vent},
          {600, 300, 1, 0, 0, {}},
          {950, 230, 2, 0, 0, {}},
          {950, 20, 2, 0, 1, {}},
          {100, 400, 1, 0, 0, {}}}},
    };
    r.pid = {{30, 240, 60, 50, 10}, {40, 300, 75, 50, 10}, {20, 360, 90, 60, 10}};
    // High and low deviation, over-temperature, pattern end. Block 1 watches the
    // fast climbs closely: the kiln falls a few degrees behind there.
    r.alarm = {{40, 40, 1250, 0}, {40, 4, 1250, 0}};
    r.wait = {0, 10};
    r.signals = {{kMaxStepMinutes, 0}, {120, 0}};
    r.start = Start::Running;
    r.minutesAgo = 475; // 100 minutes into the climb to 1000 deg.C
    return r;
}

RoleSettings furnace()
{
    RoleSettings r;
    r.general = {{item::Sh, 1100}, {item::Sl, 0},  {item::Al3f, 0}, {item::Al4f, 13},
                 {item::Lpt, 20},  {item::Lph, 5}, {item::Petm, 10}};
    // Hardening and tempering, batch after batch: quench at the end of the
    // austenitising soak, nitrogen while tempering.
    r.patterns = {{99,
                   {{850, 150, 1, 1, 0, {}},
                    {850, 60, 0, 0, 0, signal(6, 1)},
                    {200, 90, 0, 0, 0, {}},
                    {550, 60, 1, 1, 0, {}},
                    {550, 120, 0, 0, 0, signal(7, 2)},
                    {100, 120, 0, 0, 0, {}}}}};
    r.pid = {{25, 240, 60, 50, 10}, {30, 300, 75, 50, 10}};
    r.alarm = {{30, 30, 0, 0}, {30, 8, 0, 0}};
    r.signals = {{60, 50}, {120, 0}};
    r.start = Start::Running;
    r.minutesAgo = 170; // 20 minutes into the soak at 850 deg.C
    return r;
}

RoleSettings dryer()
{
    RoleSettings r;
    r.general = {{item::Sh, 250}, {item::Sl, 0}, {item::Al3f, 0}, {item::Al4f, 0}};
    r.patterns = {
        {kMaxRepeats, {{80, 20, 0, 0, 0, {}}, {120, 30, 0, 1, 0, {}}, {120, 40, 0, 0, 0, {}}, {80, 30, 0, 0, 0, {}}}},
        {0, {{100, 30, 0, 0, 0, {}}, {100, 240, 0, 0, 0, {}}, {40, 60, 0, 0, 0, {}}}},
    };
    r.pid = {{20, 180, 45, 50, 10}};
    r.alarm = {{10, 10, 0, 0}, {10, 2, 0, 0}};
    r.start = Start::Running;
    r.minutesAgo = 125; // 5 minutes into the second cycle
    return r;
}

RoleSettings fixedDryer()
{
    RoleSettings r = dryer();
    r.general.insert(
        r.general.end(),
        {{item::FSv, 105}, {item::FP, 20}, {item::FI, 180}, {item::FD, 45}, {item::Falm1, 10}, {item::Falm1 + 1, 10}});
    r.start = Start::Fixed;
    r.minutesAgo = 120;
    return r;
}

RoleSettings bath()
{
    RoleSettings r; // tenths of a degree
    r.general = {{item::Sh, 1000}, {item::Sl, 0}, {item::Al3f, 0}, {item::Al4f, 0}, {item::A1hy, 3}};
    r.patterns = {
        // Temperature cycling between 40.0 and 60.0, a sample drawn during the hot soak.
        {kMaxRepeats,
         {{400, 10, 0, 0, 0, {}}, {600, 30, 0, 0, 0, {}}, {600, 20, 0, 0, 0, signal(6, 1)}, {400, 30, 0, 0, 0, {}}}},
        {0, {{500, 30, 0, 0, 0, {}}, {500, 600, 0, 0, 0, {}}}},
    };
    r.pid = {{15, 120, 30, 50, 10}};
    // A band of 1.0 around SV (the ramps pull PV out of it), a high limit at 65.0.
    r.alarm = {{10, 650, 0, 0}};
    r.signals = {{15, 10}};
    r.start = Start::Running;
    r.minutesAgo = 140; // 10 minutes into the hot soak
    return r;
}

RoleSettings chamber()
{
    // 0 to 100 %RH on 4-20 mA, in whole percent: the program shows a unit's
    // decimal point only once it has received that unit's settings.
    RoleSettings r;
    r.general = {{item::Sl, 0},   {item::Sh, 100},     {item::Stll, 0}, {item::Stlh, 100},
                 {item::A1hy, 1}, {item::A1hy + 1, 1}, {item::Al3f, 0}, {item::Al4f, 0}};
    r.patterns = {
        {kMaxRepeats, {{30, 30, 0, 0, 0, {}}, {85, 60, 0, 0, 0, {}}, {85, 60, 0, 0, 0, {}}, {30, 60, 0, 0, 0, {}}}}};
    r.pid = {{150, 180, 30, 50, 10}};
    r.alarm = {{3, 15, 0, 0}};
    r.start = Start::Running;
    r.minutesAgo = 215; // 5 minutes into the dry soak
    return r;
}

RoleSettings cureOven()
{
    RoleSettings r; // tenths of a degree Fahrenheit
    r.general = {{item::Sh, 5000}, {item::Sl, 0}, {item::Al3f, 0}, {item::Al4f, 0}};
    r.patterns = {{0,
                   {{2500, 60, 0, 0, 0, {}},
                    {2500, 30, 0, 0, 0, {}},
                    {3500, 60, 0, 0, 0, {}},
                    {3500, 120, 0, 0, 0, {}},
                    {1000, 90, 0, 0, 0, {}}}}};
    r.pid = {{30, 240, 60, 50, 10}};
    r.alarm = {{100, 1500, 0, 0}};
    r.start = Start::Stopped; // loaded, waiting for its operator
    return r;
}

RoleSettings steamHeader()
{
    RoleSettings r; // 0 to 1000 kPa on 0-20 mA, the valve held by hand
    r.general = {{item::Sl, 0},   {item::Sh, 800},     {item::Stll, 0}, {item::Stlh, 1000}, {item::FSv, 500},
                 {item::FP, 50},  {item::FI, 60},      {item::FD, 15},  {item::Falm1, 200}, {item::Falm1 + 1, 900},
                 {item::A1hy, 5}, {item::A1hy + 1, 5}, {item::Al3f, 0}, {item::Al4f, 0}};
    r.start = Start::Manual;
    r.manualMv = 450;
    r.minutesAgo = 60;
    return r;
}

RoleSettings settingsOf(Role role)
{
    switch (role) {
    case Role::Kiln: return kiln();
    case Role::Furnace: return furnace();
    case Role::Dryer: return dryer();
    case Role::FixedDryer: return fixedDryer();
    case Role::Bath: return bath();
    case Role::Chamber: return chamber();
    case Role::CureOven: return cureOven();
    case Role::SteamHeader: return steamHeader();
    }
    return {};
}

std::uint16_t groupItem(int group, int index, int low)
{
    return static_cast<std::uint16_t>(group << 12 | index << 8 | low);
}

class Writer {
public:
    explicit Writer(UnitModel& unit) : m_unit(unit) {}
    void put(std::uint16_t item, int value)
    {
        if (!m_error.empty())
            return;
        if (!m_unit.writeItem(item, static_cast<std::int16_t>(value)).ok) {
            char text[64];
            std::snprintf(text, sizeof text, "item %04X refused the value %d", item, value);
            m_error = text;
        }
    }
    const std::string& error() const { return m_error; }

private:
    UnitModel& m_unit;
    std::string m_error;
};

} // namespace

UnitVariant plantVariant(int index)
{
    const vantrel_demo::PlantUnit& p = vantrel_demo::plantUnit(index);
    UnitVariant v;
    v.inputType = p.inputType;
    v.alarm1Type = p.alarm1Type;
    v.alarm2Type = p.alarm2Type;
    v.onOffAllowed = p.onOffAllowed;
    return v;
}

std::string setUpPlantUnit(UnitModel& unit, int index)
{
    const RoleSettings r = settingsOf(vantrel_demo::plantUnit(index).role);
    Writer w(unit);
    for (const auto& [item, value] : r.general)
        w.put(item, value);
    for (std::size_t b = 0; b < r.pid.size(); ++b)
        for (int f = 0; f < kPidFields; ++f)
            w.put(groupItem(2, int(b), f), r.pid[b][static_cast<std::size_t>(f)]);
    for (std::size_t b = 0; b < r.wait.size(); ++b)
        w.put(groupItem(3, int(b), 0), r.wait[b]);
    for (std::size_t b = 0; b < r.alarm.size(); ++b)
        for (int f = 0; f < kAlarmFields; ++f)
            w.put(groupItem(4, int(b), f), r.alarm[b][static_cast<std::size_t>(f)]);
    for (std::size_t b = 0; b < r.signals.size(); ++b)
        for (int f = 0; f < 2; ++f)
            w.put(groupItem(6, int(b) + 1, f), r.signals[b][static_cast<std::size_t>(f)]);
    for (std::size_t p = 0; p < r.patterns.size(); ++p) {
        const Pattern& pattern = r.patterns[p];
        w.put(groupItem(7, int(p), patfield::Rep), pattern.repeats);
        for (std::size_t s = 0; s < pattern.steps.size(); ++s) {
            const Step& step = pattern.steps[s];
            const int at = int(s) << 4;
            w.put(groupItem(1, int(p), at | stepfield::StepSV), step.sv);
            w.put(groupItem(1, int(p), at | stepfield::Tm), step.minutes);
            w.put(groupItem(1, int(p), at | stepfield::Pbk), step.pid);
            w.put(groupItem(1, int(p), at | stepfield::Abk), step.alarm);
            w.put(groupItem(1, int(p), at | stepfield::Wbk), step.wait);
            for (int n = 0; n < kTimeSignals; ++n)
                w.put(groupItem(1, int(p), at | (stepfield::Ts1 + n)), step.signals[static_cast<std::size_t>(n)]);
        }
    }
    switch (r.start) {
    case Start::Stopped: break;
    case Start::Running: w.put(item::RunStop, 1); break;
    case Start::Fixed: w.put(item::ModeSwitch, 0); break;
    case Start::Manual:
        w.put(item::ModeSwitch, 0);
        w.put(item::ManualSwitch, 1);
        w.put(item::ManualMV, r.manualMv);
        break;
    }
    if (!w.error().empty())
        return w.error();
    for (int minute = 0; minute < r.minutesAgo; ++minute)
        unit.advance(60.0);
    return {};
}

} // namespace kv310sim
