/*
 * Decides for each element whether it is drawn and hands it to the drawer registered for its type.
 * Start-up code fills the tables, the redraw looks drawers up in them, and a drawer calls
 * BeginElemDraw before it draws. That prologue finds the record where it lies in the element
 * table, tests its head, culls it against the view and only then copies it out. Runs of one type
 * share an ElemRunState, so that table, story and layer flags are not read again for each element.
 * The switches, tables and settings are file-wide state.
 */
#include "plandraw/draw_target.h"

#include <algorithm>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/drawn_box.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "shell/main_loop.h"

namespace {

uint8_t gScreenCode = 0;
uint8_t gRoomOrder = 0;
// Zero at load, so all groups are off until ResetMiniatureSwitches runs.
uint8_t gMiniSwitches[kMiniGroupCount];

// Both end codes count: 10 to 45 gives 36 slots, and type 12 uses slot 2.
constexpr int kTableSize = kLastElemType - kFirstElemType + 1;
ElemDrawer gDrawers[kTableSize] = {};
ElemRunDrawer gRunDrawers[kTableSize] = {};
PassDrawer gPassDrawers[kPassDrawerCount] = {};

bool InTargetTable(ElemTypeCode type) { return type >= kFirstElemType && type <= kLastElemType; }

}  // namespace

bool gUserBreak() { return IsUserBreak(); }
bool DrawingStopped() { return gOpAborted() != 0 || IsUserBreak(); }

bool ElemUserBreak() {
  static uint32_t tests = 0;
  // The counter is shared by all drawers, so the spacing of 16 holds across types. The count wraps
  // at a multiple of 16, which keeps the rhythm.
  if ((tests++ & 15u) != 0 && GetBreakInterval() >= 0) return false;
  return CheckUserBreak();
}
uint8_t& gScreenTarget() { return gScreenCode; }
uint8_t& gRoomFillOrder() { return gRoomOrder; }
void SetScreenTarget(int value) { gScreenCode = value >= 1 ? 1 : 0; }

uint8_t& MiniatureSwitch(MiniatureGroup group) {
  static uint8_t spare = 0;
  if (group < 0 || group >= kMiniGroupCount) {
    // Cleared on each bad request, so a value written through an earlier reference is not read
    // back by the next caller.
    spare = 0;
    return spare;
  }
  return gMiniSwitches[group];
}

void ResetMiniatureSwitches() {
  std::fill(std::begin(gMiniSwitches), std::end(gMiniSwitches), uint8_t{1});
  // Must follow the fill, which would switch the camera sets on again.
  gMiniSwitches[kMiniCamSets] = 0;
}

void ResetDrawTarget() {
  ResetDrawModes();
  gScreenCode = 0;
  gRoomOrder = 0;
  ResetMiniatureSwitches();
}

void SetElemDrawer(ElemTypeCode type, ElemDrawer drawer) {
  if (!InTargetTable(type)) return;
  gDrawers[type - kFirstElemType] = drawer;
  // A run drawer left from the former drawer would otherwise still be used for full runs.
  gRunDrawers[type - kFirstElemType] = nullptr;
}

void SetElemRunDrawer(ElemTypeCode type, ElemRunDrawer drawer) {
  if (InTargetTable(type)) gRunDrawers[type - kFirstElemType] = drawer;
}

ElemRunDrawer GetElemRunDrawer(ElemTypeCode type) {
  return InTargetTable(type) ? gRunDrawers[type - kFirstElemType] : nullptr;
}

ElemDrawer GetElemDrawer(ElemTypeCode type) {
  return InTargetTable(type) ? gDrawers[type - kFirstElemType] : nullptr;
}

void DrawElem(ElemTypeCode type, int32_t index, int16_t arg) {
  if (ElemDrawer drawer = GetElemDrawer(type)) drawer(index, arg);
}

void SetPassDrawer(PassDrawerSlot slot, PassDrawer drawer) {
  if (slot >= 0 && slot < kPassDrawerCount) gPassDrawers[slot] = drawer;
}

PassDrawer GetPassDrawer(PassDrawerSlot slot) {
  return slot >= 0 && slot < kPassDrawerCount ? gPassDrawers[slot] : nullptr;
}

void DrawPass(PassDrawerSlot slot, int16_t arg) {
  if (PassDrawer drawer = GetPassDrawer(slot)) drawer(arg);
}

void ClearDrawerTables() {
  std::fill(std::begin(gDrawers), std::end(gDrawers), nullptr);
  std::fill(std::begin(gRunDrawers), std::end(gRunDrawers), nullptr);
  std::fill(std::begin(gPassDrawers), std::end(gPassDrawers), nullptr);
}

namespace {

// The fields of an element's head that the prologue tests.
struct HeadFields {
  int8_t state = 0;
  int16_t layer = 0;
  int16_t story = 0;
};

HeadFields HeadOf(const ElemHead* live, int32_t tableSize) {
  HeadFields f;
  if (tableSize >= static_cast<int32_t>(sizeof(ElemHead))) {
    f.state = live->state;
    f.layer = live->layer;
    f.story = live->story;
  } else {
    // A record shorter than a head reads as zeros past its end.
    ElemHead head{};
    // The lower bound of 0 matters: a negative size turned into size_t would become a huge copy.
    std::memcpy(&head, live, static_cast<size_t>(std::max(tableSize, 0)));
    f.state = head.state;
    f.layer = head.layer;
    f.story = head.story;
  }
  return f;
}

}  // namespace

const ElemHead* ElemDrawHeadRead(ElemTypeCode type, int32_t index, ElemStoryFn storyTest, ElemRunState* run,
                                 int32_t* tableSize) {
  *tableSize = 0;
  const ElemHead* live = nullptr;
  // With a run the record is located by arithmetic on the table; without one, or when that finds
  // nothing, GetElemRecSized looks it up.
  if (run != nullptr) {
    if (!run->known) {
      // On failure known stays false, so the next element of the run tries again.
      if (!GetElemTableView(type, &run->table, &run->count, &run->recSize)) return nullptr;
      run->story = GetCurStory();
      // Read for the run's starting layer, 0, too: elements on that layer never trigger the lookup
      // below and rely on this flag.
      run->layerHidden = (GetLayerFlags(run->layer) & kLayerHidden) != 0;
      run->testHeads = gDrawTarget() != kTargetExport;
      run->known = true;
    }
    if (index >= 1 && index <= run->count && run->table != nullptr && *run->table != nullptr) {
      *tableSize = run->recSize;
      // Indexes are 1-based: with records of 100 bytes, index 3 starts at byte 200. The pointer
      // leads into the handle's block and holds only while that block stays where it is.
      live = reinterpret_cast<const ElemHead*>(*run->table + static_cast<size_t>(index - 1) * static_cast<size_t>(*tableSize));
    }
  }
  if (live == nullptr) live = GetElemRecSized(type, index, tableSize);
  if (live == nullptr) return nullptr;
  // The head is tested where the record lies: an element the tests skip is not copied. Bad indexes
  // give the zeroed dummy record, which the pen test skips.
  const HeadFields head = HeadOf(live, *tableSize);
  if (gDrawTarget() != kTargetExport) {
    if (head.state <= 0) return nullptr;
    bool hidden = false;
    int16_t story = 0;
    if (run == nullptr) {
      hidden = (GetLayerFlags(head.layer) & kLayerHidden) != 0;
      if (!hidden) story = GetCurStory();
    } else {
      // Flags are looked up only when the layer changes: layers 2, 2, 5, 2 after the starting 0
      // cost three lookups, not four.
      if (run->layer != head.layer) {
        run->layer = head.layer;
        run->layerHidden = (GetLayerFlags(head.layer) & kLayerHidden) != 0;
      }
      hidden = run->layerHidden;
      story = run->story;
    }
    if (hidden) return nullptr;
    // A given story test replaces the comparison with the element's own story; it does not add to
    // it.
    if (storyTest != nullptr ? !storyTest(index, story) : head.story != story) return nullptr;
  }
  return live;
}

bool BeginElemDraw(ElemTypeCode type, int32_t index, void* rec, int32_t recSize, ElemBoxFn boxOf,
                   ElemStoryFn storyTest, ElemRunState* run) {
  // The caller's buffer must hold at least a head; a smaller one is refused before the table is
  // read.
  if (rec == nullptr || recSize < static_cast<int32_t>(sizeof(ElemHead))) return false;
  int32_t tableSize = 0;
  const ElemHead* live = ElemDrawHead(type, index, storyTest, run, &tableSize);
  if (live == nullptr) return false;
  // Taken from the table record, because the cull may need the pen before anything has been
  // copied.
  const int8_t state = HeadOf(live, tableSize).state;
  // On the screen an element whose box (grown by its pen) lies outside the view is not drawn; its box
  // still joins the drawn box while recording.
  auto outsideView = [&](const void* from) {
    Box box{};
    if (!boxOf(from, &box)) return false;
    if (gRecording() != 0 && gRemoving() == 0) AddToDrawnBox(&box);
    // Pen pixels times the window scale give model units: 3 pixels at a scale of 0.5 widen the box
    // by 1.5 on each side.
    const double grow = GetPenPixWidth(state) * WinScaleX();
    const Box wide{box.xMin - grow, box.yMin - grow, box.xMax + grow, box.yMax + grow};
    const Box view = GetVisibleModelBox();
    return IsBoxOutside(&wide, &view);
  };
  // The test for boxOf here is what lets outsideView call it without a check of its own.
  const bool cull = boxOf != nullptr && gPlotPass() == 0 && IsScreenTarget();
  // A record the table holds whole is culled where it lies, so that one outside the view is not copied.
  const bool whole = tableSize >= recSize;
  if (cull && whole && outsideView(live)) return false;
  // With a buffer of 120 bytes and a table record of 100, 100 are copied and the last 20 zeroed.
  const int32_t copied = std::min(recSize, tableSize);
  std::memcpy(rec, live, static_cast<size_t>(copied));
  if (copied < recSize) std::memset(static_cast<char*>(rec) + copied, 0, static_cast<size_t>(recSize - copied));
  // A shorter table record is tested only now, since boxOf may read fields that exist only in the
  // zero-filled copy. Just one of the two cull tests runs, so the box joins the drawn box once.
  if (cull && !whole && outsideView(rec)) return false;

  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQBegGroup(type, rec);

  if (ElemUserBreak()) {
    gDrawInterrupted() = 1;
    return false;
  }

  if (gPlotPass() != 0 && !GetPlotSinks().activePen(state, 0.0)) return false;
  return true;
}
