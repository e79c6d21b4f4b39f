// The unit type table and its file KV3TYPE.DAT: 32 records of eight
// 16-bit little-endian fields, 512 bytes, no header.
#pragma once

#include "core/input_types.h"
#include "core/program_state.h"
#include "core/setting_codes.h"
#include "platform/host.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

using TypeTable = std::array<TypeRecord, kMaxUnits>;

inline constexpr const char* kTypeFileName = "KV3TYPE.DAT";
constexpr int kTypeRecordSize = 16;
constexpr int kTypeFileSize = kTypeRecordSize * kMaxUnits;
// The alarm type texts are kAlarmTypeTexts of the setting code table.

inline constexpr const char* kTypeRegisterQuestion =
    "The specification settings of the KV-310 will be registered,\n"
    "and the setting values on the KV-310 setting screen will be initialized.\n"
    "Is this OK?";
inline constexpr const char* kTypeNotRegisteredMessage =
    "The specification settings of the KV-310 will not be registered,\n"
    "and the setting values on the KV-310 setting screen will not be initialized.";

bool isValidTypeRecord(const TypeRecord& record);

std::string encodeTypeTable(const TypeTable& table);
// nullopt when the bytes are short or a field is out of range.
std::optional<TypeTable> decodeTypeTable(const std::string& bytes);

// Loaded: the table holds the file. Missing / Damaged: the table holds the
// defaults and the unit type dialog must be opened (Damaged also copied the
// file beside itself and showed a message; the file itself is left alone).
enum class TypeLoadResult { Loaded, Missing, Damaged };
TypeLoadResult TypeLoad(ProgramState& state, Prompter& prompter, const std::string& path = kTypeFileName);

// The dialog's OK. When the file exists the user is asked first (Declined: the
// refusal message was shown, nothing written; close the dialog). Otherwise
// storePanels (SpcGet) runs, all 32 records are written (a damaged file is
// copied beside itself first) and Datainitial re-initialises
// the device state (Written: close the dialog and refresh the setting window).
// WriteFailed: the file message was shown; keep the dialog open.
enum class TypeRegistration { Declined, Written, WriteFailed };
TypeRegistration RegisterTypes(ProgramState& state, Prompter& prompter, const std::function<void()>& storePanels,
                               const std::string& path = kTypeFileName);

} // namespace vantrel
