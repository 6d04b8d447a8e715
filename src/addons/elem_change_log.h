// The element change log that add-ons and the primitive generator read.
//
// The add-on side is not built yet: each noted change is kept in order so that tests can check what
// add-ons would be told.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"

// Enters an element change (element index, type code, two words the add-on side defines, and the
// time stamp of the change: 0 takes the current clock).
void NoteElemChange(int32_t ind, ElemTypeCode type, int16_t what, int16_t extra, int32_t stamp = 0);

struct ElemChangeNote {
  int32_t ind;
  ElemTypeCode type;
  int16_t what;
  int16_t extra;
  uint32_t stamp;
};
const std::vector<ElemChangeNote>& GetElemChangeNotes();
void ClearElemChangeNotes();
