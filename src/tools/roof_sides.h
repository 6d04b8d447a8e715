// The side kinds of a new roof's edges and the trim of a roof against another roof.
//
// Every point p of a new roof's polygon has a 16-byte entry in the roof's side data (an RSID block of
// point count + 1 entries, entry 0 unused) that says how the roof slab is cut along the edge that
// begins at p: bytes 6-7 the kind (0 square to the roof, 1 vertical, 2 level, 3 at the angle in
// degrees that bytes 8-15 hold). The roof keeps a summary of the kinds: the common kind of all its
// entries, or 3 when they differ.
//
// The roof tool's edge palette sets the kind of the clicked edge (or of all edges) in a dialog; an
// edge that lies on an edge of another selected roof joins the two roofs there with one cut. The
// element command trims a clicked roof against the last selected roof: the edges beside the clicked
// edge end at the selected roof's plane, and the clicked edge is cut at half the angle of the two.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/geom_types.h"

struct PolyBufs;

constexpr int32_t kRoofSideEntryBytes = 16;
constexpr int16_t kRoofSideAngled = 3;

// The summary of the side kinds kept in the roof record.
inline int16_t& RoofSideSummary(NewRoof* roof) { return roof->rsv228[0]; }

// The side data of a roof read and checked against its polygon of pointCount points: one entry per
// point and entry 0. False (out emptied) for no block or a block of another size.
bool ReadRoofSideEntries(int32_t memo, int32_t pointCount, std::vector<uint8_t>* out);
// The kind and angle of an entry (entries checked by the caller).
int16_t RoofSideKindAt(const std::vector<uint8_t>& entries, int32_t p);
double RoofSideAngleAt(const std::vector<uint8_t>& entries, int32_t p);

// Sets the kind (and for kind 3 the angle) of entry edge, or with all of entries from..to (kind 2
// then stored as 0), and returns the summary of entries 1 .. count - 1. entries holds whole entries.
int16_t SetRoofSideKindIn(std::vector<uint8_t>* entries, int32_t edge, int16_t kind, double angle, bool all,
                          int32_t from, int32_t to);
// The same on the RSID block memo of the roof whose polygon has pointCount points: the hit's
// sub-index names the edge's first point; with all and the hit's vertex-mark flag only the contour
// of that point changes. The block is checked first (false, nothing changed, when it is not one
// entry per point); its check value is updated.
bool SetRoofSideKind(int32_t memo, int16_t* summary, const SelItem& hit, const PolySubRec& poly, int16_t kind,
                     double angle, bool all);
// A new RSID block of pointCount + 1 entries of kind 0; 0 and the memory flag on failure.
int32_t NewRoofSideMemo(int32_t pointCount);

// The roof tool's side kind input at the clicked edge of the roof index: hit's sub-index is the
// edge's end point on entry and its first point on return. With another selected roof sharing the
// edge (*found, *otherHit its edge) dialog 1244 chooses between kind 0 and the joint cut (kind 3 at
// the angle halving the two roofs); otherwise dialog 1243 gives the kind, the angle and whether all
// edges take it. True when the dialog was confirmed.
bool InputRoofSideKind(Coord click, bool* found, SelItem* hit, int32_t index, SelItem* otherHit, int16_t* kind,
                       double* angle, bool* all);
// The other roof replaced by a copy whose edge otherHit.part has the kind and angle.
bool SetNeighbourRoofSide(int16_t kind, const SelItem& otherHit, int32_t otherIndex, double angle);

// The element command's trim of the clicked roof edge (CursorHit, item kind 16) against the last
// selected new roof, in one undo step; a beep and nothing else when it cannot be done.
void TrimRoofToRoof();

// The geometry of the roof planes: a roof's top plane passes through its pivot line at the story
// level plus pivot height plus thickness and rises by the slope to its rising side.
struct RoofEdgeLine {
  Coord3D beg{}, end{};
  Coord3D dir{};  // unit, beg -> end
};
// The edge a -> b lifted onto the roof's top surface.
RoofEdgeLine RoofEdgeLine3D(const NewRoof& roof, Coord a, Coord b);
Coord3D RoofPlaneNormal(const NewRoof& roof);
// The cut angle in degrees that halves the two roof planes along an edge of the direction.
double RoofBisectAngle(const NewRoof& a, const NewRoof& b, Coord3D edgeDir);
// The heights of b's ends, taken along a's line, agree with a's within 0.02.
bool EdgesHeightsMatch(const RoofEdgeLine& a, const RoofEdgeLine& b);
// The plan point where the edge line a -> b lifted onto clicked's top meets other's top plane;
// false when other has no polygon point off its pivot line or the line runs along the plane.
bool RoofEdgePlaneHit(const NewRoof& other, const NewRoof& clicked, Coord a, Coord b, Coord* out);
// The direction of the line where the two top planes meet; false when they are (nearly) parallel.
bool RoofPlanesLine(const NewRoof& a, const NewRoof& b, Coord3D* dir);
// The new places of the clicked edge's first point (*p1) and end point (*p2) for the trim: the
// edges before and after it cut by the selected roof's plane. False when neither was found.
bool CalcRoofTrimPoints(Coord* p1, Coord* p2, bool* found1, bool* found2);
// Point v set, the contour's closing point kept equal to its first.
void SetPolyVertex(PolyBufs* p, int32_t v, Coord pt);
// The arcs of the edges that begin at the point before v, at v and at the point after v go.
void DropEdgeArcs(PolyBufs* p, int32_t v);
