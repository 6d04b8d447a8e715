// What element editing asks of the dimensions, which are built above it: the width of a label's text,
// the placing and texts of window dimensions, a label's geometry and the associative dimensions after
// an edit, a fill's area text. The program installs the dimension code at start-up; until then (or in a test without it)
// each call does nothing.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

struct EditDimProcs {
  void (*calcNoteWidth)(Note* note);
  void (*updWinDim)(int32_t winDim);
  void (*updWinDimTexts)(int32_t winDim, const Wind* opening, bool label, bool sizes, bool sill);
  void (*updLabelGeom)(Label* label);
  void (*updAssocDims)(bool followRefs, bool elevated);
  void (*updDimLinkFlags)();
  // The command click's dimension edits: a point added to the last selected dimension where the user
  // clicked, and the clicked dimension joined onto it.
  void (*addDimPoint)();
  void (*joinDims)();
  void (*updHatchAreaText)(int32_t hatch);
  // The settings of linear dimensions: a whole copy of a dimension (*dimInd in, its copy out, 0 on
  // failure), the chain recomputed from its references, its texts renewed (a mode of UpdDimTexts),
  // a point's witness start after its witness kind or length changed.
  void (*dupDimChain)(int32_t* dimInd, bool remapRefs, bool allPoints, bool newIds);
  void (*recalcDimChain)(int32_t dimInd);
  void (*updDimTexts)(int32_t dimInd, int16_t mode);
  void (*updDimElemPos)(DimElem* point);
  // The transforms: an elevation dimension's marker and text placed again after a turn; the link
  // flags of copied elements and the copies of the dimensions and rooms that measured them (the
  // counts are the tables' counts before the copies were made).
  void (*updElDimGeom)(int32_t elDim);
  void (*setDimCopyFlags)();
  void (*copyMarkedDims)(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount,
                         int32_t roomCount);
  void (*clearDimLinkFlags)();
  // Dimensions alone: their selected points flagged, then moved, or copied (the counts as above).
  void (*setDimSelFlags)();
  void (*moveSelectedDims)();
  void (*copySelectedDims)(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount);
  // A room's wall surfaces and quantities computed again after its polygon changed (into the record
  // copy and its parameter list: a room piece of a cut, a room whose contour moved).
  bool (*calcRoomWallSurf)(Room* room) = nullptr;
};
void SetEditDimProcs(const EditDimProcs& procs);
const EditDimProcs& GetEditDimProcs();

// The calls, each skipped while its procedure is missing.
void EditCalcNoteWidth(Note* note);
void EditUpdWinDim(int32_t winDim);
void EditUpdWinDimTexts(int32_t winDim, const Wind* opening, bool label, bool sizes, bool sill);
void EditUpdLabelGeom(Label* label);
void EditUpdAssocDims(bool followRefs, bool elevated);
void EditUpdDimLinkFlags();
void EditAddDimPoint();
void EditJoinDims();
void EditUpdHatchAreaText(int32_t hatch);
void EditCalcRoomWallSurf(Room* room);
// Without its procedure the copy fails (*dimInd 0, MemFullFlag raised).
void EditDupDimChain(int32_t* dimInd, bool remapRefs, bool allPoints, bool newIds);
void EditRecalcDimChain(int32_t dimInd);
void EditUpdDimTexts(int32_t dimInd, int16_t mode);
void EditUpdDimElemPos(DimElem* point);
void EditUpdElDimGeom(int32_t elDim);
void EditSetDimCopyFlags();
void EditCopyMarkedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount,
                        int32_t roomCount);
void EditClearDimLinkFlags();
void EditSetDimSelFlags();
void EditMoveSelectedDims();
void EditCopySelectedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount);
