// The element edits of the tools that live above the tools (labels and dimensions need the label
// and dimension geometry of their own folders, which the tools cannot include): filled at start-up
// by the folders that build them. An empty entry leaves the click without an edit.
#pragma once

#include <cstdint>

#include "database/element_tables.h"
#include "database/sel_item.h"

struct ElemEditHooks {
  // The label tool on a label's point (sub 1 pointer start, 2 the text, 3 the bend).
  void (*editLabel)(int32_t index, int16_t sub) = nullptr;
  // The dimension tools (and the window and door tools on a window-door dimension).
  void (*editDim)(const SelItem& hit) = nullptr;
  // A copy of an arrow record for a replaced spline (0 when none could be made).
  int32_t (*dupArrow)(int32_t arrow) = nullptr;
};
ElemEditHooks& ElemEditRoutines();

// Records old -> now in the step's index map of the type, so that the selection and the references
// pass to the record that replaced the old one when the step ends.
void MapStepIndex(ElemTypeCode type, int32_t old, int32_t now);
// The element the step's old -> new map of the type gives for old (0 none).
int32_t MappedStepIndex(ElemTypeCode type, int32_t old);
