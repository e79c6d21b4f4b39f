#include "controls/chart_file.h"

#include "platform/binary_file.h"
#include "platform/file_messages.h"
#include "platform/record_file.h"

#include <filesystem>
#include <vector>

namespace vantrel {

namespace {

std::string record32(int32_t value)
{
    std::string bytes;
    appendInt32LE(bytes, value);
    return bytes;
}

std::string record16(int16_t value)
{
    std::string bytes;
    appendInt16LE(bytes, value);
    appendInt16LE(bytes, 0);
    return bytes;
}

bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

} // namespace

void setChartDefaults(ProgramState& state)
{
    ChartSettings chart;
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
    chart.LastGoodHigh = 400;
    chart.LastGoodLow = 0;
    state.chart = chart;
    state.log.LoggingActive = false;
    state.log.LogNameMode = 0;
    state.log.LogInterval = 1;
}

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
    bytes.reserve(kChartFileSize);
    for (int record = 1; record <= kChartRecordCount; ++record)
        bytes += encodeChartRecord(state, record);
    return bytes;
}

bool decodeChartFile(const std::string& bytes, ProgramState& state)
{
    if (bytes.size() < static_cast<std::size_t>(kChartFileSize))
        return false;
    auto at = [](int record) { return static_cast<std::size_t>(record - 1) * kChartRecordLength; };
    auto get32 = [&](int record) { return *getInt32LE(bytes, at(record)); };
    auto get16 = [&](int record) { return *getInt16LE(bytes, at(record)); };

    ChartSettings c;
    for (int ch = 0; ch < kChartChannels; ++ch) {
        const auto colour = static_cast<uint32_t>(get32(kChartColorRecord + ch));
        const int16_t select = get16(kChartSelectRecord + ch);
        if (colour > 0xFFFFFFu || (select != 0 && select != 1))
            return false;
        c.ChartColors[static_cast<std::size_t>(ch)] = colour;
        c.ChartSelect[static_cast<std::size_t>(ch)] = select != 0;
    }
    c.ChartLongScale = get32(kChartLongScaleRecord);
    c.ChartPeriodSec = get32(kChartPeriodRecord);
    c.ChartHigh = get32(kChartHighRecord);
    c.ChartLow = get32(kChartLowRecord);
    const int16_t running = get16(kChartRunningRecord);
    const int16_t logActive = get16(kLogActiveRecord);
    const int16_t logNameMode = get16(kLogNameModeRecord);
    const int16_t logInterval = get16(kLogIntervalRecord);
    if (!inRange(c.ChartLongScale, 0, 1) || !inRange(c.ChartPeriodSec, kChartMinPeriod, kChartMaxPeriod) ||
        !inRange(c.ChartHigh, kChartMinBound, kChartMaxBound) || !inRange(c.ChartLow, kChartMinBound, kChartMaxBound) ||
        c.ChartHigh <= c.ChartLow || !inRange(running, 0, 1) || !inRange(logActive, 0, 1) ||
        !inRange(logNameMode, 0, 1) || !inRange(logInterval, kLogMinInterval, kLogMaxInterval))
        return false;
    // Undo of an invalid bound change starts from the bounds loaded here.
    c.LastGoodHigh = static_cast<int16_t>(c.ChartHigh);
    c.LastGoodLow = static_cast<int16_t>(c.ChartLow);
    c.ChartRunning = running != 0;
    state.chart = c;
    state.log.LoggingActive = logActive != 0;
    state.log.LogNameMode = logNameMode;
    state.log.LogInterval = logInterval;
    return true;
}

ChartLoadResult loadChartSettings(ProgramState& state, Prompter& prompter, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (bytes && decodeChartFile(*bytes, state))
        return ChartLoadResult::Loaded;
    const bool missing = !bytes && !fileExists(path);
    if (!missing)
        prompter.message(damagedFileMessage(kChartFileName));
    setChartDefaults(state);
    if (!writeFileAtomically(path, encodeChartFile(state))) {
        prompter.message(kFileFailureText);
        return ChartLoadResult::WriteFailed;
    }
    return missing ? ChartLoadResult::Created : ChartLoadResult::Damaged;
}

bool writeChartRecords(const ProgramState& state, Prompter& prompter, int first, int last, const std::string& path)
{
    if (first < 1 || last > kChartRecordCount || first > last) {
        prompter.message(kFileFailureText);
        return false;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    bool ok;
    if (error || size < static_cast<std::uintmax_t>(kChartFileSize)) {
        ok = writeFileAtomically(path, encodeChartFile(state));
    } else {
        ok = true;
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
    return writeChartRecords(state, prompter, kChartSelectRecord, kChartSelectRecord + kChartChannels - 1, path);
}

bool writeChartRunning(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    return writeChartRecords(state, prompter, kChartRunningRecord, kChartRunningRecord, path);
}

} // namespace vantrel
