// The section tool on a selected section line: its depth line moves across itself, an end point
// slides along its segment, or one segment moves sideways (the segments before and after follow,
// and a segment pushed past its neighbour takes two points away). The section line is replaced by a
// new record that carries the change; the old one goes, so that undo brings it back whole.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"

// By the hit: item kind 6 (the line) segment sub-index, a negative one the depth line; item kind 37
// (the registered points) -3 the depth line, 0 and 10 the two ends, 11 and above the midpoint of
// segment sub - 11. Other hits do nothing.
void EditCutPlane(const SelItem& hit, int32_t index);
void MoveCutPlaneDepth(int32_t index);
// which: 0 the first point, 10 the last one.
void MoveCutPlaneMarker(int32_t index, int16_t which);
void MoveCutPlaneSegment(int32_t index, int16_t segment);

// The geometry of the edits, on a record. Segment i (from point i to point i + 1, 0-based) moved by
// d along its normal n (an even segment: the first segment's left normal, turned to the depth's side;
// an odd one: the first segment's direction). An odd segment stops at its neighbours: pushed past
// one, it lands there and the two points of the neighbour go. For segment 0 the depth shrinks by d.
// False when the segment does not exist.
bool ShiftCutPlaneSegment(CutPlane* rec, int32_t i, double d);
// The normal of segment i (zero when the first segment has no length).
Coord CutPlaneSegmentNormal(const CutPlane& rec, int32_t i);
// The depth from a point given for the depth line.
void SetCutPlaneDepthFrom(CutPlane* rec, Coord p);
// The end (0 first, else last) slid along its segment to the foot of p, at least 0.1 from the
// point before it.
void SlideCutPlaneEnd(CutPlane* rec, int16_t which, Coord p);
