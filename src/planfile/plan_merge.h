// Merging a second plan into the open one, from a plan file (the File menu's Merge) or from the plan
// data of the clipboard (an empty name): the second plan is read into an empty database while the
// plan waits in a ModelBuf, its stories are lined up with the plan's, its attributes matched
// (attr_merge), the window's merge mode filters what may come in, and its tables are appended
// (model_append) as one undo step. The user then places the new elements; a cancelled placement
// takes the whole merge back. Any failure before the append leaves the plan exactly as it was.
#pragma once

#include <cstdint>

#include "database/plan_db.h"
#include "geom/geom_types.h"
#include "planfile/model_append.h"

// name: length-prefixed file name, empty for the clipboard; dirRef: the folder reference.
void MergePlan(const unsigned char* name, int16_t dirRef);
// The merge command with the refreshes that follow it.
void DoMergePlan(const unsigned char* name, int16_t dirRef);

// Whether the second plan (the database in use) has the stories of the plan parked in A: the same
// lowest and highest story, every level within 0.0001 and the same names.
bool EqualStoryLists(const ModelBuf& A);

// The counts of the plan before the last merge: every element above them is new.
const int32_t* MergeSavedCounts();
// Selects every new live element (while the merged elements are placed, the edit commands take them
// as the selection).
void SelectMergedElems();
// The box of the new elements (their extents; cameras only withCameras); the centre of the view when
// none has an extent.
Box GetMergedBox(bool withCameras);
// When the box is not strictly inside the shown rectangle, asks whether to zoom out to the whole
// drawing ('STR ' 1022) and does so on OK; true when it zoomed.
bool AskZoomForMerged(const Box& box);
// True while the user places the merged elements.
bool MergePlacing();

// The placement of the merged elements, given the box around them (model units: left, top, right,
// bottom as xmin, ymin, xmax, ymax): true when placed, false when the user cancelled. Without a
// procedure the elements stay where they are.
using PlaceMergedProc = bool (*)(double xmin, double ymin, double xmax, double ymax);
void SetPlaceMergedProc(PlaceMergedProc proc);
