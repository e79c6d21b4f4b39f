// Unit and time-signal names and their file KV3NAME.DAT: 32 records of 128
// bytes, each nine texts stored as a 16-bit little-endian length and that many
// Windows-1252 bytes, the rest of the record zero.
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

using UnitNameTable = std::array<UnitNames, kMaxUnits>;

inline constexpr const char* kNameFileName = "KV3NAME.DAT";
constexpr int kNameRecordSize = 128;
constexpr int kNameFileSize = kNameRecordSize * kMaxUnits;
constexpr int kMaxNameLength = 12; // characters, one byte each in the file

inline constexpr const char* kChannelNameLengthMessage = "Input channel name within 12 characters";
inline constexpr const char* kTimeSignalNameLengthMessage = "Input the name within 12 characters.";

// "Channel 0".."Channel 31" and "TS1".."TS8".
UnitNameTable defaultUnitNames();

// nullopt when a name does not fit Windows-1252 or is longer than 12 characters.
std::optional<std::string> encodeUnitNames(const UnitNameTable& table);
// nullopt when the bytes are short or a length is negative, above 12 or beyond its record.
std::optional<UnitNameTable> decodeUnitNames(const std::string& bytes);

// Record by record: a record whose nine names all read cleanly is taken as it
// is, any other record (bad length, cut off by the end of the file) gets its
// unit's defaults. badUnits lists those units in order.
struct SalvagedNames {
    UnitNameTable table;
    std::vector<int> badUnits;
};
SalvagedNames salvageUnitNames(const std::string& bytes);

// The sentence a partly read file adds to the damaged-file message: which
// units got their default names ("Only units 3, 16 to 31 get them; ...").
// Empty when no unit or every unit did.
std::string salvagedNamesSentence(const std::vector<int>& badUnits);

// Loaded: the table holds the file. Created: there was no file; the defaults
// were written. Damaged: the file was copied beside itself, the message shown,
// and the file replaced by what could be read, the rest defaulted (left alone
// when the copy failed). WriteFailed: the names are in memory but could not be
// written (message shown).
enum class NameLoadResult { Loaded, Created, Damaged, WriteFailed };
NameLoadResult NameLoad(ProgramState& state, Prompter& prompter, const std::string& path = kNameFileName);

// Saved: the table and the file hold the entries; refresh and hide the dialog.
// Refused: an entry does not fit (message shown); nothing changed.
// WriteFailed: the table holds the entries, the file could not be written (message shown).
enum class NameSaveResult { Saved, Refused, WriteFailed };

// The channel name dialog's OK: unit names of units 0..31.
NameSaveResult SaveChannelNames(ProgramState& state, Prompter& prompter,
                                const std::array<std::string, kMaxUnits>& entered,
                                const std::string& path = kNameFileName);

// The time signal name dialog's OK: time-signal names 1..8 of one unit.
NameSaveResult SaveTimeSignalNames(ProgramState& state, Prompter& prompter, int unit,
                                   const std::array<std::string, 8>& entered, const std::string& path = kNameFileName);

} // namespace vantrel
