// One straight or curved edge of an element, named by an edge code and an element index, and the
// area shapes of the marquee and area selections.
//
// An edge code is the first four bytes of a selection entry read as one 32-bit value: bits 0..7 the
// item kind, bits 16..31 the part as a signed 16-bit number (the 1-based polygon point where the
// edge starts, a section marker's segment with negative for its depth line, or for an OldRoof the
// numbers of the edge's two points in its low and high byte).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/elem_edge.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Resolves the edge into seg (begin and end) and, for a curved edge, *isArcOut = 1 and the centre,
// the two points and the clockwise byte of edge (an Arc element copies its whole record). isArcOut
// and the clockwise byte are cleared first. With iterate and pos, polygon edges start at *pos, which
// moves on to the point after the edge; the result is then true while another edge follows. Every
// other call returns false.
bool GetElemEdge(bool iterate, LineSeg* seg, int32_t code, int32_t elemInd, int32_t* pos,
                 uint8_t* isArcOut, ElemEdge* edge);

// The points of an OldRoof's point block: numbered 1 .. the smaller of the record's point count and
// what the block holds.
int32_t GetOldRoofPointCount(const OldRoof* roof);
bool GetOldRoofPoint(const OldRoof* roof, int32_t i, Coord* out);

// The area of a marquee or area selection.
struct AreaShape {
  uint8_t empty;      // kept by the marquee
  uint8_t kind;       // 0 polygon, 1 axis-aligned box, 2 rotated box; other values: empty
  int16_t rsv2;
  int32_t count;      // polygon points (kind 0)
  tb::Handle points;  // 0-based Coords (kind 0)
  Box box;            // kinds 1 and 2; for kind 2 the box in the rotated frame
  double angle;       // kind 2: the turn about the origin that maps the box into the plan
};

// Kind 0: the points; kinds 1 and 2: the four box corners (xMin, yMin), (xMax, yMin), (xMax, yMax),
// (xMin, yMax), for kind 2 turned by the angle. out holds count (kind 0) or 4 Coords; nothing is
// written for other kinds.
void GetAreaShapeCoords(Coord* out, const AreaShape* shape);
void GetAreaShapeBox(const AreaShape* shape, Box* box);
void GetAreaShapeRect(const AreaShape* shape, tb::Rect* rect);
// The box of n points, each turned about the origin by angle when rotate is set; (1e25, 1e25,
// -1e25, -1e25) for no point.
void CalcRotCoordsBox(int32_t n, const Coord* coords, Box* box, bool rotate, double angle);

// The box of the arc running counter-clockwise from beg to end about centre, found by quadrants.
void CalcArcBox(const Coord* beg, const Coord* end, const Coord* centre, Box* out);
// The same with the box first, as the extent code calls it.
inline void CalcArcBox(Box* box, const Coord* beg, const Coord* end, const Coord* centre) {
  CalcArcBox(beg, end, centre, box);
}
// Widens box by the arc of arcAngle from b to e (a negative angle runs clockwise).
void WidenBoxByArc(Box* box, Coord b, Coord e, double arcAngle);
// Widens box by every point of an element polygon, each turned about the origin by angle when rotate
// is set, and by the bulge of each of its arcs. True when the polygon has points to walk (the
// smaller of its point count and what its block holds is above 0).
bool AddRotatedBox(const PolySubRec* poly, Box* box, bool rotate, double angle);
