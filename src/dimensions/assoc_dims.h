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
#include "geom/geom_types.h"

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
// Clears the link flag of every dimension point (an editing command does it when it ends).
void ClearDimLinkFlags();

// Points a reference at the copy of its element through the index map of its table (lines, arcs and
// circles may change kind on the way); after a mirror, outline corners of curved walls and Wall2s
// change sides.
void RemapDimRef(DimRef* ref);
// The point of an angular or radial dimension: recomputed from its reference, or, for a free point,
// carried along with the edit transformation when selected.
bool UpdRefPoint(DimRef* ref, uint32_t* unId, Coord* point, bool selected);

// Draws a dimension record of its table, or with erase removes its image (the erase mode is
// restored afterwards).
void DrawDimElem(ElemTypeCode type, int32_t ind, bool erase);
// The old-to-new index map of an element table: the entry at ind (0 when there is none), and setting
// it to the copy that replaced or copied record ind (only while undo logging is on).
int32_t IndexMapEntry(ElemTypeCode type, int32_t ind);
void SetIndexMapEntry(ElemTypeCode type, int32_t ind, int32_t copy);

// After an edit: every dimension with flagged points is replaced by a copy (updated in place while
// undo logging is off) whose flagged points are recomputed from their elements (followRefs) or carried
// along with the edit transformation. Nothing happens in window kinds 21, 23 and 24 or while
// associative dimensioning is off.
void UpdAssocDims(bool followRefs, bool elevated);
// After elements were copied (the counts are those before the copy): every dimension with at least
// two flagged points gets a copy that measures the copies of the elements.
// The copy command's change of elevation, set by the command before CopyMarkedDims: copied level
// dimensions on slabs take their slab's new level when it is not zero.
double& CopyElevOffset();
void CopyMarkedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount,
                    int32_t roomCount);
// Dimension-only moves and copies: the dimensions whose points are all flagged are moved; the
// dimensions with at least two flagged points are copied and the copies moved.
void MoveSelectedDims();
void CopySelectedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount);
// The linear-dimension pass of the story update: every live dimension of the story (kNoStory: every
// story) has its points recomputed (followRefs) or its texts renewed (newTexts) or placed again.
void UpdStoryLinearDims(bool followRefs, bool newTexts, int16_t story);

