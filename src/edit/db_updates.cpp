/*
 * Carries changes of scale, layers and composites into the floor plan's database and those of the
 * sections. One database context is current at a time, so the context in use is stored before
 * another is loaded. EnterWindow does this for a single window, and ForEachSectionDb walks the
 * sections, using an open window's context or a temporary file. Scale updates, layer purges and
 * RunInAllDbs handle the plan first and the sections afterwards, while UpdCompositeUsers changes
 * elements of one database only.
 */
#include "edit/db_updates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/wall_side_offsets.h"
#include "database/change_notify.h"
#include "database/table_reads.h"
#include "windows/cut_plane_windows.h"
#include "database/db_temp_files.h"
#include "edit/delete_elems.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dimensions/dim_services.h"
#include "edit/edit_command_services.h"
#include "settings/default_settings.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

DbUpdateDimProcs gDimProcs;

void StoryDims(int16_t followRefs, int16_t newTexts, int16_t allKinds, int32_t oldScale, int16_t story) {
  (gDimProcs.updStoryDims != nullptr ? gDimProcs.updStoryDims : UpdStoryDims)(followRefs, newTexts, allKinds, oldScale,
                                                                              story);
}

void LabelGeom(Label* label) { (gDimProcs.updLabelGeom != nullptr ? gDimProcs.updLabelGeom : UpdLabelGeom)(label); }

}  // namespace

// Replaces the whole set at once; a member left null goes back to the standard function.
void SetDbUpdateDimProcs(const DbUpdateDimProcs& procs) { gDimProcs = procs; }

namespace {

constexpr int16_t kScaleStoppedAlert = 776;
constexpr double kThickEps = 0.0001;
constexpr int16_t kDefaultFillFlag = 2;
constexpr int32_t kCompThickOffset = 48;


template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// Runs op in every section database: an open window's context, or a database read from the section's
// temporary file and written back. purge: an open window's database is written to its file too;
// scale: an open window is marked for rebuilding. The front window's context is current afterwards.
template <typename Op>
void ForEachSectionDb(Op op, bool purge, bool scale) {
  PushCursor(0);
  WinRef cur = DbWinRef();
  DbGlobals saved{};
  if (cur != nullptr) StoreWinContext(cur);
  else GetDbGlobals(&saved);
  tb::Handle numbers = nullptr, unIds = nullptr;
  CollectCutPlanes(&numbers, &unIds, false, 1);
  // The numbers take 2 bytes each and the last entry is not visited, so a handle of 8 bytes gives
  // three passes. Without a handle the loop does not run.
  int32_t n = numbers != nullptr ? GetHdlSize(numbers) / 2 - 1 : 0;
  std::vector<int16_t> done;
  for (int32_t k = 0; k < n; ++k) {
    int16_t raw;
    int32_t unId;
    std::memcpy(&raw, *numbers + k * 2, 2);
    std::memcpy(&unId, *unIds + k * 4, 4);
    // A negative id is a deleted cut plane's: the same section.
    int16_t id = static_cast<int16_t>(std::abs(raw));
    // The list may name a section more than once, also with both signs, and op must run just once
    // per section.
    if (id < kFirstSectionKey || std::find(done.begin(), done.end(), id) != done.end()) continue;
    done.push_back(id);
    WinRef w = FindWinByRef(kSectionWinKind, unId);
    if (w == nullptr) w = FindWinById(kSectionWinKind, id);
    if (w != nullptr) {
      LoadWinContext(w, false);
      op(id);
      CurDbChange().changeCount = 0;
      if (purge) WriteSectDbTempFile(id, 1);
      StoreWinContext(w);
      if (scale) SetWinRebuild(kSectionWinKind, true, w);
      continue;
    }
    // A section without an open window gets a temporary database. It is written back only if it
    // could be read, so a failed read does not overwrite the file, and it is disposed of in both
    // cases.
    NewPlanDb(nullptr, kSectionWinKind, id);
    if (ReadDbTempFile(id, 1) == 0) {
      op(id);
      WriteSectDbTempFile(id, 1);
    }
    DisposePlanDb(kSectionWinKind);
  }
  KillHandle(&numbers);
  KillHandle(&unIds);
  // The window that was current on entry comes back only if there is no front window, so a caller
  // that needs it must switch back itself, as RunInAllDbs does.
  WinRef front = FrontWin();
  if (front != nullptr) LoadWinContext(front, false);
  else if (cur != nullptr) LoadWinContext(cur, false);
  else PutDbGlobals(saved);
  PopCursor();
}

// Makes window's context current; the window in use before (its context stored).
WinRef EnterWindow(WinRef window) {
  WinRef cur = DbWinRef();
  // When the window is already current, nothing is stored or loaded and its live state stays as it
  // is.
  if (cur != window) {
    if (cur != nullptr) StoreWinContext(cur);
    LoadWinContext(window, false);
  }
  return cur;
}

int16_t DefaultFill() {
  int16_t max = 0;
  // Fill 1 is the answer both when the count cannot be had and when no fill carries the flag;
  // otherwise the first flagged one wins.
  if (GetAttrMaxInd(kAttrFill, &max) != 0) return 1;
  for (int32_t i = 1; i <= max; ++i) {
    const char* rec = GetAttrRec(kAttrFill, i);
    if (rec == nullptr) continue;
    int16_t flags;
    std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
    if ((flags & kDefaultFillFlag) != 0) return i;
  }
  return 1;
}

// The composite that a fill-or-composite field names, when it is one of the changed ones.
int16_t ChangedComposite(int16_t field, tb::Handle changed) {
  if (field >= 0) return 0;
  // Composites are stored as negative numbers, so -12 names composite 12. Widening first lets
  // -32768 become 32768, which the limit of 255 rejects before the result is narrowed.
  int32_t c = -int32_t{field};
  return c <= 255 && IsFlagSet(changed, c) ? static_cast<int16_t>(c) : 0;
}

// Whether composite c still exists under its own index, and its total thickness.
bool CompositeThickness(int16_t c, double* thick) {
  tb::Ptr block = nullptr;
  if (AskAttrib(kAttrComposite, c, &block) != 0 || block == nullptr) return false;
  AttrRecHeader head;
  std::memcpy(&head, block, sizeof head);
  float t = 0;
  if (head.length >= kCompThickOffset + 4) std::memcpy(&t, block + kCompThickOffset, sizeof t);
  // Released before the index test, so both returns below leave no block behind.
  DisposeBlock(block);
  if (head.index != c) return false;
  *thick = t;
  return true;
}

}  // namespace

void UpdScaleLabelsDims(bool recalcAll, int32_t scale, int16_t story) {
  // Label geometry is recalculated only when the scale passed in differs from the current one;
  // dimensions are updated in either case.
  if (scale != CurDrawScale().denom) {
    for (int32_t i = 1; i <= CountOf(kLabelType); ++i) {
      if (Rec<Label>(kLabelType, i)->head.state == 0) continue;
      Label copy;
      std::memcpy(&copy, GetLabelRec(i), sizeof copy);
      LabelGeom(&copy);
      PutLabelRec(i, &copy);
    }
  }
  StoryInfo& info = CurStoryInfo();
  int16_t saved = info.current;
  auto one = [recalcAll, scale](int16_t s) {
    StoryDims(0, recalcAll ? 1 : 0, 1, scale, s);
    // A user break raises the same flag as a memory shortage, so either one ends the story loop
    // and brings up the alert at the end.
    if (CheckUserBreak()) SetMemFullFlag();
  };
  // A section has just its own key to process. With any lower number the stories from first to
  // last are all updated, not only the one passed in.
  if (story >= kFirstSectionKey) {
    if (MemFullFlag() == 0) one(story);
  } else {
    for (int32_t s = info.first; s <= info.last && MemFullFlag() == 0; ++s) one(static_cast<int16_t>(s));
  }
  CurStoryInfo().current = saved;
  if (MemFullFlag() != 0) NoteAlertStr(kScaleStoppedAlert, 0, true);
}

void UpdScaleAllDbs(WinRef window, bool recalcAll, int32_t scale) {
  WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return;
  // With a window given, only its database is updated, and the context used before is put back.
  if (window != nullptr) {
    WinRef back = EnterWindow(window);
    UpdScaleLabelsDims(recalcAll, scale, CurStoryInfo().current);
    StoreWinContext(window);
    if (back != window) {
      SetWinRebuild(ListWinKind(window), true, window);
      if (back != nullptr) LoadWinContext(back, false);
    }
    return;
  }
  EnterWindow(plan);
  // Each database gets its own scale here, not the scale argument, so the label step in
  // UpdScaleLabelsDims is skipped.
  UpdScaleLabelsDims(recalcAll, CurDrawScale().denom, CurStoryInfo().current);
  StoreWinContext(plan);
  SetWinRebuild(kFloorPlanWinKind, true, plan);
  ForEachSectionDb([recalcAll](int16_t id) { UpdScaleLabelsDims(recalcAll, CurDrawScale().denom, id); }, false, true);
}

void PurgeLayersAllDbs(int32_t count, tb::Handle layers) {
  WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr || layers == nullptr || count < 1) return;
  // The caller's count is cut to what the handle really holds, which keeps the copy below within
  // it.
  count = std::min(count, GetHdlSize(layers) / 2);
  std::vector<int16_t> list(static_cast<size_t>(count));
  if (count > 0) std::memcpy(list.data(), *layers, static_cast<size_t>(count) * 2);
  int16_t highest = 0;
  for (int16_t l : list) highest = std::max(highest, l);
  if (highest <= 0) return;
  // Leaves room for the highest layer as an index: layers 3 and 7 give a size of 9.
  int32_t size = int32_t{highest} + 2;
  tb::Handle flags = nullptr;
  if (NewHandleClearErr(&flags, size) != 0) return;
  for (int16_t l : list) {
    if (l >= 0) SetFlag(flags, l, true);
  }
  EnterWindow(plan);
  PurgeLayerElems(size, flags);
  ClearUndoLog();
  StoreWinContext(plan);
  ForEachSectionDb([size, flags](int16_t) { PurgeLayerElems(size, flags); }, true, false);
  // The section pass still uses this handle, so it may be released only now.
  KillHandle(&flags);
}

void UpdCompositeUsers(tb::Handle changed) {
  bool any = false;
  // Indexes 1 to 255 are checked first, so a set without changes ends before defaults, windows or
  // elements are touched.
  for (int32_t c = 1; c <= 255 && !any; ++c) any = IsFlagSet(changed, c);
  if (!any) return;
  int16_t defFill = DefaultFill();

  UpdDefaultsForComposites(reinterpret_cast<const uint8_t*>(*changed), GetHdlSize(changed), CompositeThickness,
                           defFill);

  WinRef plan = FindWin(kFloorPlanWinKind);
  WinRef front = FrontWin();
  // If the plan is already in front, or either window is missing, the loops work on the context
  // that is current.
  bool switched = plan != nullptr && front != nullptr && front != plan;
  if (switched) EnterWindow(plan);

  bool beeped = false;
  auto lostComposite = [&beeped]() {
    if (!beeped) Beep(1);
    beeped = true;
  };
  for (int32_t i = 1; i <= CountOf(kWallType); ++i) {
    Wall w;
    std::memcpy(&w, GetWallRec(i), sizeof w);
    int16_t c = ChangedComposite(w.fillInd, changed);
    if (w.head.state <= 0 || c == 0) continue;
    double t;
    bool rebuild = false;
    if (!CompositeThickness(c, &t)) {
      w.fillInd = defFill;
      lostComposite();
    } else if (std::fabs(t - w.thick) > kThickEps) {
      // The reference side stays where it was; the wall grows or shrinks on its other side.
      const double refDist = GetWallSideOffs(w.skinOrder, w.thick, w.offset);
      // refDist was taken with the old thickness, so it must be computed before this assignment.
      // The new offset is then derived from the same distance, which keeps the reference side in
      // place.
      w.thick = t;
      w.offset = GetWallSideOffsNeg(w.skinOrder, w.thick, refDist);
      rebuild = true;
    } else {
      continue;
    }
    SpinBusyCursor();
    // The outline is rebuilt by index, so the changed record has to be stored first.
    PutWallRec(i, &w);
    if (rebuild) RebuildWallOutline(i);
  }
  for (int32_t i = 1; i <= CountOf(kWall2Type); ++i) {
    Wall2 w;
    std::memcpy(&w, GetWall2Rec(i), sizeof w);
    int16_t c = ChangedComposite(w.fillInd, changed);
    if (w.head.state <= 0 || c == 0) continue;
    double t;
    bool rebuild = false;
    if (!CompositeThickness(c, &t)) {
      w.fillInd = defFill;
      lostComposite();
    } else if ((w.outlineKind == 0 || w.outlineKind == 1) &&
               (std::fabs(t - w.begThick) > kThickEps || std::fabs(t - w.endThick) > kThickEps)) {
      // A composite has one thickness: both ends of a band wall take it, the reference side
      // staying. A wall of a drawn outline keeps its own.
      const double refDist = GetWallSideOffs(w.refKind, w.begThick, w.begOffset);
      w.begThick = t;
      w.endThick = t;
      w.begOffset = GetWallSideOffsNeg(w.refKind, t, refDist);
      w.endOffset = w.begOffset;
      // Both ends now have the same thickness and offset, so an outline of kind 1 becomes kind 0
      // as well.
      w.outlineKind = 0;
      rebuild = true;
    } else {
      continue;
    }
    SpinBusyCursor();
    PutWall2Rec(i, &w);
    if (rebuild) RebuildWall2Outline(i);
  }
  for (int32_t i = 1; i <= CountOf(kCeilType); ++i) {
    Ceil s;
    std::memcpy(&s, GetCeilRec(i), sizeof s);
    int16_t c = ChangedComposite(s.poly.fillOrComp, changed);
    if (s.head.state <= 0 || c == 0) continue;
    double t;
    // Ceilings take the same decisions as walls, but without the beep and without an outline to
    // rebuild.
    if (!CompositeThickness(c, &t)) {
      s.poly.fillOrComp = defFill;
    } else if (std::fabs(t - s.thick) > kThickEps) {
      s.thick = t;
    } else {
      continue;
    }
    PutCeilRec(i, &s);
  }
  // Dimensions come last, after the walls they may refer to have their new outlines.
  StoryDims(1, 0, 0, CurDrawScale().denom, kNoStory);
  if (switched) {
    StoreWinContext(plan);
    SetWinRebuild(kFloorPlanWinKind, true, plan);
    LoadWinContext(front, false);
  }
}

void RunInAllDbs(void (*op)(void* context), void* context) {
  WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr || op == nullptr) return;
  WinRef before = EnterWindow(plan);
  // With no database window current before, the plan becomes the one to return to.
  if (before == nullptr) before = plan;
  op(context);
  StoreWinContext(plan);
  ForEachSectionDb([op, context](int16_t) { op(context); }, false, false);
  // The section pass ends with the front window's context, which need not be the one the caller
  // started from.
  WinRef now = DbWinRef();
  if (now != before) {
    if (now != nullptr) StoreWinContext(now);
    LoadWinContext(before, false);
  }
}
