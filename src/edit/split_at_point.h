// Splitting one element at a point, the lookup of the slab piece that holds a point after a split,
// and the label follow-up of every piece-making command.
//
// The splitting functions run inside an undo step that the caller opened (the step makes the index
// maps). When the split log exists (database/split_log.h) each split element gets a record
// {change code, keepFirst, first piece, second piece} and minus its record number in its table's
// index map; the first piece holds the element's begin, the second its end. A copy or a log record
// that cannot be had leaves the element as it was and returns false (MemFullFlag tells the caller's
// loop to stop).
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The slab piece of the split-log record at 0-based slot `slot` that holds the point (inside or on
// its boundary), else the piece whose first contour's mean vertex is nearest; 0 when the log is
// absent or empty, and 0 with a beep when the record is not a slab's.
int32_t FindSlabPieceAt(Coord pt, int32_t slot);

// Moves a label by the displacement from its anchor to its owner's reference point (a wall's or
// Wall2's reference midpoint, the centre of a slab's, roof's or fill's polygon box); nothing for 0.
void FollowLabel(int32_t label);

// Stores the plan box of a spline record computed from its Bezier segments (a closed spline with its
// closing segment); an unreadable block leaves the record as it is.
void UpdSplineBox(int32_t ind);

bool SplitLineAt(int32_t line, Coord pt, uint8_t keepFirst);
// The pieces keep the centre; their begin and end angles follow the point.
bool SplitArcAt(int32_t arc, Coord pt, uint8_t keepFirst);
// Two walls meeting at the point. Openings go to the piece that holds their centre (a centre exactly
// at the point counts for the second); one that reaches across the point stays in the other piece
// too as a plain opening (no library part, label or window dimension). Gables of the second piece
// are shifted to its begin.
bool SplitWallAt(int32_t wall, Coord pt, uint8_t keepFirst);
// An open spline at curve parameter t (segment number plus position in the segment); false when
// nothing was done (a closed spline, unreadable Bezier data, no memory).
// The same for a straight or curved Wall2 (polygonal ones give false): the four widths at the point
// are interpolated along the wall and each piece gets its band outline anew.
bool SplitWall2At(int32_t wall2, Coord pt, uint8_t keepFirst);
bool SplitSplineAt(int32_t spline, uint8_t keepFirst, double t);
// Fills the BEZI blocks first and second with the halves of block bezier split at t. The data need
// at least two points and as many direction records; the segment is bounded to 0 .. n - 2. A
// fraction above 0.001 inserts the point at t into both halves, else both share point k.
bool SplitBezierMemo(int32_t bezier, int32_t first, int32_t second, double t);

// One undo step (1037) around SplitWallAt with its own split log: a grouped wall beeps (with the
// "cannot be edited" note while the button is still down), a point at an end does nothing. The wall version plays sound 0.
void SplitWallUndoable(int32_t wall, Coord pt);
// The same around SplitWall2At (no sound).
void SplitWall2Undoable(int32_t wall2, Coord pt);
// The wall split command: one point on a wall's or a Wall2's body splits it there.
void DoSplitWallCmd();

// Helpers of every command that replaces elements by pieces.
// Draws the element, or takes its drawing off (erase).
void DrawElemAs(ElemTypeCode type, int32_t ind, bool erase);
// The record {code, keepFirst, a, b} and the element's map slot when the split log exists; false
// (nothing logged, MemFullFlag) when the log cannot grow.
bool LogTwoPieces(ElemTypeCode type, int16_t code, int32_t elem, uint8_t keepFirst, int32_t a, int32_t b);
// The gables of a chain, given from a wall begin that moved `along` metres along a straight wall.
void ShiftGableChain(int32_t firstGable, double along);
// A curved wall piece's sweep about the old centre (turning as oldAngle) and its chord direction.
void SetWallPieceArc(Wall* w, Coord centre, double oldAngle);
// A Wall2's length along its reference line (or arc) from its begin to a point on it.
double Wall2LengthTo(const Wall2& w, Coord pt);
// Makes a copy of Wall2 old run from beg to end, both on old's reference line or arc: its widths
// interpolated there along old, a curved piece's sweep about old's centre, its band outline and
// extent made anew (in the record copy; the caller stores it). False when the outline cannot be
// written.
bool SetWall2PieceEnds(Wall2* piece, const Wall2& old, Coord beg, Coord end);
// A curved Wall2 piece's gables turned by the change of its chord direction against old's chord,
// shifted by the move of its begin.
void TurnWall2PieceGables(const Wall2& old, const Wall2& piece);
// An arc record's plan box from its ends.
void UpdArcBox(Arc* r);
