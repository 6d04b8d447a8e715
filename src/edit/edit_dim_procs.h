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
