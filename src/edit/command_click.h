// The command click: a click with the command key while elements are selected relates the selection
// to the element under the cursor. Hotspots go at the intersections with a clicked edge, at the feet
// of perpendiculars or tangent points from the click, or at midpoints and offset copies of selected
// hotspots; walls and columns are trimmed to roofs; walls and lines are extended or split at a
// clicked edge; roofs are tilted or raised through the clicked point; dimensions are joined or get a
// point. The edit is chosen by the kind of the last selected entry and the kind of the clicked
// element. With nothing selected the click trims the clicked element between its nearest
// intersections.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/elem_edge.h"
#include "geom/geom_types.h"

// The command click at a model point; shift as the shift key was.
void DoCommandClick(Coord pt, bool shift);

bool AnyWallSelected();  // a wall or Wall2 entry
bool AnyLineSelected();  // a line entry

// The hotspot edits (undo 1029 intersections, 1030 the others); each does nothing when the hotspot
// tool's layer is refused, and leaves no step when it placed nothing.
void AddInterHotspots(const SelItem& hit);
void AddFootHotspots(Coord pt);
void AddOffsetHotspots(const SelItem& hit);
void AddMidHotspots(Coord pt);
// The intersection workers: A is a selected entry, B the clicked one. limit: intersections must lie
// within A's polygon edges.
void AddEdgeInterHotspots(const SelItem& a, const SelItem& b);
void AddArcInterHotspots(const SelItem& elem, const SelItem& arc, bool limit);
void AddArcArcHotspots(const SelItem& a, const SelItem& b);
void AddSplineEdgeHotspots(const SelItem& spline, const SelItem& elem, bool limit);
void AddSplineArcHotspots(const SelItem& spline, const SelItem& arc);
void AddSplineSplineHotspots(const SelItem& a, const SelItem& b);
// The curve parameters at which a spline meets the infinite line through seg; at most max written.
int32_t SplineSegInters(int32_t spline, LineSeg seg, double* params, int32_t max);
// For the polygon edge kinds the point must lie on the arc edge; true for every other kind.
bool IsOnPolyArcEdge(const ElemEdge& arc, uint8_t kind, Coord pt);

// Roofs and walls (undo 1036): the clicked wall, Wall2 or column (change code 3, 410 or 4) against
// the selected roofs, or every selected wall, Wall2 and column against the clicked roof.
void TrimClickedToRoofs(const SelItem& hit, bool shift);
void TrimSelToClickedRoof(const SelItem& hit, bool shift);
// The selected roofs made to pass through the clicked point at the height the dialog gives (undo 511).
void SetRoofHeightAtPoint(Coord pt);
// The roof's slope (or, with the point on its pivot line, its pivot height) set so that its plane
// passes the point at the absolute height h.
void FitRoofToPoint(NewRoof* roof, Coord pt, double h);
// The selected walls and lines split at, or extended to, the clicked edge (undo 1038).
void AdjustSelToClick(const SelItem& hit, Coord pt);
