// The story settings dialog (1217) and the insertion of one story without it.
//
// The dialog never touches the database: it works on a copy of the floor plan's story levels and
// names and writes every action as a StoryEdit record into a handle its caller owns; the story
// settings command applies the records in their order when the dialog ends with true.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

// One recorded action. The layout is the one the story settings command reads (its StoryOp): the
// program's installer checks that both agree.
struct StoryEdit {
  int16_t kind;      // one of the kinds below
  int16_t story;     // the current story when the action was taken
  int32_t reserved;
  uint8_t data[32];  // 10: the name; 11, 12: a double; 14, 15: the default name; 19: the TypeSet
};
static_assert(sizeof(StoryEdit) == 40 && offsetof(StoryEdit, data) == 8);

enum : int16_t {
  kStoryEditRename = 10,
  kStoryEditLevel = 11,
  kStoryEditHeight = 12,
  kStoryEditInsertAbove = 14,
  kStoryEditInsertBelow = 15,
  kStoryEditDelete = 16,
  kStoryEditCut = 17,
  kStoryEditCopy = 18,
  kStoryEditPaste = 19,
  kStoryEditClear = 20,
};

constexpr int16_t kStoryDlg = 1217;
constexpr int16_t kStoryRemoveAlert = 1228;
constexpr int16_t kStoryTextList = 1001;  // items 1-7: the log's action words; 8: the go-to prompt
constexpr int16_t kNoSource = -31000;
constexpr int16_t kHeldSource = -32000;

// The full dialog. True: edits holds the records to apply and *outCurrent is the story to make
// current; false: nothing is to be applied.
bool DoStorySettingsDlg(tb::Handle edits, int16_t* outCurrent);
// One story inserted above (direction 1) or below (-1) the current story without the dialog. True:
// one record of kind 14 or 15 was written and *outCurrent is the new story.
bool InsertStoryNow(int16_t direction, tb::Handle edits, int16_t* outCurrent);

// What the last run of the dialog left, for its tests: the paste source (kNoSource, kHeldSource or a
// story) and whether a story with contents was deleted, cut or cleared.
int16_t LastStoryDlgSource();
bool LastStoryDlgRemoved();
