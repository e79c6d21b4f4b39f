/*
 * Reads and writes single fixed-length records with POSIX open, pread or pwrite, and close, one
 * open per call. validPlace refuses a record whose end lies past INT32_MAX, and recordOffset turns
 * a record number into the byte where it starts. The 16- and 32-bit helpers pack or unpack
 * little-endian numbers through readRecord and writeRecord.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel {

namespace {

bool validPlace(int recordLength, int record)
{
    // The product, which is the record's end byte, is taken in 64 bits so it cannot overflow:
    // length 4 and record 536870912 give 2147483648, over INT32_MAX, so the place is refused.
    return recordLength > 0 && record >= 1 && static_cast<int64_t>(recordLength) * record <= INT32_MAX;
}

// Record 1 starts at byte 0; with length 10, record 3 starts at byte 20.
off_t recordOffset(int recordLength, int record) { return static_cast<off_t>(recordLength) * (record - 1); }

} // namespace

std::optional<std::vector<uint8_t>> readRecord(const std::string& path, int recordLength, int record)
{
    if (!validPlace(recordLength, record))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(recordLength));
    size_t got = 0;
    const off_t offset = recordOffset(recordLength, record);
    // pread may return fewer bytes than asked; the loop goes on from where it stopped, retries an
    // interrupted call, and stops at end of file (0) or on an error.
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file too short for the whole record gives nullopt, never a partly filled record.
    if (got != bytes.size())
        return std::nullopt;
    return bytes;
}

std::optional<int16_t> readRecord16(const std::string& path, int recordLength, int record)
{
    // Checked before reading: a record must hold both bytes of the number.
    if (recordLength < 2)
        return std::nullopt;
    const auto bytes = readRecord(path, recordLength, record);
    if (!bytes)
        return std::nullopt;
    // Low byte first: bytes 0x34, 0x12 give 0x1234, and the cast turns 0xFF, 0xFF into -1.
    return static_cast<int16_t>((*bytes)[0] | ((*bytes)[1] << 8));
}

std::optional<int32_t> readRecord32(const std::string& path, int recordLength, int record)
{
    if (recordLength < 4)
        return std::nullopt;
    const auto bytes = readRecord(path, recordLength, record);
    if (!bytes)
        return std::nullopt;
    const uint32_t v = static_cast<uint32_t>((*bytes)[0]) | (static_cast<uint32_t>((*bytes)[1]) << 8) |
                       (static_cast<uint32_t>((*bytes)[2]) << 16) | (static_cast<uint32_t>((*bytes)[3]) << 24);
    return static_cast<int32_t>(v);
}

bool writeRecord(const std::string& path, int recordLength, int record, const std::vector<uint8_t>& bytes)
{
    if (!validPlace(recordLength, record) || bytes.size() > static_cast<size_t>(recordLength))
        return false;
    const off_t offset = recordOffset(recordLength, record);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Only a write at offset 0, which is record 1, may create the file.
    if (fd < 0 && errno == ENOENT && offset == 0)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat info {};
    // The file must reach the record's start: length 10 and record 3 need a size of at least 20,
    // and a file of exactly 20 bytes grows by this record.
    if (::fstat(fd, &info) != 0 || info.st_size < offset) {
        ::close(fd);
        return false;
    }
    std::vector<uint8_t> full(bytes);
    // Short data is padded with zeros: writeRecord16 into a 10-byte record writes 2 value bytes
    // and 8 zeros.
    full.resize(static_cast<size_t>(recordLength), 0);
    size_t put = 0;
    while (put < full.size()) {
        const ssize_t n = ::pwrite(fd, full.data() + put, full.size() - put, offset + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        put += static_cast<size_t>(n);
    }
    // A failed close also makes the write fail.
    const bool closed = ::close(fd) == 0;
    return put == full.size() && closed;
}

bool writeRecord16(const std::string& path, int recordLength, int record, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    return writeRecord(path, recordLength, record, {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)});
}

bool writeRecord32(const std::string& path, int recordLength, int record, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return writeRecord(path, recordLength, record,
                       {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                        static_cast<uint8_t>((v >> 16) & 0xFF), static_cast<uint8_t>(v >> 24)});
}

} // namespace vantrel
