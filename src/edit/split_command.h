// The Split command of the Edit menu: every selected element that the reference crosses is replaced
// by its pieces in one undo step (1039), and afterwards only the pieces and the uncut elements on the
// side point's side stay selected. Walls, lines and arcs are cut at one point; slabs, roofs and
// fills along a straight reference into any number of pieces by the polygon cut.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

void DoSplitCmd();

// Replaces a slab (kinds 11, 12), roof (15-17) or fill (22, 23) by the pieces of its polygon on both
// sides of the cut line, the side point's side first; the log record names them. False when the
// element was not replaced: a polygon the cut refuses on both sides stays as it was.
bool SplitPolyElem(uint8_t kind, int32_t elem, LineSeg cut, Coord side);

// A piece of a cut polygon: 1-based coordinates (slot 0 zero), contour ends from 0, arcs, and per
// point the old polygon's vertex it comes from (0 or less: made by the cut).
struct PolyPiece {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  std::vector<int32_t> pointIds{0};
};
// Copies polygon k (1-based) of a cut result into a piece: its contours' points, ends rebased to 0 and
// the arcs that begin among its points.
bool CopyPieceCoords(int32_t k, const int32_t* polyEnds, const int32_t* contourEnds, const Coord* coords,
                     int32_t nArcs, const PolyArc* arcs, const int32_t* vertexMap, PolyPiece* piece);
// Writes the piece into the POLY block of the sub-record (counts set) and, for a roof with a
// roof-side block, the old block's records of the points it keeps (others zero). False when a block
// cannot be written.
bool PutPolyPiece(const PolyPiece& piece, PolySubRec* poly, int32_t newRoofSide, int32_t oldRoofSide);
// Keeps the roof's pivot line inside the piece that lies on the side n.p <= c of the cut line.
void ClipRoofPivot(LineSeg cut, NewRoof* roof, double a, double b, double c);
