// Random-access files of fixed-length records, numbered from 1: record r
// starts at byte recordLength * (r - 1). Numbers are little-endian and sit at
// the start of their record; the rest of a written record is zero.
// Every call opens the file, reads or writes one record and closes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// nullopt when the file is missing, unreadable or too short to hold the record.
std::optional<std::vector<uint8_t>> readRecord(const std::string& path, int recordLength, int record);
std::optional<int16_t> readRecord16(const std::string& path, int recordLength, int record);
std::optional<int32_t> readRecord32(const std::string& path, int recordLength, int record);

// `bytes` padded with zeros to recordLength. A missing file is created only for
// record 1: a write that would leave a gap before its record is refused (false),
// so a lost file never comes back as zero-filled records. False on any failure.
bool writeRecord(const std::string& path, int recordLength, int record, const std::vector<uint8_t>& bytes);
bool writeRecord16(const std::string& path, int recordLength, int record, int16_t value);
bool writeRecord32(const std::string& path, int recordLength, int record, int32_t value);

} // namespace vantrel
