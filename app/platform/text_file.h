// Whole writes of text lines (already in the file's code page and line ends):
// open, write, close. False on any failure, nothing thrown.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

// The program's one message for any file failure.
inline constexpr const char* kFileFailureText = "Cannot write in the file. Check if the file is being opened.";

// Appends `bytes`, creating the file when missing. `ifEmpty` goes first when
// the file is new or empty (header lines of a log that must never be emptied).
bool appendToFile(const std::string& path, const std::string& bytes, const std::string& ifEmpty = {});

// Opens for writing from the start: an existing file is emptied.
bool replaceFile(const std::string& path, const std::string& bytes);

// One line of UTF-8 fields, each in double quotes, separated by commas, ended
// by CR LF, converted to Windows-1252 ("?" for a character it lacks). A quote
// inside a field is doubled so that the line still reads back as its fields.
std::string quotedCsvLine(const std::vector<std::string>& fields);

} // namespace vantrel
