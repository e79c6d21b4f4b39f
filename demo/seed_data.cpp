// Writes the program's data files for a demonstration chain of units (8 unless
// told) into the current folder, leaving any file that already exists alone.
// Any misuse, --help included, writes nothing.
#include "config/comm_conditions_file.h"
#include "config/name_file.h"
#include "config/password.h"
#include "config/type_file.h"
#include "controls/chart_file.h"
#include "plant_types.h"
#include "platform/binary_file.h"

#include <cstdio>
#include <cstring>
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

constexpr int kDefaultUnits = 8;

const char* const kUsage = "Usage: vantrel-demo-seed [UNITS]\n"
                           "Writes the program's data files for a demonstration chain of UNITS units\n"
                           "(1 to 32, default 8) into the current folder: KV3INIT.DAT, KV3TYPE.DAT,\n"
                           "KV3NAME.DAT, KV3CHART.DAT and KV3PW.DAT (empty password). A file that\n"
                           "already exists is kept.\n"
                           "\n"
                           "  -h, --help  show this text and write nothing\n";

// The unit count, or 0 when the text is not a whole number 1..32.
int unitCount(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || n > kMaxUnits)
        return 0;
    return static_cast<int>(n);
}

// Exit code 2, as for any misuse: nothing has been written yet.
int misuse(const char* what, const char* arg)
{
    std::fprintf(stderr, "vantrel-demo-seed: %s '%s'\nTry 'vantrel-demo-seed --help'.\n", what, arg);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int units = kDefaultUnits;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) // "-3" is a bad count, not an option
            return misuse("unknown option", arg);
    }
    if (argc > 2)
        return misuse("one unit count at most, extra argument", argv[2]);
    if (argc == 2) {
        const char* arg = argv[1];
        units = unitCount(arg);
        if (units == 0)
            return misuse("the unit count must be a whole number from 1 to 32, not", arg);
    }
    bool ok = true;

    CommConditions c;
    c.UnitCount = static_cast<int16_t>(units);
    ok &= writeIfMissing(kCommConditionsFileName, encodeCommConditions(c));

    // The plant kv310-sim --plant simulates: each unit's input, alarm types
    // and options, its name and the names of the time signals it uses.
    TypeTable types{};
    for (int u = 0; u < kMaxUnits; ++u)
        types[u] = vantrel_demo::plantTypeRecord(u);
    ok &= writeIfMissing(kTypeFileName, encodeTypeTable(types));

    UnitNameTable names = defaultUnitNames();
    for (int u = 0; u < vantrel_demo::kPlantRoles; ++u) {
        const vantrel_demo::PlantUnit& p = vantrel_demo::plantUnit(u);
        names[u].unit = p.name;
        for (int ts = 0; ts < 8; ++ts)
            if (p.timeSignalNames[ts])
                names[u].timeSignal[ts] = p.timeSignalNames[ts];
    }
    if (auto bytes = encodeUnitNames(names))
        ok &= writeIfMissing(kNameFileName, *bytes);

    // The trend of the units that cycle below 150: both dryers, the bath and
    // the humidity chamber, PV and SV, ten minutes across.
    ProgramState state;
    setChartDefaults(state);
    for (int ch : {2, 3, 4, 5}) {
        state.chart.ChartSelect[ch] = 1;
        state.chart.ChartSelect[32 + ch] = 1;
    }
    state.chart.ChartRunning = 1;
    state.chart.ChartPeriodSec = 1;
    state.chart.ChartLongScale = 0;
    state.chart.ChartHigh = 150;
    state.chart.ChartLow = 0;
    ok &= writeIfMissing(kChartFileName, encodeChartFile(state));

    // The empty password: a 16-bit length of 0.
    ok &= writeIfMissing(kPasswordFileName, std::string(2, '\0'), 0600);
    return ok ? 0 : 1;
}
