// The extent of the drawing: the plan box of one element of each type and of an elliptic arc, and the
// extent of the whole plan on the current story (GetDrawingExtent), which the zoom
// history's fit-to-extent rectangle is made from.
//
// Wall junctions are not resolved here: a wall widens the box by its band (both faces, with the
// bulge of a curved wall) and a Wall2 by its stored work outline, or its band when it has none. The
// filter keeps elements on the current story and on visible layers only.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Widen box by element ind of any type: the outline adders of the element extents for walls, Wall2,
// columns and old roofs, the opening's piece of wall for windows and doors, the points of lines,
// arcs, hotspots, texts, dimension points, section markers and cameras, and the cached box of the
// other types. Dead elements (state 0 or below) and indexes outside the table add nothing.
void AddElemExtent(ElemTypeCode type, int32_t ind, Box* box, bool filter);
// Widen box by a fill's polygon (its points and the bulges of its arcs).
void AddHatchExtent(const Hatch& hatch, Box* box);

// The box of an elliptic arc: centre (cx, cy), radii r1 along the turned x axis and r2 across it,
// the turn rot, from the parameter begAng counter-clockwise to endAng.
void CalcEllArcBox(Box* box, double cx, double cy, double r1, double r2, double rot, double begAng, double endAng);

// The extent of the plan's elements that show on the current story on visible layers. With test the
// raw box, or the zero box when nothing counts. Without test the box widened to the aspect of the
// drawing rectangle and by 5 % of its size on each side (also kept as the drawn box unless a print
// or picture is being drawn); an empty plan gives the shown rectangle and marks the drawn box
// invalid.
void GetDrawingExtent(bool test, Box* out);
