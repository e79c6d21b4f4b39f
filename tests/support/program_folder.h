// A temporary program folder made current for the length of a test, with
// ports/COMn linked to a terminal (a simulator's pty, one end of a pair…).
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vantrel::test {

class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& tag = "vantrel")
    {
        m_previous = std::filesystem::current_path();
        std::string templ = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = templ;
        std::filesystem::create_directories(m_path / "ports");
        std::filesystem::current_path(m_path);
    }
    ~ProgramFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    void linkPort(int number, const std::string& target) const
    {
        const auto link = m_path / "ports" / ("COM" + std::to_string(number));
        std::error_code ec;
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(target, link);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

} // namespace vantrel::test
