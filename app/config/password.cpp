#include "config/password.h"

#include "platform/binary_file.h"
#include "platform/codepage.h"
#include "platform/file_messages.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantrel {

namespace {

constexpr mode_t kPasswordFileMode = 0600;

// The entered text equals the stored bytes (a text Windows-1252 cannot hold never does).
bool matchesStored(const std::string& entered, const std::string& stored)
{
    const auto bytes = toCp1252(entered);
    return bytes && *bytes == stored;
}

void showWrong(Prompter& prompter) { prompter.message(kPasswordWrongMessage, kPasswordWrongTitle); }

} // namespace

std::string readStoredPassword(Prompter& prompter, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes) {
        if (!fileExists(path)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPasswordFileMode);
            if (fd >= 0)
                ::close(fd);
        }
        return {};
    }
    const auto length = getInt16LE(*bytes, 0);
    if (!length)
        return {};
    if (*length < 0 || *length > kMaxPasswordBytes || static_cast<std::size_t>(*length) + 2 > bytes->size()) {
        prompter.message(damagedFileMessage(kPasswordFileName));
        return {};
    }
    return bytes->substr(2, static_cast<std::size_t>(*length));
}

void OpenLogin(ProgramState& state) { state.LoginGranted = false; }

void CancelLogin(ProgramState& state) { state.LoginGranted = false; }

bool LoginCheck(ProgramState& state, Prompter& prompter, const std::string& entered, const std::string& path)
{
    if (matchesStored(entered, readStoredPassword(prompter, path))) {
        state.LoginGranted = true;
        return true;
    }
    showWrong(prompter);
    return false;
}

bool PresentPasswordCheck(Prompter& prompter, const std::string& entered, const std::string& path)
{
    if (matchesStored(entered, readStoredPassword(prompter, path)) || entered == kMasterPassword)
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
    if (text->size() > static_cast<std::size_t>(kMaxPasswordBytes)) {
        prompter.message(kFileFailureText);
        return PasswordRegistration::WriteFailed;
    }
    std::string record;
    appendInt16LE(record, static_cast<int16_t>(text->size()));
    record += *text;
    record.resize(kPasswordRecordSize, '\0');
    if (!writeFileAtomically(path, record, kPasswordFileMode)) {
        prompter.message(kFileFailureText);
        return PasswordRegistration::WriteFailed;
    }
    state.LoginGranted = true;
    return PasswordRegistration::Registered;
}

} // namespace vantrel
