/*
 * Both functions only note their own name as called.
 */
#include "listing/listing_seams.h"

#include "base/standin_calls.h"

void DoListing2() { RecordStandInCall("DoListing2"); }
void UpdListing2() { RecordStandInCall("UpdListing2"); }
