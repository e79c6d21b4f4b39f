// Settings data files (.dat): one unit's or all 32 units' settings as text,
// one raw value a line, in the transfer order of the setting code table.
// Load and save for the dialogs SubDisp_LoadSave (one unit) and
// SubDisp_AllLoadSave (all units).
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr const char* kSettingFolderName = "Setdata";
inline constexpr const char* kSettingFileFilter = "*.dat(Data file)|*.dat";
inline constexpr const char* kSettingFileExtension = "dat";

inline constexpr const char* kSettingFileFormMessage = "The data form may be different, or there are no data.";
inline constexpr const char* kSettingFileKindMessage =
    "The data contained in the file dose not match the type of data you are attempting to load. Please enter "
    "your selection again.";
inline constexpr const char* kSettingFileReplaceQuestion =
    "The file of the same name exists. Would you like to replace the existing file with this one?";

// All-units files are at least this size, one-unit files at most.
constexpr std::uintmax_t kSettingFileKindBoundary = 100000;
// No settings file comes near this; larger files are not read into memory.
constexpr std::uintmax_t kSettingFileMaxBytes = 8u * 1024 * 1024;

// Values of one unit: patterns 1600, blocks 182, other 46, fixed value mode 15.
constexpr int kFixedSectionValues = 15;
constexpr int kUnitFileValues = 1600 + 182 + 46 + kFixedSectionValues; // 1843
// An all-units file: these for all 32 units, then the fixed sections of the
// units connected when it was written.
constexpr int kAllUnitsCommonValues = kMaxUnits * (kUnitFileValues - kFixedSectionValues); // 58496

enum class SettingFileKind { OneUnit, AllUnits };

enum class SettingFileResult {
    Done,
    Cancelled, // the file dialog was cancelled: nothing shown
    WrongKind, // the size does not fit the dialog's kind of file
    BadData,   // unreadable, short, long, or a line that is no 16-bit integer
    WriteFailed,
    NoSuchUnit, // a one-unit list index beyond unit 31
};

// " 12 \r\n", "-5 \r\n": a space before a non-negative number, one after every number.
std::string settingFileLine(int16_t value);

std::string oneUnitFileText(const UnitSettings& unit);
// unitCount (clamped to 1..32) units get their fixed-value section.
std::string allUnitsFileText(const SettingStore& store, int unitCount);

// One integer per line, spaces ignored, CR LF or LF; nullopt when a line is no
// 16-bit integer.
std::optional<std::vector<int16_t>> parseSettingValues(std::string_view text);

// The unit count an all-units file was written with, from its number of
// values; nullopt when the count fits no unit count of 1..32.
std::optional<int> allUnitsFileUnitCount(std::size_t valueCount);

// Whole or nothing: false, and nothing stored, when the number of values does
// not fit the kind. Rep and Chain take the last of their ten copies.
bool applyOneUnitValues(UnitSettings& unit, std::span<const int16_t> values);
bool applyAllUnitsValues(SettingStore& store, std::span<const int16_t> values);

// Checks the size against the kind, reads and checks the whole file, then
// stores it (one unit: into `unit`), and marks the loaded units as from a file.
// On any failure the store and its flags are left as they were.
SettingFileResult loadSettingFile(SettingStore& store, SettingFileKind kind, int unit, const std::string& path);

// Writes a temporary file beside `path` and renames it over `path`.
bool saveSettingFile(const SettingStore& store, SettingFileKind kind, int unit, int unitCount, const std::string& path);

// The Command1 buttons of both load/save dialogs, with their file dialogs,
// replace question and messages.
class SettingFiles {
public:
    // Files start in programFolder/Setdata. redrawProgramGraph (may be empty)
    // redraws the main window's step profile after a load.
    SettingFiles(ProgramState& state, Host& host, std::string programFolder,
                 std::function<void()> redrawProgramGraph = {});

    // Command1(0) "<<Load" and Command1(1) "Save>>". unitListIndex is the
    // one-unit dialog's cmbName choice (negative counts as 0); the all-units
    // dialog ignores it.
    SettingFileResult load(SettingFileKind kind, int unitListIndex = 0);
    SettingFileResult save(SettingFileKind kind, int unitListIndex = 0);

    std::string settingFolder() const;
    // What the last load or save did, for the dialog's result line; empty
    // after a cancelled file dialog.
    const std::string& resultText() const { return m_resultText; }

    // Redraws the setting window after a load or save (may be empty).
    std::function<void()> redrawSettings;

private:
    FileDialogRequest dialogRequest() const;

    ProgramState& m_state;
    Host& m_host;
    std::string m_programFolder;
    std::function<void()> m_redrawProgramGraph;
    std::string m_resultText;
};

} // namespace vantrel
