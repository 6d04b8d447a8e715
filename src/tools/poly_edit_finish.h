// The completion of an edge or contour offset made by the polygon edit palette: the re-made element's
// data that follow its vertices (a Wall2's outline vertex numbers, a roof's side data, a room's
// vertex data) brought in line with the new numbering through the offset's new-to-old vertex map,
// its label, stamp or area text moved to the centre of the new polygon's box, and every piece that
// the offset cut off the outline made an element of its own (with the holes that lie in it).
#pragma once

#include <cstdint>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "tools/poly_edge_offset.h"

// The side data of the edited roof before the offset (one 16-byte entry per old point and entry
// 0), kept for the completion and the pieces; emptied by SplitPolyOwner.
std::vector<uint8_t>& KeptRoofSideTable();

// poly is the re-made element's polygon; oldIndex the element's index before the edit (the step's
// old -> new map gives the re-made one). Status -4 is the caller's (no element is re-made then).
void FinishPolyEdit(const PolySubRec& poly, PolyEditStatus status, ElemTypeCode type, int32_t oldIndex);
// For status -3: every separated piece of SplitTables() becomes a copy of the re-made element with
// the piece as its polygon. Any status: the kept tables are disposed.
void SplitPolyOwner(ElemTypeCode type, PolyEditStatus status, const PolySubRec& poly, int32_t oldIndex);

// The pivot line re-cut by the first contour of the polygon: on the line through the foot of point
// on the old pivot line, from the first to the last crossing with the contour's edges; 2 units
// long about the foot when the contour is crossed over less than 1 unit (or not at all).
void FitPivotLineToPoly(int32_t firstContourEnd, const std::vector<PolyArc>& arcs, Coord pivot[2], Coord point,
                        const std::vector<Coord>& coords);

// A label's anchor (the leader's start) and its other points moved by the vector, through the
// editing layer's routine.
void MoveLabelBy(int32_t label, Coord vector, bool moveAnchor, bool moveRest);
