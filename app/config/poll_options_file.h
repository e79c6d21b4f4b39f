// The polling options and their file Polling.conf, a text file of its own
// beside KV3INIT.DAT: that file is one fixed record other tools read, so
// nothing is added to it. One "name = value" a line; '#' starts a comment.
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kPollOptionsFileName = "Polling.conf";
inline constexpr const char* kAskSilentOnceKey = "silent_unit_one_item";

std::string encodePollOptions(const PollOptions& options);
// nullopt when a line is not "name = value" or a value is not yes or no.
// Names this version does not know are passed over.
std::optional<PollOptions> decodePollOptions(const std::string& text);

// Start-up's read. A missing file gives the defaults and says nothing. A
// damaged one is copied beside itself, the user told, and the defaults used
// and written over it (left alone when the copy failed).
PollOptions loadPollOptions(Prompter& prompter, bool readOnlyFolder, const std::string& path = kPollOptionsFileName);

// The conditions' OK: options changed from those in use are written, then
// used. False when the write failed (the file message was shown and the
// options in use are unchanged).
bool ApplyPollOptions(ProgramState& state, Prompter& prompter, const PollOptions& shown,
                      const std::string& path = kPollOptionsFileName);

} // namespace vantrel
