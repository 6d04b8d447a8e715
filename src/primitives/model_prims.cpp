#include "primitives/model_prims.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_build_state.h"
#include "M/store/model_store.h"
#include "base/date_texts.h"
#include "base/draw_modes.h"
#include "base/memory_blocks.h"
#include "base/layer_checks.h"
#include "base/number_texts.h"
#include "base/report_lines.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "base/user_break.h"
#include "database/change_notify.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "geom/wall_geometry.h"
#include "dialogs/alerts.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "primitives/conv_columns.h"
#include "primitives/conv_old_roofs.h"
#include "primitives/conv_roofs.h"
#include "primitives/conv_slabs.h"
#include "primitives/opening_conversion.h"
#include "platform/toolbox/memory.h"
#include "primitives/prim_driver.h"
#include "primitives/wall_conversion.h"
#include "script/debugger.h"
#include "script/interpreter.h"
#include "tools/area_tests.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "views3d/view3d_state.h"
#include "database/window_services.h"
#include "windows/progress_win.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "M/store/view3d_access.h"

namespace {

constexpr Filter3D kDefaultFilter{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
Filter3D gFilter = kDefaultFilter;

int16_t LogStoppedMode() { return 0; }
int16_t LogNoReset(bool) { return 0; }
bool LogChangedAlways(int32_t, int64_t) { return true; }
int32_t LogCannotDrop(int32_t, int64_t, std::vector<int32_t>*) { return -1111; }
bool LogNoRecheck(int32_t, int64_t) { return false; }
constexpr ModelChangeLogHooks kNoChangeLog{LogStoppedMode, LogNoReset, LogChangedAlways, LogCannotDrop, LogNoRecheck};
ModelChangeLogHooks gLogHooks = kNoChangeLog;

// The build state a pass of the plan's 3D model stores with the model, and reads back to decide
// whether the next pass may keep the model's bodies.
struct ModelBuildStateRec {
  int16_t lead, status;
  Filter3D filter;
  Box box;
  uint8_t flagBytes[3];
};
// Build states: no valid model window, the whole model, a story range, the selection (also an
// interrupted pass), the marquee.
// The model's status slots of a cut by planes and of a section.
constexpr int16_t kModelCutSlot = 5, kModelSectionSlot = 6;
constexpr int16_t kStateNoWindow = 0, kStateWhole = 1, kStateStories = 2, kStateSelection = 3, kStateMarquee = 4;

bool ConvObjectElem(int32_t index) {
  ConvObject(index, 3);
  return true;
}
bool ConvLampElem(int32_t index) {
  ConvObject(index, 4);
  return true;
}

// The program's converters; the element types without one are left out of the model.
constexpr ElemConverters kOwnConverters{ConvWall,     nullptr,         ConvColumnElem,  ConvObjectElem,
                                        ConvLampElem, ConvSlabElem,    ConvNewRoofElem, ConvOldRoofElem};
ElemConverters gConverters = kOwnConverters;
PrimBuildStats gStats{};
tb::WindowPtr gOutWindow = nullptr;
uint8_t gSelOnly = 0;
uint8_t gMarqueeOnly = 0;
AreaShape gMarquee{};
std::vector<Coord> gMarqueePoints;
int32_t gStartTime = 0;
// What BeginPrimTarget saved.
uint8_t gSavedTarget = 0;
SelFlags gSavedSelFlags{};
bool gMarksDetached = false;

// Progress phase texts of the type loops.
constexpr int16_t kPhaseWalls = 1, kPhaseObjects = 2, kPhaseSlabs = 3, kPhaseNewRoofs = 4, kPhaseOldRoofs = 5,
                  kPhaseColumns = 90, kPhaseDoors = 55, kPhaseWindows = 56;
constexpr int16_t kProgressDelayTicks = 600;
constexpr int16_t kHiddenLayerFlag = 1;
// The phases of a pass: walls (both kinds), doors, windows, objects and lamps, columns, slabs,
// pivot-line roofs, stacked-level roofs.
constexpr int16_t kBaseProgressLevels = 8;
constexpr int16_t kMasterNameList = 2008, kMasterNameItem = 9;
constexpr int16_t kStatsList = 2015;
constexpr int32_t kSlowPassSeconds = 60;
constexpr int16_t kCutPlaneKind = 16;
// The 3D view option bit that switches the plan's cutting-plane elements on.
constexpr uint16_t kViewCutPlanesBit = 0x400;

struct TypeLoop {
  ElemTypeCode type;
  int16_t phase;
  ElemConvProc conv;
  int32_t* counter;
  const char* seamName;  // noted when the type has no converter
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

// Marks per type (index 1..count); without marks every element of the type takes part.
struct PassMarks {
  std::vector<uint8_t> marks[kMarkedTypeCount];
  bool filtered = false;
  std::vector<uint8_t>* For(ElemTypeCode type) {
    if (!filtered) return nullptr;
    for (int i = 0; i < kMarkedTypeCount; ++i)
      if (kMarkedTypes[i] == type) return &marks[i];
    return nullptr;
  }
  void Start() {
    filtered = true;
    for (int t = 0; t < kMarkedTypeCount; ++t) marks[t].assign(static_cast<size_t>(PlanCount(kMarkedTypes[t])) + 1, 0);
  }
  bool Mark(ElemTypeCode type, int32_t index) {
    std::vector<uint8_t>* m = For(type);
    if (m == nullptr || index < 1 || static_cast<size_t>(index) >= m->size()) return false;
    (*m)[static_cast<size_t>(index)] = 1;
    return true;
  }
  bool Any() const {
    for (const auto& m : marks)
      for (uint8_t b : m)
        if (b != 0) return true;
    return false;
  }
};
PassMarks gMarks;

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

// The element lies in the marquee (mode 3: none of its points outside) or, when the marquee cuts,
// touches it (mode 1).
bool ElemInMarquee(ElemTypeCode type, int32_t index, const ElemHead* rec) {
  const int16_t mode = gFilter.marqueeCuts != 0 ? kAreaModeOverlap : kAreaModeOutside;
  bool hit = false;
  switch (type) {
    case kWallType: hit = WallHitsArea(reinterpret_cast<const Wall*>(rec), &gMarquee, mode); break;
    case kWall2Type: hit = Wall2HitsArea(reinterpret_cast<const Wall2*>(rec), &gMarquee, mode); break;
    case kColuType: hit = ColuHitsArea(reinterpret_cast<const Colu*>(rec), &gMarquee, mode); break;
    case kSymbType: hit = LibElemHitsArea(mode, &gMarquee, index, 3); break;
    case kLightType: hit = LibElemHitsArea(mode, &gMarquee, index, 4); break;
    case kCeilType: {
      const Ceil* c = reinterpret_cast<const Ceil*>(rec);
      Box3D b = c->box3D;
      const Coord pts[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
      hit = ElemHitsSelRect(mode, 4, pts, &gMarquee);
      break;
    }
    default: {
      // Roofs: their 3D box in the plan.
      Box3D b{};
      std::memcpy(&b, reinterpret_cast<const char*>(rec) + 64, sizeof b);
      const Coord pts[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
      hit = ElemHitsSelRect(mode, 4, pts, &gMarquee);
      break;
    }
  }
  return mode == kAreaModeOverlap ? hit : !hit;
}

// The element table of a selection item kind: windows and doors in either of their roles too.
ElemTypeCode SelItemType(uint8_t kind) {
  switch (kind) {
    case 4: case 5: return kWindType;
    case 7: case 8: return kDoorType;
    case 14: return kOldRoofType;
    case 17: return kNewRoofType;
    default: return ItemRefType(kind);
  }
}

void MarkWallOfOpening(ElemTypeCode type, int32_t index) {
  const int32_t wall = GetOpeningWallCtx(index, type == kDoorType ? 1 : 2);
  if (wall > 0) gMarks.Mark(kWallType, wall);
}

// Marks what the pass converts; true when something is marked.
bool MarkElemsToConvert() {
  gMarks = PassMarks{};
  gMarks.Start();
  int16_t first = 0, last = 0;
  StoryRangeToConvert(&first, &last);
  if (gSelOnly != 0) {
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      SelItem item{};
      if (!GetSelItem(pos, &item) || item.kind == 0) continue;
      const ElemTypeCode type = SelItemType(item.kind);
      if (type == kWindType || type == kDoorType) {
        // Openings are converted through their walls: the wall with all its openings.
        MarkWallOfOpening(type, item.index);
      } else if (LiveShownRec(type, item.index) != nullptr) {
        gMarks.Mark(type, item.index);
      }
    }
    return gMarks.Any();
  }
  for (int t = 0; t < kMarkedTypeCount; ++t) {
    const ElemTypeCode type = kMarkedTypes[t];
    if (!TypeSwitchedOn(type)) continue;
    const int32_t count = PlanCount(type);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = LiveShownRec(type, i);
      if (rec == nullptr || rec->story < first || rec->story > last) continue;
      if (gMarqueeOnly != 0 && !ElemInMarquee(type, i, rec)) continue;
      gMarks.Mark(type, i);
    }
  }
  return gMarks.Any();
}

int16_t ClampToInt16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// The variables that describe the environment of the pass.
void SetEnvVars(int16_t varValue, int16_t mode) {
  const View3DWinState& view = View3DWin();
  SendIntVarPrim(0, ClampToInt16(CurDrawScale().denom));
  SendIntVarPrim(13, varValue);
  if (varValue >= 0) {
    SendIntVarPrim(14, view.firstFrame);
    SendIntVarPrim(15, view.lastFrame);
  }
  const Proj3DSettings& proj = view.planViewRec;
  const double position[6] = {proj.viewPoint.x, proj.viewPoint.y, proj.viewPoint.z, proj.targetPoint.x, proj.targetPoint.y, proj.targetPoint.z};
  for (int16_t i = 0; i < 6; ++i) SendLenVarPrim(static_cast<int16_t>(36 + i), position[i]);
  // The caller's mode holds: 4 for a pass into a given window, 3 for every other.
  SendIntVarPrim(45, mode == 4 ? 4 : 3);
  double north = 0.0;
  GetNorthAngle(&north);
  SendRealVarPrim(46, north);
}

void BeginPrimPass(int32_t context1, int32_t context2) {
  gArcResol = 36;
  for (double& v : PrimConv().vars) v = 0;
  CallPrim(&PrimDriver::PrimBegin, context1, context2);
  CallPrim(&PrimDriver::PrimElemInfo, static_cast<int16_t>(0), 0, 0, 0);
  CallPrim(&PrimDriver::PrimLayer, static_cast<int16_t>(0));
  CallPrim(&PrimDriver::PrimResol, static_cast<int32_t>(36));
  SetAlertShown(false);
}

bool SameTitle(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The master scripts of the loaded libraries, in library order, each as a body of its own. A runaway
// script stops under the engine's statement budget with a report line; the pass goes on.
void RunMasterScripts() {
  char name[256] = {};
  if (!GetIndStr(name, kMasterNameList, kMasterNameItem) || name[0] == 0) std::snprintf(name, sizeof name, "MASTER_QZL");
  const int32_t parts = CountLoadedLibParts();
  for (int32_t i = 1; i <= parts && gPrimAbort == 0; ++i) {
    LoadedLibPartInfo info{};
    if (!GetLoadedLibPart(i, &info) || !SameTitle(info.title, name)) continue;
    double* vars = PrimConv().vars;
    for (int k = 0; k < kPrimGlobalVars; ++k) vars[k] = 0;
    vars[45] = 3;
    CallPrim(&PrimDriver::PrimBodyOpen);
    if (RunLibPartModel3D(i, nullptr, vars, nullptr, 1, 0, 0, info.title, nullptr) != 0 &&
        GetLastQZLErrorId() == kErrBudgetSpent) {
      char line[320];
      std::snprintf(line, sizeof line, "Master script of %s stopped: it ran too long", info.title);
      PutReportLine(line);
    }
    CallPrim(&PrimDriver::PrimBodyClose);
  }
}

// Converts the marked elements of one type; the progress step of an element is stepBase plus its
// index. A type without a converter is left out of the model; the seam notes once per pass how many
// elements it left out.
void RunTypeLoop(const TypeLoop& loop, int32_t stepBase) {
  const int32_t count = PlanCount(loop.type);
  const std::vector<uint8_t>* marks = gMarks.For(loop.type);
  auto marked = [marks](int32_t i) {
    return marks == nullptr || (static_cast<size_t>(i) < marks->size() && (*marks)[static_cast<size_t>(i)] != 0);
  };
  if (loop.conv == nullptr) {
    int32_t wanted = 0;
    for (int32_t i = 1; i <= count; ++i)
      if (marked(i) && LiveShownRec(loop.type, i) != nullptr) ++wanted;
    if (wanted > 0) RecordStandInCall(loop.seamName, wanted);
    return;
  }
  for (int32_t i = 1; i <= count && gPrimAbort == 0; ++i) {
    if (CheckInterrupt(true)) {
      gPrimAbort = 1;
      break;
    }
    if (!marked(i)) continue;
    const ElemHead* rec = LiveShownRec(loop.type, i);
    if (rec == nullptr || SkipUnchangedElem(rec->unId)) continue;
    StepProgress(stepBase + i);
    if (!loop.conv(i)) {
      gPrimAbort = 1;
      break;
    }
    if (loop.counter != nullptr) ++*loop.counter;
  }
}

// One progress phase for the loops of the types that share it (the walls of both kinds; objects and
// lamps), with the phase text of the first and the elements of them all as its steps: the pass goes
// through exactly the phases its progress was started with.
void RunPhaseLoops(std::initializer_list<TypeLoop> loops) {
  int32_t total = 0;
  for (const TypeLoop& loop : loops) total += PlanCount(loop.type);
  NextProgressPhase(loops.begin()->phase, total);
  int32_t stepBase = 0;
  for (const TypeLoop& loop : loops) {
    if (gPrimAbort != 0) break;
    RunTypeLoop(loop, stepBase);
    stepBase += PlanCount(loop.type);
  }
}

// Doors and windows through their walls: the walls marked for the pass (every wall without marks).
void RunOpeningLoop(int16_t kind, bool wanted) {
  const int32_t walls = PlanCount(kWallType);
  if (!wanted || walls == 0) {
    NextProgressPhase(kind == kOwnerDoor ? kPhaseDoors : kPhaseWindows, walls);
    return;
  }
  const std::vector<uint8_t>* marks = gMarks.For(kWallType);
  ConvOpenings(kind, marks != nullptr ? marks->data() : nullptr,
               marks != nullptr ? static_cast<int32_t>(marks->size()) : 0);
}

std::vector<Coord> ShapeCorners(const AreaShape& area) {
  std::vector<Coord> pts;
  if (area.kind == 0) {
    if (area.points == nullptr || *area.points == nullptr || area.count < 1) return pts;
    const int32_t have = GetHdlSize(area.points) / static_cast<int32_t>(sizeof(Coord));
    const int32_t n = area.count < have ? area.count : have;
    pts.resize(static_cast<size_t>(n));
    std::memcpy(pts.data(), *area.points, static_cast<size_t>(n) * sizeof(Coord));
    return pts;
  }
  const Box& b = area.box;
  pts = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  if (area.kind == 2) {
    const double c = std::cos(area.angle), s = std::sin(area.angle);
    for (Coord& p : pts) p = Coord{c * p.x - s * p.y, s * p.x + c * p.y};
  }
  return pts;
}

// The bounding box of the points (all zero for none).
Box CornersBox(const std::vector<Coord>& pts) {
  if (pts.empty()) return Box{0, 0, 0, 0};
  Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const Coord& p : pts) {
    b.xMin = std::min(b.xMin, p.x);
    b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x);
    b.yMax = std::max(b.yMax, p.y);
  }
  return b;
}

// One plane per edge of a counter-clockwise convex ring, facing out of it.
std::vector<MarqueeCutPlane> RingPlanes(const std::vector<Coord>& ring) {
  std::vector<MarqueeCutPlane> planes;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const Coord p = ring[i], q = ring[(i + 1) % n];
    const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
    if (len < 0.0001) continue;
    const double a = dy / len, b = -dx / len;
    planes.push_back({kCutPlaneKind, 1, 1, a, b, 0.0, a * p.x + b * p.y});
  }
  return planes;
}

double SignedArea(const std::vector<Coord>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Coord a = p[i], b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

// The plan window's database context for the length of a pass when another window's is current; the
// other window's context comes back on every exit.
class PlanPassContext {
 public:
  explicit PlanPassContext(tb::WindowPtr plan) : entered_(plan != nullptr && EnterPlanWinContext() == 0) {}
  ~PlanPassContext() {
    if (entered_) LeavePlanWinContext();
  }
  PlanPassContext(const PlanPassContext&) = delete;
  PlanPassContext& operator=(const PlanPassContext&) = delete;

 private:
  bool entered_;
};

double Cross(Coord o, Coord a, Coord b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The log allows an incremental pass: the model's bodies are kept (gKeptBodyCount, with the stamp of
// the build that made them in gModelChangeStamp) unless the stored build state is another model's,
// was made with another 3D filter, by the selection or the marquee or interrupted, or the pass itself
// takes only the selection or the marquee (withPassTests); or when the model was cut after its build;
// or when dropped bodies fill half the model already (a full build packs it again); or when an
// element of the kept bodies is gone.
void KeepModelBodies(bool withPassTests) {
  ModelBuildStateRec state{};
  int32_t length = static_cast<int32_t>(sizeof state);
  const int64_t stamp = GetModelBuildState(&state, &length);
  const int32_t bodies = GetBodyNum();
  // The stored state is the last build's, of whichever model: it must be this model's.
  if (stamp == 0 || stamp != m3d::GetModelStamp() || bodies < 1) return;
  if (length < static_cast<int32_t>(offsetof(ModelBuildStateRec, filter) + sizeof(Filter3D))) return;
  if (std::memcmp(&state.filter, &gFilter, sizeof gFilter) != 0) return;
  if (state.status != kStateWhole && state.status != kStateStories) return;
  if (withPassTests && (gSelOnly != 0 || gMarqueeOnly != 0)) return;
  // A model cut by planes or by a section after its build holds cut bodies, not the elements' own.
  if (m3d::IsSlotPresent(kModelCutSlot) || m3d::IsSlotPresent(kModelSectionSlot)) return;
  int32_t dropped = 0;
  for (int32_t i = 1; i <= bodies; ++i) {
    ModelBody* b = nullptr;
    if ((GetBody(&b, i)->status & kBodyDeleted) != 0) ++dropped;
  }
  if (2 * dropped > bodies) return;
  if (!gLogHooks.recheck(bodies, stamp)) return;
  gKeptBodyCount = bodies;
  gModelChangeStamp = stamp;
}

}  // namespace

Filter3D& Filter3DRec() { return gFilter; }
void ResetFilter3D() { gFilter = kDefaultFilter; }

void SetModelChangeLogHooks(const ModelChangeLogHooks& hooks) {
  gLogHooks.mode = hooks.mode != nullptr ? hooks.mode : kNoChangeLog.mode;
  gLogHooks.reset = hooks.reset != nullptr ? hooks.reset : kNoChangeLog.reset;
  gLogHooks.changedSince = hooks.changedSince != nullptr ? hooks.changedSince : kNoChangeLog.changedSince;
  gLogHooks.dropChanged = hooks.dropChanged != nullptr ? hooks.dropChanged : kNoChangeLog.dropChanged;
  gLogHooks.recheck = hooks.recheck != nullptr ? hooks.recheck : kNoChangeLog.recheck;
}

const ModelChangeLogHooks& GetModelChangeLogHooks() { return gLogHooks; }

bool SkipUnchangedElem(int32_t unId) {
  return gKeptBodyCount >= 1 && !gLogHooks.changedSince(unId, gModelChangeStamp);
}

void SetElemConverters(const ElemConverters* converters) {
  gConverters = converters != nullptr ? *converters : kOwnConverters;
}

const PrimBuildStats& GetPrimBuildStats() { return gStats; }
PrimBuildStats& PrimStatsForPass() { return gStats; }

void SetPrimOutputWindow(tb::WindowPtr window) { gOutWindow = window; }
tb::WindowPtr GetPrimOutputWindow() { return gOutWindow; }
bool PassIsSelectionOnly() { return gSelOnly != 0; }
bool PassIsMarqueeOnly() { return gMarqueeOnly != 0; }

bool MarqueeBoundsPass(Box* bounds) {
  const MarqueeRec& m = CurMarquee();
  // Drawn as the input tools see it (the marquee stays drawn while the 3D window is in front).
  const bool drawn = IsMarqueeDrawn() && m.area.kind <= 2 && (m.area.kind != 0 || m.area.count >= 3);
  if (ToolCode() != kMarqueeTool || !drawn) return false;
  if (bounds != nullptr) *bounds = CornersBox(ShapeCorners(m.area));
  return true;
}

void NoteModelBuiltWith(bool built) {
  ModelBuiltWith& b = View3DWin().builtWith;
  const int16_t method = b.drawMethod;
  b = ModelBuiltWith{};
  b.drawMethod = method;
  if (!built) return;  // no model: the next update builds one
  // The model just built is the one asked for: it is out of date no longer, until the floor plan
  // changes again.
  View3DWin().model3DStale = 0;
  View3DWin().builtPlanSerial = FloorPlanChangeSerial();
  if (gFilter.wholeModel != 0) b.contentsMode = kBuiltWholeModel;
  else if (gSelOnly != 0) b.contentsMode = kBuiltSelection;
  else if (gMarqueeOnly != 0) b.contentsMode = kBuiltMarquee;
  else b.contentsMode = kBuiltStoryRange;
  b.firstStory = gFilter.firstStory;
  b.lastStory = gFilter.lastStory;
  b.wholeModel = gFilter.wholeModel;
  b.areaByte = gFilter.marqueeCuts;
  const uint8_t switches[5] = {gFilter.wallsColumns, gFilter.objectsLamps, gFilter.slabs, gFilter.roofs,
                               gFilter.doorsWindows};
  std::memcpy(b.switches, switches, sizeof switches);
  if (gMarqueeOnly != 0) {
    const Box box = CornersBox(gMarquee.kind == 0 ? gMarqueePoints : ShapeCorners(gMarquee));
    const double area[4] = {box.xMin, box.yMin, box.xMax, box.yMax};
    std::memcpy(b.area, area, sizeof area);
  }
  // An interrupted model is incomplete: the next update builds it again, whatever it held.
  if (gStats.interrupted) {
    b.contentsMode = kBuiltSelection;
    b.forceRebuild = 1;
  }
}

void StoryRangeToConvert(int16_t* first, int16_t* last) {
  const StoryInfo& info = PlanStoryInfo();
  int16_t lo = gFilter.firstStory, hi = gFilter.lastStory;
  if (lo < info.first || lo > info.last) lo = info.first;
  if (hi < info.first || hi > info.last) hi = info.last;
  if (gFilter.wholeModel != 0 || gFilter.allStories != 0) {
    lo = info.first;
    hi = info.last;
  }
  if (gFilter.wholeModel == 0 && gSelOnly != 0) lo = hi = info.current;
  *first = lo;
  *last = hi;
}

void ResetPrimPass() {
  gSelOnly = 0;
  gMarqueeOnly = 0;
  gOutWindow = nullptr;
  gStats = PrimBuildStats{};
  gStartTime = GetTime();
  gXformCount = 0;
  gPrimAbort = 0;
  gLastStory = kNoLastStory;
  PrimConv().instanceError = 0;
}

void ResetPrimSession() {
  ResetPrimPass();
  for (double& v : PrimConv().vars) v = 0;
  SetAlertShown(false);
  BeginPrimTarget(0);
}

void BeginPrimTarget(int16_t flags) {
  gSavedTarget = gDrawTarget();
  SaveSelFlags(&gSavedSelFlags);
  gMarksDetached = (flags & kConvKeepMarks) == 0;
  if (gMarksDetached) {
    for (ElemTypeCode type : kMarkedTypes) {
      const int slot = SelFlagSlotOfType(type);
      if (slot >= 0) CurSelFlags().flags[slot] = nullptr;
    }
  }
}

void DisposeSelMarks() {
  for (std::vector<uint8_t>& m : gMarks.marks) std::vector<uint8_t>().swap(m);
  gMarks.filtered = false;
}

void EndPrimTarget(int16_t flags) {
  if ((flags & 1) != 0) DisposeSelMarks();
  gDrawTarget() = gSavedTarget;
  RestoreSelFlags(gSavedSelFlags);
  gMarksDetached = false;
}

bool SelHasConstrElems() {
  // The plan window's selection, whichever window's context is current (a section or 3D window in
  // front keeps a selection of its own).
  PlanViewInfo info{};
  if (!GetPlanViewInfo(&info)) return false;
  for (int32_t pos = 1; pos <= info.selCount; ++pos) {
    SelItem item{};
    if (!GetPlanSelItem(info, pos, &item)) continue;
    switch (item.kind) {
      case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 10: case 11: case 12: case 13: case 14:
      case 15: case 16: case 17: case 39: case 52:
        return true;
      default: break;
    }
  }
  return false;
}

void SendStoryVars(int16_t story) {
  if (story == gLastStory) return;
  const double level = GetStoryLevel(story);
  SendLenVarPrim(1, level);
  SendLenVarPrim(16, GetStoryLevel(static_cast<int16_t>(story + 1)) - level);
  gLastStory = story;
}

bool ConvexMarqueePoly(const Coord* points, int32_t n, std::vector<Coord>* out) {
  out->clear();
  if (points == nullptr || n < 3) return false;
  std::vector<Coord> p(points, points + n);
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  size_t start = 0;
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i].x > p[start].x) start = i;
  std::vector<Coord> ring;
  for (size_t k = 0; k < p.size(); ++k) {
    const Coord q = p[(start + k) % p.size()];
    if (!ring.empty() && std::hypot(q.x - ring.back().x, q.y - ring.back().y) < 0.0001) continue;
    ring.push_back(q);
  }
  if (ring.size() > 1 && std::hypot(ring.back().x - ring[0].x, ring.back().y - ring[0].y) <= 0.0002) ring.pop_back();
  // A point is kept when the walk turns left there (a counter-clockwise ring); a reflex point, or one
  // on a straight run, is dropped. Dropping may make its neighbour reflex: walk again until stable.
  bool dropped = true;
  for (int pass = 0; dropped && ring.size() >= 3 && pass < n + 1; ++pass) {
    dropped = false;
    std::vector<Coord> kept;
    for (size_t i = 0; i < ring.size(); ++i) {
      const Coord prev = kept.empty() ? ring.back() : kept.back();
      const Coord next = ring[(i + 1) % ring.size()];
      if (Cross(prev, ring[i], next) > 1e-12) kept.push_back(ring[i]);
      else dropped = true;
    }
    ring.swap(kept);
  }
  if (ring.size() < 3) return false;
  *out = ring;
  return true;
}

std::vector<MarqueeCutPlane> MarqueePlanes(const AreaShape& area) {
  if (area.kind > 2) return {};
  std::vector<Coord> pts = ShapeCorners(area);
  if (pts.size() < 3) return {};
  if (area.kind == 0) {
    std::vector<Coord> ring;
    if (!ConvexMarqueePoly(pts.data(), static_cast<int32_t>(pts.size()), &ring)) return {};
    return RingPlanes(ring);
  }
  if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
  return RingPlanes(pts);
}

std::vector<MarqueeCutPlane> BuildMarqueeCutPlanes() {
  if (gMarqueeOnly == 0 || gFilter.marqueeCuts == 0) return {};
  return MarqueePlanes(gMarquee);
}

void ReportBuildStats(int16_t option, int32_t startTime, bool interrupted, const PrimBuildStats& s,
                      const char* docName) {
  const int32_t took = GetTime() - startTime;
  if (option <= 0 && took < kSlowPassSeconds) return;
  char head[256] = {};
  if (!GetIndStr(head, kStatsList, 1) || head[0] == 0) std::snprintf(head, sizeof head, "3D model of");
  char line[512];
  std::snprintf(line, sizeof line, "%s %s: %d s%s", head, docName != nullptr ? docName : "", static_cast<int>(took),
                interrupted ? " (interrupted)" : "");
  PutReportLine(line);
  std::snprintf(line, sizeof line,
                "walls %d, library parts %d, columns %d, slabs %d, pivot-line roofs %d, stacked-level roofs %d",
                static_cast<int>(s.walls), static_cast<int>(s.libParts), static_cast<int>(s.columns),
                static_cast<int>(s.slabs), static_cast<int>(s.newRoofs), static_cast<int>(s.oldRoofs));
  PutReportLine(line);
}

bool ConvElemPrims(tb::WindowPtr window, int16_t mode, int16_t varValue, int16_t flags, int32_t context1,
                   int32_t context2, int16_t titleIndex, int16_t extraLevels, std::vector<int32_t>* changedIds) {
  if (window == nullptr) window = FindWin(kWinKindPlan);
  if (window == nullptr) return false;
  CallPrim(&PrimDriver::PrimBeginPass, changedIds, &gKeptBodyCount, &gModelChangeStamp, gSelOnly, gMarqueeOnly);
  const bool filtered = (flags & kConvFiltered) != 0;
  if (filtered && !HasElemsToConvert()) return false;

  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  target = kTargetModelPrims;
  gMarks = PassMarks{};
  if (filtered && !MarkElemsToConvert()) {
    target = savedTarget;
    // An empty model window is still shown.
    CallPrim(&PrimDriver::PrimOpenWindow, static_cast<void*>(window), gKeptBodyCount);
    return false;
  }
  const PrimDriver& d = CurPrimDriver();
  if (d.PrimOpenWindow != nullptr && !d.PrimOpenWindow(window, gKeptBodyCount)) {
    target = savedTarget;
    return false;
  }
  int16_t levels = extraLevels;
  if ((flags & kConvCutModel) != 0 && gMarqueeOnly != 0 && gFilter.marqueeCuts != 0) ++levels;

  BeginPrimPass(context1, context2);
  SetEnvVars(varValue, mode);
  if (gKeptBodyCount < 1) RunMasterScripts();
  const bool ownProgress = !IsProgressRunning();
  if (ownProgress) StartProgress(titleIndex, static_cast<int16_t>(kBaseProgressLevels + levels), kProgressDelayTicks);
  BeginInterruptible(true);

  std::vector<MarqueeCutPlane> planes;
  if (filtered) planes = BuildMarqueeCutPlanes();
  int32_t sent = 0;
  if ((flags & kConvSendCuts) != 0) {
    for (const MarqueeCutPlane& p : planes) {
      CallPrim(&PrimDriver::PrimCutPlane, p.pen, p.material, p.a, p.b, p.c, p.d);
      ++sent;
    }
  }

  // Doors and windows are converted through their walls; with no walls in the plan there are none
  // to convert, whatever the filter says.
  const bool openings = !filtered || gFilter.wholeModel != 0 || gFilter.doorsWindows != 0;
  BeginWallLines();
  if (gPrimAbort == 0)
    RunPhaseLoops({{kWallType, kPhaseWalls, gConverters.convWall, &gStats.walls, "ConvWalls"},
                   {kWall2Type, kPhaseWalls, gConverters.convWall2, &gStats.walls, "ConvWalls2"}});
  EndWallLines();
  if (gPrimAbort == 0) RunOpeningLoop(kOwnerDoor, openings);
  if (gPrimAbort == 0) RunOpeningLoop(kOwnerWindow, openings);
  if (gConverters.convObject == kOwnConverters.convObject && gConverters.convLamp == kOwnConverters.convLamp) {
    const std::vector<uint8_t>* om = gMarks.For(kSymbType);
    const std::vector<uint8_t>* lm = gMarks.For(kLightType);
    if (gPrimAbort == 0)
      ConvObjectsAndLamps(om != nullptr ? om->data() : nullptr, om != nullptr ? static_cast<int32_t>(om->size()) : 0,
                          lm != nullptr ? lm->data() : nullptr, lm != nullptr ? static_cast<int32_t>(lm->size()) : 0);
  } else {
    if (gPrimAbort == 0)
      RunPhaseLoops({{kSymbType, kPhaseObjects, gConverters.convObject, &gStats.libParts, "ConvObjects"},
                     {kLightType, kPhaseObjects, gConverters.convLamp, &gStats.libParts, "ConvLamps"}});
  }
  const TypeLoop rest[] = {
      {kColuType, kPhaseColumns, gConverters.convColumn, &gStats.columns, "ConvColumns"},
      {kCeilType, kPhaseSlabs, gConverters.convSlab, &gStats.slabs, "ConvSlabs"},
      {kNewRoofType, kPhaseNewRoofs, gConverters.convNewRoof, &gStats.newRoofs, "ConvNewRoofs"},
      {kOldRoofType, kPhaseOldRoofs, gConverters.convOldRoof, &gStats.oldRoofs, "ConvOldRoofs"},
  };
  for (const TypeLoop& loop : rest)
    if (gPrimAbort == 0) RunPhaseLoops({loop});
  if ((flags & kConvSendCuts) != 0)
    for (int32_t i = 0; i < sent; ++i) CallPrim(&PrimDriver::PrimCutEnd);
  CallPrim(&PrimDriver::PrimEnd);
  gStats.interrupted = IsInterrupted();
  ReportBuildStats(GetEnvOption(), gStartTime, gStats.interrupted, gStats, "");
  EndInterruptible(true);
  // The cut of the finished model by the marquee's planes (flags bit 5) belongs to the 3D model
  // service, which is not reached from here yet: the model stays whole; its progress level goes.
  if ((flags & kConvCutModel) != 0 && !planes.empty()) --levels;
  if (ownProgress && levels <= 0) StopProgress();
  target = savedTarget;
  return true;
}

tb::WindowPtr BuildModelPrims(int16_t mode, int16_t flags, int32_t context1, int32_t context2, int16_t varValue,
                              int16_t extraLevels) {
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr) return nullptr;
  const PlanPassContext context(plan);
  ResetPrimPass();
  if ((flags & kConvFiltered) != 0) {
    gSelOnly = SelHasConstrElems() ? 1 : 0;
    const MarqueeRec& m = CurMarquee();
    gMarqueeOnly = gSelOnly == 0 && MarqueeBoundsPass(nullptr) ? 1 : 0;
    // The marquee is copied, its points too: it may change while the pass runs.
    gMarquee = m.area;
    gMarquee.points = nullptr;
    gMarqueePoints = m.area.kind == 0 ? ShapeCorners(m.area) : std::vector<Coord>{};
  } else {
    gMarquee = AreaShape{};
    gMarqueePoints.clear();
  }
  gKeptBodyCount = 0;
  gModelChangeStamp = 0;
  if ((flags & kConvIncremental) != 0) {
    // The change log decides whether the model's bodies may be kept; a stopped log is started, so
    // that the next build knows what changed since this one.
    const int16_t logMode = gLogHooks.mode();
    if (logMode == 0) gLogHooks.reset(false);
    if (logMode == 2) KeepModelBodies(true);
  }
  BeginPrimTarget(flags);
  if ((flags & kConvIncremental) != 0) m3d::SetBodyStart(gKeptBodyCount + 1);
  // A polygon marquee's points go through a handle of the pass's own.
  tb::Handle pts = nullptr;
  if (gMarquee.kind == 0 && !gMarqueePoints.empty()) {
    pts = tb::NewHandle(static_cast<int32_t>(gMarqueePoints.size() * sizeof(Coord)));
    if (pts != nullptr) std::memcpy(*pts, gMarqueePoints.data(), gMarqueePoints.size() * sizeof(Coord));
    gMarquee.points = pts;
    gMarquee.count = static_cast<int32_t>(gMarqueePoints.size());
  }
  const bool ran = ConvElemPrims(plan, mode, varValue, flags, context1, context2, 17, extraLevels);
  if ((flags & kConvIncremental) != 0) {
    ModelBuildStateRec state{};
    state.filter = gFilter;
    if (gOutWindow == nullptr) state.status = kStateNoWindow;
    else if (gFilter.wholeModel != 0) state.status = kStateWhole;
    else if (gSelOnly != 0) state.status = kStateSelection;
    else if (gMarqueeOnly != 0) {
      state.status = kStateMarquee;
      state.box = gMarquee.box;
    } else {
      state.status = kStateStories;
    }
    if (gStats.interrupted) state.status = kStateSelection;
    SetModelBuildState(&state, static_cast<int32_t>(sizeof state), gKeptBodyCount + 1);
  }
  if (pts != nullptr) tb::DisposeHandle(pts);
  gMarquee.points = nullptr;
  EndPrimTarget(flags);
  return ran ? gOutWindow : nullptr;
}

int16_t BuildWinModelPrims(int16_t varValue, int16_t extraLevels) {
  BuildModelPrims(1, kConvFiltered | kConvSendCuts | kConvCutModel, 0, 0, varValue, extraLevels);
  return 0;
}

tb::WindowPtr BuildModelPrimsInWin(tb::WindowPtr window, int16_t extraLevels, std::vector<int32_t>* changedIds,
                                   int16_t flags, int16_t titleIndex) {
  if (FindWin(kWinKindPlan) == nullptr) return nullptr;
  const PlanPassContext context(FindWin(kWinKindPlan));
  ResetPrimPass();
  gKeptBodyCount = 0;
  gModelChangeStamp = 0;
  // A model of a given window keeps its bodies as the change log allows; its stored state is
  // compared with the 3D filter only.
  const int16_t logMode = gLogHooks.mode();
  if (logMode == 0) gLogHooks.reset(false);
  if (logMode == 2) KeepModelBodies(false);
  BeginPrimTarget(flags);
  m3d::SetBodyStart(gKeptBodyCount + 1);
  ConvElemPrims(window, 4, -1, flags, 0, 0, titleIndex, extraLevels, changedIds);
  struct {
    int16_t lead, status;
    Filter3D filter;
  } state{0, static_cast<int16_t>(gStats.interrupted ? kStateSelection : kStateStories), gFilter};
  SetModelBuildState(&state, static_cast<int32_t>(sizeof state), gKeptBodyCount + 1);
  EndPrimTarget(flags);
  return window;
}

bool ConvElemListPrims(int32_t count, const int16_t* types, const int32_t* indexes) {
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr || count < 0 || (count > 0 && (types == nullptr || indexes == nullptr))) return false;
  const PlanPassContext context(plan);
  BeginPrimTarget(0);
  ResetPrimPass();
  gXformCount = 0;
  CallPrim(&PrimDriver::PrimBeginPass, static_cast<std::vector<int32_t>*>(nullptr), &gKeptBodyCount, &gModelChangeStamp,
           static_cast<uint8_t>(0), static_cast<uint8_t>(0));
  BeginPrimPass(0, 0);
  SetEnvVars(-1, 4);
  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  target = kTargetModelPrims;
  BeginInterruptible(true);
  BeginWallLines();
  for (int32_t i = 0; i < count && gPrimAbort == 0; ++i) {
    const int32_t index = indexes[i];
    switch (types[i]) {
      case kWallType:
        if (LiveShownRec(kWallType, index) != nullptr && !ConvWall(index)) gPrimAbort = 1;
        break;
      case kWindType:
      case kDoorType: {
        const int16_t kind = types[i] == kDoorType ? kOwnerDoor : kOwnerWindow;
        ConvOpeningOfWall(kind, index, OpeningWallOf(kind, index));
        break;
      }
      case kSymbType: ConvObject(index, 3); break;
      case kLightType: ConvObject(index, 4); break;
      case kCeilType:
        if (gConverters.convSlab != nullptr && LiveShownRec(kCeilType, index) != nullptr) gConverters.convSlab(index);
        break;
      case kOldRoofType:
        if (gConverters.convOldRoof != nullptr && LiveShownRec(kOldRoofType, index) != nullptr)
          gConverters.convOldRoof(index);
        break;
      case kNewRoofType:
        if (gConverters.convNewRoof != nullptr && LiveShownRec(kNewRoofType, index) != nullptr)
          gConverters.convNewRoof(index);
        break;
      case kColuType:
        if (gConverters.convColumn != nullptr && LiveShownRec(kColuType, index) != nullptr)
          gConverters.convColumn(index);
        break;
      default: break;  // drafting elements and unknown codes convert nothing
    }
  }
  EndWallLines();
  EndInterruptible(true);
  CallPrim(&PrimDriver::PrimEnd);
  target = savedTarget;
  EndPrimTarget(0);
  return gPrimAbort == 0;
}
