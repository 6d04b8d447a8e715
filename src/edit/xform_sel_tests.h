// What the selection holds, as the transform commands ask it before their second input: whether
// doors and windows are selected alone (they then move inside their walls), dimensions alone, or a
// single polygon vertex (one contour is edited); and the estimate of how much of the plan window the
// selected elements draw, which decides between redrawing them one by one and redrawing the window.
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Adds to *count the entries of a drawing list's block of used bytes (each entry's length stands at
// its fourth 32-bit word). An entry whose length is not above 0 ends the walk with alert 708/4.
void CountListEntries(int32_t* count, tb::Handle block, int32_t used);
// Estimated drawn entries of one type: of the selected records (every record when flags is null).
int32_t CountTypeDrawItems(int32_t count, tb::Handle flags, ElemTypeCode type);
// Estimated drawn entries of the selected elements; the drafting types always, the others with
// allTypes. counts: the table counts to use (null: the current ones).
int32_t CountSelDrawItems(const int32_t* counts, bool allTypes);
// *drawn: the entries of the plan's four drawing lists; *selEstimate: CountSelDrawItems.
void CountDrawItems(const int32_t* counts, int32_t* drawn, int32_t* selEstimate, bool allTypes);

bool AnyOpeningSel();
// A door or window is selected and nothing of the 23 other tested types.
bool OnlyOpeningsSel();
// None of the 25 tested types has a selected record.
bool NothingSel();
// The operation of the running transform (XformOp codes) for the reference point; *opening, *kind
// and *wall receive the opening under the point and its wall where that decides it.
int16_t GetDragMode(int32_t* opening, int16_t* kind, Coord refPt, int32_t* wall);
bool FindOpeningUnderCursor(int32_t* opening, int16_t* kind, Coord pt);
int32_t FindWallUnderCursor(Coord pt);
// Which edge of an opening a resize drags (set by FindOpeningUnderCursor for kind 6).
bool& XformOpeningSide();
