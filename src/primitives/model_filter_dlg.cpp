/*
 * Runs a modal dialog that edits the 3D model's filter record in place. The plan window's context
 * is loaded for the whole run, then the record fills the dialog items, a loop keeps dependent
 * items consistent after each hit, and OK copies the items back. Cancel leaves the record
 * untouched. The result compares the record with a copy taken at the start, so OK without a change
 * also gives false.
 */
#include "primitives/model_filter_dlg.h"

#include <algorithm>
#include <cstdint>

#include "base/story_lookups.h"
#include "database/stories.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "primitives/model_prims.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kFilterDlgId = 255;
constexpr WinKind kFilterPlanKind = 20;

// The body switches must stay numbered 6 to 10 without gaps: the dialog loop tests that range to
// tell whether the last hit was one of them.
enum : int16_t {
  kFltOK = 1,
  kFltCancel = 2,
  kFltWalls = 6,
  kFltDoors = 7,
  kFltObjects = 8,
  kFltSlabs = 9,
  kFltRoofs = 10,
  kFltAllStories = 13,
  kFltStoryRange = 14,
  kFltFirst = 15,
  kFltLast = 17,
  kFltInside = 20,
  kFltCrossing = 21,
};

bool FltOn(int16_t item) { return GetDItemValue(item) > 0.5; }
uint8_t FltByte(int16_t item) { return GetDItemLong(item) == 1 ? 1 : 0; }

// The plan window's context while another drawing window is in front, put back at the end.
class FilterPlanContext {
 public:
  FilterPlanContext() {
    tb::WindowPtr front = CurWin();
    tb::WindowPtr plan = FindWin(kFilterPlanKind);
    // With no swap both members stay nil, and the destructor then does nothing.
    if (front == nullptr || plan == nullptr || GetWinKind(front) == kFilterPlanKind) return;
    StoreWinContext(front);
    LoadWinContext(plan, true);
    front_ = front;
    plan_ = plan;
  }
  ~FilterPlanContext() {
    if (front_ == nullptr) return;
    StoreWinContext(plan_);
    LoadWinContext(front_, true);
  }
  FilterPlanContext(const FilterPlanContext&) = delete;
  FilterPlanContext& operator=(const FilterPlanContext&) = delete;

 private:
  tb::WindowPtr front_ = nullptr;
  tb::WindowPtr plan_ = nullptr;
};

}  // namespace

bool Model3DFilterDlg() {
  // Declared first so that it is destroyed last, on every return path, after the dialog is closed.
  FilterPlanContext context;
  Filter3D& f = Filter3DRec();
  const Filter3D kept = f;
  const int16_t bottom = PlanStoryInfo().first, top = PlanStoryInfo().last;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kFilterDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  SetDItemValue(kFltWalls, false, f.wallsColumns != 0 ? 1 : 0);
  SetDItemValue(kFltDoors, false, f.doorsWindows != 0 ? 1 : 0);
  SetDItemValue(kFltObjects, false, f.objectsLamps != 0 ? 1 : 0);
  SetDItemValue(kFltSlabs, false, f.slabs != 0 ? 1 : 0);
  SetDItemValue(kFltRoofs, false, f.roofs != 0 ? 1 : 0);
  SetDItemValue(f.marqueeCuts != 0 ? kFltInside : kFltCrossing, false, 1);
  SetDItemValue(f.allStories != 0 ? kFltAllStories : kFltStoryRange, false, 1);
  // Stories from a plan file that the plan no longer has show as its bottom and top stories.
  const int16_t first = f.firstStory < bottom || f.firstStory > top ? bottom : f.firstStory;
  // Each end is checked on its own: with stories 0 to 3, a stored range of 1 to 7 shows as 1 to 3.
  const int16_t last = f.lastStory < bottom || f.lastStory > top ? top : f.lastStory;
  for (int16_t item : {kFltFirst, kFltLast}) {
    SetDItemMin(item, StoryDispNum(bottom));
    SetDItemMax(item, StoryDispNum(top));
  }
  SetDItemValue(kFltFirst, false, StoryDispNum(first));
  SetDItemValue(kFltLast, false, StoryDispNum(last));
  ShowDlg();
  if (f.allStories != 0) tb::SelectDialogItemText(dialog, kFltFirst, 0, 0);

  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    // A hit in either story field implies a range, so the user need not switch the button first.
    if (item == kFltFirst || item == kFltLast) SetDItemValue(kFltStoryRange, false, 1);
    if (item == kFltAllStories) {
      SetDItemValue(kFltFirst, false, StoryDispNum(bottom));
      SetDItemValue(kFltLast, false, StoryDispNum(top));
    }
    // Some body kind always stays in the model: the last one switched off comes on again.
    if (!FltOn(kFltWalls) && !FltOn(kFltObjects) && !FltOn(kFltSlabs) && !FltOn(kFltRoofs) && item >= kFltWalls &&
        item <= kFltRoofs) {
      SetDItemValue(item, false, 1);
    }
    // Doors and windows need their walls. This follows the step above, so walls that were just
    // switched back on keep their doors setting.
    if (!FltOn(kFltWalls)) SetDItemValue(kFltDoors, false, 0);
  } while (item != kFltOK && item != kFltCancel);

  // The items are read here, before the dialog closes.
  if (item == kFltOK) {
    f.wholeModel = 0;
    f.wallsColumns = FltByte(kFltWalls);
    f.doorsWindows = FltByte(kFltDoors);
    // byte13 follows the objects switch, so the two fields agree after OK.
    f.objectsLamps = f.byte13 = FltByte(kFltObjects);
    f.slabs = FltByte(kFltSlabs);
    f.roofs = FltByte(kFltRoofs);
    f.marqueeCuts = FltByte(kFltInside);
    f.allStories = FltByte(kFltAllStories);
    if (f.allStories != 0) {
      f.firstStory = bottom;
      f.lastStory = top;
    } else {
      const int16_t a = StoryFromDispNum(static_cast<int16_t>(GetDItemLong(kFltFirst)));
      const int16_t b = StoryFromDispNum(static_cast<int16_t>(GetDItemLong(kFltLast)));
      // The fields may be filled in either order: with stories 0 to 3, entries meaning 5 and 1 are
      // stored as 1 to 3.
      f.firstStory = std::clamp(std::min(a, b), bottom, top);
      f.lastStory = std::clamp(std::max(a, b), bottom, top);
    }
  }
  CloseDlg();
  tb::SetPort(saved);
  if (item != kFltOK) return false;
  return f.firstStory != kept.firstStory || f.lastStory != kept.lastStory || f.marqueeCuts != kept.marqueeCuts ||
         f.wallsColumns != kept.wallsColumns || f.byte13 != kept.byte13 || f.objectsLamps != kept.objectsLamps ||
         f.slabs != kept.slabs || f.roofs != kept.roofs || f.doorsWindows != kept.doorsWindows ||
         f.allStories != kept.allStories;
}
