// The Trim command of the Edit menu: the stretch of the clicked wall, line, arc or circle between its
// nearest intersections with other elements on either side of the click goes, in one undo step
// (1049). The intersections are found among the elements registered in the snap grid, that is drawn
// in the plan window near the clicked element: the search reads only the cells near the click, so
// its cost does not grow with the plan.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "windows/snap_grid.h"

// The nearest intersections on either side of the clicked point. Straight elements: first between
// the begin and the click, second beyond the click. Circles and arcs: first the nearest
// counter-clockwise from the click, second the nearest clockwise.
struct TrimNeighbours {
  uint8_t hasFirst = 0;
  uint8_t hasSecond = 0;
  Coord first{};
  Coord second{};
};

// pointGiven: trim at pt; otherwise the point is asked for (prompt 527/20).
void DoTrimCmd(bool pointGiven, Coord pt);

// acos((pt.x - centre.x) / radius), or 2 pi less that below the centre.
double AngleOnCircle(Coord pt, Coord centre, double radius);
// b is the own segment's begin, x the intersection, p the clicked point.
void KeepStraightInters(Coord p, Coord b, Coord x, TrimNeighbours* nb);
void KeepCircularInters(bool arcLike, TrimNeighbours* nb, Coord p, Coord centre, double radius, Coord segBeg,
                        Coord segEnd, Coord x);
// The intersections of the clicked element (own) inside one cell, and in the cells of one square
// ring of cells around the clicked cell.
void CollectCellInters(int16_t row, int16_t col, Coord p, const SnapRef& own, TrimNeighbours* nb);
void CollectRingInters(int16_t d, int16_t row, int16_t col, Coord p, const SnapRef& own, TrimNeighbours* nb);

void TrimLine(int32_t line, TrimNeighbours nb);
void TrimArc(int32_t arc, TrimNeighbours nb);
void TrimCirc(int32_t circ, TrimNeighbours nb);
void TrimWall(int32_t wall, TrimNeighbours nb);
// The same for a straight or curved Wall2: the pieces' widths are interpolated at the cut points and
// their band outlines made anew; polygonal Wall2s are left alone.
void TrimWall2(int32_t wall2, TrimNeighbours nb);
