#include "views3d/view3d_seams.h"

#include "base/standin_calls.h"

namespace {
int32_t gHistory = 0;
int16_t gSectionFlags = 0;
}  // namespace

bool Has3DViewHistory() { return gHistory > 0; }
void Set3DViewHistoryCount(int32_t count) { gHistory = count; }
void RegenSection(int16_t flag) { RecordStandInCall("RegenSection", flag); }
int16_t& SectionFlagWord() { return gSectionFlags; }
bool ProjectionDlg(void*, int16_t mode, int16_t* flags) {
  RecordStandInCall("ProjectionDlg", mode);
  if (flags != nullptr) *flags = 0;
  return false;
}
bool ModelContentsDlg() {
  RecordStandInCall("ModelContentsDlg");
  return false;
}
bool View3DSettingsDlg() {
  RecordStandInCall("View3DSettingsDlg");
  return false;
}
