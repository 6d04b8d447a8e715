/*
 * Runs the story settings command on the floor plan: a dialog fills a list of StoryOp records,
 * which are then applied one by one to the story table and the elements. StoryOps() carries the
 * state between operations: the range of stories whose levels changed, the source of copies, and
 * whether selection marks are still up. Work on dimensions, extents and the window waits until the
 * list is done, so it happens once for the whole list. The dialogs, drawing and plan copying are
 * reached through a table of procs that must be set beforehand.
 */
#include "edit/story_settings.h"

#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/datetime.h"
#include "plandraw/selection_marks.h"
#include "database/shell_services.h"
#include "database/window_services.h"
#include "shell/main_loop.h"
#include "windows/quick_views_previews.h"

namespace {

constexpr int16_t kMemAlertList = 708;
constexpr int16_t kMemAlertItem = 4;
constexpr int16_t kRedrawView = 6;

// All null until SetStorySettingsProcs is called, so each use tests its proc first. A missing
// dialog proc counts as a cancelled dialog, a missing copyPlan as a failed copy.
StorySettingsProcs gProcs{};

void Call(void (*proc)()) {
  if (proc != nullptr) proc();
}

void SetDrawModes(bool immediate, bool erase) {
  if (gProcs.setDrawModes != nullptr) gProcs.setDrawModes(immediate, erase);
}

void SetStorySlab(int16_t story, int32_t slab) {
  StoryInfo& info = CurStoryInfo();
  StoryEntry e;
  if (!GetStoryEntry(info, story, &e)) return;
  e.slab = slab;
  PutStoryEntry(info, story, e);
}

void RenameStory(int16_t story, const uint8_t* data) {
  StoryInfo& info = CurStoryInfo();
  if (story < info.first || story > info.last) return;
  StoryEntry e;
  if (!GetStoryEntry(info, story, &e)) return;
  // The stored name holds 25 characters and its terminator; a longer name (the dialog's text field
  // may hold more) is refused like everywhere else, and the story keeps its name.
  size_t n = strnlen(reinterpret_cast<const char*>(data), sizeof StoryOp{}.data);
  if (n > sizeof e.name - 1) return;
  // Clearing the whole field first supplies the terminator and leaves no tail of a longer old
  // name.
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, data, n);
  PutStoryEntry(info, story, e);
}

// One operation of the list; true when it asks for a redraw of the window at the end.
bool ApplyStoryOp(const StoryOp& op) {
  StoryInfo& info = CurStoryInfo();
  StoryOpState& ops = StoryOps();
  int16_t s = op.story;
  if (op.code == kStoryOpDelete || op.code == kStoryOpHold || op.code == kStoryOpClear) ClearUndoLog();
  double delta = 0;
  // Only the two level operations use this number; for the others the bytes mean something else
  // and delta is ignored. The copy avoids reading a double from a byte array that may not be
  // aligned for it.
  std::memcpy(&delta, op.data, sizeof delta);
  switch (op.code) {
    case kStoryOpRename:
      RenameStory(s, op.data);
      return false;
    case kStoryOpLevel:
      if (s < info.first || s > info.last) return false;
      ShiftStoryLevels(s, s, delta);
      ExtendChangedRange(s, s);
      return false;
    case kStoryOpLevelPart:
      if (s < info.first || s > info.last) return false;
      // Stories below zero move together with those under them, the others move what lies above
      // them. With stories -2 to 3, s = -1 shifts -2 and -1, while s = 1 shifts 2 to 4; entry 4,
      // one past the last story, shifts too but is not part of the changed range.
      if (s < 0) {
        ShiftStoryLevels(info.first, s, delta);
        ExtendChangedRange(info.first, s);
      } else {
        ShiftStoryLevels(static_cast<int16_t>(s + 1), static_cast<int16_t>(info.last + 1), delta);
        ExtendChangedRange(static_cast<int16_t>(s + 1), info.last);
      }
      return false;
    case kStoryOpInsertAbove:
      HideStoryMarks();
      InsertStoryAbove(s);
      return false;
    case kStoryOpInsertBelow:
      HideStoryMarks();
      InsertStoryBelow(s);
      return false;
    case kStoryOpDelete: {
      // Compared before the delete, which may change the story numbering.
      bool redraw = s == info.current;
      // The story's elements are freed: no selection entry may keep naming them.
      HideStoryMarks();
      DeleteStory(s);
      return redraw;
    }
    case kStoryOpHold:
      SetStorySlab(s, 0);
      HideStoryMarks();
      HoldStoryElems(s);
      ops.heldStory = kHeldStory;
      return false;
    case kStoryOpSource:
      // A new source replaces the old one, so elements set aside for the earlier source are no
      // longer needed.
      if (ops.heldStory == kHeldStory) DeleteStoryElems(kHeldStory);
      ops.heldStory = s;
      return false;
    case kStoryOpCopy:
      HideStoryMarks();
      // A failed copy raises the memory flag, which ends the operation loop in StorySettingsCmd
      // and skips the dimension update.
      if (gProcs.copyPlan == nullptr || gProcs.copyPlan(s, ops.heldStory, op.data) == 0) SetMemFullFlag();
      ExtendChangedRange(s, s);
      return false;
    case kStoryOpClear:
      SetStorySlab(s, 0);
      HideStoryMarks();
      // Clearing the source itself must not lose what later copies read. After Source 2, Clear 2,
      // Copy to 3, the elements of story 2 are set aside under kHeldStory and the copy takes them
      // from there.
      if (s == ops.heldStory) {
        HoldStoryElems(s);
        ops.heldStory = kHeldStory;
      } else {
        DeleteStoryElems(s);
      }
      return false;
    default:
      return false;
  }
}

bool AnyHeldElems() {
  for (int16_t code = 1; code <= kStoryTableCodes; ++code) {
    ElemTypeCode type = StoryTableType(code);
    int32_t count = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = GetElemRec(type, i);
      if (rec->state != 0 && rec->story == kHeldStory) return true;
    }
  }
  return false;
}

int16_t ClampStory(int16_t s, const StoryInfo& info) {
  if (s < info.first) return info.first;
  if (s > info.last) return info.last;
  return s;
}

// The top offset and thickness of the current story's linked slab, 0 and 0 without a live one.
void HandSlabToLibParts() {
  if (gProcs.setLibKindPairs == nullptr) return;
  StoryInfo& info = CurStoryInfo();
  StoryEntry e;
  double top = 0;
  double thick = 0;
  if (GetStoryEntry(info, info.current, &e) && e.slab >= 1 && e.slab <= GetElemCount(kCeilType, nullptr, false)) {
    const Ceil* c = reinterpret_cast<const Ceil*>(GetCeilRec(e.slab));
    if (c->head.state > 0) {
      top = c->elev;
      thick = c->thick;
    }
  }
  gProcs.setLibKindPairs(top, thick);
}

// A bound outside the stories goes to its own end of the range, not to the nearest story: with
// stories 0 to 3, a range of 5 to 7 becomes 0 to 3, and 2 to 5 becomes 2 to 3.
void ClampModelStoryRange() {
  if (gProcs.model3DStoryRange == nullptr) return;
  int16_t* range = gProcs.model3DStoryRange();
  if (range == nullptr) return;
  const StoryInfo& info = CurStoryInfo();
  if (range[0] < info.first || range[0] > info.last) range[0] = info.first;
  if (range[1] < info.first || range[1] > info.last) range[1] = info.last;
}

}  // namespace

void SetStorySettingsProcs(const StorySettingsProcs& procs) { gProcs = procs; }
const StorySettingsProcs& GetStorySettingsProcs() { return gProcs; }

// savedCurrent doubles as the sign that marks are still up: the first call clears them and sets
// kNoStory, further calls do nothing.
void HideStoryMarks() {
  StoryOpState& ops = StoryOps();
  if (ops.savedCurrent == kNoStory) return;
  ClearSelMarks();
  ops.savedCurrent = kNoStory;
}

void UpdStoryRangeDims(int16_t from, int16_t to) {
  ClearMemFullFlag();
  bool stopped = false;
  // The counter is wider than the story numbers, so it cannot wrap when to is the largest int16_t.
  for (int32_t s = from; s <= to && MemFullFlag() == 0; ++s) {
    if (gProcs.updStoryDimsOnly != nullptr) gProcs.updStoryDimsOnly(CurDrawScale().denom, static_cast<int16_t>(s));
    if (PollUserBreak()) {
      stopped = true;
      break;
    }
  }
  if (stopped) {
    ClearUserBreak();
    if (gProcs.noteAlertStr != nullptr) gProcs.noteAlertStr(kDimsBreakStr);
  }
}

void StorySettingsCmd(int16_t mode) {
  if (DbWinKind() != kFloorPlanWinKind) {
    Beep(1);
    return;
  }
  tb::Handle list = NewHdl(0);
  if (list == nullptr) {
    StopAlertInd(kMemAlertList, kMemAlertItem, nullptr, 0, true);
    return;
  }
  StoryInfo& info = CurStoryInfo();
  int16_t chosen = info.current;
  bool ran = false;
  if (mode == 0) {
    ran = gProcs.runStoryDialog != nullptr && gProcs.runStoryDialog(list, &chosen);
  } else {
    ran = gProcs.runStoryDialogFor != nullptr && gProcs.runStoryDialogFor(mode, list, &chosen);
  }
  // Cancelling leaves before the field tables and the watch cursor are set up, so only the list
  // has to be freed.
  if (!ran) {
    KillHandle(&list);
    return;
  }
  NewStoryFieldTables();
  PushCursor(kWatchCursorKind);
  ResetStoryOps();
  StoryOpState& ops = StoryOps();
  ops.savedCurrent = info.current;
  ClearMemFullFlag();

  // 1. The operations, in the order the user made them.
  bool redraw = false;
  int32_t applied = 0;
  int32_t n = GetHdlSize(list) / static_cast<int32_t>(sizeof(StoryOp));
  for (int32_t i = 0; i < n && MemFullFlag() == 0; ++i) {
    // The first operation runs before a break is looked at. A break drops the rest of the list but
    // keeps what was applied, and the steps below still run.
    if (i > 0 && CheckUserBreak()) {
      ClearUserBreak();
      break;
    }
    StoryOp op;
    std::memcpy(&op, *list + static_cast<int64_t>(i) * static_cast<int64_t>(sizeof op), sizeof op);
    if (ApplyStoryOp(op)) redraw = true;
    ++applied;
  }

  // 2. Elements still set aside go; the current story is the one kept or the one chosen.
  if (AnyHeldElems()) DeleteStoryElems(kHeldStory);
  info.current = ops.savedCurrent;
  // Once HideStoryMarks has put kNoStory into savedCurrent, this test also leads to a full redraw
  // when the user stayed on the same story.
  if (info.current != chosen) {
    HideStoryMarks();
    info.current = chosen;
    redraw = true;
  }
  // The chosen story may have been deleted by the list: 4 becomes 3 when 3 is now the last.
  info.current = ClampStory(info.current, info);
  // The QuickViews previews of stories that are gone go with them.
  DropStoryPreviews();

  // 3. Dimensions of the stories whose levels changed, and the cached extents.
  if (ops.low < info.first) ops.low = info.first;
  if (ops.high > info.last) ops.high = info.last;
  if (MemFullFlag() == 0 && ops.low <= ops.high) {
    // A window that is redrawn anyway needs no separate drawing here. Otherwise the level
    // dimensions are erased before the update, while their old values still match the screen, and
    // drawn again after it.
    bool showLevDims = !redraw && info.current >= ops.low && info.current <= ops.high;
    if (showLevDims) {
      FlushSelMarks();
      SetDrawModes(true, true);
      Call(gProcs.drawAllLevDims);
    }
    UpdStoryRangeDims(ops.low, ops.high);
    if (showLevDims) {
      SetDrawModes(true, false);
      Call(gProcs.drawAllLevDims);
      SetDrawModes(false, false);
      UpdSelMarks();
    }
    Call(gProcs.updAllExtents);
  }

  // 4. The window, the 3D story range and the slab the library parts stand on.
  if (redraw && gProcs.redrawWindow != nullptr) gProcs.redrawWindow(kRedrawView);
  ClampModelStoryRange();
  HandSlabToLibParts();

  // 5. Bookkeeping of the change.
  if (applied > 0) {
    SetWinChanged();
    UpdateFlags().model3D = 1;
    SetModelChanged(1);
    Call(gProcs.stopChangeLog);
    uint32_t now = 0;
    tb::GetDateTime(&now);
    CurDbChange().lastChangeTime = now;
    Call(gProcs.dropOutOfRangeViews);
  }
  Call(gProcs.resetDocTitle);
  KillHandle(&list);
  PopCursor();
  DisposeStoryFieldTables();
}
