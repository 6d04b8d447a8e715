/*
 * Passes dimension work from element editing to procedures held in one table of function pointers,
 * so that this code needs no link to the code that does the work. SetEditDimProcs fills the table,
 * and each wrapper tests its own pointer and then hands its arguments on unchanged. A missing
 * procedure makes the call do nothing, except for the chain copy, which reports failure.
 */
#include "edit/edit_dim_procs.h"

#include "base/handle_utils.h"

namespace {
// Value-initialised, so each pointer is null until SetEditDimProcs runs.
EditDimProcs gProcs{};
}  // namespace

// Replaces the whole table: a pointer left null in procs turns that call off, even if it was
// installed before.
void SetEditDimProcs(const EditDimProcs& procs) { gProcs = procs; }
const EditDimProcs& GetEditDimProcs() { return gProcs; }

void EditCalcNoteWidth(Note* note) {
  if (gProcs.calcNoteWidth != nullptr) gProcs.calcNoteWidth(note);
}
void EditUpdWinDim(int32_t winDim) {
  if (gProcs.updWinDim != nullptr) gProcs.updWinDim(winDim);
}
void EditUpdWinDimTexts(int32_t winDim, const Wind* opening, bool label, bool sizes, bool sill) {
  if (gProcs.updWinDimTexts != nullptr) gProcs.updWinDimTexts(winDim, opening, label, sizes, sill);
}
void EditUpdLabelGeom(Label* label) {
  if (gProcs.updLabelGeom != nullptr) gProcs.updLabelGeom(label);
}
void EditUpdAssocDims(bool followRefs, bool elevated) {
  if (gProcs.updAssocDims != nullptr) gProcs.updAssocDims(followRefs, elevated);
}
void EditUpdDimLinkFlags() {
  if (gProcs.updDimLinkFlags != nullptr) gProcs.updDimLinkFlags();
}
void EditAddDimPoint() {
  if (gProcs.addDimPoint != nullptr) gProcs.addDimPoint();
}
void EditJoinDims() {
  if (gProcs.joinDims != nullptr) gProcs.joinDims();
}

void EditUpdHatchAreaText(int32_t hatch) {
  if (gProcs.updHatchAreaText != nullptr) gProcs.updHatchAreaText(hatch);
}

// The procedure's bool result is dropped here, so a caller can't tell whether the surfaces were
// computed.
void EditCalcRoomWallSurf(Room* room) {
  if (gProcs.calcRoomWallSurf != nullptr) gProcs.calcRoomWallSurf(room);
}

void EditDupDimChain(int32_t* dimInd, bool remapRefs, bool allPoints, bool newIds) {
  if (gProcs.dupDimChain != nullptr) {
    gProcs.dupDimChain(dimInd, remapRefs, allPoints, newIds);
    return;
  }
  // Doing nothing would leave the source's index in *dimInd, and the caller would take the
  // original for its copy.
  if (dimInd != nullptr) *dimInd = 0;
  SetMemFullFlag();
}
void EditRecalcDimChain(int32_t dimInd) {
  if (gProcs.recalcDimChain != nullptr) gProcs.recalcDimChain(dimInd);
}
void EditUpdDimTexts(int32_t dimInd, int16_t mode) {
  if (gProcs.updDimTexts != nullptr) gProcs.updDimTexts(dimInd, mode);
}
void EditUpdDimElemPos(DimElem* point) {
  if (gProcs.updDimElemPos != nullptr) gProcs.updDimElemPos(point);
}

void EditUpdElDimGeom(int32_t elDim) {
  if (gProcs.updElDimGeom != nullptr) gProcs.updElDimGeom(elDim);
}

void EditSetDimCopyFlags() {
  if (gProcs.setDimCopyFlags != nullptr) gProcs.setDimCopyFlags();
}

// Five int32_t counts in a row: the compiler won't notice two that are swapped, so keep the order
// of the procedure type.
void EditCopyMarkedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount,
                        int32_t roomCount) {
  if (gProcs.copyMarkedDims != nullptr) gProcs.copyMarkedDims(dimCount, levDimCount, angDimCount, radDimCount, roomCount);
}

void EditClearDimLinkFlags() {
  if (gProcs.clearDimLinkFlags != nullptr) gProcs.clearDimLinkFlags();
}

void EditSetDimSelFlags() {
  if (gProcs.setDimSelFlags != nullptr) gProcs.setDimSelFlags();
}

void EditMoveSelectedDims() {
  if (gProcs.moveSelectedDims != nullptr) gProcs.moveSelectedDims();
}

void EditCopySelectedDims(int32_t dimCount, int32_t levDimCount, int32_t angDimCount, int32_t radDimCount) {
  if (gProcs.copySelectedDims != nullptr) gProcs.copySelectedDims(dimCount, levDimCount, angDimCount, radDimCount);
}
