#include "addons/elem_change_log.h"

namespace {
std::vector<ElemChangeNote> gNotes;
}

void NoteElemChange(int32_t ind, ElemTypeCode type, int16_t what, int16_t extra) {
  gNotes.push_back(ElemChangeNote{ind, type, what, extra});
}

const std::vector<ElemChangeNote>& GetElemChangeNotes() { return gNotes; }
void ClearElemChangeNotes() { gNotes.clear(); }
