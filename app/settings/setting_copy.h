// Copying settings inside the store: patterns, blocks and per-unit fields from
// one unit to another, and the two copy dialogs' controls. The unit-to-unit
// copy through the units runs as the polling tick's job (PendingJob 5); this
// file only starts, stops and ends it from its dialog.
#pragma once

#include "core/program_state.h"
#include "platform/host.h"

namespace vantrel {

inline constexpr const char* kCopyRangeMessage = "The device number you selected is outside the range. Try again.";
inline constexpr const char* kCopyingText = "Copying...";
inline constexpr const char* kCopyClipFile = "Filecopy.avi";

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

bool copyUnitsInRange(int source, int destination);
bool copyPatternsInRange(int sourcePattern, int destinationPattern);

// SubDisp_File: the copy inside the store; its controls are state.screenCopy.
class ScreenCopyDialog {
public:
    ScreenCopyDialog(ProgramState& state, Host& host);

    void mnuSvCopy_Click();                // open, preset to the setting window's unit and pattern
    void cmdFileall_Click();               // whole-unit mode
    void cmdFilesel_Click();               // pattern mode
    void cmdFileallrun_Click(int index);   // 0 run, 1 cancel
    void cmdFileselrun_Click(int index);   // 0 run, 1 cancel
    void cmdFileCan_Click();               // close

private:
    void closeFrames();

    ProgramState& m_state;
    Host& m_host;
};

// SubDisp_Copy: the unit-to-unit copy through the units; its controls are
// state.unitCopy.
class UnitCopyDialog {
public:
    UnitCopyDialog(ProgramState& state, Host& host);

    void mnuDevCopy_Click();               // open (not modal), preset to the setting window's unit
    void cmdFileallrun_Click(int index);   // 0 "OK" starts the job, 1 "STOP", 2 "END"

    // The copy job's last step: animation stopped, label cleared, buttons and
    // lists enabled, ProgressBar1 (and `progress`, when given) at 0.
    static void jobEnded(UnitCopyDialogState& dialog, ProgressSink* progress = nullptr);

private:
    ProgramState& m_state;
    Host& m_host;
};

} // namespace vantrel
