/*
 * Runs the store's steps in fixed orders for building, cutting, sectioning, viewing and switching
 * 3D model entries. All functions share the store's current model, its body start (the first body
 * of the running step), its numbered status slots and its working copy, so an entry must be
 * selected before a model is built or cut. Cuts go from planes to cutting records, then body by
 * body into the working copy, which is folded back into the model. A later viewing or output call
 * runs the processing pass, and the slots and the projection flag carry between calls what is
 * still outstanding.
 */
#include "M/model_facades.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/model_projection.h"
#include "M/view_cut.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_build_area.h"
#include "M/store/cut_dispatch.h"
#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_copy.h"
#include "M/store/model_materials.h"
#include "M/store/model_slots.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/sounds.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "geom/view_projections.h"

namespace {

using namespace m3d;

// The selection helpers reduce whatever non-zero code the store gives to this value, so callers
// need only test for non-zero.
constexpr int16_t kFacadeFail = -1111;
// Indices into the store's status slots. The same index addresses a slot's state (SetModelSlot)
// and its run value (SetSlotRun), and the two are set separately.
constexpr int16_t kSlotProcess = 3;
constexpr int16_t kSlotCut = 5;
constexpr int16_t kSlotSection = 6;
constexpr int16_t kSlotGenStep = 16;
constexpr int16_t kCutPhaseText = 11;
// Serves both as the phase passed to LongOpNextPhase and as the index of the report line read from
// list 2000, so a change affects both.
constexpr int16_t kSectionPhaseText = 49;
constexpr int16_t kSectionReportList = 2000;
constexpr int16_t kDoneSound = 3;
constexpr int16_t kPlanEntry = 0;
constexpr int16_t kLibPartEntry = 1;
constexpr int16_t kSideViewEntry = 2;

// The break hook is optional; without one a cut runs to its last body.
bool FacadeBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  return h.userBreak != nullptr && h.userBreak();
}

// The body offsets over bodies from..count: the store's merge from that body on.
void MergeOffsetsFrom(int32_t from) {
  // MergeBodyOffsets takes no range and works from the body start, so that is moved for the call
  // and put back. Losing the restore would make the following code take the wrong bodies for the
  // current step.
  const int32_t start = GetBodyStart();
  SetBodyStart(from);
  MergeBodyOffsets();
  SetBodyStart(start);
}

void UpdBodyTotals() { MergeOffsetsFrom(1); }

// The bodies the generation passes added (shadows, shadow lines, intersection lines) go.
void DropPassBodies() {
  RemoveSunShadows();
  RemoveShadowLines();
  RemoveLampShadows();
}

void ClearModelReqs() {
  for (int16_t s = 7; s <= 11; ++s) SetSlotRun(s, 0);
}

// Rejects non-finite values and normals no longer than 1e-5, since the squared length must exceed
// 1e-10. The normal need not have unit length.
bool UsablePlane(const ModelCutPlane& p) {
  const double sq = p.nx * p.nx + p.ny * p.ny + p.nz * p.nz;
  return std::isfinite(p.nx) && std::isfinite(p.ny) && std::isfinite(p.nz) && std::isfinite(p.d) && sq > 1e-10;
}

int16_t SelectFacadeEntry(int16_t entry) { return SelectEnvEntry(entry, false) == 0 ? 0 : kFacadeFail; }

// The processing pass of the facades: the model pass of the 3D view for the view state's image.
int16_t RunModelProcessing() { return ProjectModel3D(false, 0, false); }

}  // namespace

// ---- Ending and running passes ----

void EndModelBuild(bool trim, bool totals) {
  if (CurModel() == nullptr) return;
  if (trim) TrimModelArrays();
  // Only the bodies of the finished step are merged here, with a body start below 1 raised to 1.
  // With totals the merge runs again over all bodies from 1, after trimming, and the body start
  // itself is unchanged afterwards.
  MergeOffsetsFrom(std::max(GetBodyStart(), int32_t{1}));
  if (totals) UpdBodyTotals();
  SetModelSlot(kSlotGenStep, kSlotDue);
}

void EndModelAccess(int16_t key) {
  ModelViews().closeModelAccess(key);
  int32_t total = 0;
  DropIdleModelArrays(-1, &total);
}

int16_t PrepareModelView(bool viewFlag, bool outputFlag, bool renderSize) {
  SetModelModes(kBigArrRead);
  // An absent processing slot is what RestoreUncutModel and a finished cut leave behind, so this
  // is where their request for a new pass is picked up.
  if (GetModelSlot(kSlotProcess) == kSlotAbsent) ResetModelPass();
  SetModelFlags(kModelProjFailed);
  if (viewFlag) {
    int16_t w = 0, h = 0;
    if (renderSize) {
      GetRenderImageSize(&w, &h);
    } else {
      GetView3DImageSize(&w, &h);
    }
    const View3DState* v = CurView3DState();
    const bool persp = v != nullptr && (v->flags & kViewPerspOpt) != 0;
    ModelViews().setUpModelView(w, h, true, persp, outputFlag);
  }
  LongOpSkip(2);
  PlaySnd(kDoneSound);
  return 0;
}

int16_t OutputModelPass(void* target, int16_t kind, int16_t mode, bool flagA, bool flagB) {
  (void)flagA;
  (void)flagB;
  SetModelModes(kBigArrRead);
  // A failed pass is abandoned but the bodies are still sent. The result is the output hook's code
  // alone, so callers do not learn of the processing failure from it.
  if (RunModelProcessing() < 0) AbandonModelPass(true);
  PlaySnd(kDoneSound);
  return ModelViews().emitModelBodies(target, kind, mode);
}

int16_t OutputModelBodies(void* target, int16_t kind, int16_t mode) {
  SetModelModes(kBigArrRead);
  if (ProjectBodies(false, true) < 0) {
    AbandonModelPass(true);
  } else {
    // ProjectBodies is called directly here instead of the full pass, so the slot has to be marked
    // complete by hand, and only on success.
    SetModelSlot(kSlotProcess, kSlotComplete);
    SetSlotRun(kSlotProcess, 0);
  }
  return ModelViews().emitModelBodies(target, kind, mode);
}

void RefreshSecondaryModel() {
  DisposeSecondary(false);
  SetModelModes(kBigArrRead);
  if (RunModelProcessing() < 0) AbandonModelPass(true);
}

void RestoreUncutModel(int16_t which) {
  (void)which;
  if (CurModel() == nullptr) return;
  DisposeSecondary(false);
  SetModelFlags(kModelProjFailed);
  SetModelSlot(kSlotProcess, kSlotAbsent);
}

// Bodies below the body start belong to earlier steps, so a start of 0 or 1 means there are none.
bool HasEarlierSteps() { return GetBodyStart() > 1; }

int16_t RedoShadowBodies() {
  if (CurModel() == nullptr) return kFacadeFail;
  DisposeSecondary(false);
  RemoveSunShadows();
  RemoveShadowLines();
  RemoveLampShadows();
  RemoveIntersectionLines();
  return 0;
}

void RedoPass12And15() {
  RemoveSunShadows();
  RemoveLampShadows();
}

void ClearEntryMarks() { ClearModelStamps(); }

bool IsModelBig(int64_t* oldest, int64_t* own) {
  GetOldestStamp(oldest, own);
  // With a base count of 12 the test first holds at 120 bodies; 119 is not enough. The product is
  // formed in 64 bits so that a large count cannot overflow, and a model whose own stamp is 0
  // never counts as big.
  return 10 * static_cast<int64_t>(GetBodyMark()) <= GetBodyNum() && *own != 0;
}

void ResetEntryStamp(int16_t entry) {
  if (entry < 0) {
    SetModelStamp(0);
    return;
  }
  const int16_t count = GetModelCount();
  if (entry >= count) return;
  // Stamping works only on the current model, so the entry is selected briefly and the earlier one
  // selected again, even if the first selection failed.
  const int16_t was = GetCurModelIndex();
  if (SelectModel(entry, false) == 0) SetModelStamp(0);
  SelectModel(was, false);
}

// ---- Choosing the model entry ----

int16_t SelectModelEntry(int16_t entry, bool clear) {
  if (SelectFacadeEntry(entry) != 0) return kFacadeFail;
  if (clear) ClearModel(false);
  return 0;
}

int16_t ReselectEnvModel() {
  ReselectEnvEntry();
  return 0;
}

int16_t SelectPlanModel() { return SelectFacadeEntry(kPlanEntry); }

int16_t StartLibPartModel() {
  if (SelectFacadeEntry(kLibPartEntry) != 0) return kFacadeFail;
  ClearViewSlots();
  ClearModelReqs();
  ClearModel(false);
  return 0;
}

int16_t StartEntryModel(int16_t entry, int16_t viewKind, double angle, bool force) {
  if (SelectFacadeEntry(entry) != 0) return kFacadeFail;
  const int32_t stamp = GetModelStamp();
  // Stamps 0 and 1 both count as not yet built. Any other entry keeps its bodies and view unless
  // forced, so repeated calls do not turn the view by the angle again; the drawing method is set
  // in either case.
  if (force || stamp == 0 || stamp == 1) {
    ClearModel(true);
    RotateModelView(-angle);
    ClearViewSlots();
    ClearModelReqs();
  }
  SetView3DMethod(viewKind == 1 ? int16_t{14} : viewKind == 2 ? int16_t{18} : int16_t{10});
  return 0;
}

int16_t StartSideViewModel(int16_t projKind, int16_t methodKind, double angle) {
  if (SelectFacadeEntry(kSideViewEntry) != 0) return kFacadeFail;
  ClearModel(false);
  InitProjRec(projKind, CurView3DState(), static_cast<float>(angle));
  ClearViewSlots();
  ClearModelReqs();
  switch (methodKind) {
    case 3: SetView3DMethod(17); break;
    case 2: SetView3DMethod(14); break;
    case 1: SetView3DMethod(10); break;
    default: break;
  }
  return 0;
}

int16_t CopyModelEntry(int16_t target, int16_t source) {
  // The target is made (when missing) and emptied before the source is copied into it: emptying the
  // source first would only ever copy an empty model.
  if (SelectFacadeEntry(target) != 0) return kFacadeFail;
  // The two entries must differ, because emptying the target would also empty the source. If the
  // source then cannot be selected, the target is already empty.
  ClearModel(false);
  if (SelectFacadeEntry(source) != 0) return kFacadeFail;
  return CopyModelToEntry(target, false);
}

void DisposeSectionModel(int16_t entry) {
  if (entry <= 0) return;
  // Asked before the release, while the index still refers to the entry being freed.
  const bool current = GetCurModelIndex() == entry;
  FreeEnvEntry(entry);
  // The entry that was current is gone: the environment's default entry takes its place.
  if (current) ReselectEnvEntry();
}

void RotateModelView(double angle) {
  View3DState* v = CurView3DState();
  if (v == nullptr || !std::isfinite(angle) || angle == 0.0) return;
  const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  ViewProj& p = v->proj;
  const auto turn = [&](Coord3D* q) {
    // Both results are computed before either is stored, since y needs the old x. At 90 degrees
    // (1, 0) becomes (0, 1); z stays as it is.
    const double x = q->x * c - q->y * s, y = q->x * s + q->y * c;
    q->x = x;
    q->y = y;
  };
  // These kinds keep their view as points and directions, so the reference point and the three
  // vectors must turn together to stay consistent. Other kinds are handled as a matrix with its
  // inverse.
  if (p.kind == kProjPersp || p.kind == kProjParallel || p.kind == kProjPano) {
    turn(&p.b1.cam.refPt);
    turn(&p.b1.cam.right);
    turn(&p.b1.cam.up);
    turn(&p.b2.lens.viewDir);
    return;
  }
  // A matrix view: the model turned by the angle first, M' = M R(a), and its inverse R(-a) M^-1.
  double* m = p.b1.matrix;
  double* inv = p.b2.inverse;
  for (int r = 0; r < 3; ++r) {
    // Each row's first two elements are saved because both new values need both old ones. The
    // third column is not affected by a turn about z.
    const double m0 = m[3 * r], m1 = m[3 * r + 1];
    m[3 * r] = m0 * c + m1 * s;
    m[3 * r + 1] = -m0 * s + m1 * c;
  }
  for (int col = 0; col < 3; ++col) {
    const double i0 = inv[col], i1 = inv[3 + col];
    inv[col] = c * i0 + s * i1;
    inv[3 + col] = -s * i0 + c * i1;
  }
}

// ---- Cutting ----

void CutModelByRecs(int16_t count, CutRec* recs, int32_t firstBody) {
  // Set before the argument checks, so a call without planes still records where the step begins.
  SetBodyStart(firstBody);
  if (count < 1 || recs == nullptr || CurModel() == nullptr) return;
  count = std::min(count, kMaxFacadePlanes);
  LongOpNextPhase(kCutPhaseText, GetBodyNum());
  for (int16_t i = 0; i < count; ++i) {
    // Records flagged to take the body's own attributes need no resolved material.
    if ((recs[i].kind & kCutBodyAttrs) != 0) continue;
    int16_t resolved = 0;
    ResolveCutMaterial(recs[i].colour, recs[i].material, &resolved);
    recs[i].effMaterial = resolved;
  }
  BeginInterruptible(true);
  DropPassBodies();
  // With no earlier steps the whole working copy can go; otherwise it is only cut back, and the
  // earlier steps' part remains.
  if (GetBodyStart() < 2) {
    DisposeSecondary(false);
  } else {
    TruncateSecondary();
  }
  const int32_t first = std::max(GetBodyStart(), int32_t{1}), n = GetBodyNum();
  // Sorts out the two cheap cases by bounding box. If body 1 is kept, 2 removed and 3 crossed,
  // both flags end false and the full cut runs. Deleted bodies count for neither, so a step with
  // no live bodies leaves noneCut true and ends early.
  bool allClear = true, noneCut = true;
  for (int32_t i = first; i <= n; ++i) {
    ModelBody* bp = nullptr;
    if ((GetBody(&bp, i)->status & kBodyDeleted) != 0) continue;
    bool removed = false, kept = false;
    PreclassifyBox(i, count, recs, &removed, &kept);
    if (!removed) allClear = false;
    if (!kept) noneCut = false;
  }
  if (noneCut) {
    // Each exit after BeginInterruptible must make this matching call. No slot has been changed
    // yet, so the model's processing state stands.
    EndInterruptible(true);
    return;
  }
  // Decides both how the working copy is opened and how it is closed: SyncSecondary pairs with
  // FoldStepIntoPrimary, BeginSecondary with EndSecondary.
  const bool split = GetBodyStart() >= 2;
  int16_t rc = 0;
  if (split) {
    bool fresh = false;
    rc = SyncSecondary(&fresh);
  } else {
    rc = BeginSecondary();
  }
  if (rc != 0) {
    EndInterruptible(true);
    return;
  }
  SetSlotRun(kSlotCut, 1);
  bool stopped = false, failed = false;
  // Starts one below the first body so that, when everything is cut away and the loop is skipped,
  // the clearing below covers the whole step.
  int32_t reached = first - 1;
  if (!allClear) {
    bool unchanged = true;
    for (int32_t i = first; i <= n; ++i) {
      if (FacadeBreak()) {
        stopped = true;
        break;
      }
      LongOpSetValue(i);
      if (CutModelBody(i, false, false, true, count, count, recs, &unchanged) < 0) {
        failed = true;
        reached = i;
        break;
      }
      reached = i;
    }
  }
  // Bodies the loop did not reach are cleared. A break before body 5 of 8 leaves reached at 4, so
  // 5 to 8 are cleared; a failed body counts as reached.
  for (int32_t i = reached + 1; i <= n; ++i) ClearCurBody(i);
  // A stopped or failed cut is still folded into the model below, but its slot stays due rather
  // than complete.
  SetModelSlot(kSlotCut, stopped || failed ? kSlotDue : kSlotComplete);
  SetSlotRun(kSlotCut, 0);
  SetSlotRun(kSlotProcess, 2);
  // Only a completed pass is withdrawn, because its result describes the uncut bodies; other
  // states are left alone.
  if (GetModelSlot(kSlotProcess) == kSlotComplete) SetModelSlot(kSlotProcess, kSlotAbsent);
  if (split) {
    FoldStepIntoPrimary(true);
  } else {
    EndSecondary();
  }
  UpdBodyTotals();
  EndInterruptible(true);
}

void CutModelByPlanes(int16_t count, ModelCutPlane* planes, int32_t firstBody) {
  SetBodyStart(firstBody);
  if (count < 1 || planes == nullptr) return;
  count = std::min(count, kMaxFacadePlanes);
  CutRec recs[kMaxFacadePlanes];
  int16_t n = 0;
  for (int16_t i = 0; i < count; ++i) {
    ModelCutPlane& p = planes[i];
    // Skipped planes leave no gap: with the second of three unusable, the first and third become
    // records 0 and 1. If none is usable, CutModelByRecs gets a count of 0 and only sets the body
    // start.
    if (!UsablePlane(p)) continue;
    // The plane's resolved material goes into its sixth word, as the stored record keeps it.
    int16_t resolved = 0;
    ResolveCutMaterial(p.pen, p.material, &resolved);
    p.rsv10[0] = resolved;
    InitCutRec(&recs[n], p.nx, p.ny, p.nz, p.d);
    SetCutRecAttrs(&recs[n], (p.flags & 16) != 0, p.pen, p.material, resolved);
    ++n;
  }
  CutModelByRecs(n, recs, firstBody);
}

int16_t CutModelByPlane(double a, double b, double c, double d) {
  if (CurModel() == nullptr) return -1111;
  const double sq = a * a + b * b + c * c;
  if (!std::isfinite(sq) || !std::isfinite(d) || !(sq > 1e-10)) return -1111;
  // Dividing d by the same length keeps the plane in place: 2x = 10 becomes x = 5.
  const double len = std::sqrt(sq);
  ModelCutPlane plane;
  std::memset(&plane, 0, sizeof plane);
  plane.nx = a / len;
  plane.ny = b / len;
  plane.nz = c / len;
  plane.d = d / len;
  CutModelByPlanes(1, &plane, 1);
  return 0;
}

int16_t SectionCutToRecs(int16_t n, const double* lengths, double ox, double oy, double dx, double dy,
                         const double* offsets, double depth, double limitLow, double limitHigh, CutRec* out) {
  int16_t count = 0;
  if (MakeSectionCutRecs(n, lengths, ox, oy, dx, dy, offsets, depth, limitLow, limitHigh, false, true, 1, 1, &count,
                         out) != 0) {
    // A failed construction is passed on as zero records, which CutModelByRecs treats as nothing
    // to cut.
    return 0;
  }
  return count;
}

namespace {

// The section's cut of the step's bodies and what becomes of it; 0, or -1111 after a failed cut.
int16_t CutSectionStep(int16_t count, const CutRec* recs) {
  ClearModelFlags(kModelProjFailed);
  LongOpNextPhase(kSectionPhaseText, GetBodyNum());
  if (BuildSection(count, count, 1, recs, false, true) < 0) {
    ReportError(10, 112);
    AbandonModelPass(true);
    SetModelFlags(kModelProjFailed);
    return kFacadeFail;
  }
  int16_t status = kSlotComplete;
  // An interrupted section drops its working copy and leaves the slot absent, yet the function
  // returns 0. Callers must read the slot to tell this from a finished section.
  if (IsInterrupted()) {
    DisposeSecondary(false);
    status = kSlotAbsent;
  } else if (GetBodyStart() < 2) {
    EndSecondary();
  } else {
    FoldStepIntoPrimary(true);
  }
  SetModelSlot(kSlotSection, status);
  return 0;
}

}  // namespace

int16_t GenSectionModel(int16_t count, const CutRec* recs) {
  const int32_t start = GetTime();
  // Unless the previous section was completed, no earlier step can be built upon, so the section
  // starts again from body 1.
  if (GetModelSlot(kSlotSection) != kSlotComplete) SetBodyStart(1);
  if (GetBodyStart() < 2) {
    DisposeSecondary(false);
  } else {
    TruncateSecondary();
  }
  if (CutSectionStep(count, recs) != 0) return kFacadeFail;
  char line[256];
  GetIndStr(line, kSectionReportList, kSectionPhaseText);
  PutReportLine(line);
  const Env3DRec* env = CurEnv3D();
  // Without an environment record the report level is 0. These lines are also written after an
  // interruption, which is passed along to the report.
  ReportElapsed(env != nullptr ? env->reportOption : 0, start, GetTime(), false, IsInterrupted());
  GetIndStr(line, kRunTextList, 7);
  PutReportLine(line);
  return 0;
}

int16_t RegenSectionModel(int16_t count, const CutRec* recs) {
  DisposeSecondary(false);
  // The long operation still moves to the section phase in there; only the report lines of
  // GenSectionModel are left out.
  return CutSectionStep(count, recs);
}
