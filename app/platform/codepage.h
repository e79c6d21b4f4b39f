// The program holds texts as UTF-8; its history and CSV files, and the text
// records of its data files, are in Windows-1252.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// nullopt when `utf8` is not valid UTF-8 or holds a character Windows-1252 lacks.
std::optional<std::string> toCp1252(std::string_view utf8);

// The same, writing "?" for each character that does not fit (and for each
// byte of malformed UTF-8).
std::string toCp1252Lossy(std::string_view utf8);

// Every byte has a character: the five unassigned bytes (81, 8D, 8F, 90, 9D)
// become the control characters of the same number, so they convert back.
std::string fromCp1252(std::string_view bytes);

} // namespace vantrel
