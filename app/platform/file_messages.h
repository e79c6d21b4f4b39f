// Messages of the program's small data files besides the file-failure text
// (kFileFailureText, text_file.h).
#pragma once

#include "platform/text_file.h"

#include <string>

namespace vantrel {

// A data file that is short or holds values no control can produce.
inline std::string damagedFileMessage(const std::string& fileName)
{
    return "The file " + fileName + " is damaged. Its default settings are used.";
}

// A text with a character that the name and password files cannot store.
inline constexpr const char* kCodePageRefusedMessage =
    "The text contains a character that cannot be stored. Use only characters of the Western "
    "European (Windows-1252) character set.";

inline std::string codePageRefusedNameMessage(const std::string& name)
{
    return "The name \"" + name +
           "\" contains a character that cannot be stored. Use only characters of the Western "
           "European (Windows-1252) character set.";
}

} // namespace vantrel
