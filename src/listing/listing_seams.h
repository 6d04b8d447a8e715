// What the listing runs call of parts that are not built yet. Each notes its call
// (base/standin_calls.h) with its story or its kind:
// - the room listing's entries of the menus and the event loop;
// - the element listing's story collection (answers that the story was collected, with no break),
//   the merge passes of the grouping, the story lister and the component summary.
#pragma once

#include <cstdint>

void DoListing2();
void UpdListing2();

bool CollectStoryValues(int16_t story, uint8_t* userBreak);
void MergeWallVals();
void MergeColuVals();
void MergeSlabVals(int16_t story);
void MergeNewRoofVals();
void MergeOldRoofVals();
void MergeFillVals();
void ListStoryElems(int16_t story);
void WriteCompSummary(int16_t story, bool allStories);
