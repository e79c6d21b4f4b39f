// A fresh folder per test, made current for the test's duration; the previous
// current folder is restored and the folder removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace vantrel::test {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_EQ(::chdir(folder.c_str()), 0);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Bytes from a list of values 0..255.
    static std::string bytesOf(std::initializer_list<int> values)
    {
        std::string bytes;
        for (int v : values)
            bytes.push_back(static_cast<char>(static_cast<uint8_t>(v)));
        return bytes;
    }

    std::filesystem::path folder;

private:
    std::filesystem::path m_previous;
};

} // namespace vantrel::test
