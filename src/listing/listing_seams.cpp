#include "listing/listing_seams.h"

#include "base/standin_calls.h"

void DoListing2() { RecordStandInCall("DoListing2"); }
void UpdListing2() { RecordStandInCall("UpdListing2"); }

// In its own list mode a lister notes the story, in another kind's mode that mode.
void ListDoors(int16_t story, const char*, bool*, int16_t mode) {
  if (mode == 2) RecordStandInCall("ListDoors", story);
  else RecordStandInCall("ListDoorsInMode", mode);
}
void ListWindows(int16_t story, const char*, bool*, int16_t mode) {
  if (mode == 3) RecordStandInCall("ListWindows", story);
  else RecordStandInCall("ListWindowsInMode", mode);
}
void ListObjects(int16_t story, const char*, bool*, int16_t mode) {
  if (mode == 4) RecordStandInCall("ListObjects", story);
  else RecordStandInCall("ListObjectsInMode", mode);
}
void ListLamps(int16_t story, const char*, bool*, int16_t mode) {
  if (mode == 5) RecordStandInCall("ListLamps", story);
  else RecordStandInCall("ListLampsInMode", mode);
}
