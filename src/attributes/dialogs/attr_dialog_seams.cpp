/*
 * Passes the dialog's name to the call recorder and returns false.
 */
#include "attributes/dialogs/attr_dialog_seams.h"

#include "base/standin_calls.h"

namespace {
bool Recorded(const char* name) {
  RecordStandInCall(name);
  return false;
}
}  // namespace

bool MaterialsDlg() { return Recorded("MaterialsDlg"); }
