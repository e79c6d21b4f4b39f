// Writes the program's data files for a demonstration chain of 8 units into
// the current folder, leaving any file that already exists alone.
#include "config/comm_conditions_file.h"
#include "config/name_file.h"
#include "config/password.h"
#include "config/type_file.h"
#include "controls/chart_file.h"
#include "platform/binary_file.h"

#include <cstdio>
#include <string>

using namespace vantrel;

namespace {

bool writeIfMissing(const std::string& name, const std::string& bytes, mode_t mode = 0644)
{
    if (fileExists(name)) {
        std::printf("kept %s\n", name.c_str());
        return true;
    }
    const bool ok = writeFileAtomically(name, bytes, mode);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", name.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int units = argc > 1 ? std::atoi(argv[1]) : 8;
    bool ok = true;

    CommConditions c;
    c.UnitCount = static_cast<int16_t>(units);
    ok &= writeIfMissing(kCommConditionsFileName, encodeCommConditions(c));

    // A mix of inputs and options, so every screen shows some variety.
    TypeTable types{};
    const int16_t inputs[] = {0, 6, 12, 1, 22, 15, 13, 2};
    for (int u = 0; u < kMaxUnits; ++u) {
        TypeRecord& t = types[u];
        t.InputType = inputs[u % 8];
        t.Alarm1Type = static_cast<int16_t>(1 + u % 4);
        t.Alarm2Type = static_cast<int16_t>(u % 3 == 0 ? 0 : 3);
        t.LaAbsent = u % 2 != 0;
        t.DxOption = static_cast<int16_t>(u % 3);
        t.TxAbsent = u % 4 != 1;
        t.TsAbsent = u % 2 == 0;
        t.OnOffAllowed = u != 5;
    }
    ok &= writeIfMissing(kTypeFileName, encodeTypeTable(types));

    UnitNameTable names = defaultUnitNames();
    const char* demoNames[] = {"Furnace A", "Furnace B", "Dryer 1",    "Dryer 2",
                               "Kiln",      "Oven left", "Oven right", "Bath"};
    for (int u = 0; u < 8; ++u)
        names[u].unit = demoNames[u];
    if (auto bytes = encodeUnitNames(names))
        ok &= writeIfMissing(kNameFileName, *bytes);

    ProgramState state;
    setChartDefaults(state);
    for (int ch = 0; ch < 4; ++ch) {
        state.chart.ChartSelect[ch] = 1;
        state.chart.ChartSelect[32 + ch] = 1;
    }
    state.chart.ChartRunning = 1;
    state.chart.ChartPeriodSec = 1;
    ok &= writeIfMissing(kChartFileName, encodeChartFile(state));

    // The empty password: a 16-bit length of 0.
    ok &= writeIfMissing(kPasswordFileName, std::string(2, '\0'), 0600);
    return ok ? 0 : 1;
}
