// Deleting elements: the Delete command on the selection with every element that cannot live without
// what is deleted, in one undo step; deleting one contour (a hole) of a slab, roof, room or fill by
// replacing the element with a changed copy; the permanent purge of the elements on deleted layers;
// and the handle routines that polygon editing shares.
//
// A deletion never frees: records are marked deleted by negating their state byte and the change is
// logged, so that the step can be undone. Only PurgeLayerElems frees at once (layers being deleted
// take their elements with them; the caller clears the undo log).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

constexpr int16_t kDeleteCmdId = 1024;

void DeleteSelection();

// Squeezes the records whose int32 at keyOffset is not above 0 out of a handle of *count records
// of recSize bytes: *count becomes the number kept, the handle is resized to it and, with map (int32
// entry i for old record i, 1-based), map[old] = new for every kept record. The SetHandleSize result,
// or paramErr (-50) for arguments that do not fit the handle.
int16_t CompactRecHdl(tb::Handle hdl, int32_t* count, int32_t recSize, int32_t keyOffset, tb::Handle map);
// Cuts contour number contour (1-based) out of a polygon held in three handles (1-based points of 16
// bytes, contour ends with entry 0 = 0, arcs of 16 bytes) and updates the counts of poly. firstOut
// and countOut (may be null) receive the first point number and the point count removed (0 when the
// contour does not exist or the handles do not hold the polygon that poly describes).
void DelPolyContour(PolySubRec* poly, int32_t contour, tb::Handle coords, tb::Handle ends, tb::Handle arcs,
                    int32_t* firstOut, int32_t* countOut);
// Deletes the contour holding point vertex from the polygon of poly into the new memo block newMemo,
// which poly then names. On any failure the abort flag is raised and the counts are 0.
void DelElemPolyContour(PolySubRec* poly, int32_t vertex, int32_t newMemo, int32_t* firstOut, int32_t* countOut);

// Frees for good every live element on a layer below layerCount whose byte in layerFlags is set.
void PurgeLayerElems(int32_t layerCount, tb::Handle layerFlags);

// ---- Internal operations, shared with the undo replay ----

// The work arrays of a deletion and of an undo replay: one byte per Wall and per Wall2 record that
// must be redrawn (null outside a deletion or a replay).
tb::Handle& WallsToRedraw();
tb::Handle& Wall2sToRedraw();
// Set when removing a camera emptied the range of its set.
bool& CamRangeEmptied();

void MarkDelDependants(bool drawEach, bool selectOpenings);
void CopyRefSelFlag(const StoredElemRef& ref, tb::Handle ownFlags, int32_t ownInd);
void DelSelElems(bool drawEach);
void DelSelDims(bool drawEach);
void SplitDimChain(int32_t dim);
void DelSelCutPlanes(bool drawEach);
void UnlinkSelCameras(bool drawEach);
// Keeps the animation range of the current camera set in step when camera is deleted (or restored).
void UpdCamSetRange(int32_t camera, bool deleting);
void DelSectionSelInPlan();
// Hides the edge of an old-kind roof between two of its points (appended to its hidden edges).
void HideOldRoofEdge(int32_t roof, int16_t pointA, int16_t pointB);
// Replacing a slab, roof, fill or room by a changed copy (the contour deletion and the contour
// transform): a new record index and a new POLY index, false (abort flag raised) when either cannot
// be had; and the tail once the copy is stored under newInd: the old element is removed undoably,
// the copy is mapped, logged and drawn.
bool NewCopySlots(ElemTypeCode type, int32_t* newInd, int32_t* newMemo);
void ReplacePolyElemByCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd);
// A copy of a Note for a new owner; its index, 0 when none could be made.
int32_t CopyNote(int32_t note, int32_t owner, uint8_t ownerKind);
void DelCeilContour(int32_t ind, int32_t vertex);
void DelNewRoofContour(int32_t ind, int32_t vertex);
void DelHatchContour(int32_t ind, int32_t vertex);
void DelRoomContour(int32_t ind, int32_t vertex);
// Removes count entries of entrySize bytes from first on out of per-point data (entry i for point i
// when the handle holds pointCount + 1 entries, else entry i - 1). False when they are not all there.
bool DelRoofSideRange(tb::Handle h, int32_t pointCount, int32_t first, int32_t count);
bool DelRoomDataRange(tb::Handle h, int32_t pointCount, int32_t first, int32_t count);
// The field setter of a labelled element's label reference (1207 set, 2207 clear) by type code.
void SetLabelRefOfElem(ElemTypeCode type, int32_t ind, int16_t code, int32_t label);
