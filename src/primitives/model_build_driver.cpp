#include "primitives/model_build_driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/sounds.h"
#include "base/string_lists.h"
#include "base/temp_names.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/shell_services.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/error_alerts.h"
#include "geom/view_projections.h"
#include "library/eval_cache.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "primitives/model_prims.h"
#include "platform/toolbox/memory.h"
#include "primitives/prim_driver.h"
#include "script/body_build_state.h"
#include "script/cut_planes.h"
#include "scripthost/bent_prism.h"
#include "scripthost/instance_bodies.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"
#include "scripthost/polygon_check.h"
#include "scripthost/prim_items.h"
#include "scripthost/prism_body.h"
#include "scripthost/wall_slots.h"
#include "windows/loop_windows.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// The conversion sends at most a few steps per element and drops them at the next element's start;
// a longer list is refused step by step (the abort flag stops the pass).
constexpr int32_t kMaxSteps = 13;
constexpr double kNoChange = 0.0001;
constexpr int16_t kBuildFlags = kConvFiltered | kConvIncremental | kConvCutModel;  // 0x25
constexpr int16_t kPolyReportList = 10028;
constexpr int16_t kRunReportList = 2016;
constexpr int16_t kRunFailedItem = 6;
constexpr int16_t kBuildAlertList = 708;
constexpr int16_t kDeferredAlertItem = 13;
constexpr uint32_t kLowDiskBytes = 10240;
constexpr int16_t kDiskFullErr = -34;
// The settings option word's bit that marks wall bodies for the model's wall option.
constexpr int16_t kWallOptionBit = 2;
// Library part flags: missing or unusable.
constexpr uint16_t kPartUnusable = 0x0003;
// Traits of a part's 3D script: no statement that draws or outputs; LIGHT.
constexpr uint32_t kTraitDrawsNothing = 0x20000000, kTraitLight = 0x1000;
// Traits that decide whether an instance may come from the cache: with kTraitAlwaysCache clear, any
// of the statements of kTraitNoCache (and 0x400) keep it out; the search bit limits the lookup to
// the element's own record.
constexpr uint32_t kTraitAlwaysCache = 0x10000000, kTraitNoCache = 0x1EB84 | 0x400, kTraitOwnRecordOnly = 0x2;
// The model's status slot that marks its bodies' attribute sets readable.
constexpr int16_t kAttrSetsSlot = 17;

Prim3DState gState{1, 1, 0, 0, 36, 0, 0, 0, 0, false};
int16_t gStepCodes[kMaxSteps] = {};
double gStepValues[kMaxSteps] = {};
Transf gTransf{};
bool gTransfBuilt = false;
BodyBuildState* gSt = nullptr;
// Begins refused because a build was under way: their ends are not the outer build's end, so that a
// build started while another runs cannot end it.
int32_t gRefusedBegins = 0;
bool gOwnReadBuffer = false;
bool gAlertAtBegin = false;
Prim3DCounts gCounts{};

BodyBuildState* State() {
  if (gSt == nullptr) InstallPrimDriver(CurPrimDriver(), &gSt);
  return gSt;
}

bool Aborted() { return PrimConv().abort != 0; }
void Abort() { PrimConv().abort = 1; }

// The transformation of the step list, the last step applied first.
const Transf* CurTransf() {
  if (!gTransfBuilt) {
    int32_t kinds[kMaxSteps];
    for (int32_t i = 0; i < gState.stepCount; ++i) kinds[i] = gStepCodes[i];
    if (gState.stepCount > 0) BuildTransf(&gTransf, gState.stepCount, kinds, gStepValues);
    else InitTransf(&gTransf);
    gTransfBuilt = true;
  }
  return &gTransf;
}

bool Mirrored() { return (CurTransf()->status & kTransfMirror) != 0; }

// The owner of the bodies that follow: their attribute record.
void TagOwner() {
  SetVocaRecord(gState.ownerIndex, gState.ownerSub, gState.ownerUnId, 1, gState.layer, PrimConv().lastStory,
                gState.ownerKind);
}

// Closes and stores the body under construction.
void FinishBody() {
  BodyBuildState* st = State();
  st->forceFlush = 1;
  if (FlushBody3D(st, 0) < 0) {
    ++gCounts.refusedBodies;
    Abort();
  }
  st->forceFlush = 0;
}

void BuildFailed() {
  ++gCounts.refusedBodies;
  Abort();
}

void SlotBegin(int32_t, int32_t) {
  if (gState.buildUnderway) {
    Abort();
    ++gRefusedBegins;
    return;
  }
  gState.buildUnderway = true;
  gCounts = Prim3DCounts{};
  gAlertAtBegin = IsAlertShown();
  // The instance cache's read buffer marks a build under way; a buffer someone else holds is left
  // alone (its build frees it).
  gOwnReadBuffer = NewBin3DReadBuffer() == 0;
  ResetCacheModelRanges();
  BodyBuildState* st = State();
  if (BeginBody3D(st) != 0) Abort();
  st->modelKind = 2;
  SetMakePolygons(2);
}

// Ends the body building of a pass; the driver of the 3D build also plays the end sound and shows
// the deferred alert.
void EndBuild(bool withSound) {
  BodyBuildState* st = State();
  FinishBody();
  if (withSound) PlaySnd(2);
  FreeCutPlaneList(st);
  EndBody3D(st);
  if (gOwnReadBuffer) DisposeBin3DReadBuffer();
  gOwnReadBuffer = false;
  gState.buildUnderway = false;
  if (withSound && !gAlertAtBegin && IsAlertShown()) {
    StopAlertInd(kBuildAlertList, kDeferredAlertItem, nullptr, true);
    SetAlertShown(false);
  }
}

void SlotEnd() {
  if (gRefusedBegins > 0) {
    --gRefusedBegins;
    return;
  }
  if (!gState.buildUnderway) return;
  EndBuild(true);
}

void SlotListEnd() {
  if (gRefusedBegins > 0) {
    --gRefusedBegins;
    return;
  }
  if (!gState.buildUnderway) return;
  EndBuild(false);
}

// The model is emptied for a full build; its bodies keep the unique id of the element that made them,
// which an incremental build drops them by.
void ClearModelForFullBuild(int32_t* keptBodyCount) {
  *keptBodyCount = 0;
  m3d::ClearModel(true);
}

// The pass into a given window: the change log's bodies are kept as the generator counted them.
void SlotBeginGivenPass(std::vector<int32_t>* changedIds, int32_t* keptBodyCount, int64_t* changeStamp,
                        uint8_t selOnly, uint8_t marqueeOnly) {
  if (Filter3DRec().wholeModel == 0 && (selOnly != 0 || marqueeOnly != 0)) *keptBodyCount = 0;
  if (*keptBodyCount <= 0) return ClearModelForFullBuild(keptBodyCount);
  // The views' working copy and the bodies the view passes derived from the model (shadows,
  // intersection lines, the hidden-line junction body) are made again from the new model; the
  // changed elements' bodies go, the others stay. Dropped bodies at the end of the model leave the
  // arrays, so the new bodies follow the kept elements' bodies and the derived ones come after them
  // again, in the order a full build gives.
  m3d::DisposeSecondary(false);
  m3d::RemoveAllShadows();
  m3d::RemoveIntersectionLines();
  m3d::RemoveJunctionBodies();
  if (GetModelChangeLogHooks().dropChanged(*keptBodyCount, *changeStamp, changedIds) < 0)
    return ClearModelForFullBuild(keptBodyCount);
  const int32_t firstFree = m3d::FirstFreeBody();
  if (firstFree <= 1 || m3d::TruncateFromBody(firstFree) != 0) return ClearModelForFullBuild(keptBodyCount);
  *keptBodyCount = firstFree - 1;
  m3d::SetBodyStart(firstFree);
  // The views' passes (projection, cuts, hidden lines, shadows) start over on the whole model, as
  // after a full build; the attribute sets stay readable.
  for (int16_t slot = 1; slot <= m3d::kModelSlots; ++slot) {
    if (slot == kAttrSetsSlot) continue;
    m3d::SetModelSlot(slot, m3d::kSlotAbsent);
    m3d::SetSlotRun(slot, 0);
  }
}

// The pass of the plan's 3D window: a model whose window is gone is built anew (the window opened
// for it empties the model).
void SlotBeginPass(std::vector<int32_t>* changedIds, int32_t* keptBodyCount, int64_t* changeStamp, uint8_t selOnly,
                   uint8_t marqueeOnly) {
  if (*keptBodyCount > 0 && Get3DWinFor(CurWin(), 0) == nullptr) *keptBodyCount = 0;
  SlotBeginGivenPass(changedIds, keptBodyCount, changeStamp, selOnly, marqueeOnly);
}

void SlotListBeginPass(std::vector<int32_t>*, int32_t* keptBodyCount, int64_t*, uint8_t, uint8_t) {
  ClearModelForFullBuild(keptBodyCount);
}

bool SlotOpenWindow(void*, int32_t keptBodyCount) {
  tb::WindowPtr window = nullptr;
  if (keptBodyCount > 0) window = Get3DWinFor(CurWin(), 0);
  if (window == nullptr) {
    window = OpenNamedWin(nullptr, nullptr, kWinKind3D, nullptr, true, false);
    // A 3D window opened again empties its model: the model of a full build, whose bodies keep their
    // elements' ids readable.
    if (window != nullptr) m3d::ClearModel(true);
  }
  SetPrimOutputWindow(window);
  return window != nullptr;
}

bool SlotOpenGivenWindow(void* window, int32_t) {
  SetPrimOutputWindow(static_cast<tb::WindowPtr>(window));
  return window != nullptr;
}

void SlotUpdateWindow() {
  if (GetPrimOutputWindow() != nullptr) ShowHideWin(GetPrimOutputWindow(), true);
}

void SlotElemInfo(int16_t kind, int32_t index, int32_t sub, int32_t unId) {
  gState.ownerKind = kind;
  gState.ownerIndex = index;
  gState.ownerSub = sub;
  gState.ownerUnId = unId;
}

void BuildWall(int16_t matA, int16_t matB, int16_t mat3D, int16_t matEdge, double height, double x1, double x2,
               double x3, double x4, double thickness, double radius, int32_t holeCount, tb::Handle holes,
               tb::Handle holeFlags, int32_t cutCount, tb::Handle cuts) {
  if (Aborted()) return;
  // A wall whose ends are not in order has no body.
  if (!(x1 < x2) || !(x4 < x3)) return;
  if (holeCount < 0 || cutCount < 0) return;
  // The handles must hold what their counts say.
  if (holeCount > 0 && (holes == nullptr || holeFlags == nullptr ||
                        GetHdlSize(holes) < static_cast<int32_t>(holeCount * 4 * sizeof(double)) ||
                        GetHdlSize(holeFlags) < static_cast<int32_t>(holeCount * sizeof(int16_t))))
    return BuildFailed();
  if (cutCount > 0 && (cuts == nullptr || GetHdlSize(cuts) < static_cast<int32_t>(cutCount * 4 * sizeof(double))))
    return BuildFailed();
  BodyBuildState* st = State();
  TagOwner();
  // First face, second face, horizontal faces, end faces.
  const int16_t materials[4] = {matA, matB, matEdge, mat3D};
  const double numbers[7] = {height, x1, x2, x3, x4, thickness, radius};
  const int16_t masks[4] = {15, 15, 15, 15};
  const int16_t segments = static_cast<int16_t>(gState.resolution < 3 ? 36 : gState.resolution > 360 ? 360 : gState.resolution);
  const int16_t r = MakeCWall(1, gState.pen, materials, numbers, segments, masks, holeCount,
                              holeCount > 0 ? reinterpret_cast<double*>(*holes) : nullptr,
                              holeCount > 0 ? reinterpret_cast<int16_t*>(*holeFlags) : nullptr, cutCount,
                              cutCount > 0 ? reinterpret_cast<double*>(*cuts) : nullptr, CurTransf(), st);
  if (r != 0) return BuildFailed();
  ++gCounts.walls;
  // The settings' 3D model option word (the first settings text, kept in the preferences).
  if ((ModelOptionBits() & kWallOptionBit) != 0) st->bodyExtra |= kWallOptionBit;
}

void SlotWall(int16_t matA, int16_t matB, int16_t mat3D, int16_t matEdge, double height, double x1, double x2,
              double x3, double x4, double thickness, int32_t holeCount, tb::Handle holes, tb::Handle holeFlags,
              int32_t cutCount, tb::Handle cuts) {
  BuildWall(matA, matB, mat3D, matEdge, height, x1, x2, x3, x4, thickness, 0.0, holeCount, holes, holeFlags, cutCount,
            cuts);
}

void SlotWallArc(int16_t matA, int16_t matB, int16_t mat3D, int16_t matEdge, double height, double x1, double x2,
                 double x3, double x4, double thickness, double radius, int32_t holeCount, tb::Handle holes,
                 tb::Handle holeFlags, int32_t cutCount, tb::Handle cuts) {
  BuildWall(matA, matB, mat3D, matEdge, height, x1, x2, x3, x4, thickness, radius, holeCount, holes, holeFlags,
            cutCount, cuts);
}

// A polygon the body builders refuse is reported with its element's ID text; false then.
bool PolygonAccepted(int32_t* n, std::vector<double>& x, std::vector<double>& y, std::vector<double>* z,
                     std::vector<int16_t>& status, const char* idText) {
  uint8_t reversed = 0;
  int16_t problem = 0;
  const bool ok = CheckPolygon(n, x.data(), y.data(), z != nullptr ? z->data() : nullptr, nullptr, nullptr, nullptr,
                               status.data(), nullptr, 3, 0, 1, 1, 1, &reversed, &problem) == 0;
  if (!ok) {
    ++gCounts.refusedPolygons;
    ReportPrimMsg(static_cast<int16_t>(problem + 64), kPolyReportList, idText, false);
  }
  return ok;
}

template <typename T>
bool CopyIn(std::vector<T>* out, const T* in, int32_t n, T fill) {
  try {
    out->assign(static_cast<size_t>(n) + 1, fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (in != nullptr) std::memcpy(out->data(), in, static_cast<size_t>(n) * sizeof(T));
  return true;
}

// The polygon copied (the check edits it in place); false, with the abort flag, when memory is short.
bool CopyPolygon(int32_t n, const double* x, const double* y, const double* z, const int16_t* status,
                 std::vector<double>* vx, std::vector<double>* vy, std::vector<double>* vz,
                 std::vector<int16_t>* vs) {
  if (n < 1 || n > kMaxModelItems || x == nullptr || y == nullptr) return false;
  if (!CopyIn(vx, x, n, 0.0) || !CopyIn(vy, y, n, 0.0) || (z != nullptr && !CopyIn(vz, z, n, 0.0)) ||
      !CopyIn(vs, status, n, static_cast<int16_t>(15))) {
    Abort();
    return false;
  }
  return true;
}

void SlotSlab(int16_t topMat, int16_t botMat, int16_t sideMat, double thickness, int32_t n, const double* x,
              const double* y, const double* z, const int16_t* edgeStatus, const char* idText) {
  if (Aborted()) return;
  std::vector<double> vx, vy, vz;
  std::vector<int16_t> vs;
  if (!CopyPolygon(n, x, y, z, edgeStatus, &vx, &vy, z != nullptr ? &vz : nullptr, &vs)) return;
  if (!PolygonAccepted(&n, vx, vy, z != nullptr ? &vz : nullptr, vs, idText)) return;
  TagOwner();
  // The slab hangs from its top polygon by its thickness.
  if (MakePrism(5423, 1, gState.pen, topMat, botMat, sideMat, 1, 0, 0, 0, n, vx.data(), vy.data(),
                z != nullptr ? vz.data() : nullptr, nullptr, vs.data(), nullptr, 15, 0.0, 0.0, 0.0, -thickness, 0.0,
                CurTransf(), State()) != 0)
    BuildFailed();
}

void SlotRoof(int16_t mat1, int16_t mat2, int16_t mat3, double thickness, int32_t n, const double* x, const double* y,
              const double* edgeAngle, double a, double b, double c, double d, double, double, double, double, double,
              const int16_t* edgeStatus, const char* idText) {
  if (Aborted()) return;
  std::vector<double> vx, vy, va;
  std::vector<int16_t> vs;
  if (!CopyPolygon(n, x, y, edgeAngle, edgeStatus, &vx, &vy, edgeAngle != nullptr ? &va : nullptr, &vs)) return;
  if (!PolygonAccepted(&n, vx, vy, edgeAngle != nullptr ? &va : nullptr, vs, idText)) return;
  TagOwner();
  if (MakePrism(kPrismRoof, 1, gState.pen, mat1, mat2, mat3, 1, 0, 0, 0, n, vx.data(), vy.data(),
                edgeAngle != nullptr ? va.data() : nullptr, nullptr, vs.data(), nullptr, 15, thickness, a, b, c, d,
                CurTransf(), State()) != 0)
    BuildFailed();
}

void SlotPrism(int16_t topMat, int16_t botMat, int16_t sideMat, double height, double bendRadius, int32_t n,
               const double* x, const double* y, const int16_t* status, const int16_t* edgeMats, int32_t kind,
               const char* idText) {
  if (Aborted()) return;
  std::vector<double> vx, vy;
  std::vector<int16_t> vs, vm;
  if (!CopyPolygon(n, x, y, nullptr, status, &vx, &vy, nullptr, &vs)) return;
  if (edgeMats != nullptr && !CopyIn(&vm, edgeMats, n, static_cast<int16_t>(0))) return Abort();
  if ((kind == 5413 || kind == 5414) && !PolygonAccepted(&n, vx, vy, nullptr, vs, idText)) return;
  TagOwner();
  int16_t r = 0;
  if (kind == kBentElementBody && bendRadius > kNoChange) {
    r = MakeBPrism(kBentElementBody, 1, gState.pen, topMat, botMat, sideMat, n, vx.data(), vy.data(), vs.data(), height,
                   bendRadius, static_cast<int16_t>(gState.resolution), CurTransf(), State());
  } else {
    r = MakePrism(static_cast<int16_t>(kind), 1, gState.pen, topMat, botMat, sideMat, 1, 0, 0, 0, n, vx.data(),
                  vy.data(), nullptr, nullptr, vs.data(), edgeMats != nullptr ? vm.data() : nullptr, 15, 0.0, 0.0, 0.0,
                  height, 0.0, CurTransf(), State());
  }
  if (r != 0) BuildFailed();
}

void SlotLine(double x1, double y1, double z1, double x2, double y2, double z2) {
  if (Aborted()) return;
  BodyBuildState* st = State();
  const int32_t base = st->vertFirst == 0 ? 0 : st->vertLast - st->vertFirst + 1;
  MarkBodyBase(st);
  const BodyIndexBases b = GetBodyIndexBases();
  if (PutVert(CurTransf(), x1, y1, z1, st) != 0 || PutVert(CurTransf(), x2, y2, z2, st) != 0 ||
      PutEdge(gState.pen, base - b.vert, base + 1 - b.vert, -1, -1, 0, st) != 0)
    BuildFailed();
}

void SlotPgon(int32_t n, int32_t vect, int32_t status, const int32_t* edges) {
  if (Aborted() || n < 3 || edges == nullptr) return;
  if (PutPgon(gState.pen, gState.material, 0, n, edges, vect, static_cast<int16_t>(n < 4 ? 0 : status),
              Mirrored() ? 1 : 0, State()) != 0)
    BuildFailed();
}

void SlotEdge(int32_t v1, int32_t v2, int32_t p1, int32_t p2, int32_t status) {
  if (Aborted()) return;
  if (PutEdge(gState.pen, v1 - 1, v2 - 1, p1 - 1, p2 - 1, static_cast<int16_t>(status), State()) != 0) BuildFailed();
}

void SlotVert(double x, double y, double z) {
  if (Aborted()) return;
  if (PutVert(CurTransf(), x, y, z, State()) != 0) BuildFailed();
}

void SlotVect(double x, double y, double z) {
  if (Aborted()) return;
  if (PutVect(CurTransf(), State(), x, y, z) != 0) BuildFailed();
}

void StoreVar(int16_t index, double value) {
  if (index < 0 || index >= kPrimGlobalVars) return;
  double& v = PrimConv().vars[index];
  if (std::fabs(v - value) > kNoChange) v = value;
}
void SlotIntVar(int16_t index, int16_t value) { StoreVar(index, value); }
void SlotLenVar(int16_t index, double value) { StoreVar(index, value); }
void SlotRealVar(int16_t index, double value) { StoreVar(index, value); }
void SlotMaterial(int16_t m) { gState.material = m; }
void SlotPen(int16_t p) { gState.pen = p; }
void SlotLayer(int16_t l) { gState.layer = l; }
void SlotResol(int32_t n) { gState.resolution = n; }

void SlotXform(int16_t code, double value) {
  if (Aborted()) return;
  if (code >= 7 && code <= 9) {
    if (std::fabs(value - 1.0) < kNoChange) return;
  } else if (std::fabs(value) < kNoChange) {
    return;
  }
  if (code < 1 || code > 9 || gState.stepCount >= kMaxSteps) {
    Abort();
    return;
  }
  gStepCodes[gState.stepCount] = code;
  gStepValues[gState.stepCount] = value;
  ++gState.stepCount;
  ++PrimConv().xformCount;
  gTransfBuilt = false;
}

void SlotAdd(double dx, double dy, double dz) {
  SlotXform(1, dx);
  SlotXform(2, dy);
  SlotXform(3, dz);
}

void SlotDel(int16_t n) {
  if (n <= 0) return;
  const int32_t drop = n > gState.stepCount ? gState.stepCount : n;
  gState.stepCount -= drop;
  PrimConv().xformCount = static_cast<int16_t>(PrimConv().xformCount - drop);
  gTransfBuilt = false;
}

void SlotBodyBoundary() {
  if (Aborted()) return;
  TagOwner();
  FinishBody();
}

void SlotCutPlane(int16_t pen, int16_t material, double a, double b, double c, double d) {
  if (Aborted()) return;
  // What was built before the plane is not cut by it.
  FinishBody();
  if (PushPlaneCutRec(State(), pen, material, a, b, c, d) != 0) Abort();
}

void SlotCutEnd() {
  if (Aborted()) return;
  BodyBuildState* st = State();
  if (st->cutPlanes.count < 1) return;
  TagOwner();
  FinishBody();
  PopCutRec(st);
}

// The part's run reported with its ID text when it failed.
void ReportRunFailure(const char* idText) {
  ++gCounts.failedRuns;
  ReportPrimMsg(kRunFailedItem, kRunReportList, idText, false);
}

bool PartUsable(int32_t partIndex) {
  if (partIndex < 1 || partIndex > CountLoadedLibParts()) return false;
  LoadedLibPartInfo info{};
  return GetLoadedLibPart(partIndex, &info) && (info.flags & kPartUnusable) == 0;
}

// The kind of placed part an owner kind is (door 1, window 2, object 3, lamp 4); 0 for others.
int16_t PartKindOfOwner(int16_t ownerKind) {
  switch (ownerKind) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 10: return 4;
    default: return 0;
  }
}

// The run's result value kept in the placed element (door, window, object, lamp).
void StoreElemRunResult(int32_t elemIndex, int16_t kind, int32_t value) {
  const ElemTypeCode type = kind == 1 ? kDoorType : kind == 2 ? kWindType : kind == 3 ? kSymbType : kLightType;
  if (elemIndex < 1 || elemIndex > GetElemCount(type, nullptr, false)) return;
  char* rec = reinterpret_cast<char*>(GetElemRec(type, elemIndex));
  if (rec == nullptr) return;
  const size_t at = type == kDoorType || type == kWindType ? offsetof(Wind, value239) : offsetof(Symb, value239);
  std::memcpy(rec + at, &value, sizeof value);
}

void CheckFreeDisk() {
  if (GetFreeDiskSpace() < kLowDiskBytes) {
    ErrorAlertStr(0, kDiskFullErr);
    Abort();
  }
}

// The part's 3D script run into the model under the current transformation, its failure reported.
void RunPartModel(int32_t elemIndex, int32_t partIndex, tb::Handle params, int32_t unId, const char* idText) {
  // The part starts a body of its own, tagged with its element.
  FinishBody();
  TagOwner();
  SaveEnvVars();
  uint32_t flags = 0;
  const int16_t r = RunLibPartModel3D(partIndex, params, PrimConv().vars, CurTransf(), gState.pen, gState.material,
                                      unId, idText, &flags);
  RestoreEnvVars();
  if (r != 0) {
    PrimConv().instanceError = 1;
    ReportRunFailure(idText);
  } else {
    ++gCounts.partRuns;
    const int16_t kind = PartKindOfOwner(gState.ownerKind);
    if (kind != 0 && elemIndex > 0) StoreElemRunResult(elemIndex, kind, static_cast<int32_t>(flags));
  }
  CheckFreeDisk();
}

// Whether an instance may come from the cache: by the script's traits and masks (both marked valid),
// the element (a placed door, window, object or lamp) and the build (no cutting plane in force, which
// the part's own coordinates would not meet). The globals the parameter script of a door or window
// reads are in the masks beside the 3D script's, so they take part in the key. Text
// parameters need no rule of their own: the cache's key holds a hash of the parameters' texts beside
// their values.
bool InstanceCacheable(uint32_t traits, uint32_t mask1, uint32_t mask2, int32_t elemIndex) {
  if ((traits & kTraitDrawsNothing) != 0) return false;
  // The cache keeps bodies only: a part that makes lights is run where it stands, so that its lights
  // go there too (a run in the part's own coordinates left them at the plan's origin).
  if ((traits & kTraitLight) != 0) return false;
  if ((traits & kTraitAlwaysCache) == 0 && (traits & kTraitNoCache) != 0) return false;
  if ((mask1 & kPartTraitsValid) == 0 || (mask2 & kPartTraitsValid) == 0) return false;
  if (elemIndex < 1 || PartKindOfOwner(gState.ownerKind) == 0) return false;
  return State()->cutPlanes.count == 0;
}

// The run's bodies first..last, made in the part's own coordinates, written into the cache as a new
// record of the element and placed with the current transformation; placed without a record when
// the group is too large for the cache or the record cannot be begun. The element is bound to the
// new record's slot.
void StoreInstanceRun(int32_t elemIndex, int32_t partIndex, tb::Handle params, int32_t cacheIndex, int32_t unId,
                      uint32_t mask1, uint32_t mask2, int32_t first, int32_t last) {
  const int16_t kind = PartKindOfOwner(gState.ownerKind);
  InstanceRanges ranges{};
  GetBodyRangeCounts(first, last, &ranges);
  const InstanceCounts counts{last - first + 1, ranges.vertCount, ranges.vectCount,
                              ranges.edgeCount, ranges.pedgCount, ranges.pgonCount};
  if (InstanceStreamBytes(counts) + kBin3DHeadBytes > kBin3DMaxBytes ||
      BeginBin3DRecord(counts.bodies, counts.verts, counts.vects, counts.edges, counts.pedgs, counts.pgons, 0) != 0) {
    StoreInstanceBodies(first, last, CurTransf(), true, nullptr);
    return;
  }
  const int16_t error = StoreInstanceBodies(first, last, CurTransf(), false, nullptr);
  const int32_t slot = StoreBin3D(gState.pen, gState.material, mask1, mask2, cacheIndex, first, last, unId, kind,
                                  partIndex, params, PrimConv().vars, Mirrored(), error);
  if (slot != 0 && slot != cacheIndex) FreeElemBinData(kind, elemIndex, slot);
}

}  // namespace

int16_t PlaceCachedInstance(int32_t entry, const Transf* tr) {
  int32_t counts[7] = {};
  int32_t first = -1, last = -2;
  bool cachedMirrored = false;
  if (ReadBin3DHeader(entry, counts, &first, &last, &cachedMirrored) != 0) return kFail;
  const InstanceCounts c{counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]};
  const bool mirrored = tr != nullptr && (tr->status & kTransfMirror) != 0;
  const int32_t before = GetBodyNum();
  int16_t r = kFail;
  // The bodies of an instance placed earlier in this model are shared when this one mirrors as they
  // do; a mirrored copy needs its polygons reversed, so it is rebuilt from the stored data.
  if (first >= 1 && last >= first && last <= before && cachedMirrored == mirrored) {
    r = LoadSharedInstanceBodies(first, last, c, tr, tr);
  }
  const bool shared = r == 0;
  if (r != 0) r = LoadInstanceBodies(c, tr);
  if (r != 0) return kFail;
  // The first placement in the model is the one later copies share.
  if (!shared && !(first >= 1 && last >= first && last <= before) && GetBodyNum() > before)
    SetBin3DRange(entry, before + 1, GetBodyNum(), mirrored);
  return 0;
}

namespace {

// A cacheable instance: its bodies from the cache when a record of it is found (through the
// element's own slot, else, unless the traits forbid, any record of the part), else the script run
// in the part's own coordinates and its bodies stored.
void RunCachedPartModel(int32_t elemIndex, int32_t partIndex, tb::Handle params, int32_t cacheIndex, int32_t unId,
                        const char* idText, uint32_t traits, uint32_t mask1, uint32_t mask2) {
  const int16_t kind = PartKindOfOwner(gState.ownerKind);
  const bool ownOnly = (traits & kTraitOwnRecordOnly) != 0;
  double* vars = PrimConv().vars;
  int32_t entry = LookupBin3D(cacheIndex, unId, kind, partIndex, gState.pen, gState.material, mask1, mask2, params,
                              vars, ownOnly);
  if (entry < 0 && cacheIndex > 0) {
    // The element's old record no longer fits it: its link goes, and another record may serve.
    DropElemBin3D(&cacheIndex, kind, elemIndex);
    entry = LookupBin3D(0, unId, kind, partIndex, gState.pen, gState.material, mask1, mask2, params, vars, ownOnly);
  }
  FinishBody();
  TagOwner();
  if (entry >= 0 && PlaceCachedInstance(entry, CurTransf()) == 0) {
    ++gCounts.cachedParts;
    return;
  }
  const int32_t before = GetBodyNum();
  SaveEnvVars();
  Transf identity{};
  InitTransf(&identity);
  uint32_t flags = 0;
  const int16_t r =
      RunLibPartModel3D(partIndex, params, vars, &identity, gState.pen, gState.material, unId, idText, &flags);
  RestoreEnvVars();
  if (r != 0) {
    PrimConv().instanceError = 1;
    ReportRunFailure(idText);
    // Whatever the failed run made still goes where the instance stands.
    if (GetBodyNum() > before) StoreInstanceBodies(before + 1, GetBodyNum(), CurTransf(), true, nullptr);
  } else {
    ++gCounts.partRuns;
    StoreElemRunResult(elemIndex, kind, static_cast<int32_t>(flags));
    if (GetBodyNum() > before)
      StoreInstanceRun(elemIndex, partIndex, params, cacheIndex, unId, mask1, mask2, before + 1, GetBodyNum());
  }
  CheckFreeDisk();
}

void SlotCallLibPart(int32_t elemIndex, int32_t partIndex, tb::Handle params, int32_t cacheIndex, int32_t unId,
                     const char* idText, uint8_t runParamScript) {
  if (Aborted() || !PartUsable(partIndex)) return;
  // A part whose 3D script has no statement that draws, and no light, makes nothing: it is not run,
  // and says nothing. A script that cannot be inspected is run all the same (outside the cache), so
  // that its failure is reported as the run's.
  uint32_t traits = 0, mask1 = 0, mask2 = 0;
  const ParamScriptRun paramScript{params, PrimConv().vars};
  const bool inspected =
      GetLibPart3DTraits(partIndex, runParamScript != 0 ? &paramScript : nullptr, &traits, &mask1, &mask2) == 0;
  if (inspected && (traits & kTraitDrawsNothing) != 0 && (traits & kTraitLight) == 0) {
    ++gCounts.partsSkipped;
    return;
  }
  if (inspected && InstanceCacheable(traits, mask1, mask2, elemIndex))
    return RunCachedPartModel(elemIndex, partIndex, params, cacheIndex, unId, idText, traits, mask1, mask2);
  RunPartModel(elemIndex, partIndex, params, unId, idText);
}

// The movie frame's part call: the script is run directly, no cache and no traits.
void SlotFrameCallLibPart(int32_t elemIndex, int32_t partIndex, tb::Handle params, int32_t, int32_t unId,
                          const char* idText, uint8_t) {
  if (Aborted() || !PartUsable(partIndex)) return;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(partIndex, &info) ||
      (PartKindWanted(PartKindOfOwner(gState.ownerKind), info.kind) & kPartKind3DBits) == 0) {
    return;
  }
  RunPartModel(elemIndex, partIndex, params, unId, idText);
}

void FillCommonSlots(PrimDriver* d) {
  d->PrimElemInfo = SlotElemInfo;
  d->PrimIntVar = SlotIntVar;
  d->PrimLenVar = SlotLenVar;
  d->PrimRealVar = SlotRealVar;
  d->PrimMaterial = SlotMaterial;
  d->PrimPen = SlotPen;
  d->PrimLayer = SlotLayer;
  d->PrimResol = SlotResol;
  d->PrimDel = SlotDel;
  d->PrimAdd = SlotAdd;
  d->PrimXform = SlotXform;
  d->PrimBodyOpen = SlotBodyBoundary;
  d->PrimBodyClose = SlotBodyBoundary;
  d->PrimCutPlane = SlotCutPlane;
  d->PrimCutEnd = SlotCutEnd;
}

void FillBodySlots(PrimDriver* d) {
  d->PrimWall = SlotWall;
  d->PrimWallArc = SlotWallArc;
  d->PrimCallLibPart = SlotCallLibPart;
  d->PrimSlab = SlotSlab;
  d->PrimRoof = SlotRoof;
  d->PrimPrism = SlotPrism;
  d->PrimLine = SlotLine;
  d->PrimPgon = SlotPgon;
  d->PrimEdge = SlotEdge;
  d->PrimVert = SlotVert;
  d->PrimVect = SlotVect;
}

int16_t ClampLevels(int32_t extraLevels) {
  return static_cast<int16_t>(extraLevels < 0 ? 0 : (extraLevels > 100 ? 100 : extraLevels));
}

// Installs a table with the driver's state reset.
void InstallDriver(const PrimDriver& d) {
  ResetPrimState();
  InstallPrimDriver(d, &gSt);
}

}  // namespace

uint32_t PartKindWanted(int16_t elemKind, int16_t partType) {
  if (elemKind != partType) return 0;
  switch (partType) {
    case kLibKindDoor: return 0x0004;
    case kLibKindWindow: return 0x0008;
    case kLibKindObject: return 0x0010;
    case kLibKindLamp: return 0x10000;
    default: return 0;
  }
}

void ReportPrimMsg(int16_t item, int16_t listId, const char* text, bool asAlert) {
  char msg[256] = {};
  if (listId != 0) {
    if (!GetIndStr(msg, listId, item)) msg[0] = 0;
  } else {
    GetCStr(msg, item);
  }
  char line[512];
  if (text != nullptr && text[0] != 0) std::snprintf(line, sizeof line, "%s (%s)", msg, text);
  else std::snprintf(line, sizeof line, "%s", msg);
  if (asAlert) NoteAlertStrText(0, 0, line, false);
  else PutReportLine(line);
}

void ResetPrimState() {
  gState.pen = 1;
  gState.layer = 1;
  gState.material = 0;
  gState.stepCount = 0;
  gTransfBuilt = false;
  InitTransf(&gTransf);
  ResetCacheModelRanges();
}

PrimDriver Make3DBuildDriver() {
  PrimDriver d{};
  d.PrimBegin = SlotBegin;
  d.PrimEnd = SlotEnd;
  d.PrimBeginPass = SlotBeginPass;
  d.PrimOpenWindow = SlotOpenWindow;
  d.PrimUpdateWindow = SlotUpdateWindow;
  FillCommonSlots(&d);
  FillBodySlots(&d);
  return d;
}

const Prim3DState& Get3DBuildState() { return gState; }
const Prim3DCounts& Get3DBuildCounts() { return gCounts; }

bool Get3DBuildStep(int32_t i, int16_t* code, double* value) {
  if (i < 0 || i >= gState.stepCount) return false;
  *code = gStepCodes[i];
  *value = gStepValues[i];
  return true;
}

const Transf* Get3DBuildTransf() { return CurTransf(); }


tb::WindowPtr Build3DModelPrims(int16_t varValue, int32_t extraLevels) {
  InstallDriver(Make3DBuildDriver());
  const Filter3D saved = Filter3DRec();
  tb::WindowPtr window = BuildModelPrims(1, kBuildFlags, 0, 0, varValue, ClampLevels(extraLevels));
  NoteModelBuiltWith(window != nullptr);
  Filter3DRec() = saved;
  return window;
}

tb::WindowPtr BuildSectionModelPrims(tb::WindowPtr window, int32_t extraLevels, std::vector<int32_t>* changedIds,
                                     int16_t doorsWindowsSetting) {
  PrimDriver d = Make3DBuildDriver();
  d.PrimBeginPass = SlotBeginGivenPass;
  d.PrimOpenWindow = SlotOpenGivenWindow;
  d.PrimUpdateWindow = nullptr;
  InstallDriver(d);
  const Filter3D saved = Filter3DRec();
  Filter3D& f = Filter3DRec();
  f.firstStory = PlanStoryInfo().first;
  f.lastStory = PlanStoryInfo().last;
  f.wholeModel = 0;
  f.marqueeCuts = f.wallsColumns = f.objectsLamps = f.slabs = f.roofs = f.allStories = 1;
  f.byte4 = f.byte13 = 1;
  f.doorsWindows = doorsWindowsSetting > 0 ? 1 : 0;
  tb::WindowPtr result = BuildModelPrimsInWin(window, ClampLevels(extraLevels), changedIds, 0, 26);
  Filter3DRec() = saved;
  return result;
}

tb::WindowPtr BuildPlanWinModelPrims(tb::WindowPtr window, int32_t extraLevels) {
  PrimDriver d = Make3DBuildDriver();
  d.PrimBeginPass = SlotBeginGivenPass;
  d.PrimOpenWindow = SlotOpenGivenWindow;
  d.PrimUpdateWindow = nullptr;
  InstallDriver(d);
  return BuildModelPrimsInWin(window, ClampLevels(extraLevels), nullptr, kConvFiltered, 96);
}

bool BuildListModelPrims(int32_t count, const int16_t* types, const int32_t* indexes) {
  PrimDriver d = Make3DBuildDriver();
  d.PrimEnd = SlotListEnd;
  d.PrimBeginPass = SlotListBeginPass;
  d.PrimOpenWindow = nullptr;
  d.PrimUpdateWindow = nullptr;
  InstallDriver(d);
  return ConvElemListPrims(count, types, indexes);
}

int16_t BuildMovieFramePrims(int16_t varValue, int32_t extraLevels) {
  PrimDriver d{};
  d.PrimBegin = SlotBegin;
  d.PrimEnd = SlotEnd;
  d.PrimCallLibPart = SlotFrameCallLibPart;
  FillCommonSlots(&d);
  InstallDriver(d);
  return BuildWinModelPrims(varValue, ClampLevels(extraLevels));
}
