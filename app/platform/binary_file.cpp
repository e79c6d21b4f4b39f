/*
 * Packs and unpacks little-endian 16- and 32-bit integers in std::string byte buffers, and reads
 * or replaces whole files with POSIX calls. The append functions grow a buffer. The put functions
 * overwrite bytes already there, throwing std::out_of_range through at() when the field does not
 * fit. The get functions answer nullopt rather than read past the end. writeFileAtomically builds
 * the new file under a temporary name, flushes it, renames it over the target and then flushes the
 * folder; writeAll and folderOf serve only that path.
 */
#include "platform/binary_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Loops because write may take fewer bytes than asked. A write interrupted by a signal is retried;
// any other error gives up with errno as write left it.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // n is non-negative here: 4096 of 10000 bytes written leaves 5904 for the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder that holds path, so it can be flushed after the rename: "data/a.bin" gives "data",
// "/a.bin" gives "/" and "a.bin" gives ".".
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

void appendInt16LE(std::string& bytes, int16_t value)
{
    // Converting to unsigned first keeps the shifts well defined for negatives: -2 becomes 0xFFFE
    // and is stored as FE FF.
    const auto v = static_cast<uint16_t>(value);
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
}

void appendInt32LE(std::string& bytes, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void putInt16LE(std::string& bytes, std::size_t offset, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    bytes.at(offset) = static_cast<char>(v & 0xFF);
    bytes.at(offset + 1) = static_cast<char>(v >> 8);
}

void putInt32LE(std::string& bytes, std::size_t offset, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::optional<int16_t> getInt16LE(const std::string& bytes, std::size_t offset)
{
    // Written as two comparisons so offset + 2 cannot overflow; an offset equal to the size passes
    // the first test and fails the second.
    if (offset > bytes.size() || bytes.size() - offset < 2)
        return std::nullopt;
    const auto lo = static_cast<uint8_t>(bytes[offset]);
    const auto hi = static_cast<uint8_t>(bytes[offset + 1]);
    // Bytes 0x34 0x12 give 0x1234; going back through uint16_t makes FF FF read as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

std::optional<int32_t> getInt32LE(const std::string& bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return std::nullopt;
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // Only regular files are read; a folder or device path answers nullopt, as a missing file
    // does.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    // mkstemp replaces the six X's in place, so temp holds the real name afterwards. Keeping the
    // file in the target's folder keeps the rename within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp creates 0600; give the file its intended mode before it gets its name.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved at once because close and unlink below may overwrite it.
    int error = ok ? 0 : errno;
    // A failing close can report a delayed write error, so it spoils an otherwise good result;
    // after an earlier failure its errno is ignored.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error; // the reason of the call that failed, for the message
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace vantrel
