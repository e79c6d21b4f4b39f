// Arbitrary bytes as KV3PW.DAT: the stored password as read, the login
// against it, and a new password registered over it.
#include "config/password.h"
#include "fuzz_files.h"
#include "platform/codepage.h"

#include <memory>

namespace {

using namespace vantrel;

// The login with `entered` (UTF-8) against the file.
bool logsIn(const std::string& entered, const std::string& path)
{
    auto state = std::make_unique<ProgramState>();
    fuzz::RecordingPrompter prompter;
    const bool granted = LoginCheck(*state, prompter, entered, path);
    REQUIRE(granted == state->LoginGranted);
    REQUIRE(granted || !prompter.messages.empty()); // a refusal always says so
    return granted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFolder folder;
    folder.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string path = folder.path(kPasswordFileName);
    fuzz::writeBytes(path, bytes);
    fuzz::RecordingPrompter prompter;
    const std::string stored = readStoredPassword(prompter, path);
    REQUIRE(stored.size() <= static_cast<std::size_t>(kMaxPasswordBytes));
    REQUIRE(*fuzz::readBytes(path) == bytes); // reading never writes
    fuzz::requireKeptCopyIsOriginal(path, bytes);
    if (prompter.messages.empty()) {
        // Read without complaint: the stored text is the record's, and it logs in.
        if (bytes.size() >= 2) {
            const auto length = static_cast<std::size_t>(
                static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8));
            REQUIRE(length + 2 <= bytes.size() && stored == bytes.substr(2, length));
        } else {
            REQUIRE(stored.empty());
        }
        REQUIRE(logsIn(fromCp1252(stored), path));
        REQUIRE(!logsIn(fromCp1252(stored) + "x", path));
    } else {
        // Damaged: locked. Nothing logs in, and only the master password opens
        // the registration, so that a new password can be set.
        REQUIRE(stored.empty());
        REQUIRE(!logsIn("", path));
        fuzz::RecordingPrompter registration;
        REQUIRE(!PresentPasswordCheck(registration, "", path));
        REQUIRE(PresentPasswordCheck(registration, kMasterPassword, path));
    }

    // A new password from the input's bytes replaces whatever was there.
    const std::string wanted = fromCp1252(std::string_view(bytes).substr(0, kMaxPasswordBytes));
    auto state = std::make_unique<ProgramState>();
    prompter.messages.clear();
    REQUIRE(RegisterPassword(*state, prompter, wanted, wanted, path) == PasswordRegistration::Registered);
    REQUIRE(state->LoginGranted && prompter.messages.empty());
    REQUIRE(readStoredPassword(prompter, path) == *toCp1252(wanted));
    REQUIRE(prompter.messages.empty());
    REQUIRE(logsIn(wanted, path));
    REQUIRE(!logsIn(wanted + "x", path));
    return 0;
}
