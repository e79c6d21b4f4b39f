/*
 * Turns the store's settings into the text of a .dat file and back, and runs the load and save
 * buttons around it. Writing and reading walk the same section order, each section a list of field
 * pointers taken from the transfer passes, so the two directions agree without any header. A load
 * parses and checks the whole file before storing anything, then marks the loaded units as coming
 * from a file. A save writes through an atomic rename and leaves the origin flags untouched.
 * SettingFiles adds the file dialogs, the replace question, the messages and the result line.
 */
#include "settings/setting_files.h"

#include "core/setting_origin.h"
#include "device/device_commands.h"
#include "device/transfer_items.h"
#include "platform/binary_file.h"
#include "settings/setting_range_check.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vantrel {

namespace {

// "Oven B", "all 32 units".
std::string unitsText(const ProgramState& state, SettingFileKind kind, int unit)
{
    if (kind == SettingFileKind::AllUnits)
        return "all " + std::to_string(kMaxUnits) + " units";
    return unitName(state, unit);
}

// kSections gives the file order for writing and reading alike, so reordering it changes the file
// format.
enum class Section { Patterns, Blocks, Other, Fixed };
constexpr Section kSections[] = {Section::Patterns, Section::Blocks, Section::Other, Section::Fixed};

// A section's fields in file order: the transfer passes of its group, without
// the block passes that carry nothing.
std::vector<int16_t*> sectionFields(UnitSettings& unit, Section section)
{
    std::vector<TransferPass> passes;
    switch (section) {
    case Section::Patterns: passes = patternPasses(unit); break;
    case Section::Blocks: passes = blockPasses(unit); break;
    case Section::Other: passes = otherPasses(unit); break;
    case Section::Fixed: passes = fixedPasses(unit); break;
    }
    std::vector<int16_t*> fields;
    fields.reserve(passes.size());
    for (const TransferPass& pass : passes)
        if (pass.field)
            fields.push_back(pass.field);
    return fields;
}

void appendSection(std::string& text, UnitSettings& unit, Section section)
{
    for (const int16_t* field : sectionFields(unit, section))
        text += settingFileLine(*field);
}

// Stores values from `next` on; returns the position after the section.
std::size_t storeSection(UnitSettings& unit, Section section, std::span<const int16_t> values, std::size_t next)
{
    for (int16_t* field : sectionFields(unit, section))
        *field = values[next++];
    return next;
}

// Trims spaces and tabs and drops one leading '+', which std::from_chars would reject. " +12 "
// gives 12, while "40000", "+-5" and a blank line give nullopt.
std::optional<int16_t> parseLine(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    if (line.size() > 1 && line.front() == '+' && line[1] != '-')
        line.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc{} || end != line.data() + line.size() || value < INT16_MIN || value > INT16_MAX)
        return std::nullopt;
    return static_cast<int16_t>(value);
}

int clampUnitCount(int unitCount) { return std::clamp(unitCount, 1, kMaxUnits); }

void tellOutOfRange(const ProgramState& state, Prompter& prompter, SettingFileKind kind, int unit)
{
    // The units of an all-units file that the program serves; the others can neither be shown nor sent.
    const std::string text = kind == SettingFileKind::OneUnit
                                 ? loadedRangeText(state, unit, 1)
                                 : loadedRangeText(state, 0, clampUnitCount(state.conditions.UnitCount));
    if (!text.empty())
        prompter.message(text);
}

} // namespace

std::string settingFileLine(int16_t value) { return (value >= 0 ? " " : "") + std::to_string(value) + " \r\n"; }

std::string oneUnitFileText(const UnitSettings& unit)
{
    UnitSettings copy = unit; // the pass lists hand out writable fields
    std::string text;
    text.reserve(kUnitFileValues * 8);
    for (Section section : kSections)
        appendSection(text, copy, section);
    return text;
}

std::string allUnitsFileText(const SettingStore& store, int unitCount)
{
    // A heap copy of every unit, because the pass lists hand out writable fields and the store is
    // const here.
    auto units = std::make_unique<std::array<UnitSettings, kMaxUnits>>(store.unit);
    const int fixedUnits = clampUnitCount(unitCount);
    std::string text;
    text.reserve((kAllUnitsCommonValues + kMaxUnits * kFixedSectionValues) * 8);
    // Sections form the outer loop: all 32 units' patterns, then their blocks and their other
    // section, then the fixed sections of the first unitCount units only; e.g. unitCount 5 gives
    // 58496 + 5 × 15 = 58571 lines.
    for (Section section : kSections) {
        const int count = section == Section::Fixed ? fixedUnits : kMaxUnits;
        for (int u = 0; u < count; ++u)
            appendSection(text, (*units)[u], section);
    }
    return text;
}

// A final newline adds no empty line, but any blank line, including a trailing one, rejects the
// whole text; empty text gives an empty list, which both apply functions refuse by count.
std::optional<std::vector<int16_t>> parseSettingValues(std::string_view text)
{
    std::vector<int16_t> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto value = parseLine(line);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        start = end + 1;
    }
    return values;
}

// Reverses allUnitsFileText's length: 58571 values leave 75, and 75 / 15 = 5 units. Exactly 58496
// values, a remainder that is not a multiple of 15, or more than 32 fixed sections give nullopt.
std::optional<int> allUnitsFileUnitCount(std::size_t valueCount)
{
    if (valueCount <= static_cast<std::size_t>(kAllUnitsCommonValues))
        return std::nullopt;
    const std::size_t rest = valueCount - kAllUnitsCommonValues;
    if (rest % kFixedSectionValues != 0 || rest / kFixedSectionValues > static_cast<std::size_t>(kMaxUnits))
        return std::nullopt;
    return static_cast<int>(rest / kFixedSectionValues);
}

bool applyOneUnitValues(UnitSettings& unit, std::span<const int16_t> values)
{
    if (values.size() != static_cast<std::size_t>(kUnitFileValues))
        return false;
    std::size_t next = 0;
    for (Section section : kSections)
        next = storeSection(unit, section, values, next);
    return true;
}

bool applyAllUnitsValues(SettingStore& store, std::span<const int16_t> values)
{
    // The file has no header: the unit count it was written with is known
    // only from its length, and the fixed sections of the others stay as they are.
    const auto writtenUnits = allUnitsFileUnitCount(values.size());
    if (!writtenUnits)
        return false;
    std::size_t next = 0;
    for (Section section : kSections) {
        // Same order as allUnitsFileText; units at or beyond the written count keep their fixed
        // section.
        const int count = section == Section::Fixed ? *writtenUnits : kMaxUnits;
        for (int u = 0; u < count; ++u)
            next = storeSection(store.unit[u], section, values, next);
    }
    return true;
}

SettingFileResult loadSettingFile(SettingStore& store, SettingFileKind kind, int unit, const std::string& path)
{
    if (!validUnit(unit))
        return SettingFileResult::NoSuchUnit;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return SettingFileResult::BadData;
    // The size alone decides the kind, before anything is read; a file of exactly 100000 bytes
    // passes both tests. The size cap comes after, so a huge file in the one-unit dialog reports
    // WrongKind.
    if ((kind == SettingFileKind::AllUnits && size < kSettingFileKindBoundary) ||
        (kind == SettingFileKind::OneUnit && size > kSettingFileKindBoundary))
        return SettingFileResult::WrongKind;
    if (size > kSettingFileMaxBytes)
        return SettingFileResult::BadData;

    const auto bytes = readWholeFile(path);
    if (!bytes)
        return SettingFileResult::BadData;
    const auto values = parseSettingValues(*bytes);
    if (!values)
        return SettingFileResult::BadData;
    // Every check is done before the first value is stored: a half-loaded
    // store would be sent to the units as it stands.
    const bool stored = kind == SettingFileKind::OneUnit ? applyOneUnitValues(store.unit[unit], *values)
                                                         : applyAllUnitsValues(store, *values);
    if (!stored)
        return SettingFileResult::BadData;
    // Origins change only after a successful store.
    if (kind == SettingFileKind::OneUnit)
        store.Origin[unit] = SettingOrigin::File;
    else
        markAll(store, SettingOrigin::File);
    return SettingFileResult::Done;
}

bool saveSettingFile(const SettingStore& store, SettingFileKind kind, int unit, int unitCount, const std::string& path)
{
    if (kind == SettingFileKind::OneUnit && !validUnit(unit))
        return false;
    const std::string text =
        kind == SettingFileKind::OneUnit ? oneUnitFileText(store.unit[unit]) : allUnitsFileText(store, unitCount);
    return writeFileAtomically(path, text);
}

SettingFiles::SettingFiles(ProgramState& state, Host& host, std::string programFolder,
                           std::function<void()> redrawProgramGraph)
    : m_state(state), m_host(host), m_programFolder(std::move(programFolder)),
      m_redrawProgramGraph(std::move(redrawProgramGraph))
{}

std::string SettingFiles::settingFolder() const
{
    return (std::filesystem::path(m_programFolder) / kSettingFolderName).string();
}

FileDialogRequest SettingFiles::dialogRequest() const
{
    FileDialogRequest request;
    request.folder = settingFolder();
    request.filter = kSettingFileFilter;
    request.defaultExtension = kSettingFileExtension;
    return request;
}

SettingFileResult SettingFiles::load(SettingFileKind kind, int unitListIndex)
{
    m_resultText.clear();
    // A negative index means unit 0, and the all-units kind always uses 0; an index of 32 or more
    // returns before any dialog, leaving resultText empty.
    const int unit = kind == SettingFileKind::OneUnit ? std::max(unitListIndex, 0) : 0;
    if (unit >= kMaxUnits)
        return SettingFileResult::NoSuchUnit;
    const auto chosen = m_host.prompter->openFileName(dialogRequest());
    if (!chosen || chosen->empty())
        return SettingFileResult::Cancelled;

    const SettingFileResult result = loadSettingFile(m_state.settings, kind, unit, *chosen);
    m_resultText = result == SettingFileResult::Done ? "Loaded the settings of " + unitsText(m_state, kind, unit) +
                                                           " from " + *chosen + ". Not sent yet."
                                                     : "Nothing was loaded.";
    // Redraws and the range report follow only a Done load; WrongKind gets its own message, and
    // every other failure gets the form message.
    switch (result) {
    case SettingFileResult::Done:
        if (m_redrawProgramGraph)
            m_redrawProgramGraph();
        if (redrawSettings)
            redrawSettings();
        tellOutOfRange(m_state, *m_host.prompter, kind, unit);
        break;
    case SettingFileResult::WrongKind: m_host.prompter->message(kSettingFileKindMessage); break;
    default: m_host.prompter->message(kSettingFileFormMessage); break;
    }
    return result;
}

SettingFileResult SettingFiles::save(SettingFileKind kind, int unitListIndex)
{
    m_resultText.clear();
    const int unit = kind == SettingFileKind::OneUnit ? std::max(unitListIndex, 0) : 0;
    if (unit >= kMaxUnits)
        return SettingFileResult::NoSuchUnit;
    std::string path;
    // Repeats until a name is either new or confirmed for replacing; a cancel in any round writes
    // nothing.
    for (;;) {
        const auto chosen = m_host.prompter->saveFileName(dialogRequest());
        if (!chosen || chosen->empty())
            return SettingFileResult::Cancelled;
        path = *chosen;
        // A declined name is never written: the dialog is offered again.
        if (!fileExists(path) || m_host.prompter->askYesNo(kSettingFileReplaceQuestion, {}, QuestionIcon::Warning))
            break;
    }
    // UnitCount is passed unclamped; allUnitsFileText clamps it to 1..32 for the fixed sections.
    if (!saveSettingFile(m_state.settings, kind, unit, m_state.conditions.UnitCount, path)) {
        m_host.prompter->message(kSettingFileFormMessage);
        m_resultText = "Nothing was saved.";
        return SettingFileResult::WriteFailed;
    }
    // No origin flag changes here, so unsent values stay marked even after being saved.
    m_resultText = "Saved the settings of " + unitsText(m_state, kind, unit) + " to " + path + ".";
    if (redrawSettings)
        redrawSettings();
    return SettingFileResult::Done;
}

} // namespace vantrel
