/*
 * Checks 16-bit record numbers against the chart file's 1..136 layout before passing them, with
 * the chart's record length, to the generic record reader and writer.
 */
#include "core/chart_records.h"

#include "platform/record_file.h"

namespace vantrel {

bool writeChartRecord16(const std::string& path, int record, int16_t value)
{
    if (record < 1 || record > kChartRecordCount)
        return false;
    return writeRecord16(path, kChartRecordLength, record, value);
}

std::optional<int16_t> readChartRecord16(const std::string& path, int record)
{
    if (record < 1 || record > kChartRecordCount)
        return std::nullopt;
    return readRecord16(path, kChartRecordLength, record);
}

} // namespace vantrel
