/*
 * Reads, repairs and writes the chart and logging settings file, a run of fixed-length
 * little-endian records numbered from 1, each holding one value. encodeChartRecord maps a record
 * number to its field in ProgramState, and encodeChartFile joins all the records in order.
 * readChartValues decodes a whole buffer, replaces each value out of range with its default and
 * counts the replacements. decodeChartFile accepts a file only when nothing was replaced, and
 * salvageChartFile accepts one with a bounded number of replacements. loadChartSettings chooses
 * between loading, creating and repairing the file, and the writeChart* functions store single
 * settings as they change.
 */
#include "controls/chart_file.h"

#include "platform/binary_file.h"
#include "platform/damaged_copy.h"
#include "platform/file_messages.h"
#include "platform/record_file.h"

#include <filesystem>
#include <vector>

namespace vantrel {

namespace {

// Writes a 32-bit record as its 4 little-endian bytes.
std::string record32(int32_t value)
{
    std::string bytes;
    appendInt32LE(bytes, value);
    return bytes;
}

// A 16-bit value is padded with two zero bytes, so every record has the same length whatever its
// type and record n starts at (n - 1) times the record length.
std::string record16(int16_t value)
{
    std::string bytes;
    appendInt16LE(bytes, value);
    appendInt16LE(bytes, 0);
    return bytes;
}

// Both ends are inclusive.
bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

} // namespace

ChartSettings defaultChartSettings()
{
    ChartSettings chart;
    // Slot n is a PV channel and slot n + kMaxUnits is its SV channel, and both get the same
    // default colour. For example, n = 1 fills both slots with rgbColour(255, 0, 0).
    for (std::size_t n = 0; n < kDefaultPvColors.size(); ++n) {
        chart.ChartColors[n] = kDefaultPvColors[n];
        chart.ChartColors[n + kMaxUnits] = kDefaultPvColors[n];
    }
    chart.ChartSelect.fill(false);
    chart.ChartLongScale = 1;
    chart.ChartPeriodSec = 5;
    chart.ChartHigh = 400;
    chart.ChartLow = 0;
    chart.ChartRunning = false;
    // LastGoodHigh/Low start equal to the default bounds, so an undo before any change goes back
    // to 400 and 0.
    chart.LastGoodHigh = 400;
    chart.LastGoodLow = 0;
    return chart;
}

void setChartDefaults(ProgramState& state)
{
    state.chart = defaultChartSettings();
    state.log.LoggingActive = false;
    state.log.LogNameMode = kDefaultLogNameMode;
    state.log.LogInterval = kDefaultLogInterval;
}

// The two ranges are checked first because colours and selections each take kChartChannels
// consecutive records; for example, record kChartColorRecord + 3 holds channel 3's colour. A
// record number outside every known record gives an empty string.
std::string encodeChartRecord(const ProgramState& state, int record)
{
    const ChartSettings& c = state.chart;
    if (record >= kChartColorRecord && record < kChartColorRecord + kChartChannels)
        return record32(static_cast<int32_t>(c.ChartColors[static_cast<std::size_t>(record - kChartColorRecord)]));
    if (record >= kChartSelectRecord && record < kChartSelectRecord + kChartChannels)
        return record16(c.ChartSelect[static_cast<std::size_t>(record - kChartSelectRecord)] ? 1 : 0);
    switch (record) {
    case kChartLongScaleRecord: return record32(c.ChartLongScale);
    case kChartPeriodRecord: return record32(c.ChartPeriodSec);
    case kChartHighRecord: return record32(c.ChartHigh);
    case kChartLowRecord: return record32(c.ChartLow);
    case kChartRunningRecord: return record16(c.ChartRunning ? 1 : 0);
    case kLogActiveRecord: return record16(state.log.LoggingActive ? 1 : 0);
    case kLogNameModeRecord: return record16(state.log.LogNameMode);
    case kLogIntervalRecord: return record16(state.log.LogInterval);
    default: return {};
    }
}

std::string encodeChartFile(const ProgramState& state)
{
    std::string bytes;
    // Reserves the final size up front, because every record from 1 to kChartRecordCount is
    // appended.
    bytes.reserve(kChartFileSize);
    for (int record = 1; record <= kChartRecordCount; ++record)
        bytes += encodeChartRecord(state, record);
    return bytes;
}

namespace {

// The file's values with each one out of range replaced by its default, and
// how many were. Bytes must hold the whole file.
struct ChartValues {
    ChartSettings chart;
    bool logActive = false;
    int16_t logNameMode = kDefaultLogNameMode;
    int16_t logInterval = kDefaultLogInterval;
    int reset = 0;
};

ChartValues readChartValues(const std::string& bytes)
{
    // Record n begins at byte (n - 1) * kChartRecordLength. The getters dereference without a size
    // check, so the caller must first ensure that bytes holds kChartFileSize bytes, as both
    // callers do.
    auto at = [](int record) { return static_cast<std::size_t>(record - 1) * kChartRecordLength; };
    auto get32 = [&](int record) { return *getInt32LE(bytes, at(record)); };
    // A 16-bit record is read from its first two bytes, and the padding after them is ignored.
    auto get16 = [&](int record) { return *getInt16LE(bytes, at(record)); };

    const ChartSettings d = defaultChartSettings();
    ChartValues v;
    ChartSettings& c = v.chart;
    // A value no control produces takes its default; the others stand.
    auto checked = [&v](int32_t value, int32_t low, int32_t high, int32_t fallback) {
        if (inRange(value, low, high))
            return value;
        ++v.reset;
        return fallback;
    };
    for (int ch = 0; ch < kChartChannels; ++ch) {
        // Colours are read as unsigned, so a negative stored value counts as above 0xFFFFFF and is
        // reset. Anything wider than 24 bits of RGB takes the channel's default.
        const auto colour = static_cast<uint32_t>(get32(kChartColorRecord + ch));
        const auto n = static_cast<std::size_t>(ch);
        c.ChartColors[n] = colour <= 0xFFFFFFu ? colour : d.ChartColors[n];
        v.reset += colour <= 0xFFFFFFu ? 0 : 1;
        // The default selection is a bool passed as int32_t, so a bad flag falls back to false.
        c.ChartSelect[n] = checked(get16(kChartSelectRecord + ch), 0, 1, d.ChartSelect[n]) != 0;
    }
    c.ChartLongScale = checked(get32(kChartLongScaleRecord), 0, 1, d.ChartLongScale);
    c.ChartPeriodSec = checked(get32(kChartPeriodRecord), kChartMinPeriod, kChartMaxPeriod, d.ChartPeriodSec);
    // The bounds only mean something as a pair: one bad bound resets both.
    const int32_t high = get32(kChartHighRecord);
    const int32_t low = get32(kChartLowRecord);
    // Both bounds must be in range and strictly ascending. For example, high 100 with low 100
    // fails, the pair goes back to 400 and 0, and this counts as one reset, not two.
    if (inRange(high, kChartMinBound, kChartMaxBound) && inRange(low, kChartMinBound, kChartMaxBound) && high > low) {
        c.ChartHigh = high;
        c.ChartLow = low;
    } else {
        c.ChartHigh = d.ChartHigh;
        c.ChartLow = d.ChartLow;
        ++v.reset;
    }
    c.ChartRunning = checked(get16(kChartRunningRecord), 0, 1, d.ChartRunning) != 0;
    // The fallback for logging is 0 (off), the same value that setChartDefaults uses.
    v.logActive = checked(get16(kLogActiveRecord), 0, 1, 0) != 0;
    v.logNameMode = static_cast<int16_t>(checked(get16(kLogNameModeRecord), 0, 1, kDefaultLogNameMode));
    v.logInterval =
        static_cast<int16_t>(checked(get16(kLogIntervalRecord), kLogMinInterval, kLogMaxInterval, kDefaultLogInterval));
    // Undo of an invalid bound change starts from the bounds loaded here.
    c.LastGoodHigh = static_cast<int16_t>(c.ChartHigh);
    c.LastGoodLow = static_cast<int16_t>(c.ChartLow);
    return v;
}

void applyChartValues(const ChartValues& v, ProgramState& state)
{
    // Replaces the whole ChartSettings, including the LastGood pair, but sets only the three
    // logging fields of state.log.
    state.chart = v.chart;
    state.log.LoggingActive = v.logActive;
    state.log.LogNameMode = v.logNameMode;
    state.log.LogInterval = v.logInterval;
}

} // namespace

bool decodeChartFile(const std::string& bytes, ProgramState& state)
{
    // A short file is rejected before readChartValues runs, because its getters need every record
    // to be present.
    if (bytes.size() < static_cast<std::size_t>(kChartFileSize))
        return false;
    const ChartValues v = readChartValues(bytes);
    // A single reset makes the file count as damaged. The state is left untouched, so the caller
    // can still salvage the file or fall back to defaults.
    if (v.reset != 0)
        return false;
    applyChartValues(v, state);
    return true;
}

int salvageChartFile(const std::string& bytes, ProgramState& state)
{
    if (bytes.size() < static_cast<std::size_t>(kChartFileSize))
        return -1;
    // Zeros read as black traces and no channels; the program never writes
    // them (its period and interval are at least 1): the file was lost, not edited.
    if (bytes.find_first_not_of('\0') == std::string::npos)
        return -1;
    const ChartValues v = readChartValues(bytes);
    // For example, three bad colours and a bad period make 4 resets: the values are applied and 4
    // is returned.
    if (v.reset > kMaxChartValuesReset)
        return -1;
    applyChartValues(v, state);
    return v.reset;
}

std::string salvagedChartSentence(int reset)
{
    // Both 0 resets and -1 (the defaults were used) produce no extra sentence.
    if (reset <= 0)
        return {};
    return "Only the values that were out of range get them; the other settings were read.";
}

ChartLoadResult loadChartSettings(ProgramState& state, Prompter& prompter, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    // An empty optional from readWholeFile means the read failed. A file that decodes cleanly ends
    // the load here.
    if (bytes && decodeChartFile(*bytes, state))
        return ChartLoadResult::Loaded;
    // Only a file that is really absent is created from the defaults. A file that exists but
    // cannot be read goes on to the damaged-file path.
    if (!bytes && !fileExists(path)) {
        setChartDefaults(state);
        // In a read-only folder the defaults stay in memory, and nothing is written or shown.
        if (state.ReadOnlyFolder)
            return ChartLoadResult::WriteFailed;
        if (!writeFileAtomically(path, encodeChartFile(state))) {
            prompter.message(kFileFailureText);
            return ChartLoadResult::WriteFailed;
        }
        return ChartLoadResult::Created;
    }
    // A reset count of 0 or more means salvageChartFile has already put the partly read values
    // into the state. Otherwise the defaults replace the state before the message is shown.
    const int reset = bytes ? salvageChartFile(*bytes, state) : -1;
    if (reset < 0)
        setChartDefaults(state);
    const DamagedCopy copy = keepDamagedCopy(path, bytes);
    prompter.message(damagedFileMessage(kChartFileName, copy, salvagedChartSentence(reset)));
    // When the damaged copy could not be kept, the bad file is not overwritten, so its bytes
    // remain available.
    if (!copy.kept)
        return ChartLoadResult::Damaged;
    // The file is rewritten from the state, so the next start reads it cleanly.
    if (!writeFileAtomically(path, encodeChartFile(state))) {
        prompter.message(kFileFailureText);
        return ChartLoadResult::WriteFailed;
    }
    return ChartLoadResult::Damaged;
}

bool writeChartRecords(const ProgramState& state, Prompter& prompter, int first, int last, const std::string& path)
{
    // The chart works on; its settings are not kept (said at start).
    if (state.ReadOnlyFolder)
        return false;
    // Record numbers are 1-based and the range is inclusive.
    if (first < 1 || last > kChartRecordCount || first > last) {
        prompter.message(kFileFailureText);
        return false;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    bool ok;
    if (error || size < static_cast<std::uintmax_t>(kChartFileSize)) {
        // file_size reports an error for a missing file, and only an existing short file has
        // anything to copy aside.
        if (!error)
            keepDamagedCopy(path, readWholeFile(path));
        ok = writeFileAtomically(path, encodeChartFile(state));
    } else {
        ok = true;
        // The loop stops at the first failed write. Records written before it are already on disk.
        for (int record = first; ok && record <= last; ++record) {
            const std::string bytes = encodeChartRecord(state, record);
            ok = writeRecord(path, kChartRecordLength, record, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
    }
    if (!ok)
        prompter.message(kFileFailureText);
    return ok;
}

bool writeChartColor(const ProgramState& state, Prompter& prompter, int channel, const std::string& path)
{
    // channel is 0-based, and its record is kChartColorRecord + channel.
    if (channel < 0 || channel >= kChartChannels) {
        prompter.message(kFileFailureText);
        return false;
    }
    return writeChartRecords(state, prompter, kChartColorRecord + channel, kChartColorRecord + channel, path);
}

bool writeChartLongScale(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    return writeChartRecords(state, prompter, kChartLongScaleRecord, kChartLongScaleRecord, path);
}

bool writeChartPeriod(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    return writeChartRecords(state, prompter, kChartPeriodRecord, kChartPeriodRecord, path);
}

bool writeChartHigh(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    return writeChartRecords(state, prompter, kChartHighRecord, kChartHighRecord, path);
}

bool writeChartLow(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    return writeChartRecords(state, prompter, kChartLowRecord, kChartLowRecord, path);
}

bool writeChartSelection(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    // All kChartChannels selection flags are written in one call, because the selection is
    // completed as a whole.
    return writeChartRecords(state, prompter, kChartSelectRecord, kChartSelectRecord + kChartChannels - 1, path);
}

bool writeChartRunning(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    return writeChartRecords(state, prompter, kChartRunningRecord, kChartRunningRecord, path);
}

} // namespace vantrel
