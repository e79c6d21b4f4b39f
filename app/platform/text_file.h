// Whole writes of text lines (already in the file's code page and line ends):
// open, write, close. A write that fails leaves the file as it was before it,
// so a log never holds half a line; nothing thrown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A line of a settings file without the blanks (spaces, tabs, a CR) round it.
std::string trimBlanks(std::string_view text);

// The program's one message for any file failure.
inline constexpr const char* kFileFailureText = "Cannot write in the file. Check if the file is being opened.";

// The outcome of a write: the errno of the call that failed, 0 when every
// byte is in the file.
struct FileWrite {
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

// Appends `bytes`, creating the file when missing. `ifEmpty` goes first, in
// the same write, when the file is new or empty (header lines of a log). On a
// failed or short write the file is cut back to its size before the call; a
// file this call created is removed again, so no log is left without its
// header.
FileWrite appendToFile(const std::string& path, const std::string& bytes, const std::string& ifEmpty = {});

// Opens for writing from the start: an existing file is emptied. A write that
// fails leaves the file empty.
FileWrite replaceFile(const std::string& path, const std::string& bytes);

// One message per kind of failure: true when `write` failed with another
// error than `told` (the one last told, 0 for none), which it then becomes.
// A success clears `told`, so the next failure is told again.
bool failureToTell(int& told, const FileWrite& write);

// The program's failure text, then which file failed and the system's reason
// (`error` an errno value), then `whatNext`: for the boxes of the files
// written while monitoring, which must say what becomes of the lines.
std::string fileFailureNotice(const std::string& path, int error, const std::string& whatNext);

// The program's failure text with the file and the system's reason
// ("/…/KV3PW.DAT: Read-only file system."); the text alone without a reason.
std::string fileFailureMessage(const std::string& path, int error);

// One line of UTF-8 fields, each in double quotes, separated by commas, ended
// by CR LF, converted to Windows-1252 ("?" for a character it lacks). A quote
// inside a field is doubled so that the line still reads back as its fields.
std::string quotedCsvLine(const std::vector<std::string>& fields);

} // namespace vantrel
