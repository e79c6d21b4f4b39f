/*
 * Reads and checks the login password file and writes new passwords. readPasswordFile is the
 * single reader: it decodes the length-prefixed record, creates an empty file when none exists,
 * and marks an unreadable or malformed file as damaged. LoginCheck, PresentPasswordCheck and
 * RegisterPassword each read the file afresh and branch on that mark; a damaged file's bytes are
 * kept beside it before a refusal or an overwrite. ProgramState's LoginGranted is the shared
 * state: open and cancel clear it, and a successful login or registration sets it.
 */
#include "config/password.h"

#include "platform/binary_file.h"
#include "platform/codepage.h"
#include "platform/damaged_copy.h"
#include "platform/file_messages.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Owner read and write only; the same mode is used for the created empty file, the damaged copies
// and new records.
constexpr mode_t kPasswordFileMode = 0600;

// The entered text equals the stored bytes (a text Windows-1252 cannot hold never does).
bool matchesStored(const std::string& entered, const std::string& stored)
{
    // Compared byte for byte after encoding, so upper and lower case differ.
    const auto bytes = toCp1252(entered);
    return bytes && *bytes == stored;
}

void showWrong(Prompter& prompter) { prompter.message(kPasswordWrongMessage, kPasswordWrongTitle); }

// Every refusal of a damaged file keeps its newest state beside it.
void showLocked(Prompter& prompter, const std::string& path, const StoredPassword& stored)
{
    // The copy's outcome goes into the message so the user learns where the damaged bytes were
    // kept.
    prompter.message(passwordLockedMessage(keepDamagedCopy(path, stored.fileBytes, kPasswordFileMode)));
}

} // namespace

std::optional<std::string> decodePasswordFile(const std::string& bytes)
{
    // No length at all reads as the empty password rather than as damage.
    const auto length = getInt16LE(bytes, 0);
    if (!length)
        return std::string{};
    // A length must fit both the 126-byte limit and the bytes present: "\x05\x00abc" claims 5
    // bytes, 5 + 2 = 7 > 5, so it is damaged. Padding after the text is ignored.
    if (*length < 0 || *length > kMaxPasswordBytes || static_cast<std::size_t>(*length) + 2 > bytes.size())
        return std::nullopt;
    return bytes.substr(2, static_cast<std::size_t>(*length));
}

StoredPassword readPasswordFile(const std::string& path)
{
    StoredPassword stored;
    stored.fileBytes = readWholeFile(path);
    if (!stored.fileBytes) {
        if (!fileExists(path)) {
            // O_EXCL never truncates a file that appeared since the check; a failed create is
            // ignored and the empty password still returned.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPasswordFileMode);
            if (fd >= 0)
                ::close(fd);
            return stored;
        }
        // There, but not readable: nothing says which password it holds.
        stored.damaged = true;
        return stored;
    }
    if (auto password = decodePasswordFile(*stored.fileBytes))
        stored.password = std::move(*password);
    else
        stored.damaged = true;
    return stored;
}

std::string passwordLockedMessage(const DamagedCopy& copy)
{
    return "The file " + std::string(kPasswordFileName) +
           " is damaged. No password is accepted until a new password is registered: choose Password "
           "registration and enter the master password as the present password. " +
           damagedCopySentence(copy);
}

std::string readStoredPassword(Prompter& prompter, const std::string& path)
{
    const StoredPassword stored = readPasswordFile(path);
    if (stored.damaged)
        showLocked(prompter, path, stored);
    // Empty for a damaged file as well.
    return stored.password;
}

void OpenLogin(ProgramState& state) { state.LoginGranted = false; }

void CancelLogin(ProgramState& state) { state.LoginGranted = false; }

bool LoginCheck(ProgramState& state, Prompter& prompter, const std::string& entered, const std::string& path)
{
    const StoredPassword stored = readPasswordFile(path);
    if (stored.damaged) {
        // Cleared again here so a damaged file can never leave an earlier grant standing.
        state.LoginGranted = false;
        showLocked(prompter, path, stored);
        return false;
    }
    if (matchesStored(entered, stored.password)) {
        state.LoginGranted = true;
        return true;
    }
    showWrong(prompter);
    return false;
}

bool PresentPasswordCheck(Prompter& prompter, const std::string& entered, const std::string& path)
{
    const StoredPassword stored = readPasswordFile(path);
    if (stored.damaged) {
        // The master password is compared as entered, without the code-page conversion.
        if (entered != kMasterPassword) {
            showLocked(prompter, path, stored);
            return false;
        }
        // The damaged bytes are kept now, before the second stage overwrites the file; the copy's
        // result is not reported here.
        keepDamagedCopy(path, stored.fileBytes, kPasswordFileMode);
        return true;
    }
    // The master password also opens registration when the file is sound.
    if (matchesStored(entered, stored.password) || entered == kMasterPassword)
        return true;
    showWrong(prompter);
    return false;
}

PasswordRegistration RegisterPassword(ProgramState& state, Prompter& prompter, const std::string& newPassword,
                                      const std::string& confirmation, const std::string& path)
{
    if (newPassword != confirmation) {
        showWrong(prompter);
        return PasswordRegistration::Mismatch;
    }
    const auto text = toCp1252(newPassword);
    if (!text) {
        prompter.message(kCodePageRefusedMessage);
        return PasswordRegistration::WriteFailed;
    }
    // Example: a 127-byte text is refused, since the length and text must fit the 128-byte record.
    if (text->size() > static_cast<std::size_t>(kMaxPasswordBytes)) {
        prompter.message(kFileFailureText);
        return PasswordRegistration::WriteFailed;
    }
    std::string record;
    // Record layout: "abc" becomes 03 00 'a' 'b' 'c' followed by 123 zero bytes.
    appendInt16LE(record, static_cast<int16_t>(text->size()));
    record += *text;
    record.resize(kPasswordRecordSize, '\0');
    // The file is read again right before the write, so whatever it holds at that moment is kept
    // if it is damaged.
    if (const StoredPassword old = readPasswordFile(path); old.damaged)
        keepDamagedCopy(path, old.fileBytes, kPasswordFileMode);
    if (!writeFileAtomically(path, record, kPasswordFileMode)) {
        prompter.message(fileFailureMessage(path, errno));
        return PasswordRegistration::WriteFailed;
    }
    // A completed registration counts as a login grant.
    state.LoginGranted = true;
    return PasswordRegistration::Registered;
}

} // namespace vantrel
