// Little-endian fields in byte buffers and whole-file reads and writes for the
// program's fixed-record files. Bytes are held in std::string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vantrel {

// A boolean as the data files store it.
constexpr int16_t kFileTrue = -1;
constexpr int16_t kFileFalse = 0;
constexpr int16_t fileFlag(bool on) { return on ? kFileTrue : kFileFalse; }

void appendInt16LE(std::string& bytes, int16_t value);
void appendInt32LE(std::string& bytes, int32_t value);
void putInt16LE(std::string& bytes, std::size_t offset, int16_t value); // bytes must hold offset + 2
void putInt32LE(std::string& bytes, std::size_t offset, int32_t value); // bytes must hold offset + 4

// nullopt when the buffer does not hold the whole field.
std::optional<int16_t> getInt16LE(const std::string& bytes, std::size_t offset);
std::optional<int32_t> getInt32LE(const std::string& bytes, std::size_t offset);

// The whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Writes a temporary file in the same folder, flushes it to disk and renames
// it over path, so a crash leaves either the old or the new file. false on any
// failure, with errno set to the reason of the call that failed.
bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode = 0644);

bool fileExists(const std::string& path);

} // namespace vantrel
