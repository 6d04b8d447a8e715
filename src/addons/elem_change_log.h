// The element change log that add-ons and the primitive generator read.
//
// The add-on side is not built yet: each noted change is kept in order so that tests can check what
// add-ons would be told.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"

// Enters an element change (element index, type code, and two words the add-on side defines).
void NoteElemChange(int32_t ind, ElemTypeCode type, int16_t what, int16_t extra);

struct ElemChangeNote {
  int32_t ind;
  ElemTypeCode type;
  int16_t what;
  int16_t extra;
};
const std::vector<ElemChangeNote>& GetElemChangeNotes();
void ClearElemChangeNotes();
