// Dimension point references: the plan position of the element point a dimension point refers to,
// recomputed from the element's current data; when the element no longer supplies it (the point is
// detached); pieces of elements that the cut command split and polygon vertices that a polygon edit
// renumbered; and the pairs of points of a linear dimension that measure the two jambs of a window or
// door, with the second text that shows the opening's height.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "dimensions/assoc_dims.h"
#include "geom/geom_types.h"

// Set while the story update runs after plan merging and for section windows: a reference whose
// element is absent then detaches its point (otherwise a point with a known unique id keeps its
// place).
bool& StrictRefAbsence();

// Recomputes *point (in: the old point) from ref; *unId receives the element's unique id. ref may be
// rewritten (a split resolved, a vertex renumbered). p is the linear dimension's point, or null in
// the angular and radial passes. False when the element no longer supplies the point.
bool RecalcRefPoint(DimRef* ref, uint32_t* unId, Coord* point, DimElem* p);

// Follows the last polygon edit (CurPolyEdit) for a vertex reference; false when the vertex is gone
// from a renumbering table or the part lies outside it.
bool ShiftPolyVertexRef(DimRef* ref);
// The number of a point of an old roof's net after the edit of the step: when it merged two points
// (RemovedNetPoint), the removed number gives the kept one and the numbers above it move down by one.
int16_t NetPointAfterMerge(int32_t roof, int16_t part);

// Split-list pieces. entry is the 0-based entry (a reference names it as -(entry + 1)); the change
// code of the entry must be code, otherwise a beep and 0.
int32_t GetSplitPiece(int16_t code, int32_t entry, bool firstPiece);
int32_t PickSplitWallPiece(int32_t entry);
int32_t PickSplitWall2Piece(int32_t entry);
int32_t FindSplitWallPiece(int32_t entry, const Coord* point);
int32_t FindSplitWall2Piece(int32_t entry, const Coord* point);
// The piece of a split slab whose polygon holds the point (inside or on its outline); 0 when none.
int32_t FindSplitSlabPiece(const Coord* point, int32_t entry);
int32_t ResolveSplitPolyRef(uint8_t kind, int32_t entry, Coord point, int32_t* part);

// Jamb to jamb: with a dimension of dimKind 1 that is not cumulative, two neighbouring points that
// measure the two jambs of one window or door refer to it with mirror parts, and the second gets a
// second Note with the opening's height centred under the segment; a point that no longer ends such
// a pair loses its second Note.
void RecalcDimChain(int32_t dimInd);

// The mirror part of an opening reference (0-1, 2-3, 21-24, 22-25, 23-26 exchange).
int16_t OpeningMirrorPart(int16_t part);
// The height shown under an opening's width: the record height, or the nominal height from the
// library part (less the two further lengths when the measured width is not the nominal width).
double GetOpeningSecondValue(const Wind& opening, bool useRecordHeight, double measuredWidth);
