// The Story Settings command: the dialog records what the user did as a list of story operations,
// and StorySettingsCmd replays that list on the plan database (renaming, level changes, inserting
// and deleting stories, moving and copying the elements of a story), then brings dimensions,
// extents, views and the window up to date.
//
// The dialogs, the plan copy, the drawing, the dimensions, the extents, the 3D story range, the
// add-on change log, the stored views and the document title belong to other subsystems, which
// install their procedures with SetStorySettingsProcs. Without a dialog the command does nothing;
// without a plan copy a copy operation fails (and stops the run); other null procedures are skipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

// One story operation as the dialog appends it to the list handle.
struct StoryOp {
  int16_t code;
  int16_t story;
  int32_t rsv4;
  uint8_t data[32];  // code 10 a zero-terminated name, 11 and 12 a double, 19 the copy settings
};
static_assert(sizeof(StoryOp) == 40 && offsetof(StoryOp, data) == 8);

enum : int16_t {
  kStoryOpRename = 10,
  kStoryOpLevel = 11,       // level of one story by a difference
  kStoryOpLevelPart = 12,   // levels of the stories below (basement) or above the story
  kStoryOpNone = 13,
  kStoryOpInsertAbove = 14,
  kStoryOpInsertBelow = 15,
  kStoryOpDelete = 16,
  kStoryOpHold = 17,        // sets the story's elements aside
  kStoryOpSource = 18,      // chooses the story that copies take their elements from
  kStoryOpCopy = 19,
  kStoryOpClear = 20,
};

struct StorySettingsProcs {
  // The full and the short dialog: append operations to ops and give the story to make current;
  // false when cancelled.
  bool (*runStoryDialog)(tb::Handle ops, int16_t* current);
  bool (*runStoryDialogFor)(int16_t story, tb::Handle ops, int16_t* current);
  // Copies the elements of story from into story to; 0 on failure.
  int16_t (*copyPlan)(int16_t toStory, int16_t fromStory, const void* settings);
  void (*updStoryDimsOnly)(int32_t scale, int16_t story);
  void (*setDrawModes)(bool immediate, bool erase);
  void (*drawAllLevDims)();  // draws every LevDim, or erases them in erase mode
  void (*redrawWindow)(int16_t mode);
  void (*updAllExtents)();
  int16_t* (*model3DStoryRange)();  // the first and last story shown in 3D, or null
  void (*setLibKindPairs)(double top, double thick);
  void (*stopChangeLog)();
  void (*dropOutOfRangeViews)();
  void (*resetDocTitle)();
  void (*noteAlertStr)(int16_t strId);
};
void SetStorySettingsProcs(const StorySettingsProcs& procs);
const StorySettingsProcs& GetStorySettingsProcs();

constexpr int16_t kDimsBreakStr = 776;  // note shown when the user stops the dimension update

// mode 0: the full dialog; any other value: the short dialog for that story. Only with the floor
// plan's database in use; elsewhere a beep.
void StorySettingsCmd(int16_t mode);

// Hides the selection marks once per run (and empties the selection).
void HideStoryMarks();
// Brings the dimensions of the stories from .. to up to date; a user break stops it with a note.
void UpdStoryRangeDims(int16_t from, int16_t to);
