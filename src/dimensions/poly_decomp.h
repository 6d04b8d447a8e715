// Cutting a room polygon (its arcs already flattened) into pieces whose areas a reader can check with
// one multiplication: rectangles and right triangles, for the written-out area calculation.
//
// Holes are first removed by one straight cut through all of them; each part is then cut on its
// own: a rectangle standing on a chosen base edge is taken off (or the whole polygon when it is a
// triangle or a rectangle), the remainders wait on the list, a remainder is split at its concave
// corners before its turn comes, and at the end every triangle without a right angle is split at the
// foot of its altitude into two right ones.
//
// Polygons here are 0-based closed runs of points (the last repeats the first). The piece list is one
// run after another: 4 points for a triangle (its right angle at the second point), 5 for a
// rectangle; the pieces lie in the order in which they were found.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

using AreaPoly = std::vector<Coord>;

// The pieces of a polygon with holes: contour k runs over points ends[k - 1] .. ends[k] - 1 (0-based,
// ends[0] = 0, each contour closed by repeating its first point; the first contour is the outline).
// The holes are removed by the line a x + b y = c ((a, b) a unit normal). *pieceCount stays 0 when the
// polygon cannot be cut (a contour of no area, memory, a part that keeps a hole).
void DecomposeAreaPoly(int32_t nContours, const int32_t* ends, double a, double b, double c, int32_t nPoints,
                       const Coord* points, int32_t* pieceCount, std::vector<Coord>* pieces);
// One hole-free closed polygon. The list is cleared first; the count is that of the runs left on it.
void DecomposeContour(const AreaPoly& poly, int32_t* pieceCount, std::vector<Coord>* pieces);

// The steps, on the working polygon and list.
void PrunePolyPoints(AreaPoly* poly);
// The piece standing on the chosen base edge (or the polygon itself): 4 or 5 points, closed.
AreaPoly BuildPiece(const AreaPoly& poly);
// The polygon less the piece, as closed runs appended to the list.
void SubtractPiece(const AreaPoly& poly, const AreaPoly& piece, std::vector<AreaPoly>* list);
// The next polygon to cut out of the list (split at its concave corners first); empty when only
// pieces are left.
AreaPoly ExtractRemainder(std::vector<AreaPoly>* list);
void SplitAtReflex(AreaPoly* poly, std::vector<AreaPoly>* list);
void MakeRightTriangles(std::vector<AreaPoly>* list);

// Geometry of the decomposition.
double SegDeviation(Coord p, Coord a, Coord b);
double EdgeSlope(Coord a, Coord b);
Coord SlopeLinesInters(Coord a, double slopeA, Coord b, double slopeB);
double CosAt(Coord a, Coord c, Coord e);
double SinAt(Coord a, Coord c, Coord e);
double WindingAngle(const AreaPoly& poly, Coord p);
Coord CornerProbe(Coord a, Coord c, Coord e);
bool IsRectangle(const AreaPoly& run);
double TurnSum(const AreaPoly& poly);
