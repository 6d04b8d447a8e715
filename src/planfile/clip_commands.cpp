#include "planfile/clip_commands.h"

#include <cstring>

#include "base/cursors.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/delete_elems.h"
#include "edit/select_criteria.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "planfile/paste_placement.h"
#include "planfile/plan_merge.h"
#include "planfile/plan_scrap.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/scrap.h"
#include "tools/marquee_services.h"

namespace {

constexpr int16_t kCalcWinKind = 23;
constexpr int16_t kCopyDone = 100;
// String lists of the alerts: 708 the stop alerts, 710 the clipboard's note alerts.
constexpr int16_t kStopTexts = 708;
constexpr int16_t kNoPasteData = 19;
constexpr int16_t kClipTexts = 710;
constexpr int16_t kCopyFailedText = 1;

bool IsPlanTypeKind(int16_t kind) { return kind >= 20 && kind <= 24; }

// Makes the selection list name what the command acts on: the list as it is, or, when it is empty
// and a marquee is drawn, the elements of the current story inside the marquee with their groups.
// False when there is nothing to act on.
bool TakeSelection() {
  if (CountSelEntries(nullptr) > 0) return true;
  if (CurMarquee().shown == 0) return false;
  if (NewSelFlags() != 0) return false;
  TypeSet all;
  FullTypeSet(&all);
  SelectByCriteria(&CurMarquee().area, all, CurStoryInfo().current, 0, false, false, 0);
  PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
  SelFlagsToList();
  DisposeSelFlags();
  return CountSelEntries(nullptr) > 0;
}

// The selection list as selected flags (every item kind but roof edges); false when memory ran short.
bool SelectionToFlags() {
  if (NewSelFlags() != 0) return false;
  TypeSet kinds;
  FullTypeSet(&kinds);
  DelFromTypeSet(&kinds, 14);
  SelListToFlagsByKind(kinds, false, false, false);
  return true;
}

// The selection as plan data on an emptied clipboard; true when it reached the clipboard.
bool CopySelection() {
  if (!SelectionToFlags()) return false;
  PushCursor(4);
  tb::ZeroScrap();
  const bool copied = CopySelAsPlan() == kCopyDone;
  DisposeSelFlags();
  PopCursor();
  return copied;
}

}  // namespace

void CutCopyClear(int16_t command) {
  const int16_t kind = FrontWinKind();
  // Clear in a window of another kind (the 3D windows) deletes the selection there.
  if (command == kClearCmd && !IsPlanTypeKind(kind)) {
    DeleteSelection();
    return;
  }
  if (!IsPlanTypeKind(kind)) return;
  if (kind == kCalcWinKind && command != kCopyCmd) return;
  if (command == kClearCmd) {
    DeleteSelection();
    return;
  }
  if (command != kCutCmd && command != kCopyCmd) return;
  if (!TakeSelection()) {
    tb::SysBeep(1);
    return;
  }
  const bool copied = CopySelection();
  if (!copied) {
    // Nothing is deleted by a Cut whose copy did not reach the clipboard.
    NoteAlertInd(kClipTexts, kCopyFailedText, nullptr, false);
    return;
  }
  if (command == kCutCmd) DeleteSelection();
}

void PasteClipboard() {
  const int16_t kind = FrontWinKind();
  if (!IsPlanTypeKind(kind)) {
    tb::SysBeep(1);
    return;
  }
  const int32_t size = tb::GetScrap(nullptr, kPlanScrapType, nullptr);
  if (size < 0) {
    StopAlertInd(kStopTexts, kNoPasteData, nullptr, static_cast<int16_t>(size), false);
    return;
  }
  HideSelMarks();
  int32_t before[kElemCountWords];
  std::memcpy(before, ElemCounts(), sizeof before);
  const unsigned char noName[1] = {0};
  // The user places the pasted elements (File > Merge leaves merged elements where they were drawn).
  SetPlaceMergedProc(PlacePastedElems);
  MergePlan(noName, 0);
  SetPlaceMergedProc(nullptr);
  // The new elements become the selection (a merge that failed, or whose placement was cancelled,
  // left the counts as they were).
  bool added = false;
  for (int w = 0; w < kElemCountWords && !added; ++w) added = ElemCounts()[w] > before[w];
  if (added) {
    ClearSelList();
    SelectMergedElems();
    SelFlagsToList();
    DisposeSelFlags();
  }
  RedrawWindow(6, DbWinRef());
}
