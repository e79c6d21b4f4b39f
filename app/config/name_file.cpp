/*
 * Reads and writes the name file. It holds one fixed-size record per unit: the unit name, then
 * eight time signal names, each length-prefixed CP1252. Loading accepts the file only when every
 * record decodes. Otherwise it lays the good records over the defaults, tells the user, and
 * rewrites the file only if a copy of the damaged one was kept. Saving checks every entered name
 * first, then updates state.names and replaces the whole file, copying an undecodable one
 * beforehand.
 */
#include "config/name_file.h"

#include "platform/binary_file.h"
#include "platform/codepage.h"
#include "platform/damaged_copy.h"
#include "platform/file_messages.h"

namespace vantrel {

namespace {

// The name as file bytes, or nullopt with the refusal shown.
std::optional<std::string> checkedName(Prompter& prompter, const std::string& name, const char* lengthMessage)
{
    // The limit applies to the encoded bytes, so a name that fails to convert is refused before
    // its length is looked at.
    auto bytes = toCp1252(name);
    if (!bytes) {
        prompter.message(codePageRefusedNameMessage(name));
        return std::nullopt;
    }
    if (bytes->size() > static_cast<std::size_t>(kMaxNameLength)) {
        prompter.message(lengthMessage);
        return std::nullopt;
    }
    return bytes;
}

NameSaveResult writeTable(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    // An encoding failure is reported with the same message as a failed write.
    const auto bytes = encodeUnitNames(state.names);
    if (!bytes || !writeFileAtomically(path, *bytes)) {
        prompter.message(kFileFailureText);
        return NameSaveResult::WriteFailed;
    }
    return NameSaveResult::Saved;
}

} // namespace

UnitNameTable defaultUnitNames()
{
    UnitNameTable table{};
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        table[unit].unit = "Channel " + std::to_string(unit);
        for (int ts = 0; ts < 8; ++ts)
            table[unit].timeSignal[ts] = "TS" + std::to_string(ts + 1);
    }
    return table;
}

std::optional<std::string> encodeUnitNames(const UnitNameTable& table)
{
    std::string bytes;
    bytes.reserve(kNameFileSize);
    for (const UnitNames& names : table) {
        std::string record;
        auto add = [&record](const std::string& name) {
            const auto text = toCp1252(name);
            if (!text || text->size() > static_cast<std::size_t>(kMaxNameLength))
                return false;
            // Each name is a 16-bit little-endian byte count followed by its bytes: "TS1" becomes
            // 03 00 54 53 31.
            appendInt16LE(record, static_cast<int16_t>(text->size()));
            record += *text;
            return true;
        };
        if (!add(names.unit))
            return std::nullopt;
        for (const std::string& ts : names.timeSignal) {
            if (!add(ts))
                return std::nullopt;
        }
        // The record is zero padded to its fixed size, so unit n's record starts at n *
        // kNameRecordSize.
        record.resize(kNameRecordSize, '\0');
        bytes += record;
    }
    return bytes;
}

namespace {

// Unit `unit`'s record, or nullopt when it is cut off or a length is negative,
// above 12 or beyond the record.
std::optional<UnitNames> decodeNameRecord(const std::string& bytes, std::size_t unit)
{
    const std::size_t recordStart = unit * kNameRecordSize;
    const std::size_t recordEnd = recordStart + kNameRecordSize;
    if (bytes.size() < recordEnd)
        return std::nullopt;
    UnitNames names;
    std::size_t at = recordStart;
    auto take = [&](std::string& out) {
        const auto length = getInt16LE(bytes, at);
        // A length that cannot be read, is negative or exceeds kMaxNameLength rejects the record.
        if (!length || *length < 0 || *length > kMaxNameLength)
            return false;
        const auto n = static_cast<std::size_t>(*length);
        // The name must also end inside this record, so one record's bytes are never read as
        // another's.
        if (at + 2 + n > recordEnd)
            return false;
        out = fromCp1252(std::string_view(bytes).substr(at + 2, n));
        at += 2 + n;
        return true;
    };
    if (!take(names.unit))
        return std::nullopt;
    for (std::string& ts : names.timeSignal) {
        if (!take(ts))
            return std::nullopt;
    }
    return names;
}

// "3, 5 to 9 and 12": runs of three or more units as a range.
std::string unitList(const std::vector<int>& units)
{
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < units.size();) {
        std::size_t last = i;
        // The run grows while the next number is one greater, so the input must be ascending. Runs
        // of two stay separate: {1, 2, 4} gives "1, 2 and 4".
        while (last + 1 < units.size() && units[last + 1] == units[last] + 1)
            ++last;
        if (last >= i + 2) {
            pieces.push_back(std::to_string(units[i]) + " to " + std::to_string(units[last]));
        } else {
            for (std::size_t k = i; k <= last; ++k)
                pieces.push_back(std::to_string(units[k]));
        }
        i = last + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : i + 1 == pieces.size() ? " and " : ", ") + pieces[i];
    return text;
}

// A replaced file that does not read is kept beside itself first.
NameSaveResult replaceTable(const ProgramState& state, Prompter& prompter, const std::string& path)
{
    const auto old = readWholeFile(path);
    // Only a file that reads but fails to decode is copied; a missing one is simply written.
    if (old && !decodeUnitNames(*old))
        keepDamagedCopy(path, old);
    return writeTable(state, prompter, path);
}

} // namespace

std::optional<UnitNameTable> decodeUnitNames(const std::string& bytes)
{
    // Bytes beyond kNameFileSize are ignored, but a single bad record rejects the whole table.
    if (bytes.size() < static_cast<std::size_t>(kNameFileSize))
        return std::nullopt;
    UnitNameTable table{};
    for (std::size_t unit = 0; unit < table.size(); ++unit) {
        auto names = decodeNameRecord(bytes, unit);
        if (!names)
            return std::nullopt;
        table[unit] = std::move(*names);
    }
    return table;
}

SalvagedNames salvageUnitNames(const std::string& bytes)
{
    // Every unit starts from the defaults, and a record that decodes replaces them. badUnits comes
    // out in ascending order, as unitList needs.
    SalvagedNames salvaged{defaultUnitNames(), {}};
    for (std::size_t unit = 0; unit < salvaged.table.size(); ++unit) {
        if (auto names = decodeNameRecord(bytes, unit))
            salvaged.table[unit] = std::move(*names);
        else
            salvaged.badUnits.push_back(static_cast<int>(unit));
    }
    return salvaged;
}

std::string salvagedNamesSentence(const std::vector<int>& badUnits)
{
    // No sentence is made when no unit, or every unit, fell back to the defaults.
    if (badUnits.empty() || badUnits.size() >= static_cast<std::size_t>(kMaxUnits))
        return {};
    return "Only " + std::string(badUnits.size() == 1 ? "unit " : "units ") + unitList(badUnits) +
           (badUnits.size() == 1 ? " gets them" : " get them") + "; the other units keep their names.";
}

NameLoadResult NameLoad(ProgramState& state, Prompter& prompter, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (bytes) {
        if (const auto table = decodeUnitNames(*bytes)) {
            state.names = *table;
            return NameLoadResult::Loaded;
        }
    } else if (!fileExists(path)) {
        state.names = defaultUnitNames();
        // In a read-only folder the defaults are used without trying to write.
        if (state.ReadOnlyFolder)
            return NameLoadResult::WriteFailed;
        return writeTable(state, prompter, path) == NameSaveResult::Saved ? NameLoadResult::Created
                                                                          : NameLoadResult::WriteFailed;
    }
    // A file that exists but cannot be read gets all defaults with an empty badUnits list, so no
    // salvage sentence is added.
    const SalvagedNames salvaged = bytes ? salvageUnitNames(*bytes) : SalvagedNames{defaultUnitNames(), {}};
    const DamagedCopy copy = keepDamagedCopy(path, bytes);
    state.names = salvaged.table;
    // The user is told before the damaged file is overwritten below.
    prompter.message(damagedFileMessage(kNameFileName, copy, salvagedNamesSentence(salvaged.badUnits)));
    if (!copy.kept)
        return NameLoadResult::Damaged;
    if (writeTable(state, prompter, path) != NameSaveResult::Saved)
        return NameLoadResult::WriteFailed;
    return NameLoadResult::Damaged;
}

NameSaveResult SaveChannelNames(ProgramState& state, Prompter& prompter,
                                const std::array<std::string, kMaxUnits>& entered, const std::string& path)
{
    for (const std::string& name : entered) {
        // Every name is checked before any is stored, so a refusal leaves state.names and the file
        // untouched; only the first refused name is reported.
        if (!checkedName(prompter, name, kChannelNameLengthMessage))
            return NameSaveResult::Refused;
    }
    for (std::size_t unit = 0; unit < entered.size(); ++unit)
        state.names[unit].unit = entered[unit];
    return replaceTable(state, prompter, path);
}

NameSaveResult SaveTimeSignalNames(ProgramState& state, Prompter& prompter, int unit,
                                   const std::array<std::string, 8>& entered, const std::string& path)
{
    // An invalid unit is refused without a message.
    if (!validUnit(unit))
        return NameSaveResult::Refused;
    for (const std::string& name : entered) {
        if (!checkedName(prompter, name, kTimeSignalNameLengthMessage))
            return NameSaveResult::Refused;
    }
    // Only this unit's eight names change, yet the file is still rewritten whole.
    state.names[static_cast<std::size_t>(unit)].timeSignal = entered;
    return replaceTable(state, prompter, path);
}

} // namespace vantrel
