// Files as bytes: reading back what a program wrote, writing what it is to
// find, and the CR LF lines of a text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace vantrel::test {

// The whole file; empty when it cannot be opened.
inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How many times `what` stands in `text` (overlaps counted).
inline int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Bytes from a list of values 0..255.
inline std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return bytes;
}

// The CR LF lines of a text; a last line without CR LF is marked "<no CR LF>".
inline std::vector<std::string> crlfLines(const std::string& bytes)
{
    std::vector<std::string> out;
    for (size_t from = 0; from < bytes.size();) {
        const size_t end = bytes.find("\r\n", from);
        if (end == std::string::npos) {
            out.push_back(bytes.substr(from) + "<no CR LF>");
            break;
        }
        out.push_back(bytes.substr(from, end - from));
        from = end + 2;
    }
    return out;
}

} // namespace vantrel::test
