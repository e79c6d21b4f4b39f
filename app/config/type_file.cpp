/*
 * Converts the unit type table to and from its fixed byte layout, and loads and registers it on
 * disk. decodeTypeTable checks every flag field and every record's ranges, and any single failure
 * rejects the whole file. TypeLoad then resets the table to default records and keeps a copy of
 * the damaged file. RegisterTypes asks before overwriting, pulls the panel values in through
 * storePanels, validates them, writes atomically, and resets the device state through Datainitial.
 */
#include "config/type_file.h"

#include "core/setting_defaults.h"
#include "core/setting_origin.h"
#include "platform/binary_file.h"
#include "platform/damaged_copy.h"
#include "platform/file_messages.h"

namespace vantrel {

namespace {

// Flags must be exactly kFileTrue or kFileFalse, and any other value marks the file as damaged.
bool isFlag(int16_t v) { return v == kFileTrue || v == kFileFalse; }

} // namespace

bool isValidTypeRecord(const TypeRecord& r)
{
    // Alarm indices must be below the number of alarm texts, the input type may reach
    // kMaxInputType inclusive, and Dx must be 0 to 2.
    const int alarms = static_cast<int>(kAlarmTypeTexts.size());
    return r.InputType >= 0 && r.InputType <= kMaxInputType && r.Alarm1Type >= 0 && r.Alarm1Type < alarms &&
           r.Alarm2Type >= 0 && r.Alarm2Type < alarms && r.DxOption >= 0 && r.DxOption <= 2;
}

std::string encodeTypeTable(const TypeTable& table)
{
    std::string bytes;
    bytes.reserve(kTypeFileSize);
    for (const TypeRecord& r : table) {
        // Byte offsets within each 16-byte record: 0 input, 2 and 4 alarms, 6 LA flag, 8 Dx, 10
        // Tx, 12 Ts, 14 on/off. decodeTypeTable reads the same offsets.
        for (int16_t field : {r.InputType, r.Alarm1Type, r.Alarm2Type, fileFlag(r.LaAbsent), r.DxOption,
                              fileFlag(r.TxAbsent), fileFlag(r.TsAbsent), fileFlag(r.OnOffAllowed)})
            appendInt16LE(bytes, field);
    }
    return bytes;
}

std::optional<TypeTable> decodeTypeTable(const std::string& bytes)
{
    // Only short input is rejected, and bytes past kTypeFileSize are ignored.
    if (bytes.size() < static_cast<std::size_t>(kTypeFileSize))
        return std::nullopt;
    TypeTable table{};
    for (std::size_t unit = 0; unit < table.size(); ++unit) {
        const std::size_t at = unit * kTypeRecordSize;
        TypeRecord& r = table[unit];
        // The length check covers every offset read here, since the last field of the last record
        // starts at 31 * 16 + 14 = 510.
        r.InputType = *getInt16LE(bytes, at);
        r.Alarm1Type = *getInt16LE(bytes, at + 2);
        r.Alarm2Type = *getInt16LE(bytes, at + 4);
        r.DxOption = *getInt16LE(bytes, at + 8);
        const int16_t flags[4] = {*getInt16LE(bytes, at + 6), *getInt16LE(bytes, at + 10), *getInt16LE(bytes, at + 12),
                                  *getInt16LE(bytes, at + 14)};
        for (int16_t flag : flags)
            if (!isFlag(flag))
                return std::nullopt;
        // After isFlag has passed, anything other than kFileFalse is kFileTrue.
        r.LaAbsent = flags[0] != kFileFalse;
        r.TxAbsent = flags[1] != kFileFalse;
        r.TsAbsent = flags[2] != kFileFalse;
        r.OnOffAllowed = flags[3] != kFileFalse;
        if (!isValidTypeRecord(r))
            return std::nullopt;
    }
    return table;
}

TypeLoadResult TypeLoad(ProgramState& state, Prompter& prompter, const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (bytes) {
        if (const auto table = decodeTypeTable(*bytes)) {
            state.types = *table;
            return TypeLoadResult::Loaded;
        }
    }
    // Any read or decode failure leaves every record at its default.
    state.types.fill(TypeRecord{});
    // Missing only when nothing was read and the path does not exist. An existing file that cannot
    // be read or decoded counts as Damaged.
    if (!bytes && !fileExists(path))
        return TypeLoadResult::Missing;
    // The unit type dialog replaces the file when the user registers: keep it now.
    prompter.message(damagedFileMessage(kTypeFileName, keepDamagedCopy(path, bytes)));
    return TypeLoadResult::Damaged;
}

TypeRegistration RegisterTypes(ProgramState& state, Prompter& prompter, const std::function<void()>& storePanels,
                               const std::string& path)
{
    // When the file is absent, no question is asked.
    if (fileExists(path) && !prompter.askYesNo(kTypeRegisterQuestion)) {
        prompter.message(kTypeNotRegisteredMessage);
        return TypeRegistration::Declined;
    }
    // The panels are stored before validation, so their current values are what gets checked and
    // written.
    if (storePanels)
        storePanels();
    bool valid = true;
    for (const TypeRecord& r : state.types)
        valid = valid && isValidTypeRecord(r);
    // A file that cannot be decoded is copied aside only when the table is valid and is about to
    // replace it.
    if (valid) {
        const auto old = readWholeFile(path);
        if (old && !decodeTypeTable(*old))
            keepDamagedCopy(path, old);
    }
    // An invalid table gets the same message and result as a failed write, and nothing is written.
    if (!valid || !writeFileAtomically(path, encodeTypeTable(state.types))) {
        prompter.message(kFileFailureText);
        return TypeRegistration::WriteFailed;
    }
    Datainitial(state);
    // Every unit now holds defaults: nothing shown came from a unit or a file.
    // The visited marks stay, so choosing a unit does not start a receive.
    markAll(state.settings, SettingOrigin::Defaults);
    state.StartupReadDone = false;
    return TypeRegistration::Written;
}

} // namespace vantrel
