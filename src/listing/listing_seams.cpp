#include "listing/listing_seams.h"

#include "base/standin_calls.h"

void DoListing2() { RecordStandInCall("DoListing2"); }
void UpdListing2() { RecordStandInCall("UpdListing2"); }

void ListColumns(int16_t story, const char*, bool*) { RecordStandInCall("ListColumns", story); }
void ListDoors(int16_t, const char*, bool*, int16_t mode) { RecordStandInCall("ListDoors", mode); }
void ListWindows(int16_t, const char*, bool*, int16_t mode) { RecordStandInCall("ListWindows", mode); }
void ListObjects(int16_t, const char*, bool*, int16_t mode) { RecordStandInCall("ListObjects", mode); }
void ListLamps(int16_t, const char*, bool*, int16_t mode) { RecordStandInCall("ListLamps", mode); }
