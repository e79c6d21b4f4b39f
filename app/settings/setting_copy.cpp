/*
 * Copies settings between units inside the store and drives the two copy dialogs. The Filecopyall
 * functions each copy one group of fields from a source unit (and pattern) to a destination.
 * CopyWholeUnit chains all three groups. copyUnitInStore and copyPatternInStore compare the
 * destination before and after, so only a destination that really changed is marked.
 * ScreenCopyDialog runs these store copies straight from its lists, while UnitCopyDialog hands a
 * unit-to-unit copy to the line owner as a job and follows that job's progress and end through the
 * LineEvents calls it registered for.
 */
#include "settings/setting_copy.h"

#include "core/setting_origin.h"
#include "device/device_commands.h"

#include <algorithm>

namespace vantrel {

namespace {

bool validPattern(int pattern) { return pattern >= 0 && pattern < kPatterns; }

// The number of entries the unit lists offer: the configured unit count kept within 1..kMaxUnits,
// so a count of 0 still lists one unit.
int16_t listCount(const ProgramState& state)
{
    return static_cast<int16_t>(std::clamp<int>(state.conditions.UnitCount, 1, kMaxUnits));
}

} // namespace

// The first unit and pattern arguments are read and the second are written, e.g. (store, 2, 5, 0,
// 3) puts unit 2 pattern 0's steps into unit 5 pattern 3; any index out of range makes it do
// nothing.
void FilecopyallPRG(SettingStore& store, int itd, int its, int ptnd, int ptns)
{
    if (!copyUnitsInRange(itd, its) || !copyPatternsInRange(ptnd, ptns))
        return;
    // The steps only: the destination pattern keeps its own repeat and link.
    store.unit[its].pattern[ptns].step = store.unit[itd].pattern[ptnd].step;
}

// Copies everything of a unit's patterns that FilecopyallPRG leaves alone: the block and
// time-signal block arrays and every pattern's Rep and Chain.
void FilecopyallBLK(SettingStore& store, int itd, int its)
{
    if (!copyUnitsInRange(itd, its))
        return;
    const UnitSettings& from = store.unit[itd];
    UnitSettings& to = store.unit[its];
    to.block = from.block;
    to.tsblock = from.tsblock;
    for (int p = 0; p < kPatterns; ++p) {
        to.pattern[p].Rep = from.pattern[p].Rep;
        to.pattern[p].Chain = from.pattern[p].Chain;
    }
}

void FilecopyallOTR(ProgramState& state, int itd, int its)
{
    if (!copyUnitsInRange(itd, its))
        return;
    state.settings.unit[its].fixed = state.settings.unit[itd].fixed;
    state.settings.unit[its].other = state.settings.unit[itd].other;
    // ManualMV is held in the device list, not in the store's UnitSettings, so the before/after
    // comparison in copyUnitInStore does not cover it.
    state.devices[its].ManualMV = state.devices[itd].ManualMV;
}

// The three calls write disjoint fields, so their order does not matter; each one checks the range
// itself, and patterns are copied onto the same pattern number.
void CopyWholeUnit(ProgramState& state, int source, int destination)
{
    FilecopyallOTR(state, source, destination);
    for (int p = 0; p < kPatterns; ++p)
        FilecopyallPRG(state.settings, source, destination, p, p);
    FilecopyallBLK(state.settings, source, destination);
}

void copyUnitInStore(ProgramState& state, int source, int destination)
{
    if (!copyUnitsInRange(source, destination))
        return;
    // Because the destination is snapshotted first, copying a unit onto itself or onto an
    // identical unit leaves it equal, so it stays unmarked and keeps its origin.
    const UnitSettings before = state.settings.unit[destination];
    CopyWholeUnit(state, source, destination);
    if (!(state.settings.unit[destination] == before))
        markChanged(state.settings, destination);
}

void copyPatternInStore(SettingStore& store, int itd, int its, int ptnd, int ptns)
{
    if (!copyUnitsInRange(itd, its) || !copyPatternsInRange(ptnd, ptns))
        return;
    const PatternSettings before = store.unit[its].pattern[ptns];
    FilecopyallPRG(store, itd, its, ptnd, ptns);
    if (!(store.unit[its].pattern[ptns] == before))
        markChanged(store, its);
}

std::string copyOverwriteQuestion(const ProgramState& state, int source)
{
    const std::string name = unitName(state, source);
    // The caller asks only when the origin is Changed or File, so any origin other than File reads
    // as "changed here".
    const bool fromFile = validUnit(source) && state.settings.Origin[source] == SettingOrigin::File;
    return "The copy first receives the settings of " + name + " from the unit. The values this program holds for " +
           name + (fromFile ? " were loaded from a file" : " were changed here") +
           " and were not sent; they will be replaced by the unit's.\n\nCopy anyway?";
}

bool copyUnitsInRange(int source, int destination) { return validUnit(source) && validUnit(destination); }

bool copyPatternsInRange(int sourcePattern, int destinationPattern)
{
    return validPattern(sourcePattern) && validPattern(destinationPattern);
}

ScreenCopyDialog::ScreenCopyDialog(ProgramState& state, Prompter& prompter) : m_state(state), m_prompter(prompter) {}

void ScreenCopyDialog::setNameIndex(int list, int16_t unit)
{
    if (list >= 0 && list < static_cast<int>(m_view.NameIndex.size()))
        m_view.NameIndex[list] = unit;
}

void ScreenCopyDialog::setPtnIndex(int list, int16_t pattern)
{
    if (list >= 0 && list < static_cast<int>(m_view.PtnIndex.size()))
        m_view.PtnIndex[list] = pattern;
}

// Every unit list starts at the setting window's unit and both pattern lists start at its pattern,
// so running without changing a list copies onto itself, which changes nothing.
void ScreenCopyDialog::mnuSvCopy_Click(int shownUnit, int shownPattern)
{
    ScreenCopyDialogState& d = m_view;
    d.NameCount = listCount(m_state);
    d.NameIndex.fill(static_cast<int16_t>(shownUnit));
    d.PtnIndex.fill(static_cast<int16_t>(shownPattern));
    closeFrames();
    d.FileallRunEnabled = true;
    d.FileselRunEnabled = true;
    d.Visible = true;
}

void ScreenCopyDialog::closeFrames()
{
    ScreenCopyDialogState& d = m_view;
    d.FileallVisible = false;
    d.FileselVisible = false;
    d.FileallEnabled = true;
    d.FileselEnabled = true;
}

// Disabling both mode buttons keeps only one frame open until run or cancel calls closeFrames.
void ScreenCopyDialog::cmdFileall_Click()
{
    ScreenCopyDialogState& d = m_view;
    d.FileallVisible = true;
    d.FileallEnabled = false;
    d.FileselEnabled = false;
}

void ScreenCopyDialog::cmdFilesel_Click()
{
    ScreenCopyDialogState& d = m_view;
    d.FileselVisible = true;
    d.FileallEnabled = false;
    d.FileselEnabled = false;
}

// Index 1 cancels, index 0 copies from list 0 to list 1, and any other index is ignored.
// storeChanged fires after every copy that passes the range check, whether or not the destination
// changed.
void ScreenCopyDialog::cmdFileallrun_Click(int index)
{
    ScreenCopyDialogState& d = m_view;
    if (index == 1) {
        closeFrames();
        return;
    }
    if (index != 0)
        return;
    const int source = d.NameIndex[0];
    const int destination = d.NameIndex[1];
    if (!copyUnitsInRange(source, destination)) {
        m_prompter.message(kCopyRangeMessage);
        return;
    }
    d.FileallRunEnabled = false;
    copyUnitInStore(m_state, source, destination);
    if (storeChanged)
        storeChanged();
    d.FileallRunEnabled = true;
    closeFrames();
}

// Uses unit lists 2 and 3 with pattern lists 0 and 1; all four must pass before anything is
// copied.
void ScreenCopyDialog::cmdFileselrun_Click(int index)
{
    ScreenCopyDialogState& d = m_view;
    if (index == 1) {
        closeFrames();
        return;
    }
    if (index != 0)
        return;
    const int source = d.NameIndex[2];
    const int destination = d.NameIndex[3];
    const int sourcePattern = d.PtnIndex[0];
    const int destinationPattern = d.PtnIndex[1];
    if (!copyUnitsInRange(source, destination) || !copyPatternsInRange(sourcePattern, destinationPattern)) {
        m_prompter.message(kCopyRangeMessage);
        return;
    }
    d.FileselRunEnabled = false;
    copyPatternInStore(m_state.settings, source, destination, sourcePattern, destinationPattern);
    if (storeChanged)
        storeChanged();
    d.FileselRunEnabled = true;
    closeFrames();
}

void ScreenCopyDialog::cmdFileCan_Click() { m_view.Visible = false; }

UnitCopyDialog::UnitCopyDialog(ProgramState& state, LineOwner& owner, Prompter& prompter)
    : m_state(state), m_owner(owner), m_prompter(prompter)
{
    m_owner.listen(*this);
}

UnitCopyDialog::~UnitCopyDialog() { m_owner.unlisten(*this); }

void UnitCopyDialog::setNameIndex(int list, int16_t unit)
{
    if (list >= 0 && list < static_cast<int>(m_view.NameIndex.size()))
        m_view.NameIndex[list] = unit;
}

// Clearing the last outcome means lastOutcome reports only jobs that ended after this opening; the
// bar keeps the previous copy's values.
void UnitCopyDialog::mnuDevCopy_Click(int shownUnit)
{
    UnitCopyDialogState& d = m_view;
    d.NameCount = listCount(m_state);
    d.NameIndex.fill(static_cast<int16_t>(shownUnit));
    m_job.last.reset();
    d.Visible = true;
}

void UnitCopyDialog::setIdle()
{
    UnitCopyDialogState& dialog = m_view;
    dialog.AnimationPlaying = false;
    dialog.RunEnabled.fill(true);
    dialog.NamesEnabled = true;
    dialog.Status.clear();
    // The bar keeps how far the last copy got until the next one starts.
}

void UnitCopyDialog::cmdFileallrun_Click(int index)
{
    UnitCopyDialogState& d = m_view;
    switch (index) {
    case 0: {
        // Checked before the job too: a copy that cannot land would still
        // receive the whole source unit first and leave the dialog locked.
        if (!copyUnitsInRange(d.NameIndex[0], d.NameIndex[1])) {
            m_prompter.message(kCopyRangeMessage);
            return;
        }
        // The same unit on both sides is refused before any job is made.
        if (d.NameIndex[0] == d.NameIndex[1]) {
            m_prompter.message(kCopySameUnitMessage);
            return;
        }
        // The job's first step receives the source and replaces its stored values, so a source
        // holding unsent values needs a yes; a no leaves everything as it was.
        const SettingOrigin origin = m_state.settings.Origin[d.NameIndex[0]];
        if ((origin == SettingOrigin::Changed || origin == SettingOrigin::File) &&
            !m_prompter.askYesNo(copyOverwriteQuestion(m_state, d.NameIndex[0]), {}, QuestionIcon::Warning))
            return;
        const uint32_t id = m_owner.submit(PendingJobValue::Copy, d.NameIndex[0], d.NameIndex[1], m_prompter);
        // A zero id means the owner refused the job; the dialog stays unchanged, with OK still
        // enabled.
        if (id == 0)
            return;
        m_job.submitted(id);
        m_owner.setMode(CommModeValue::Connected);
        // STOP stays usable while OK, END and both lists are locked, so the chosen units cannot
        // change under the running job.
        d.RunEnabled[0] = false;
        d.RunEnabled[2] = false;
        d.NamesEnabled = false;
        d.Status = kCopyingText;
        d.AnimationPlaying = true;
        d.ProgressValue = 0;
        break;
    }
    case 1:
        // setIdle comes first, so STOP frees the controls even when no job id is held.
        setIdle();
        // A running receive or send returns at its next request; a write
        // waiting for its unit is not this STOP's to end.
        if (m_job.id != 0)
            m_owner.cancel(m_job.id);
        break;
    // END is disabled during a job, but this method does not check that itself.
    case 2:
        m_owner.setMode(CommModeValue::Connected);
        d.AnimationPlaying = false;
        d.Visible = false;
        break;
    default: break;
    }
}

// Progress from other jobs is ignored; each call's maximum replaces the bar's starting one.
void UnitCopyDialog::jobProgress(const LineJob& job, int value, int maximum, const std::string&)
{
    if (!m_job.is(job))
        return;
    m_view.ProgressMax = maximum;
    m_view.ProgressValue = value;
    if (changed)
        changed();
}

void UnitCopyDialog::jobEnded(const JobOutcome& outcome)
{
    // m_job.ended filters out the ends of other jobs; for this dialog's job the controls go idle
    // and the bar keeps its last value.
    if (!m_job.ended(outcome))
        return;
    setIdle();
    if (changed)
        changed();
}

} // namespace vantrel
