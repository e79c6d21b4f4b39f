// Writes the program's data files for a demonstration chain of units (8 unless
// told) into the current folder, leaving any file that already exists alone.
// Any misuse, --help included, writes nothing.
#include "config/comm_conditions_file.h"
#include "config/name_file.h"
#include "config/password.h"
#include "config/type_file.h"
#include "controls/chart_file.h"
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
