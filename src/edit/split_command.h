// The Split command of the Edit menu: every selected element that the reference crosses is replaced
// by its pieces in one undo step (1039), and afterwards only the pieces and the uncut elements on the
// side point's side stay selected. Walls, Wall2 bands, lines, arcs and open splines are cut at one
// point; slabs, roofs, fills, rooms and polygonal Wall2s along a straight reference into any number
// of pieces by the polygon cut. Room pieces keep the room's unique id.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

void DoSplitCmd();

// Replaces a slab (kinds 11, 12), roof (15-17), fill (22, 23), room (18, 33, 47) or polygonal Wall2
// (21, 55, 56) by the pieces of its polygon on both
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
  // Per point the old edge that starts there (negative: it runs the other way; 0: made by the cut).
  std::vector<int32_t> edgeIds{0};
};
// Copies polygon k (1-based) of a cut result into a piece: its contours' points, ends rebased to 0 and
// the arcs that begin among its points.
bool CopyPieceCoords(int32_t k, const int32_t* polyEnds, const int32_t* contourEnds, const Coord* coords,
                     int32_t nArcs, const PolyArc* arcs, const int32_t* vertexMap, PolyPiece* piece,
                     const int32_t* edgeMap = nullptr);
// What a piece carries over besides its polygon: a roof's roof-side block (a record per vertex), a
// room's room-data block (a record per edge), a polygonal Wall2's face references and reference edge.
struct PieceExtras {
  int32_t newRoofSide = 0;
  int32_t oldRoofSide = 0;
  int32_t newRoomData = 0;
  int32_t oldRoomData = 0;
  int32_t oldPointCount = 0;  // of the old polygon, which the old room-data block must match
  Wall2* wall2 = nullptr;     // the new Wall2's record copy, written here
  const Wall2* oldWall2 = nullptr;
};
// Writes the piece into the POLY block of the sub-record (counts set) and the extras: the old
// block's records of the vertices or edges the piece keeps (others zero), the Wall2's references
// moved to the piece's points. False when a block cannot be written.
bool PutPolyPiece(const PolyPiece& piece, PolySubRec* poly, const PieceExtras& extras);
// Keeps the roof's pivot line inside the piece that lies on the side n.p <= c of the cut line.
void ClipRoofPivot(LineSeg cut, NewRoof* roof, double a, double b, double c);
