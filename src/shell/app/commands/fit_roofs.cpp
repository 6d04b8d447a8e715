// Element fitting items 2 and 3: walls, Wall2 walls and columns fitted to the roofs above them.
//
// The elements come from the selection or, when it holds no wall, Wall2 or column, from the current
// story; the roofs from the selection or, when it holds none, every roof that shows on the current
// story. Elements on hidden or locked layers take no part. Everything is one undo step.
#include <initializer_list>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "edit/edit_seams.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/story_tests.h"
#include "plandraw/window_redraw.h"
#include "shell/app/commands/menu_commands.h"

namespace {

constexpr int16_t kFitRoofsCmdName = 1036;
constexpr int16_t kNothingToFitStr = 605;

struct FitGroup {
  ElemTypeCode type;
  int slot;
};
constexpr FitGroup kWalls{kWallType, kSfWall};
constexpr FitGroup kWall2s{kWall2Type, kSfWall2};
constexpr FitGroup kColumns{kColuType, kSfColu};
constexpr FitGroup kRoofs{kNewRoofType, kSfNewRoof};

tb::Handle Flags(const FitGroup& g) { return CurSelFlags().flags[g.slot]; }

// A wall, Wall2 or column takes part when it is live and its layer shows it and lets it be edited; a
// roof when it is a live roof (state 1) on a layer that is neither hidden nor locked.
bool TakesPart(const FitGroup& g, int32_t ind) {
  if (ind < 1 || ind > CountOf(g.type)) return false;
  const ElemHead* h = GetElemRec(g.type, ind);
  if (h == nullptr) return false;
  if (g.type == kNewRoofType) return h->state == 1 && GetLayerMode(h->layer);
  return h->state >= 1 && GetLayerMode(h->layer) && !IsLayerHiddenFor(h->layer, g.type) &&
         !IsLayerLockedFor(h->layer, g.type);
}

void ClearFlags(const FitGroup& g) {
  tb::Handle flags = Flags(g);
  if (flags != nullptr) SetHandleSizeClear(flags, 0), SetHandleSizeClear(flags, CountOf(g.type) + 1);
}

// Marks every element of the group that takes part and lies on (or, for roofs, shows on) the story.
void MarkStory(const FitGroup& g, int16_t story) {
  for (int32_t i = 1; i <= CountOf(g.type); ++i) {
    bool on = TakesPart(g, i);
    if (on) on = g.type == kNewRoofType ? IsNewRoofOnStory(i, story) : GetElemRec(g.type, i)->story == story;
    SetFlag(Flags(g), i, on);
  }
}

bool AnyMarked(const FitGroup& g) { return AnySelFlag(Flags(g), CountOf(g.type)); }

}  // namespace

void FitToRoofsCmd(bool flag) {
  BegUndoStep(kFitRoofsCmdName);
  if (MemFullFlag() != 0) {
    EndUndoStep(kFitRoofsCmdName);
    return;
  }
  PushCursor(kWatchCursorKind);
  const bool madeFlags = Flags(kWalls) == nullptr;
  if (madeFlags && NewConstrSelFlags() != 0) {
    PopCursor();
    EndUndoStep(kFitRoofsCmdName);
    return;
  }
  for (const FitGroup* g : {&kWalls, &kWall2s, &kColumns, &kRoofs}) ClearFlags(*g);
  // The selection list, checked entry by entry.
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    const int32_t ind = item.index;
    for (const FitGroup* g : {&kWalls, &kWall2s, &kColumns, &kRoofs}) {
      if (type == g->type) SetFlag(Flags(*g), ind, TakesPart(*g, ind));
    }
  }
  const bool walls = AnyMarked(kWalls), wall2s = AnyMarked(kWall2s), columns = AnyMarked(kColumns);
  const bool roofs = AnyMarked(kRoofs);
  if (!walls && !wall2s && !columns && !roofs) {
    NoteAlertStr(kNothingToFitStr, 0, true);
  } else {
    const int16_t story = PlanStoryInfo().current;
    if (!walls && !wall2s && !columns) {
      MarkStory(kWalls, story);
      MarkStory(kWall2s, story);
      MarkStory(kColumns, story);
    }
    SelOpeningsOfSelWalls(CountOf(kWallType));
    SelOpeningsOfSelWall2s(CountOf(kWall2Type));
    if (!roofs) MarkStory(kRoofs, story);
    for (int32_t i = 1; i <= CountOf(kWallType); ++i) {
      if (IsFlagSet(Flags(kWalls), i)) FitElemToRoofs(i, 0, 0, 1, flag);
    }
    for (int32_t i = 1; i <= CountOf(kWall2Type); ++i) {
      if (IsFlagSet(Flags(kWall2s), i)) FitElemToRoofs(0, i, 0, 1, flag);
    }
    for (int32_t i = 1; i <= CountOf(kColuType); ++i) {
      if (IsFlagSet(Flags(kColumns), i)) FitElemToRoofs(0, 0, i, 1, flag);
    }
  }
  PopCursor();
  ClearFlags(kRoofs);
  EndUndoStep(kFitRoofsCmdName);
  UpdPlanWindow();
}
