#include "addons/elem_change_log.h"

#include "platform/toolbox/datetime.h"

namespace {
std::vector<ElemChangeNote> gNotes;
}

void NoteElemChange(int32_t ind, ElemTypeCode type, int16_t what, int16_t extra, int32_t stamp) {
  uint32_t when = static_cast<uint32_t>(stamp);
  if (stamp == 0) tb::GetDateTime(&when);
  gNotes.push_back(ElemChangeNote{ind, type, what, extra, when});
}

const std::vector<ElemChangeNote>& GetElemChangeNotes() { return gNotes; }
void ClearElemChangeNotes() { gNotes.clear(); }
