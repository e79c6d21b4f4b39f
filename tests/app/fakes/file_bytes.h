// Reading back what the program wrote: whole files as bytes, and CR LF lines.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrel::test {

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
