// Two editing commands on the points of an existing linear dimension: adding a point where the user
// clicked (a click on a wall face adds both faces of the wall) and joining a second dimension into
// the selected one. Both work on the last selected dimension and the input point, reference and
// snap state that the input tools kept for the click, and replace the dimension by an edited copy
// inside one undo step.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

constexpr int16_t kAddDimPointCmd = 1034;
constexpr int16_t kJoinDimsCmd = 1033;

// Adds the clicked point (or both faces of a clicked wall) to the selected dimension.
void AddDimPoint();
// Joins the clicked dimension onto the end of the selected one: its points move onto the selected
// dimension's line and the segment between the two gets a value text.
void JoinDims();
// Appends a point measuring the input reference at point to the end of the dimension's chain, with
// a value Note; false when no DimElem or Note record could be had (nothing changed then).
bool AppendDimPoint(int32_t dimInd, Coord point);
// Ends the point command: draws the new dimension, records the replacement of old by new as one undo
// step and points the selection at the new dimension.
void EndDimPointCmd(int32_t oldDim, int32_t newDim);
