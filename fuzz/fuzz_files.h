// What the data-file fuzz targets share: a check that aborts, a scratch
// folder the readers get their files from, and a prompter that only records.
#pragma once

#include "platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#define REQUIRE(cond)                                                                                                  \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond);                                            \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace vantrel::fuzz {

// One folder per process, emptied before every input. The readers write
// back and fsync, so it lives on tmpfs where there is one. A failed check
// aborts and leaves it behind with the files of the input that broke it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string base = "/tmp";
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
            base = tmp;
        else if (::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string templ = base + "/vantrel-fuzz-XXXXXX";
        REQUIRE(::mkdtemp(templ.data()) != nullptr);
        m_folder = templ;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Removes whatever the previous input left (written files, kept copies).
    void clear()
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
            std::filesystem::remove_all(entry.path(), error);
    }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    REQUIRE(out.good());
}

inline std::optional<std::string> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy the reader kept of a file it could not read must be that file as it was.
inline void requireKeptCopyIsOriginal(const std::string& path, const std::string& original)
{
    const auto kept = readBytes(path + ".damaged");
    if (kept)
        REQUIRE(*kept == original);
}

// Records every box; answers Yes and cancels every file dialog.
class RecordingPrompter final : public Prompter {
public:
    std::vector<std::string> messages;

    void message(const std::string& text, const std::string& = {}) override { messages.push_back(text); }
    bool askYesNo(const std::string&, const std::string& = {}, QuestionIcon = QuestionIcon::Question) override
    {
        return true;
    }
    std::optional<std::string> saveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> openFileName(const FileDialogRequest&) override { return std::nullopt; }
};

} // namespace vantrel::fuzz
