// The layout of KV3CHART.DAT, shared by the chart (its records 1..133) and the
// CSV logger (134..136): 136 records of 4 bytes, numbered from 1. 32-bit values
// fill their record; 16-bit values take its first two bytes.
#pragma once

#include "core/program_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kChartFileName = "KV3CHART.DAT";
constexpr int kChartRecordLength = 4;
constexpr int kChartRecordCount = 136;
constexpr int kChartFileSize = kChartRecordLength * kChartRecordCount;

constexpr int kChartColorRecord = 1; // + channel (0..63)
constexpr int kChartLongScaleRecord = 65;
constexpr int kChartPeriodRecord = 66;
constexpr int kChartHighRecord = 67;
constexpr int kChartLowRecord = 68;
constexpr int kChartSelectRecord = 69; // + channel (0..63)
constexpr int kChartRunningRecord = 133;
constexpr int kLogActiveRecord = 134;
constexpr int kLogNameModeRecord = 135;
constexpr int kLogIntervalRecord = 136;

static_assert(kChartSelectRecord + kChartChannels == kChartRunningRecord);

// The ranges the chart's and the logger's controls can produce.
constexpr int kChartMinPeriod = 1, kChartMaxPeriod = 60;
constexpr int kChartMinBound = -200, kChartMaxBound = 2000;
constexpr int kLogMinInterval = 1, kLogMaxInterval = 1800;

// One 16-bit record, opened, written or read, closed; false or nullopt for a
// record outside 1..136 or a failed access.
bool writeChartRecord16(const std::string& path, int record, int16_t value);
std::optional<int16_t> readChartRecord16(const std::string& path, int record);

} // namespace vantrel
