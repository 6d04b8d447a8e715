// The settings records filled from elements: what the settings dialog of a tool shows for a selected
// element, and what a picked-up element gives the tool's defaults. The routines copy values only;
// the element is never changed.
//
// full: every field the type has (a dialog primed for selected elements). Otherwise (pick-up) the
// layer is taken only when it may carry new elements (it exists, is neither hidden nor locked), and
// the fields that place the element itself keep the values the tool had.
#pragma once

#include "database/record_layouts.h"
#include "settings/default_settings.h"

void GetWallSettings(WallSettings* out, const Wall& wall, bool full);
// The second thickness too; the reference offset (full only) from the begin thickness and offset.
void GetWall2Settings(Wall2Settings* out, const Wall2& wall, bool full);
void GetColuSettings(ColuSettings* out, const Colu& colu, bool full);
// Elevations as the records keep them: relative to the element's story.
void GetCeilSettings(CeilSettings* out, const Ceil& ceil, bool full);
// At most five level heights; the level count of the settings counts the levels above the base.
void GetOldRoofSettings(OldRoofSettings* out, const OldRoof& roof, bool full);
// The roof mode only when full.
void GetNewRoofSettings(NewRoofSettings* out, const NewRoof& roof, bool full);

// Objects and lamps: the elevation relative to the current story (the element's own story level
// added, the current one's taken off); the full flag changes only the layer rule.
void GetSymbSettings(SymbSettings* out, const Symb& symb, bool full);

// The levels a stacked roof keeps, 1 .. 5, whatever its stored count says.
int16_t OldRoofLevels(const OldRoof& roof);
