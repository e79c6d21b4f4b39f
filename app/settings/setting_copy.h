// Copying settings inside the store: patterns, blocks and per-unit fields from
// one unit to another, and the two copy dialogs' controls. The unit-to-unit
// copy through the units is a job of the line's owner that the polling tick
// runs; this file only submits, stops and ends it from its dialog.
#pragma once

#include "core/program_state.h"
#include "device/line_events.h"
#include "device/line_owner.h"
#include "platform/host.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kCopyRangeMessage = "The device number you selected is outside the range. Try again.";
inline constexpr const char* kCopyingText = "Copying...";
inline constexpr const char* kCopySameUnitMessage =
    "The copy origin and the end of the copy are the same unit. Choose another unit for one of them.";
// Asked before a copy whose first step, receiving the source, would replace
// values the program holds for it that the unit does not.
std::string copyOverwriteQuestion(const ProgramState& state, int source);
// The copy dialog's animation, a looping clip beside the program.
inline constexpr const char* kCopyClipFile = "Filecopy.gif";

// In each copy the first unit (and pattern) is the source, the second the
// destination. A unit outside 0..31 or a pattern outside 0..9 copies nothing.

// The 14 step fields of steps 0..9 of one pattern; not Rep or Chain.
void FilecopyallPRG(SettingStore& store, int itd, int its, int ptnd, int ptns);
// Blocks 0..9, time-signal blocks 0..15, Rep and Chain of patterns 0..9.
void FilecopyallBLK(SettingStore& store, int itd, int its);
// The fixed-value and other fields and the unit's manual output value.
void FilecopyallOTR(ProgramState& state, int itd, int its);
// All of the above: every setting of the unit.
void CopyWholeUnit(ProgramState& state, int source, int destination);

// The copies as the dialogs and the copy job run them: a destination whose
// values differ afterwards holds values its unit does not have.
void copyUnitInStore(ProgramState& state, int source, int destination);
void copyPatternInStore(SettingStore& store, int itd, int its, int ptnd, int ptns);
bool copyUnitsInRange(int source, int destination);
bool copyPatternsInRange(int sourcePattern, int destinationPattern);

// SubDisp_File, the copy inside the store: what its controls show.
struct ScreenCopyDialogState {
    bool Visible = false;
    int16_t NameCount = 0; // entries of cmbName(0..3): units 0..NameCount-1
    // cmbName(0), (1): source and destination unit; (2), (3): those of the pattern copy; -1 none
    std::array<int16_t, 4> NameIndex{};
    std::array<int16_t, 2> PtnIndex{}; // cmbPtn(0) source, (1) destination pattern; -1 none
    bool FileallEnabled = true;        // cmdFileall
    bool FileselEnabled = true;        // cmdFilesel
    bool FileallVisible = false;       // frmFileall
    bool FileselVisible = false;       // frmFilesel
    bool FileallRunEnabled = true;     // cmdFileallrun(0)
    bool FileselRunEnabled = true;     // cmdFileselrun(0)
};

// SubDisp_File: the copy inside the store; its controls show view().
class ScreenCopyDialog {
public:
    ScreenCopyDialog(ProgramState& state, Prompter& prompter);

    const ScreenCopyDialogState& view() const { return m_view; }
    // The lists' choices as the window writes them; checked when a copy runs.
    void setNameIndex(int list, int16_t unit);   // cmbName(0..3)
    void setPtnIndex(int list, int16_t pattern); // cmbPtn(0..1)

    void mnuSvCopy_Click(int shownUnit, int shownPattern); // open, preset to the setting window's unit and pattern
    void cmdFileall_Click();                               // whole-unit mode
    void cmdFilesel_Click();                               // pattern mode
    void cmdFileallrun_Click(int index);                   // 0 run, 1 cancel
    void cmdFileselrun_Click(int index);                   // 0 run, 1 cancel
    void cmdFileCan_Click();                               // close

    // Called when a copy changed the store (the setting window shows it).
    std::function<void()> storeChanged;

private:
    void closeFrames();

    ProgramState& m_state;
    Prompter& m_prompter;
    ScreenCopyDialogState m_view;
};

// SubDisp_Copy, the unit-to-unit copy through the units. Its job carries the
// source and destination chosen when OK was pressed; the job's progress fills
// the bar.
struct UnitCopyDialogState {
    bool Visible = false;
    int16_t NameCount = 0;                            // entries of cmbName(0..1)
    std::array<int16_t, 2> NameIndex{};               // cmbName(0) source, (1) destination; -1 none
    bool NamesEnabled = true;                         // both lists
    std::array<bool, 3> RunEnabled{true, true, true}; // cmdFileallrun(0) "OK", (1) "STOP", (2) "END"
    std::string Status;                               // "" or "Copying..."
    bool AnimationPlaying = false;                    // Animation1 playing kCopyClipFile
    int32_t ProgressValue = 0;                        // ProgressBar1
    int32_t ProgressMax = 3866;                       // receive then send
};

// SubDisp_Copy: the unit-to-unit copy through the units; its controls show
// view(). It hears the line's events and follows its own job only.
class UnitCopyDialog final : public LineEvents {
public:
    UnitCopyDialog(ProgramState& state, LineOwner& owner, Prompter& prompter);
    ~UnitCopyDialog() override;
    UnitCopyDialog(const UnitCopyDialog&) = delete;
    UnitCopyDialog& operator=(const UnitCopyDialog&) = delete;

    const UnitCopyDialogState& view() const { return m_view; }
    void setNameIndex(int list, int16_t unit); // cmbName(0..1)'s choice, as the window writes it

    void mnuDevCopy_Click(int shownUnit); // open (not modal), preset to the setting window's unit
    // 0 "OK" submits the job (refused while a single write still waits for
    // its unit or another job runs), 1 "STOP" ends this dialog's job only, 2 "END".
    void cmdFileallrun_Click(int index);

    // The job this dialog started and that has not ended yet (0 for none).
    uint32_t jobId() const { return m_job.id; }
    const std::optional<JobOutcome>& lastOutcome() const { return m_job.last; }

    // Called when the line changed the dialog's controls.
    std::function<void()> changed;

    void jobProgress(const LineJob& job, int value, int maximum, const std::string& text) override;
    void jobEnded(const JobOutcome& outcome) override;

private:
    void setIdle();

    ProgramState& m_state;
    LineOwner& m_owner;
    Prompter& m_prompter;
    UnitCopyDialogState m_view;
    OwnJob m_job;
};

} // namespace vantrel
