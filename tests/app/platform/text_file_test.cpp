// Appending a log line whole or not at all, against writes that stop part
// way (a file size limit gives the short write and the error a full disk does).
#include "platform/text_file.h"

#include "file_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sys/resource.h>

using namespace vantrel;
using vantrel::test::readBytes;
using vantrel::test::TempFolder;
using vantrel::test::writeBytes;

namespace {

// While it lives, no file grows past `limit` bytes: a write across the limit
// comes back short and the next one fails with EFBIG (the signal is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

constexpr const char* kHeader = "head 1\r\nhead 2\r\n";
constexpr const char* kLine = "\"12/12/26\",\"1:28:26 PM\",\"0.0\"\r\n";

TEST(AppendToFile, FailedWriteLeavesNoPartOfItsLineAndTheNextLineStandsAlone)
{
    const struct Case {
        const char* what;
        std::optional<std::string> before; // none: no file yet
        size_t room;                       // bytes the limit lets the call add
    } cases[] = {
        {"a line cut part way", std::string(kHeader) + kLine, 7},
        {"no byte of the line fits", std::string(kHeader) + kLine, 0},
        {"header and line into an empty file", std::string(), 10},
        {"header cut in a new file", std::nullopt, 3},
        {"line cut in a new file", std::nullopt, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder{"text-file"};
        const std::string path = "log.csv";
        if (c.before)
            writeBytes(path, *c.before);
        const size_t size = c.before ? c.before->size() : 0;
        FileWrite written;
        bool limited = false;
        { // no output while the limit holds: a captured one could be cut too
            FileSizeLimit limit(size + c.room);
            limited = limit.set();
            written = appendToFile(path, kLine, kHeader);
        }
        ASSERT_TRUE(limited);
        EXPECT_EQ(written.error, EFBIG);
        // As it was: no half line, no header without its line, no file made.
        EXPECT_EQ(std::filesystem::exists(path), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(readBytes(path), *c.before);
        }

        ASSERT_TRUE(appendToFile(path, kLine, kHeader));
        EXPECT_EQ(readBytes(path), (size == 0 ? std::string(kHeader) : *c.before) + kLine);
    }
}

TEST(AppendToFile, HeaderAloneGoesOnlyIntoAnEmptyFile)
{
    TempFolder folder{"text-file"};
    ASSERT_TRUE(appendToFile("his.txt", {}, kHeader));
    ASSERT_TRUE(appendToFile("his.txt", kLine, kHeader));
    ASSERT_TRUE(appendToFile("his.txt", {}, kHeader));
    EXPECT_EQ(readBytes("his.txt"), std::string(kHeader) + kLine);
}

TEST(ReplaceFile, FailedWriteLeavesTheFileEmpty)
{
    TempFolder folder{"text-file"};
    writeBytes("log.csv", std::string(kHeader) + kLine + kLine);
    FileWrite written;
    bool limited = false;
    {
        FileSizeLimit limit(20);
        limited = limit.set();
        written = replaceFile("log.csv", std::string(kHeader) + kLine);
    }
    ASSERT_TRUE(limited);
    EXPECT_EQ(written.error, EFBIG);
    EXPECT_EQ(readBytes("log.csv"), "");
}

TEST(FailureToTell, OneMessagePerKindUntilAWriteWorks)
{
    const struct Step {
        int error;
        bool told;
    } steps[] = {
        {0, false},     {ENOSPC, true}, {ENOSPC, false}, {EACCES, true},
        {ENOSPC, true}, {0, false},     {ENOSPC, true},  {0, false},
    };
    int told = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(failureToTell(told, FileWrite{steps[i].error}), steps[i].told) << "step " << i;
        EXPECT_EQ(told, steps[i].error) << "step " << i;
    }
}

} // namespace
