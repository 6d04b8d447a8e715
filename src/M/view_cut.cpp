/*
 * Cuts the model's bodies by planes into a working copy, processes the result as an image pane or
 * a light sees it, and reports on such a pass. LightViewProject, and ViewCutPass unless it is
 * asked for the whole view, obtain planes, hand them to BuildSection and then run ProjectBodies
 * over what the cut left. LightViewPass adds the fitting of the view, which it reaches through a
 * replaceable table of functions. That table and the saved array counts are shared by all callers.
 */
#include "M/view_cut.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "M/model_projection.h"
#include "M/store/cut_build_area.h"
#include "M/store/cut_dispatch.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "geom/light_views.h"
#include "geom/view_projections.h"

namespace {

using namespace m3d;

constexpr int16_t kViewCutFail = -1111;
constexpr int16_t kViewCutPhaseCut = 11;
constexpr int16_t kViewCutPhaseProcess = 12;
// The most records a plane builder of the geometry library writes.
constexpr int16_t kViewCutMaxPlanes = 8;
// Report texts: the pass lines, the projection names and the run texts.
constexpr int16_t kPassTextList = 2017;
constexpr int16_t kProjNameList = 2020;
constexpr int32_t kLongPassSeconds = 60;
// The image a light's view is fitted to holds about this many pixels.
constexpr double kLightImagePixels = 200000.0;
constexpr int32_t kLightMinSide = 7;
constexpr int32_t kLightLongSide = 28571;
// The kind of a parallel lamp (its type 9200 without the last two digits).
constexpr int16_t kLightViewParallelKind = 92;
constexpr double kLightThinLimit = 1e-5;

// The zero box fails the extent test in ViewCutPass, so no planes are built and BuildSection
// returns at once with count 0.
void NoPaneBox(Box* box) { *box = Box{0, 0, 0, 0}; }
bool NoViewFit(int16_t, int16_t, bool, bool, bool) { return false; }
int16_t NoBodyOutput(void*, int16_t, int16_t) { return kViewCutFail; }
void NoAccessEnd(int16_t) {}

const ModelViewProcs kNeutralViewProcs{NoPaneBox, NoViewFit, NoBodyOutput, NoAccessEnd};
ModelViewProcs gViewProcs = kNeutralViewProcs;

int32_t gSavedCounts[5] = {0, 0, 0, 0, 0};

bool ViewCutBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  return h.userBreak != nullptr && h.userBreak();
}

// Removes every body first..last from the working copy.
void RemoveStepBodies(int32_t first, int32_t last) {
  if (BigArray* a = CurArr(kArrBody); a != nullptr && last >= first) SetBigArrRange(a, first, last, kBigArrReadWrite);
  for (int32_t i = first; i <= last; ++i) ClearCurBody(i);
  if (BigArray* a = CurArr(kArrBody)) SetBigArrRange(a, -1, -2, kBigArrRead);
}

void PutPassLine(int16_t item) {
  char line[256];
  GetIndStr(line, kPassTextList, item);
  PutReportLine(line);
}

void PutPassVector(int16_t item, const Coord3D& v) {
  char line[256];
  FormatIndStr(line, kPassTextList, item, "ggg", v.x, v.y, v.z);
  PutReportLine(line);
}

}  // namespace

void SetModelViewProcs(const ModelViewProcs* procs) {
  // Starting from the neutral table drops the entries of an earlier call and leaves none null, so
  // the passes call through it unchecked. The entries are copied, so the caller's table need not
  // outlive the call.
  gViewProcs = kNeutralViewProcs;
  if (procs == nullptr) return;
  if (procs->getPaneModelBox != nullptr) gViewProcs.getPaneModelBox = procs->getPaneModelBox;
  if (procs->setUpModelView != nullptr) gViewProcs.setUpModelView = procs->setUpModelView;
  if (procs->emitModelBodies != nullptr) gViewProcs.emitModelBodies = procs->emitModelBodies;
  if (procs->closeModelAccess != nullptr) gViewProcs.closeModelAccess = procs->closeModelAccess;
}

const ModelViewProcs& ModelViews() { return gViewProcs; }

void SaveCurArrCounts() {
  gSavedCounts[0] = GetCurPgonNum();
  gSavedCounts[1] = GetCurPedgNum();
  gSavedCounts[2] = GetCurEdgeNum();
  gSavedCounts[3] = GetCurVertNum();
  gSavedCounts[4] = GetCurVectNum();
}

void GetSavedArrCounts(int32_t counts[5]) { std::memcpy(counts, gSavedCounts, sizeof gSavedCounts); }

int16_t BuildSection(int16_t countA, int16_t countB, int16_t value, const CutRec* planes, bool cutNew,
                     bool hardEdges) {
  if (countA < 1 || planes == nullptr) return 0;
  if (CurModel() == nullptr) return kViewCutFail;
  BeginInterruptible(true);
  if (GetBodyStart() < 1) SetBodyStart(1);
  const int32_t first = GetBodyStart(), n = GetBodyNum(), mark = GetLastBody();

  // Every body against its planes: does any stay, is any cut?
  bool allOutside = true, allUncut = true;
  if (BigArray* a = PrimArr(kArrBody); a != nullptr && n >= first) SetBigArrRange(a, first, n, kBigArrRead);
  for (int32_t i = first; i <= n; ++i) {
    ModelBody* bp = nullptr;
    if ((GetBody(&bp, i)->status & kBodyDeleted) != 0) continue;
    const int16_t count = i > mark ? countB : countA;
    // With a mark of 5 and 8 bodies, bodies 1 to 5 are tested with countA and 6 to 8 with countB.
    // A count below 1 keeps the body whole, which rules out allOutside but leaves allUncut
    // standing.
    if (count < 1) {
      allOutside = false;
      continue;
    }
    bool removed = false, kept = false;
    PreclassifyBox(i, count, planes, &removed, &kept);
    if (!removed) allOutside = false;
    if (!kept) allUncut = false;
  }
  // Uncut bodies can stay in the primary arrays alone only while there is no working copy; once
  // one exists, the step's bodies must be put into it as well.
  if (allUncut && !HasSecondary()) {
    EndInterruptible(false);
    return 0;
  }

  // The working copy: from the step's start when earlier steps are in it, else a fresh one.
  int16_t rc = 0;
  if (first > 1) {
    TruncateSecondary();
    bool fresh = false;
    rc = SyncSecondary(&fresh);
  } else {
    DisposeSecondary(false);
    rc = BeginSecondary();
  }
  if (rc != 0) {
    EndInterruptible(false);
    return kViewCutFail;
  }

  int16_t result = 0;
  bool stopped = false;
  if (!allOutside) {
    bool unchanged = true;
    int16_t count = countA;
    for (int32_t i = first; i <= n; ++i) {
      if (ViewCutBreak()) {
        stopped = true;
        break;
      }
      LongOpSetValue(i);
      // Taken just before the first body past the mark is handled, so the counts describe the
      // arrays as the bodies up to the mark left them. Without such a body the counts of an
      // earlier run stay.
      if (i == mark + 1) SaveCurArrCounts();
      if (i > mark) count = countB;
      int16_t cut = 0;
      // This test comes before the count: with cutNew off, a newer body goes even when countB
      // would keep it whole.
      if (i > mark && !cutNew) {
        cut = ClearCurBody(i);
      } else if (count < 1) {
        cut = CopyBodyToCurrent(i);
      } else {
        cut = CutModelBody(i, !hardEdges, false, true, count, value, planes, &unchanged);
      }
      if (cut < 0) {
        result = kViewCutFail;
        break;
      }
    }
  }
  ResetModelAccess();
  // The step's bodies are removed together, so a break at the third of ten leaves no half-cut step
  // behind. The zero result lets the caller go on; ViewCutPass, for one, still runs ProjectBodies.
  if (allOutside || stopped || result < 0) {
    RemoveStepBodies(first, n);
    result = 0;
  }
  EndInterruptible(false);
  return result;
}

int16_t ViewCutPass(bool whole) {
  if (CurModel() == nullptr) return kViewCutFail;
  int16_t result = 0;
  if (whole) {
    DisposeSecondary(false);
    int16_t width = 0, height = 0;
    GetView3DImageSize(&width, &height);
    result = ClipModelToView(width, height);
  } else {
    LongOpNextPhase(kViewCutPhaseCut, GetBodyNum());
    Box box{};
    gViewProcs.getPaneModelBox(&box);
    const double frame[4] = {box.xMin, box.yMin, box.xMax, box.yMax};
    CutRec planes[kViewCutMaxPlanes];
    int16_t count = 0, value = 0;
    if (box.xMax > box.xMin && box.yMax > box.yMin) ViewClipPlanes(frame, &count, &value, planes);
    result = BuildSection(count, count, value, planes, true, false);
  }
  LongOpNextPhase(kViewCutPhaseProcess, GetCurBodyNum());
  if (result == 0) result = ProjectBodies(true, whole);
  return result;
}

int16_t LightViewPass(int32_t light, int16_t* width, int16_t* height) {
  const int16_t rc = LightViewProject(light, width, height);
  if (rc == 0 && *width > 0) gViewProcs.setUpModelView(*width, *height, false, true, false);
  return rc;
}

int16_t LightViewProject(int32_t light, int16_t* width, int16_t* height) {
  *width = *height = 0;
  if (CurModel() == nullptr) return kViewCutFail;
  ClearModelFlags(kModelProjFailed);
  double pos[3] = {0, 0, 0}, dir[3] = {0, 0, -1}, slope = 0;
  int16_t kind = 0;
  uint8_t shadow = 0;
  float nearDist = 1, farDist = 100, radius = 0;
  // The light's own view bounds what it sees (a perspective from a spot light: its cone); a parallel
  // lamp seen along its beam gets the beam's planes; other lights see the whole model.
  Plane3D set[6];
  int16_t count = 0, value = 0, errorItem = 72;
  if (GetLightGeom(light, pos, dir, &slope, &kind, &shadow) == 0 && GetLightRange(light, &nearDist, &farDist, &radius) == 0) {
    LightViewPlanes(&count, &value, slope, nearDist, farDist, radius, set);
    // The cone planes are a fallback for a parallel lamp whose own view gave no planes, and
    // errorItem changes with them so that a failure is reported under its own item. When count
    // stays 0 the cut is skipped and the bodies are processed uncut.
    if (count == 0 && light >= 1 && kind == kLightViewParallelKind) {
      LightConePlanes(dir, pos, nearDist, farDist, radius, &count, &value, set);
      errorItem = 82;
    }
  }
  CutRec planes[6];
  for (int16_t k = 0; k < count; ++k) {
    InitCutRec(&planes[k], set[k].nx, set[k].ny, set[k].nz, set[k].d);
    SetCutRecAttrs(&planes[k], true, 1, 1, 1);
  }
  LongOpNextPhase(kViewCutPhaseCut, GetBodyNum());
  // BuildSection turns the failed cut of a single body into 0, so a nonzero result here means that
  // the working copy could not be made.
  if (count > 0 && BuildSection(count, count, 0, planes, true, false) != 0) {
    ReportError(10, errorItem);
    ResetModelPass();
    return kViewCutFail;
  }
  LongOpNextPhase(kViewCutPhaseProcess, GetCurBodyNum());
  if (const int16_t rc = ProjectBodies(false, false); rc != 0) return rc;
  double limits[6];
  GetModelLimits(limits);
  const double dx = limits[3] - limits[0], dy = limits[4] - limits[1];
  if (dx > kLightThinLimit && dy > kLightThinLimit) {
    const double q = dx / dy;
    // With w = sqrt(200000 * q) and h = w / q, the area w * h is about 200000. A model 20 wide and
    // 10 high gives q = 2, w = 632 and h = 316, or 199712 pixels. The cap of 1e9 keeps the cast to
    // int32_t in range for extreme proportions.
    int32_t w = static_cast<int32_t>(std::min(std::sqrt(kLightImagePixels * q), 1e9));
    int32_t h = static_cast<int32_t>(static_cast<double>(w) / q);
    // Extreme proportions get 7 by 28571, which is 199997 pixels, so the area holds while the
    // proportions no longer do. The long side also stays below 32767, the most the int16_t results
    // can carry.
    if (w < kLightMinSide) {
      w = kLightMinSide;
      h = kLightLongSide;
    } else if (h < kLightMinSide) {
      h = kLightMinSide;
      w = kLightLongSide;
    }
    *width = static_cast<int16_t>(w);
    *height = static_cast<int16_t>(h);
  } else {
    DisposeSecondary(false);
    *width = 0;
  }
  return 0;
}

void ReportViewPass(int32_t start, int32_t end) {
  const Env3DRec* env = CurEnv3D();
  int32_t level = env != nullptr ? env->reportOption : 0;
  // With a report option of 1 and the window closed the level falls to 0, so only a pass of 60
  // seconds or more is still reported.
  if (FramesReportOpen() || ReportWinClosed()) --level;
  const int32_t took = end - start;
  if (level < 1 && took < kLongPassSeconds) return;
  BeginQuietReport();
  const ViewProj* proj = CurViewProj();
  const int16_t kind = proj != nullptr ? proj->kind : 0;
  // A long or closely reported perspective pass gets two times: start to end here, and end to now
  // in the last ReportElapsed, which is why start is moved.
  if (kind == kProjPersp && (level > 2 || took > kLongPassSeconds)) {
    PutPassLine(8);
    ReportElapsed(static_cast<int16_t>(level), start, end, true, false);
    start = end;
  }
  char line[256], name[256];
  GetIndStr(line, kPassTextList, 1);
  GetIndStr(name, kProjNameList, kind);
  std::strncat(line, name, sizeof line - std::strlen(line) - 1);
  PutReportLine(line);
  if (level > 1 && proj != nullptr) {
    if (kind == kProjPersp || kind == kProjParallel || kind == kProjPano) {
      PutPassVector(3, proj->b1.cam.refPt);
      PutPassVector(4, proj->b2.lens.viewDir);
      if (level > 2) PutPassVector(5, proj->b1.cam.up);
      if (kind == kProjPersp) {
        // The factor is 360 / pi: it turns radians into degrees and doubles the angle, so a
        // tangent of 1 (45 degrees) prints as 90.
        FormatIndStr(line, kPassTextList, 7, "gg", proj->b2.lens.projDist,
                     std::atan(proj->b2.lens.tangent) * 114.59155902616465);
        PutReportLine(line);
      }
    } else {
      double azimuth = 0, elevation = 0, roll = 0;
      ViewAnglesOfProj(&azimuth, &elevation, &roll);
      FormatIndStr(line, kPassTextList, 2, "g", azimuth);
      PutReportLine(line);
    }
  }
  ReportElapsed(static_cast<int16_t>(level), start, GetTime(), false, false);
  GetIndStr(line, kRunTextList, 7);
  PutReportLine(line);
  EndQuietReport();
}
