#include "edit/edit_dim_procs.h"

namespace {
EditDimProcs gProcs{};
}  // namespace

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
