// Cursor snap: pulls a cursor or click position onto what the element geometry offers near it, a
// registered point of an element, a point on an edge, the crossing of two edges, or the foot of a
// perpendicular or a tangent point from the input's reference point. Only the snap-grid cell under
// the cursor is searched, and only within the snap gravity (pixels; a square for points).
//
// In the 3D window (with the 3D input option) the search of tools/snap_3d.h runs instead; the points
// of the library-part editor's frame and hotspots answer nothing yet.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "windows/snap_grid.h"

// Results: 0 a registered point or nothing; 2 a point on an edge; 3 a crossing; 4 a perpendicular
// foot; 5 a tangent point.
using SnapResult = int16_t;

// Element kinds whose snap references stand for edges (0, no hit, included).
bool InEdgeKindSet(int16_t kind);

// pt and coord are the cursor (in) and the snapped position (out); point3D, when given, is zeroed by
// the plan search. Without a hit pt and coord come back unchanged (coord computed from pt when the
// model point was not known yet).
SnapResult SnapCursorPt(tb::Point* pt, Coord* coord, Coord3D* point3D, const TypeSet* kinds, SnapRef* hit,
                        bool preferSel, bool editableOnly);
SnapResult SearchPlanSnap(int16_t row, int16_t col, tb::Point* pt, Coord* coord, const TypeSet* kinds, SnapRef* hit,
                          bool preferSel, bool editableOnly);
// Whether a click at pt on the clicked (selected) element lands on one of its registered points;
// hitOut holds an earlier snap hit for the linear dimension tool and gets the point found otherwise.
bool ClickHitsElem(tb::Point pt, const SelItem& clicked, SnapRef* hitOut);
// The model point of a library-part frame point (kinds 41, 42); (0, 0) until the editor reports its
// frame.
void LibFrameSnapPt(const SnapRef& hit, Coord* out);
