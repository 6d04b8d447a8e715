// The transform of one contour of a polygon element: when the only editable selection item is an
// edge or vertex of a hole of a slab, a roof with a pivot line, a room or a fill, a transform command
// moves, rotates or mirrors that contour alone, or appends n transformed copies of it to the same
// polygon (a row of holes in a slab). The element is replaced by a copy with a new polygon block and
// the old record is removed undoably, so that one undo step restores it.
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Limits of a polygon that contour copies may grow to.
constexpr int32_t kMaxContourPoints = 16382;
constexpr int32_t kMaxContours = 32766;

// The number of arcs whose begin index b lies in lo <= b < hi.
int32_t CountArcsInRange(const PolyArc* arcs, int32_t count, int32_t lo, int32_t hi);

// Appends n copies of contour (1-based) to a polygon held as 1-based points (entry 0 unused), contour
// ends (entry 0 = 0) and arcs: each copy gets the contour's points and its arcs with their indexes
// shifted. False, the arrays unchanged, when they do not hold a valid polygon, the contour does not
// exist, n < 1, or the result would pass kMaxContourPoints or kMaxContours.
bool AppendContourCopies(std::vector<Coord>* coords, std::vector<int32_t>* ends, std::vector<PolyArc>* arcs,
                         int32_t contour, int32_t n);

// Applies the edit transformation to the contour in place (n 1), or to the i-th of the n copies
// appended after the last original contour (firstCopy: the number of that first copy's contour) with
// the transformation taken i times; a mirror negates the arcs of every transformed contour. The edit
// transformation's vector and angle are restored afterwards.
void XformContourCopies(std::vector<Coord>* coords, const std::vector<int32_t>& ends, std::vector<PolyArc>* arcs,
                        int32_t contour, int32_t firstCopy, int32_t n, bool inPlace);

// The polygon of poly with the contour of vertex transformed (or n copies of it appended) written
// into the new POLY block newMemo, which poly then names. False, MemFullFlag set and newMemo
// disposed, on failure; *first and *count (may be null) receive the first point and the point count
// of the source contour.
bool MultPolyContour(PolySubRec* poly, int32_t vertex, int32_t n, bool inPlace, int32_t newMemo, int32_t* first,
                     int32_t* count);

// Per-point data of a polygon (entry i for point i, entry 0 unused, entrySize bytes each) after the
// contour of points first..first + count - 1 was copied n times to the end (oldPoints + 1 entries
// grow to oldPoints + n * count + 1): the copies repeat the source's entries (repeat) or are zero.
// Data of another length are zero-padded or cut to the new length. False when a size is unusable.
bool GrowPointData(std::vector<uint8_t>* data, int32_t entrySize, int32_t oldPoints, int32_t first, int32_t count,
                   int32_t n, bool repeat);

// The per-type operations: the element replaced by a copy whose contour of vertex is transformed
// in place or copied n times.
void MultCeilContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace);
void MultNewRoofContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace);
void MultRoomContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace);
void MultHatchContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace);

// The contour transform of the selection's one editable item (op 4 of the transform commands): its
// element by its item kind (12 slab, 16 roof, 18 room, 23 fill). Beeps and changes nothing when the
// item names no hole.
void XformSelContour(int32_t n, bool inPlace);
