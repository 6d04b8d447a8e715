/*
 * Records a dialog call under its name with one number, 0 when none is given, and returns false.
 */
#include "dialogs/settings/command_dialog_seams.h"

#include "base/standin_calls.h"

namespace {
bool Recorded(const char* name, int32_t value = 0) {
  RecordStandInCall(name, value);
  return false;
}
}  // namespace

bool ListingSetupDlg(int16_t which) { return Recorded("ListingSetupDlg", which); }
bool InfoBoxOptionsDlg() { return Recorded("InfoBoxOptionsDlg"); }
