// Stretching: the parts of the elements that lie inside the marquee move by the edit transformation's
// vector while their other parts stay (wall and Wall2 ends, a free Wall2 outline's points, line and
// arc ends); elements of a group, and the
// types without a stretch rule, move whole. The marquee follows the stretch.
#pragma once

#include <cstdint>

#include "geom/elem_edges.h"

// The command: the elements in the marquee selected, the reference and target points asked (or the
// stored start point used), everything stretched in one undo step (name 1006).
void DoStretch(bool useStoredPt, bool forceArea);

// The stretch of every selected element by the current edit transformation (kind 4) against area.
void StretchSelection(const AreaShape* area);

// A line's or arc's ends in the area (both when grouped) moved; false when the element is no longer
// selected (nothing of it moved, or its ends met and it was deleted).
bool StretchLine(int32_t line, const AreaShape* area);
bool StretchArc(int32_t arc, const AreaShape* area);
// Works on the duplicate of wall i found through the index map (made by StretchSelection).
void StretchWall(int32_t wall, const AreaShape* area);
// The same for a Wall2: a band's ends in the area moved (its outline made anew), a free outline's
// points in the area moved.
void StretchWall2(int32_t wall2, const AreaShape* area);

// The area the running stretch tests against (null outside a stretch).
const AreaShape* CurStretchArea();
