// Messages of the program's small data files besides the file-failure text
// (kFileFailureText, text_file.h).
#pragma once

#include "platform/damaged_copy.h"
#include "platform/text_file.h"

#include <string>

namespace vantrel {

// A data file that is short or holds values no control can produce.
inline std::string damagedFileMessage(const std::string& fileName)
{
    return "The file " + fileName + " is damaged. Its default settings are used.";
}

// Where the damaged file went: its copy, or why it is still in place.
inline std::string damagedCopySentence(const DamagedCopy& copy)
{
    if (copy.kept)
        return "The damaged file was kept as " + copy.path + ".";
    return "A copy could not be made as " + copy.path + ", so the damaged file is left as it is.";
}

// The damaged-file message with the copy's sentence; `salvaged`, when not
// empty, says what was read from the file after all.
inline std::string damagedFileMessage(const std::string& fileName, const DamagedCopy& copy,
                                      const std::string& salvaged = {})
{
    std::string text = damagedFileMessage(fileName);
    if (!salvaged.empty())
        text += " " + salvaged;
    return text + " " + damagedCopySentence(copy);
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
