#include "listing/listing_seams.h"

#include "base/standin_calls.h"

void DoListing2() { RecordStandInCall("DoListing2"); }
void UpdListing2() { RecordStandInCall("UpdListing2"); }

bool CollectStoryValues(int16_t story, uint8_t*) {
  RecordStandInCall("CollectStoryValues", story);
  return true;
}
void MergeWallVals() { RecordStandInCall("MergeWallVals"); }
void MergeColuVals() { RecordStandInCall("MergeColuVals"); }
void MergeSlabVals(int16_t story) { RecordStandInCall("MergeSlabVals", story); }
void MergeNewRoofVals() { RecordStandInCall("MergeNewRoofVals"); }
void MergeOldRoofVals() { RecordStandInCall("MergeOldRoofVals"); }
void MergeFillVals() { RecordStandInCall("MergeFillVals"); }
void ListStoryElems(int16_t story) { RecordStandInCall("ListStoryElems", story); }
void WriteCompSummary(int16_t story, bool allStories) {
  RecordStandInCall(allStories ? "WriteCompSummaryAll" : "WriteCompSummary", story);
}
