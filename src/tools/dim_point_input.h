// The dimension point input that the linear and angle dimension tools share: every click adds the
// dimension points of the element under it (both faces of a wall, the ends of an edge, the points
// of an arc) or the clicked point itself; a click on a point already collected takes it out again,
// and a double click ends the collection. Then the placement point of the dimension line is asked.
// The collected points are marked on the screen and registered in the snap grid (kind 34, sub-index
// point number + 1, their places in SnapInputs().inputPts) so that the cursor snaps to them.
//
// The point list and the position list are handles that grow by one entry per point; a removed
// point keeps its slot (its place in inputPts gets x = 1e26) until the input ends.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// One collected point: what it belongs to (item kind, sub-index, element index) and where it is.
struct DimPtEntry {
  uint8_t kind;
  uint8_t flag;
  int16_t sub;
  int32_t index;
  Coord pt;
};
static_assert(sizeof(DimPtEntry) == 24);

// The tool's data for a point: its position along the dimension, the two values of its value
// text, and a flag byte.
struct DimPosEntry {
  double pos;
  double value1;
  double value2;
  uint8_t flag;
  uint8_t rsv25[7];
};
static_assert(sizeof(DimPosEntry) == 32);

// An x of this or more marks a removed point.
constexpr double kRemovedDimPt = 1e25;

// The whole input from the tool's click: true when the points and the placement point were given;
// the point list then holds only the valid points, renumbered from 1, and *placement the placement
// point. On false everything has been ended (EndDimInput).
bool DimPointInput(Coord click, Coord* placement);

// The dimension points of a hit element (by the hit's kind), or, for a hit on a collected point, that
// point taken out. False when memory ran out (the input has then been ended).
bool AddElemDimPoints(Coord click, tb::Point pixel, const SelItem& hit);
// Appends one point (with the element it belongs to) to both lists, marks it and registers it. False
// when memory ran out (the input has then been ended).
bool AddDimPoint(Coord pt, tb::Point pixel, const SelItem& ref);
// Starts a collection: both lists with a small room, the snap set kept for the end, the points'
// marks and registrations to come. False when memory failed (everything ended then).
bool BeginDimPoints();
// Takes collected point n (1 .. the points added) out: its mark and registration go, its slot stays
// with x = 1e26. False when n names no point still collected.
bool RemoveDimPoint(int32_t n);
// Drops the removed points from the point and position lists (DimPointCount then counts the valid
// points only).
void CompactDimPoints();
// Indicators off, both lists disposed, the snap set restored, every valid point's mark erased and its
// registration withdrawn, the feedback state cleared.
void EndDimInput();

// One point step: 1 a point (*finished set by a double click on the previous click's pixel), 0 the
// input was cancelled. The angle tool's fifth point is refused (0).
uint8_t WaitNextDimPoint(Coord* pt, bool* finished);

// The lists of the running or completed input: the points 1..DimPointCount() (entry 0 is the
// header), and their position entries 1..DimPointCount().
int32_t DimPointCount();
int32_t DimValidCount();
DimPtEntry* DimPointAt(int32_t n);   // null outside 1..count
DimPosEntry* DimPosAt(int32_t n);    // null outside 1..count

// The item kinds the cursor snaps to while points are collected: the dimension point set for the
// current tool and the number of points collected (the angle tool's first and third points also
// take element edges).
void SetDimSnapKinds(int32_t pointCount);
