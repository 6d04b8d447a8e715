// Walls from selected or clicked elements, and a Wall2 from a fill: the wall command lays a run of
// walls along the contour of every selected line, arc, spline, circle, slab, roof, fill and room (the
// wall tool does it for one clicked element, following its chain); with the second wall kind set, a
// fill becomes one polygon Wall2 instead.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "windows/snap_grid.h"

// Twice the signed area of a closed contour of n points (0-based PolyArcs keyed by their begin
// point add their circular segments): positive when it runs counter-clockwise.
double ContourArea2(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs);

// Stores rec as a polygon Wall2 whose base outline is the n-point contour (PolyArcs 0-based): a new
// unique id, the automatic group, the POLY block, extent, links and automatic label; the Wall2
// settings' ID text is counted up. The index; 0, with nothing stored, on failure or below 3 points.
int32_t NewPolygonWall2(Wall2* rec, int32_t n, const Coord* points, const std::vector<PolyArc>& arcs);
// A polygon Wall2 from the Wall2 settings on the current story whose reference line is the contour's
// edge that ends at hitVertex (1..n; n names point 0).
int32_t Wall2FromPolygon(int32_t n, const Coord* points, const std::vector<PolyArc>& arcs, int32_t hitVertex);
// A fill's contour made a Wall2: a clockwise contour is turned round first (hitVertex with it); a
// hitVertex outside 1..n takes the first edge. Logged and drawn. False when nothing was made.
bool Wall2FromFill(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs, int32_t hitVertex);

// The walls command as one undo step: with onClicked the element hit names alone (its chain followed),
// otherwise the selected elements of the source kinds, or with nothing selected those inside the
// marquee on the current story. False when a layer is refused or nothing was made; a failure rolls
// the whole command back.
bool WallsFromSelection(bool onClicked, const SnapRef* hit);
