// A fresh folder under the system's temporary folder, made current for its
// lifetime (the program and the serial library open their files and
// ports/COMn relative to it). The previous current folder comes back and the
// folder is removed with its contents at the end.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vantrel::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "vantrel")
    {
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_path = pattern;
        std::filesystem::current_path(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Links ports/COM`number` to a terminal (a simulator's pty, one end of a pair...).
    void linkPort(int number, const std::filesystem::path& target) const
    {
        std::filesystem::create_directories(m_path / "ports");
        const auto link = m_path / "ports" / ("COM" + std::to_string(number));
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        std::filesystem::create_symlink(target, link);
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

} // namespace vantrel::test
