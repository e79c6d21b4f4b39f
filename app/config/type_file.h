// The unit type table and its file KV3TYPE.DAT: 32 records of eight
// 16-bit little-endian fields, 512 bytes, no header.
#pragma once

#include "core/program_state.h"
#include "settings/setting_codes.h"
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
// Input codes beyond the list (32, 33) are known to the setting limits only.
constexpr int kMaxInputType = 33;

inline constexpr std::array<const char*, 32> kInputRangeTexts = {
    "K -200 to 1370 deg.C",         "J -200 to 1000 deg.C",         "R 0 to 1760 deg.C",
    "B 0 to 1820 deg.C",            "PL-2  0 to 1390 deg.C",        "N 0 to 1300 deg.C",
    "Pt100 -199.9 to 850.0 deg.C",  "JPt100 -199.9 to 500.0 deg.C", "S 0 to 1760 deg.C",
    "E 0 to 1000 deg.C",            "T -199.9 to 400.0 deg.C",      "C(W/Re5-26) 0 to 2315 deg.C",
    "DC4 to 20mA  -1999 to 9999",   "DC0 to 20mA  -1999 to 9999",   "DC0 to 1V  -1999 to 9999",
    "Pt100 -200 to 850 deg.C",      "K -320 to 2500 deg.F",         "J -320 to 1800 deg.F",
    "R 0 to 3200 deg.F",            "B 0 to 3300 deg.F",            "PL-2  0 to 2500 deg.F",
    "N 0 to 2300 deg.F",            "Pt100 -199.9 to 999.9 deg.F",  "JPt100 -199.9 to 900.0 deg.F",
    "S 0 to 3200 deg.F",            "E 0 to 1800 deg.F",            "T -199.9 to 750.0 deg.F",
    "C(W/Re5-26) 0 to 4200 deg.F",  "DC4 to 20mA -1999 to 9999",    "DC0 to 20mA -1999 to 9999",
    "DC0 to 1V -1999 to 9999",      "Pt100 -320 to 1560 deg.F",
};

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
// defaults and the unit type dialog must be opened (Damaged also showed a message).
enum class TypeLoadResult { Loaded, Missing, Damaged };
TypeLoadResult TypeLoad(ProgramState& state, Prompter& prompter, const std::string& path = kTypeFileName);

// The dialog's OK. When the file exists the user is asked first (Declined: the
// refusal message was shown, nothing written; close the dialog). Otherwise
// storePanels (SpcGet) runs, all 32 records are written and Datainitial re-initialises
// the device state (Written: close the dialog and refresh the setting window).
// WriteFailed: the file message was shown; keep the dialog open.
enum class TypeRegistration { Declined, Written, WriteFailed };
TypeRegistration RegisterTypes(ProgramState& state, Prompter& prompter, const std::function<void()>& storePanels,
                               const std::string& path = kTypeFileName);

} // namespace vantrel
