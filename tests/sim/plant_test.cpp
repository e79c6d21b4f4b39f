// The demonstration plant over model time: running units follow their programs,
// alarms and time signals come and go, and the units are in a mix of modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "item_map.h"
#include "plant.h"
#include "unit_model.h"

namespace kv310sim {
namespace {

constexpr int kPlantUnits = 8;
constexpr double kSampleSeconds = 10;
constexpr double kHours = 6;

std::vector<UnitModel> plant()
{
    std::vector<UnitModel> units;
    for (int u = 0; u < kPlantUnits; ++u) {
        units.emplace_back(plantVariant(u));
        const std::string error = setUpPlantUnit(units.back(), u);
        EXPECT_EQ(error, "") << "unit " << u;
    }
    return units;
}

bool has(const UnitModel& unit, int statusBit) { return (unit.statusWord() & statusBit) != 0; }
int patternOf(const UnitModel& unit) { return unit.patternStep() & 0x0F; }
int stepOf(const UnitModel& unit) { return (unit.patternStep() >> 4) & 0x0F; }
int stepSv(const UnitModel& unit, int pattern, int step)
{
    return unit.settings().step[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)][stepfield::StepSV];
}

TEST(Plant, EveryUnitOfAFullChainIsSetUpWithinItsOwnLimits)
{
    // Each write goes through the unit's range checks; a refused one is named.
    for (int u = 0; u < 32; ++u) {
        UnitModel unit(plantVariant(u));
        EXPECT_EQ(setUpPlantUnit(unit, u), "") << "unit " << u;
    }
    // The cure oven's 500.0 deg.F limit does not fit a unit with another input.
    UnitModel wrongInput(UnitVariant{});
    EXPECT_EQ(setUpPlantUnit(wrongInput, 6), "item 0027 refused the value 5000");
}

TEST(Plant, UnitsAreRunningStoppedFixedAndManual)
{
    const std::vector<UnitModel> units = plant();
    int running = 0, stopped = 0, fixed = 0, manual = 0;
    for (const UnitModel& u : units) {
        if (has(u, status::Manual))
            ++manual;
        else if (!has(u, status::ProgramMode))
            ++fixed;
        else if (has(u, status::Running))
            ++running;
        else
            ++stopped;
    }
    EXPECT_GE(running, 4);
    EXPECT_GE(stopped, 1);
    EXPECT_GE(fixed, 1);
    EXPECT_GE(manual, 1);
}

// Over six hours of a running unit, sampled every 10 s: PV stays within 3 % of
// the pattern's top SV from the unit's SV, each step ends at its own step SV
// (the ramp reached it), and the program moves on.
TEST(Plant, RunningUnitsPvFollowsTheirPrograms)
{
    std::vector<UnitModel> units = plant();
    int runningUnits = 0;
    for (int u = 0; u < kPlantUnits; ++u) {
        UnitModel& unit = units[static_cast<std::size_t>(u)];
        if (!has(unit, status::Running))
            continue;
        ++runningUnits;
        SCOPED_TRACE("unit " + std::to_string(u));
        const int pattern = patternOf(unit);
        int top = 0;
        for (int s = 0; s < kSteps; ++s)
            top = std::max(top, std::abs(stepSv(unit, pattern, s)));
        const double tolerance = 0.03 * top;

        int steps = 0, worst = 0;
        int step = stepOf(unit), lastSv = unit.sv();
        for (double t = 0; t < kHours * 3600; t += kSampleSeconds) {
            unit.advance(kSampleSeconds);
            if (stepOf(unit) != step && has(unit, status::Running)) {
                ++steps;
                EXPECT_NEAR(lastSv, stepSv(unit, pattern, step), 0.01 * top) << "end of step " << step;
                step = stepOf(unit);
            }
            worst = std::max(worst, std::abs(unit.pv() - unit.sv()));
            lastSv = unit.sv();
        }
        EXPECT_LE(worst, tolerance) << "PV furthest from SV; top SV " << top;
        EXPECT_GE(steps, 3);
    }
    EXPECT_GE(runningUnits, 4);
}

// Something for the alarm history soon after the line opens, and alarms that
// clear again rather than stand.
TEST(Plant, AlarmsAndTimeSignalsComeAndGo)
{
    std::vector<UnitModel> units = plant();
    constexpr int kAlarmBits = 0x3C; // alarms 1..4
    int alarmsOnEarly = 0, alarmsOn = 0, alarmsOff = 0, signalsOn = 0, signalsOff = 0;
    std::vector<int> alwaysOn(units.size(), kAlarmBits);
    std::vector<int> alarmsBefore, signalsBefore;
    for (const UnitModel& u : units) {
        alarmsBefore.push_back(u.alarmBits() & kAlarmBits);
        signalsBefore.push_back(u.timeSignalBits());
    }
    for (double t = kSampleSeconds; t <= kHours * 3600; t += kSampleSeconds) {
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i].advance(kSampleSeconds);
            const int alarms = units[i].alarmBits() & kAlarmBits;
            const int signals = units[i].timeSignalBits();
            const int alarmEdges = alarms ^ alarmsBefore[i], signalEdges = signals ^ signalsBefore[i];
            alarmsOn += __builtin_popcount(alarmEdges & alarms);
            alarmsOff += __builtin_popcount(alarmEdges & ~alarms);
            signalsOn += __builtin_popcount(signalEdges & signals);
            signalsOff += __builtin_popcount(signalEdges & ~signals);
            if (t <= 20 * 60)
                alarmsOnEarly += __builtin_popcount(alarmEdges & alarms);
            alwaysOn[i] &= alarms;
            alarmsBefore[i] = alarms;
            signalsBefore[i] = signals;
        }
    }
    EXPECT_GE(alarmsOnEarly, 1) << "an alarm within the first 20 minutes";
    EXPECT_GE(alarmsOn, 6);
    EXPECT_GE(alarmsOff, 6);
    EXPECT_GE(signalsOn, 3);
    EXPECT_GE(signalsOff, 3);
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(alwaysOn[i], 0) << "unit " << i << " has an alarm on for six hours";
}

} // namespace
} // namespace kv310sim
