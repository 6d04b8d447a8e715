// Associative linear dimensions: the link flags that tell which dimension points an edit affects,
// the walk along a dimension's chain of points, and the update passes that the editing commands and
// the database call after an edit.
//
// A dimension point refers to the element point it measures by a DimRef (kind, part, element index);
// the link-flag passes set the point's flag (field code 1219 of DimElem, and the same flag of the
// level, radial and angular dimensions) from the selection before the edit, and the update passes
// handle only flagged points.
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "database/record_layouts.h"

using DimRef = StoredElemRef;

// The element table a reference kind of a dimension point measures in; 0 for any other kind
// (0 itself: a free point).
ElemTypeCode DimRefTableType(uint8_t kind);
// The reference names a record of its table (1..count) whose selected flag is set.
bool IsRefElemSelected(const DimRef* ref);
// The point itself, its segment, the segment of its next point or its dimension is selected.
bool IsDimPointSelected(int32_t point);
// Moves *point to the record named by its next-point link; false (and *point unchanged) at the end
// of the chain or for a link outside the DimElem table.
bool NextDimElem(const DimElem** point);

// Link-flag passes before an edit: elements are moved (the points measuring selected elements, and
// the selected free points); elements are copied (the selected points measuring selected elements or
// nothing); dimensions alone are edited (the selected points).
void UpdDimLinkFlags();
void SetDimCopyFlags();
void SetDimSelFlags();

// Rebuilds the dimensions whose points are flagged. Not built yet: the call is counted.
void UpdAssocDims(int16_t mode, int16_t option);

// How often the database called the passes (tests check when they ran).
struct AssocDimCalls {
  int32_t linkFlags = 0;
  int32_t assocDims = 0;
};
const AssocDimCalls& GetAssocDimCalls();
void ResetAssocDimCalls();
