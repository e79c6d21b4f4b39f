#include "platform/text_file.h"

#include "platform/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vantrel {

std::string trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

namespace {

// The errno of the write that failed, 0 when every byte went out.
int writeAll(int fd, const std::string& bytes)
{
    size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        put += static_cast<size_t>(n);
    }
    return 0;
}

void cutBack(int fd, off_t size)
{
    while (::ftruncate(fd, size) != 0 && errno == EINTR) {
    }
}

// A failed write was cut back already; a failed close after a whole write
// leaves the line where it is.
int closeFile(int fd, int error)
{
    if (::close(fd) != 0 && error == 0)
        return errno;
    return error;
}

} // namespace

FileWrite appendToFile(const std::string& path, const std::string& bytes, const std::string& ifEmpty)
{
    // Knowing whether this call made the file lets a failure take it away
    // again instead of leaving an empty log without its header.
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return {errno};

    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0) {
        error = writeAll(fd, info.st_size == 0 ? ifEmpty + bytes : bytes);
        // Half a line would have the next line glued onto it.
        if (error != 0)
            cutBack(fd, info.st_size);
    }
    const bool writeFailed = error != 0;
    error = closeFile(fd, error);
    if (writeFailed && created)
        ::unlink(path.c_str());
    return {error};
}

FileWrite replaceFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return {errno};
    const int error = writeAll(fd, bytes);
    if (error != 0)
        cutBack(fd, 0);
    return {closeFile(fd, error)};
}

bool failureToTell(int& told, const FileWrite& write)
{
    if (write) {
        told = 0;
        return false;
    }
    if (write.error == told)
        return false;
    told = write.error;
    return true;
}

std::string quotedCsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"';
        for (const char c : fields[i]) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return toCp1252Lossy(line) + "\r\n";
}

std::string fileFailureMessage(const std::string& path, int error)
{
    if (error == 0)
        return kFileFailureText;
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    return std::string(kFileFailureText) + "\r\n\r\n" + (full.empty() ? path : full.string()) + ": " +
           std::strerror(error) + ".";
}

std::string fileFailureNotice(const std::string& path, int error, const std::string& whatNext)
{
    return std::string(kFileFailureText) + "\r\n\r\n" + path + ": " + std::strerror(error) + ".\r\n" + whatNext;
}

} // namespace vantrel
