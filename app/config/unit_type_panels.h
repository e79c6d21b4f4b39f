// The unit type dialog's paging over units and the mapping between a type
// record and the choices one panel shows, kept apart from the widgets.
#pragma once

#include "core/program_state.h"

namespace vantrel {

// The up-down's page start after a change: a value past the last unit goes
// back to the last page, an odd value to the even page below; always 0..30.
int specPageStart(int requested, int unitCount);

// Panel 1 shows unit first + 1; it is hidden on the single-unit last page.
bool specSecondPanelVisible(int first, int unitCount);

// What one panel shows: list indexes and the number, within its group, of the
// option that is on (optLA, optTx, optTs, optType: 0 or 1; optDx: 0..2).
struct SpecPanelChoice {
    int inputRange = 0; // -1: a code the list does not offer (32, 33)
    int alarm1 = 0;
    int alarm2 = 0;
    int la = 0;
    int dx = 0;
    int tx = 0;
    int ts = 0;
    int model = 0;
};

inline constexpr int kSpecInputRangeEntries = 32;

SpecPanelChoice specPanelFromRecord(const TypeRecord& record);
// `stored` supplies the input code when the range list shows no selection, so
// a code without a list entry survives paging and registration.
TypeRecord specRecordFromPanel(const SpecPanelChoice& choice, const TypeRecord& stored);

} // namespace vantrel
