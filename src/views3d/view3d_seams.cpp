#include "views3d/view3d_seams.h"

#include "base/standin_calls.h"

namespace {
int32_t gHistory = 0;
}  // namespace

bool Has3DViewHistory() { return gHistory > 0; }
void Set3DViewHistoryCount(int32_t count) { gHistory = count; }
void RegenSection() { RecordStandInCall("RegenSection"); }
bool Projection3DDlg() {
  RecordStandInCall("Projection3DDlg");
  return false;
}
bool ModelContents3DDlg() {
  RecordStandInCall("ModelContents3DDlg");
  return false;
}
bool Window3DSettingsDlg() {
  RecordStandInCall("Window3DSettingsDlg");
  return false;
}
