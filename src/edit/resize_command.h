// Resizing: one grabbed point of the selection (a wall, line or arc end, a point on a curved wall or
// arc, a circle's quadrant point or the circle itself, a hotspot of an object, lamp or virtual symbol,
// a picture corner) dragged to a new place; each selected element that has that point changes shape.
// Without an editable selection the command stretches what lies in the marquee.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Edit > Resize (undo name 1006). useStoredPt: the reference point is the stored start point of a
// drag; forceArea: stretch the marquee's contents even with a selection.
void DoResize(bool useStoredPt, bool forceArea);

// The per-type resizes, each true when the selection item is to be dropped (the element was deleted
// or the change refused for good). An element without the point from is left alone (false).
bool ResizeWall(int32_t wall, Coord from, Coord to);
// The same for a Wall2: an end dragged (a curved one along its circle) or a curved one's radius
// changed; its band outline follows. A free outline (kinds 2 and 3) is not resized.
bool ResizeWall2(int32_t wall2, Coord from, Coord to);
// What dragging from to to makes of a Wall2, worked out before anything changes.
struct Wall2Resize {
  int16_t end = 0;       // 1 the begin, 2 the end, 0 a curved one's radius
  Coord newPt{};         // the dragged end's place (on its circle for a curved Wall2)
  double factor = 1.0;   // the radius change: new radius over old
  double arcAngle = 0.0; // the arc angle after the end moved, turning the way it turned
  std::vector<int32_t> partners;  // the Wall2s linked to it, drawn again afterwards
};
constexpr int16_t kWall2ResizeGo = 1;       // change it as *out says
constexpr int16_t kWall2ResizeNone = 2;     // the drag changes nothing: the item leaves the selection
constexpr int16_t kWall2ResizeNotHere = 0;  // from is no point of it (or a free outline): left alone
int16_t PrepWall2Resize(int32_t wall2, Coord from, Coord to, Wall2Resize* out);
bool ResizeLine(int32_t line, Coord from, Coord to);
// An arc whose ends meet becomes a circle and a circle opened at a quadrant point becomes an arc; the
// old index's map slot then holds the negated index of the new element in the other table.
bool ResizeArc(int32_t arc, Coord from, Coord to);
bool ResizeCirc(int32_t circ, Coord from, Coord to);
bool ResizePictObj(int32_t pict, Coord from, Coord to);
// A text block's box corner dragged, the opposite corner staying; onto the opposite corner it goes.
bool ResizeWord(int32_t word, Coord from, Coord to);
// A section line's first or last point (sliding along its segment, kept 0.1 from its neighbour), its
// depth line's midpoint (the depth) or a segment's midpoint (the segment moved across itself, merging
// with the next parallel piece it reaches). A line whose point count lies outside 2..10 is left alone.
// Always false: the item stays selected.
bool ResizeCutPlane(int32_t cutPlane, Coord from, Coord to);
// kind 3 object, 4 lamp, 5 virtual symbol: the hotspot under from moved to to.
bool ResizeSymbKind(int32_t ind, int16_t kind, Coord from, Coord to);

// Both node positions of a curved wall scaled about its arc centre by factor, and the positions of
// its openings with them (nothing for a straight wall or a factor below 0.0001).
void ScaleCurvedWall(int32_t wall, double factor);
// The same for a curved Wall2, whose band outline is made anew (MemFullFlag when it cannot be).
void ScaleCurvedWall2(int32_t wall2, double factor);
// The positions along the wall of the chain from firstOpening (kind 1 doors, 2 windows) times factor.
void ScaleOpeningPositions(double factor, int32_t firstOpening, int16_t openingKind);

// A picture's corner (0 anchor, 1, 2 opposite, 3) set to pt, the opposite corner staying; a corner
// dragged across the opposite side mirrors the picture.
void SetPictObjCorner(int32_t pict, int16_t corner, Coord pt);
// A plan point in the picture's own frame (turned back by its angle about the anchor, then mirrored
// across the anchor's x when the picture is mirrored), and back.
Coord PictToLocal(const PictObj* pict, Coord pt);
// A text block's box corner (0 bottom left, 1 top left, 2 top right, 3 bottom right, in the text's
// frame) set to pt, the opposite corner staying: a box grown or shrunk alike in width and height
// scales the text; otherwise the text keeps its size and is laid out again in the new width (at
// least twice its size), no longer following its widest line.
void SetWordCorner(int32_t word, int16_t corner, Coord pt);
Coord PictFromLocal(const PictObj* pict, Coord pt);
