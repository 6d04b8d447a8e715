// Operations on the chain of points of one linear dimension: bringing its marked points up to date
// (recomputed from their elements or carried along with the edit transformation), removing a point
// that is no longer attached, duplicating a dimension into new records, putting the points back in
// order along the line while merging points that coincide, and moving a whole dimension.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"

// The live points of a dimension in chain order, each once (DimChainPointList of its first point).
std::vector<int32_t> DimChainPoints(int32_t dimInd);
// Updates the marked points (every point with allPoints) of the dimension, then sorts the chain and
// renews its texts.
void UpdDimPoints(int32_t dimInd, bool allPoints, bool followRefs, bool transform, bool rigid);
// Updates one point (a record of the DimElem table): recomputed from its element (followRefs) or
// carried along with the edit transformation (transform); rigid when the dimension line turns with
// it. A detached point is removed from the chain with its Notes. False when the dimension was
// dropped (fewer than two points left).
bool UpdDimPoint(DimElem* p, bool followRefs, bool transform, bool rigid);
// Copies the dimension (every point, or the marked ones) into new records; *dimInd receives the
// copy (0 and the failure flag set when no record could be had). remapRefs points the copies'
// references at the copies of their elements; newIds gives them new unique ids. Nothing happens
// while undo logging is off.
void DupDimChain(int32_t* dimInd, bool remapRefs, bool allPoints, bool newIds);
// Orders the points by their position along the line and drops points closer than 0.0004 to the
// last kept one; false (the dimension dropped) when fewer than two remain.
bool SortDimChain(int32_t dimInd);
// Moves a whole dimension with the edit transformation: its line turns or moves with it, and with
// movePoints its points too; a move without movePoints moves only the line across itself.
void XformWholeDim(int32_t dimInd, bool movePoints, bool reSort);
// Moves a dimension none of whose points is attached: every point, foot and text.
void XformFreeDim(int32_t dimInd);
