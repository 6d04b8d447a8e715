// Moving one edge of an element polygon parallel, or offsetting the whole contour it belongs to: the
// corners are re-intersected, results in which the moved edge (or every edge) turns round are
// rejected, the parts of the outline that overlap are removed, and a result that falls apart into
// separate outer pieces is reported so that the pieces become elements of their own.
//
// The polygon edit palette calls OffsetPolyEdge on the element's polygon when an input ends; the
// rubber band calls OffsetContourEdge on copies per mouse move.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "tools/poly_overlap.h"

// The result of a polygon edit.
using PolyEditStatus = int16_t;
enum : PolyEditStatus {
  kPolyEditDone = 0,
  kPolyEditFailed = -1,    // no memory, or a polygon block that is not sound
  kPolyEditRejected = -2,  // the polygon is unchanged
  kPolyEditSplit = -3,     // done, and some of the result lies outside its first contour
  kPolyEditGone = -4,      // nothing of the polygon is left
};

// Set by the palette when an offset input starts; the rubber band clears it while the current
// distance is rejected and sets it again when one is accepted. A finished offset beeps when it is
// clear.
uint8_t& OffsetWarnFlag();

// A result that fell apart, kept from the offset until the edit's completion: the whole result, a
// separate-piece flag per contour (1-based), the new-to-old vertex map and the element's polygon
// descriptor as written.
struct SplitTablesRec {
  PolyBufs poly;
  std::vector<uint8_t> separate;
  std::vector<int32_t> newToOld;
  PolySubRec desc{};
  bool valid = false;
};
SplitTablesRec& SplitTables();
// Per new vertex of the last offset's result (1-based) the vertex before the edit it comes from.
std::vector<int32_t>& PolyNewToOld();
// Per vertex after the last clean pass (1-based) the vertex before it that it comes from.
std::vector<int32_t>& PolyCleanToOld();

// Reads the POLY block that the descriptor names into bufs, checking the block against the
// descriptor: the point, contour and arc counts agree, the ends start at 0 and rise to the point
// count, every contour holds at least two points and closes on its first, and every arc joins two
// consecutive points of one contour. False (bufs emptied) otherwise.
bool ReadPolyBufs(const PolySubRec& poly, PolyBufs* bufs);

// With cleanOnly: repeated points are removed from the edge's contour and the block rewritten (a
// contour left with fewer than three points gives -2 and raises MemFullFlag). Otherwise the offset:
// vertex is the edge's first vertex, distance in model units (positive away from the contour's
// interior). The block is replaced by the result unless the status is -2 or -4 (or -1); the
// renumbering table of CurPolyEdit() is filled, and for -3 SplitTables().
PolyEditStatus OffsetPolyEdge(PolySubRec* poly, int32_t vertex, bool singleEdge, double distance, bool cleanOnly);

// The offset on polygon arrays (the rubber band passes copies, without maps). With testOnly the
// overlap removal only tests the result. poly's counts follow the result, and are restored for
// every status but 0 and -3; on -2 bufs are restored too.
PolyEditStatus OffsetContourEdge(PolySubRec* poly, int32_t vertex, bool singleEdge, double distance, PolyBufs* bufs,
                                 bool testOnly, bool wantMap, std::vector<int32_t>* oldToNew,
                                 std::vector<int32_t>* newToOld);

// Removes from contour c every point equal to its predecessor (EqualCoord) unless an arc begins at
// the predecessor; the later contour ends and arc numbers move down. Returns the points removed.
// keptOld, when given, receives per point of the result (1-based) the point before it came from: a
// kept point that stood for a run of equal points takes the run's last one (the edge leaving it left
// that point).
int32_t RemovePolyDupPts(PolyBufs* p, int32_t contour, std::vector<int32_t>* keptOld = nullptr);
// The point against the contour running from firstVertex to endVertex (its closing point): 0
// outside, 1 inside, 2 on the contour.
int16_t PtInContour(int32_t firstVertex, int32_t endVertex, const PolyBufs& p, Coord pt);
// The new sweep of an arc whose ends moved, keeping the sense of the old one; nothing for arc index -1.
void FixArcAngle(Coord begin, Coord end, Coord centre, double oldAngle, int32_t arcIndex, double* angleOut);
// Position i taken cyclically within 1 .. n - 1.
int32_t WrapVertexIndex(int32_t i, int32_t n);
// Removes the arcs of no sweep or of a full turn; poly's arc count follows when given.
void DropFlatArcs(PolySubRec* poly, std::vector<PolyArc>* arcs);
