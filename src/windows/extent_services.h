// The extent of the drawing: the plan box of an arc, of an element polygon and of one element of each
// type, and the extent of the whole plan on the current story (GetDrawingExtent), which the zoom
// history's fit-to-extent rectangle is made from.
//
// Wall junctions are not resolved here: a wall widens the box by its band (both faces, with the
// bulge of a curved wall) and a Wall2 by its stored work outline, or its band when it has none. The
// filter keeps elements on the current story and on visible layers only.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The box of the arc running counter-clockwise from beg to end about centre, found by quadrants.
void CalcArcBox(const Coord* beg, const Coord* end, const Coord* centre, Box* out);
// The same with the box first, as the extent code calls it.
inline void CalcArcBox(Box* box, const Coord* beg, const Coord* end, const Coord* centre) {
  CalcArcBox(beg, end, centre, box);
}
// Widens box by every point of an element polygon, each turned about the origin by angle when rotate
// is set, and by the bulge of each of its arcs.
void AddRotatedBox(const PolySubRec* poly, Box* box, bool rotate, double angle);
// Widen box by one element's outline (the record given, or record ind of its table).
void AddWallExtent(const Wall* wall, int32_t ind, Box* box, bool filter);
void AddWall2Extent(const Wall2* wall2, int32_t ind, Box* box, bool filter);
void AddColuExtent(const Colu* colu, int32_t ind, Box* box, bool filter);
void AddOldRoofExtent(int32_t oldRoofInd, Box* box, bool filter);
// Widen box by element ind of any type: the adders above for walls, Wall2, columns and old roofs,
// the opening's piece of wall for windows and doors, the points of lines, arcs, hotspots, texts,
// dimension points, section markers and cameras, and the cached box of the other types. Dead
// elements (state 0 or below) and indexes outside the table add nothing.
void AddElemExtent(ElemTypeCode type, int32_t ind, Box* box, bool filter);

// The box of an elliptic arc: centre (cx, cy), radii r1 along the turned x axis and r2 across it,
// the turn rot, from the parameter begAng counter-clockwise to endAng.
void CalcEllArcBox(Box* box, double cx, double cy, double r1, double r2, double rot, double begAng, double endAng);

// The extent of the plan's elements that show on the current story on visible layers. With test the
// raw box, or the zero box when nothing counts. Without test the box widened to the aspect of the
// drawing rectangle and by 5 % of its size on each side (also kept as the drawn box unless a print
// or picture is being drawn); an empty plan gives the shown rectangle and marks the drawn box
// invalid.
void GetDrawingExtent(bool test, Box* out);
