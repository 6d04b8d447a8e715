#include "listing/listing_seams.h"

#include "base/standin_calls.h"

void DoListing1() { RecordStandInCall("DoListing1"); }
void DoListing2() { RecordStandInCall("DoListing2"); }
void UpdListing1() { RecordStandInCall("UpdListing1"); }
void UpdListing2() { RecordStandInCall("UpdListing2"); }
