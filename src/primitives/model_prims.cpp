#include "primitives/model_prims.h"

#include <vector>

#include "base/draw_modes.h"
#include "base/layer_checks.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/stories.h"
#include "primitives/prim_driver.h"
#include "views3d/view3d_state.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"

namespace {

constexpr Filter3D kDefaultFilter{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
Filter3D gFilter = kDefaultFilter;
ElemConverters gConverters{};
PrimBuildStats gStats{};
tb::WindowPtr gOutWindow = nullptr;
uint8_t gSelOnly = 0;
uint8_t gMarqueeOnly = 0;

// Progress phase texts of the type loops.
constexpr int16_t kPhaseWalls = 1, kPhaseObjects = 2, kPhaseSlabs = 3, kPhaseNewRoofs = 4, kPhaseOldRoofs = 5,
                  kPhaseColumns = 90;
constexpr int16_t kProgressDelayTicks = 600;
constexpr int16_t kHiddenLayerFlag = 1;
constexpr int16_t kBaseProgressLevels = 8;

// One element type of a pass: its table, the marks of the elements that take part (empty: all of
// them), its converter and the counter it adds to.
struct TypeLoop {
  ElemTypeCode type;
  int16_t phase;
  ElemConvProc conv;
  int32_t* counter;
  const char* seamName;  // recorded when the type has no converter
};

int32_t PlanCount(ElemTypeCode type) {
  const int32_t n = GetElemCount(type, nullptr, true);
  return n > 0 ? n : 0;
}

// A live record of the plan on a shown layer.
const ElemHead* LiveShownRec(ElemTypeCode type, int32_t index) {
  const ElemHead* rec = GetPlanElemRec(type, index, false);
  if (rec == nullptr || rec->state <= 0) return nullptr;
  // Locked layers are built like any other: only a hidden layer keeps its elements out.
  if ((GetLayerFlags(rec->layer) & kHiddenLayerFlag) != 0) return nullptr;
  return rec;
}

bool TypeSwitchedOn(ElemTypeCode type) {
  switch (type) {
    case kWallType:
    case kWall2Type:
    case kColuType: return gFilter.wallsColumns != 0;
    case kSymbType:
    case kLightType: return gFilter.objectsLamps != 0;
    case kCeilType: return gFilter.slabs != 0;
    case kOldRoofType:
    case kNewRoofType: return gFilter.roofs != 0;
    default: return false;
  }
}

constexpr ElemTypeCode kMarkedTypes[] = {kWallType, kWall2Type, kColuType, kSymbType, kLightType,
                                          kCeilType,  kOldRoofType, kNewRoofType};
constexpr int kMarkedTypeCount = sizeof kMarkedTypes / sizeof kMarkedTypes[0];

// Marks per type (index 1..count); a type without marks takes part whole.
struct PassMarks {
  std::vector<uint8_t> marks[kMarkedTypeCount];
  bool filtered = false;
  const std::vector<uint8_t>* For(ElemTypeCode type) const {
    if (!filtered) return nullptr;
    for (int i = 0; i < kMarkedTypeCount; ++i)
      if (kMarkedTypes[i] == type) return &marks[i];
    return nullptr;
  }
};

bool HasElemsToConvert() {
  if (gSelOnly || gMarqueeOnly) return true;
  const StoryInfo& info = PlanStoryInfo();
  if (info.last > info.first &&
      (gFilter.firstStory != info.current || gFilter.lastStory != info.current || gFilter.allStories != 0))
    return true;
  for (ElemTypeCode type : kMarkedTypes)
    if (TypeSwitchedOn(type) && PlanCount(type) > 0) return true;
  return false;
}

// Marks every live element on a shown layer whose story lies in the range, for the switched-on
// types; true when something is marked.
bool MarkElemsToConvert(PassMarks* pm) {
  pm->filtered = true;
  int16_t first = 0, last = 0;
  StoryRangeToConvert(&first, &last);
  bool any = false;
  for (int t = 0; t < kMarkedTypeCount; ++t) {
    const ElemTypeCode type = kMarkedTypes[t];
    const int32_t count = PlanCount(type);
    pm->marks[t].assign(static_cast<size_t>(count) + 1, 0);
    if (!TypeSwitchedOn(type)) continue;
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = LiveShownRec(type, i);
      if (rec == nullptr || rec->story < first || rec->story > last) continue;
      pm->marks[t][static_cast<size_t>(i)] = 1;
      any = true;
    }
  }
  return any;
}

void SendIntVar(int16_t index, int16_t value) {
  if (CurPrimDriver().PrimIntVar != nullptr) CurPrimDriver().PrimIntVar(index, value);
}
void SendLenVar(int16_t index, double value) {
  if (CurPrimDriver().PrimLenVar != nullptr) CurPrimDriver().PrimLenVar(index, value);
}

int16_t ClampToInt16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// The variables that describe the environment of the pass.
void SetEnvVars(int16_t varValue, int16_t mode) {
  const View3DWinState& view = View3DWin();
  SendIntVar(0, ClampToInt16(CurDrawScale().denom));
  SendIntVar(13, varValue);
  if (varValue >= 0) {
    SendIntVar(14, view.firstFrame);
    SendIntVar(15, view.lastFrame);
  }
  const ViewRec3D& proj = view.planViewRec;
  const double position[6] = {proj.eye.x, proj.eye.y, proj.eye.z, proj.target.x, proj.target.y, proj.target.z};
  for (int16_t i = 0; i < 6; ++i) SendLenVar(static_cast<int16_t>(36 + i), position[i]);
  SendIntVar(45, mode == 4 ? 4 : 3);
  // The project north angle belongs to the global settings, which keep none yet: 0.
  if (CurPrimDriver().PrimRealVar != nullptr) CurPrimDriver().PrimRealVar(46, 0.0);
}

void BeginPrimPass(int32_t context1, int32_t context2) {
  PrimConvState& conv = PrimConv();
  conv.arcResol = 36;
  for (double& v : conv.vars) v = 0;
  const PrimDriver& d = CurPrimDriver();
  if (d.PrimBegin != nullptr) d.PrimBegin(context1, context2);
  if (d.PrimElemInfo != nullptr) d.PrimElemInfo(0, 0, 0, 0);
  if (d.PrimLayer != nullptr) d.PrimLayer(0);
  if (d.PrimResol != nullptr) d.PrimResol(36);
}

// Converts the marked elements of one type. A type without a converter is left out of the model;
// the seam notes once per pass how many elements it left out.
void RunTypeLoop(const TypeLoop& loop, const PassMarks& pm) {
  PrimConvState& conv = PrimConv();
  const int32_t count = PlanCount(loop.type);
  const std::vector<uint8_t>* marks = pm.For(loop.type);
  NextProgressPhase(loop.phase, count);
  if (loop.conv == nullptr) {
    int32_t wanted = 0;
    for (int32_t i = 1; i <= count; ++i)
      if ((marks == nullptr || (*marks)[static_cast<size_t>(i)] != 0) && LiveShownRec(loop.type, i) != nullptr)
        ++wanted;
    if (wanted > 0) RecordStandInCall(loop.seamName, wanted);
    return;
  }
  for (int32_t i = 1; i <= count && conv.abort == 0; ++i) {
    if (CheckInterrupt(true)) {
      conv.abort = 1;
      break;
    }
    if (marks != nullptr && (static_cast<size_t>(i) >= marks->size() || (*marks)[static_cast<size_t>(i)] == 0))
      continue;
    if (LiveShownRec(loop.type, i) == nullptr) continue;
    StepProgress(i);
    if (!loop.conv(i)) {
      conv.abort = 1;
      break;
    }
    if (loop.counter != nullptr) ++*loop.counter;
  }
}

}  // namespace

Filter3D& Filter3DRec() { return gFilter; }
void ResetFilter3D() { gFilter = kDefaultFilter; }

void SetElemConverters(const ElemConverters* converters) {
  gConverters = converters != nullptr ? *converters : ElemConverters{};
}

const PrimBuildStats& GetPrimBuildStats() { return gStats; }

void SetPrimOutputWindow(tb::WindowPtr window) { gOutWindow = window; }
tb::WindowPtr GetPrimOutputWindow() { return gOutWindow; }

void StoryRangeToConvert(int16_t* first, int16_t* last) {
  const StoryInfo& info = PlanStoryInfo();
  int16_t lo = gFilter.firstStory, hi = gFilter.lastStory;
  if (lo < info.first || lo > info.last) lo = info.first;
  if (hi < info.first || hi > info.last) hi = info.last;
  if (gFilter.wholeModel != 0 || gFilter.allStories != 0) {
    lo = info.first;
    hi = info.last;
  } else if (gSelOnly != 0) {
    lo = hi = info.current;
  }
  *first = lo;
  *last = hi;
}

void ResetPrimPass() {
  gSelOnly = 0;
  gMarqueeOnly = 0;
  gOutWindow = nullptr;
  gStats = PrimBuildStats{};
  PrimConvState& conv = PrimConv();
  conv.xformCount = 0;
  conv.abort = 0;
  conv.lastStory = kNoLastStory;
}

void SendStoryVars(int16_t story) {
  PrimConvState& conv = PrimConv();
  if (story == conv.lastStory) return;
  const double level = GetStoryLevel(story);
  SendLenVar(1, level);
  SendLenVar(16, GetStoryLevel(static_cast<int16_t>(story + 1)) - level);
  conv.lastStory = story;
}

bool ConvElemPrims(tb::WindowPtr window, int16_t mode, int16_t varValue, int16_t flags, int32_t context1,
                   int32_t context2, int16_t titleIndex, int16_t extraLevels) {
  if (window == nullptr) window = FindWin(kWinKindPlan);
  if (window == nullptr) return false;
  PrimConvState& conv = PrimConv();
  const PrimDriver& d = CurPrimDriver();
  if (d.PrimBeginPass != nullptr)
    d.PrimBeginPass(nullptr, &conv.keptBodyCount, &conv.modelChangeStamp, gSelOnly, gMarqueeOnly);
  const bool filtered = (flags & kConvFiltered) != 0;
  if (filtered && !HasElemsToConvert()) return false;

  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  target = kTargetModelPrims;
  PassMarks marks;
  if (filtered && !MarkElemsToConvert(&marks)) {
    target = savedTarget;
    // An empty model window is still shown.
    if (d.PrimOpenWindow != nullptr) d.PrimOpenWindow(window, conv.keptBodyCount);
    return false;
  }
  if (d.PrimOpenWindow == nullptr || !d.PrimOpenWindow(window, conv.keptBodyCount)) {
    target = savedTarget;
    return false;
  }

  BeginPrimPass(context1, context2);
  SetEnvVars(varValue, mode);
  // The master scripts of the loaded libraries run in full builds; the library side is not there yet.
  if (conv.keptBodyCount < 1) RecordStandInCall("RunMasterScripts", mode);
  const bool ownProgress = !IsProgressRunning();
  if (ownProgress)
    StartProgress(titleIndex, static_cast<int16_t>(kBaseProgressLevels + extraLevels), kProgressDelayTicks);
  BeginInterruptible(true);

  // Doors and windows are converted through their walls; with no walls in the plan there are none
  // to convert, whatever the filter says.
  const TypeLoop loops[] = {
      {kWallType, kPhaseWalls, gConverters.convWall, &gStats.walls, "ConvWalls"},
      {kWall2Type, kPhaseWalls, gConverters.convWall2, &gStats.walls, "ConvWalls2"},
      {kSymbType, kPhaseObjects, gConverters.convObject, &gStats.libParts, "ConvObjects"},
      {kLightType, kPhaseObjects, gConverters.convLamp, &gStats.libParts, "ConvLamps"},
      {kColuType, kPhaseColumns, gConverters.convColumn, &gStats.columns, "ConvColumns"},
      {kCeilType, kPhaseSlabs, gConverters.convSlab, &gStats.slabs, "ConvSlabs"},
      {kNewRoofType, kPhaseNewRoofs, gConverters.convNewRoof, &gStats.newRoofs, "ConvNewRoofs"},
      {kOldRoofType, kPhaseOldRoofs, gConverters.convOldRoof, &gStats.oldRoofs, "ConvOldRoofs"},
  };
  for (const TypeLoop& loop : loops) {
    if (conv.abort != 0) break;
    RunTypeLoop(loop, marks);
  }
  if (d.PrimEnd != nullptr) d.PrimEnd();
  gStats.interrupted = IsInterrupted();
  EndInterruptible(true);
  if (ownProgress && extraLevels <= 0) StopProgress();
  target = savedTarget;
  return true;
}

tb::WindowPtr BuildModelPrims(int16_t mode, int16_t flags, int32_t context1, int32_t context2, int16_t varValue,
                              int16_t extraLevels) {
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr) return nullptr;
  ResetPrimPass();
  // The incremental build needs the element change log, which is not there yet: every build is a
  // full one.
  PrimConv().keptBodyCount = 0;
  if (!ConvElemPrims(plan, mode, varValue, flags, context1, context2, 17, extraLevels)) {
    // A filtered pass with nothing to convert still shows the empty model window it opened.
    return nullptr;
  }
  return gOutWindow;
}
