// Arbitrary bytes as KV3CHART.DAT: the decoder, loadChartSettings (which
// replaces what it cannot read), and the chart's single-record writes into
// whatever file the load left.
#include "controls/chart_file.h"
#include "fuzz_files.h"

#include <memory>

namespace {

using namespace vantrel;

// Compares every chart field plus the three logging fields the chart file also carries, so one
// call covers both the round trip and the check that a refused file changed nothing.
bool sameChart(const ProgramState& a, const ProgramState& b)
{
    const ChartSettings& x = a.chart;
    const ChartSettings& y = b.chart;
    return x.ChartColors == y.ChartColors && x.ChartSelect == y.ChartSelect && x.ChartLongScale == y.ChartLongScale &&
           x.ChartPeriodSec == y.ChartPeriodSec && x.ChartHigh == y.ChartHigh && x.ChartLow == y.ChartLow &&
           x.ChartRunning == y.ChartRunning && x.LastGoodHigh == y.LastGoodHigh && x.LastGoodLow == y.LastGoodLow &&
           a.log.LoggingActive == b.log.LoggingActive && a.log.LogNameMode == b.log.LogNameMode &&
           a.log.LogInterval == b.log.LogInterval;
}

// What the chart's controls and the logger can show.
void requireInRange(const ProgramState& state)
{
    const ChartSettings& c = state.chart;
    // Each colour must fit in 24 bits, at most 0xFFFFFF.
    for (const uint32_t colour : c.ChartColors)
        REQUIRE(colour <= 0xFFFFFFu);
    REQUIRE(c.ChartLongScale == 0 || c.ChartLongScale == 1);
    REQUIRE(c.ChartPeriodSec >= kChartMinPeriod && c.ChartPeriodSec <= kChartMaxPeriod);
    REQUIRE(c.ChartLow >= kChartMinBound && c.ChartHigh <= kChartMaxBound && c.ChartLow < c.ChartHigh);
    // After any accepted decode or load, the last good bounds equal the live bounds.
    REQUIRE(c.LastGoodHigh == c.ChartHigh && c.LastGoodLow == c.ChartLow);
    REQUIRE(state.log.LogNameMode == 0 || state.log.LogNameMode == 1);
    REQUIRE(state.log.LogInterval >= kLogMinInterval && state.log.LogInterval <= kLogMaxInterval);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the folder is made once per process and emptied before each input.
    static fuzz::ScratchFolder folder;
    folder.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    auto decoded = std::make_unique<ProgramState>();
    setChartDefaults(*decoded);
    // A copy of the defaults taken before decoding, so a refused decode can be checked against it.
    const auto before = std::make_unique<ProgramState>(*decoded);
    const bool ok = decodeChartFile(bytes, *decoded);
    if (ok) {
        requireInRange(*decoded);
        auto again = std::make_unique<ProgramState>();
        // Encoding what was decoded and decoding it again must succeed and give the same settings.
        REQUIRE(decodeChartFile(encodeChartFile(*decoded), *again));
        REQUIRE(sameChart(*again, *decoded));
    } else {
        REQUIRE(sameChart(*decoded, *before)); // a refused file leaves the state alone
    }

    const std::string path = folder.path(kChartFileName);
    fuzz::writeBytes(path, bytes);
    auto state = std::make_unique<ProgramState>();
    fuzz::RecordingPrompter prompter;
    // The input was written to the path just before, even when it is empty, so the load always
    // finds a file and can never report Created.
    const ChartLoadResult result = loadChartSettings(*state, prompter, path);
    REQUIRE(result != ChartLoadResult::Created);
    requireInRange(*state);
    if (result == ChartLoadResult::Loaded) {
        REQUIRE(prompter.messages.empty());
        // Loaded means the bare decoder accepted the same bytes and gave the same settings, and
        // the file on disk is left as written.
        REQUIRE(ok && sameChart(*state, *decoded));
        REQUIRE(*fuzz::readBytes(path) == bytes);
    } else {
        // Any other result must have told the user, and any kept damaged copy must hold the
        // original bytes; after WriteFailed there is no file to write records into.
        REQUIRE(!prompter.messages.empty());
        fuzz::requireKeptCopyIsOriginal(path, bytes);
        if (result == ChartLoadResult::WriteFailed)
            return 0;
    }

    // The chart changes a few settings one record at a time; the next start sees them.
    const std::size_t channel = size % kChartChannels;
    // The colour is derived from the input size and masked to 24 bits, so it stays within what
    // requireInRange accepts.
    state->chart.ChartColors[channel] = static_cast<uint32_t>(size * 2654435761u) & 0xFFFFFFu;
    // Toggling makes each written value differ from the loaded one, so the reread can only match
    // if the writes reached the file.
    state->chart.ChartSelect[channel] = !state->chart.ChartSelect[channel];
    state->chart.ChartRunning = !state->chart.ChartRunning;
    // Cleared so the later empty check covers only the three writes.
    prompter.messages.clear();
    REQUIRE(writeChartColor(*state, prompter, static_cast<int>(channel), path));
    REQUIRE(writeChartSelection(*state, prompter, path));
    REQUIRE(writeChartRunning(*state, prompter, path));
    REQUIRE(prompter.messages.empty());
    auto reread = std::make_unique<ProgramState>();
    // A fresh load must see all three single-record writes and every other field unchanged.
    REQUIRE(loadChartSettings(*reread, prompter, path) == ChartLoadResult::Loaded);
    REQUIRE(sameChart(*reread, *state));
    return 0;
}
