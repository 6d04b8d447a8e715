#include "settings/work_prefs.h"

namespace {

SnapDirSettings gSnap;
WorkPrefsRec gWork;

}  // namespace

SnapDirSettings& SnapDirPrefs() { return gSnap; }
WorkPrefsRec& WorkPrefs() { return gWork; }

int16_t AutosaveModeOf(int16_t periodicSave, int16_t saveByCount) {
  if (periodicSave != 1) return 0;
  return saveByCount != 0 ? 1 : 2;
}

void ResetWorkPrefs() {
  gSnap = SnapDirSettings{};
  gWork = WorkPrefsRec{};
}
