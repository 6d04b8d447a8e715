/*
 * Answers that no preferences were read, with false or -1, and zeroes each output that is given.
 */
#include "shell/prefs_file.h"

#include "base/standin_calls.h"

bool ReadPrefsHeader(int16_t* ref) {
  RecordStandInCall("ReadPrefsHeader");
  if (ref != nullptr) *ref = 0;
  return false;
}

int16_t ReadPrefsFile(int32_t* savedStartFlags) {
  RecordStandInCall("ReadPrefsFile");
  if (savedStartFlags != nullptr) *savedStartFlags = 0;
  return -1;
}
