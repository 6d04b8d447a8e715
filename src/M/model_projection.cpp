#include "M/model_projection.h"

#include <cstdlib>
#include <cstring>

#include "M/intersection_lines.h"
#include "M/store/cut_build_area.h"
#include "M/store/cut_dispatch.h"
#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_extents.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "M/store/view_data.h"
#include "M/view_cut.h"
#include "M/view_method_hooks.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "geom/view_projections.h"

namespace {

using namespace m3d;

constexpr int16_t kFail = -1111;
constexpr int16_t kBreak = -2222;
constexpr int16_t kErrItem = 10;
constexpr int16_t kPhaseClip = 11;
constexpr int16_t kPhaseProject = 12;
constexpr int16_t kPhaseProjectDraw = 27;
constexpr int16_t kProjReportList = 2017;  // the pass report's texts
constexpr int16_t kProjNameList = 2020;    // the projections' names, by kind
constexpr int16_t kRunning = 1;
constexpr int16_t kRunFailed = 2;
constexpr int16_t kRunIdle = 0;
constexpr uint16_t kNoProjection = kModelProjFailed;  // 0x2000
constexpr int16_t kPlainMethod = 10;

struct ProjMark {
  int32_t pgons = 0, edges = 0, verts = 0;
};
ProjMark gProjMark;

struct SavedView {
  ProjRec proj;
  int16_t method;
  uint16_t flags;
  int16_t depth;
};
SavedView gSavedView{};

int32_t Span(int32_t first, int32_t last) { return first >= 1 && last >= first ? last - first + 1 : 0; }

// A pass cut short: the view data dropped, the processing state reset, the next pass from body 1.
void CleanUpPass() {
  ResetModelPass();
  SetBodyStart(1);
}

bool UserBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  return h.userBreak != nullptr && h.userBreak();
}

void Hint(ModelArr kind, int32_t first, int32_t last) {
  if (BigArray* a = CurArr(kind); a != nullptr && first >= 1 && last >= first) {
    SetBigArrRange(a, first, last, kBigArrRead);
  }
}

void ResetWindows() {
  if (BigArray* a = CurArr(kArrBody)) SetBigArrRange(a, -1, -2, kBigArrRead);
  ResetUBodyAccess();
}

// The view frame's planes for an image of width x height: perspective and panorama views; false for
// the others.
bool FramePlanes(int16_t width, int16_t height, CutRec recs[8], int16_t* count) {
  const ProjRec* proj = CurViewProj();
  int16_t flag = 0;
  *count = 0;
  if (proj->kind == kProjPersp) {
    double sx = 0.0, sy = 0.0;
    CalcViewFrameSize(proj, width, height, &sx, &sy);
    const double frame[4] = {-sx, -sy, sx, sy};
    PerspClipPlanes(frame, count, &flag, recs);
    return true;
  }
  if (proj->kind == kProjPano) {
    PanoClipPlanes(count, &flag, recs);
    return true;
  }
  return false;
}

// Cuts the model from body first by the view frame's planes into the secondary arrays; on failure the
// error, slot 4 failed and the pass cleaned up.
int16_t CutByFrame(const CutRec* recs, int16_t count, int32_t first) {
  bool unchanged = true;
  if (CutStepBodies(count, count, recs, false, first, &unchanged) != 0) {
    ReportStoreError(kErrItem, 12);
    SetModelSlot(4, kSlotAbsent);
    SetSlotRun(4, kRunFailed);
    CleanUpPass();
    return kFail;
  }
  return 0;
}

}  // namespace

void MarkProjCounts() { gProjMark = ProjMark{GetUPgonNum(), GetUEdgeNum(), GetUVertNum()}; }

void GetProjCounts(int32_t* pgons, int32_t* edges, int32_t* verts) {
  *pgons = gProjMark.pgons;
  *edges = gProjMark.edges;
  *verts = gProjMark.verts;
}

int16_t ProjectBody(int32_t body, bool fresh) {
  if (body < 1 || body > GetCurBodyNum() || body > GetUBodyNum()) return kFail;
  UBodyRec* u = nullptr;
  SetUBodyMode(kBigArrReadWrite);
  GetUBody(&u, body);
  u->status = 0;
  u->pgonOffset = u->edgeOffset = u->vertOffset = 0;
  if (fresh) {
    u->furtherFirst = u->hEdgeFirst = -1;
    u->furtherLast = u->hEdgeLast = -2;
  }
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, body);
  if ((b.status & kBodyDeleted) != 0) return 0;

  // Coordinate-only vertices (they only set up the texture axes): -n names the body's n-th vertex.
  // They are read from the body's own extension record in the arrays projected: a body cut by the
  // view frame has its vertices numbered afresh, and its axis vertices (which the cut keeps where
  // they were, behind the eye too) named anew.
  int32_t coor[4] = {0, 0, 0, 0};
  bool anyCoor = false;
  if (const BigArray* bexts = CurArr(kArrBext); bexts != nullptr && body <= bexts->count) {
    ModelBext* x = nullptr;
    GetCurBext(&x, body);
    for (int k = 0; k < 4; ++k) {
      coor[k] = x->coorRef[k];
      anyCoor = anyCoor || coor[k] < 0;
    }
  }
  const int32_t nPgon = Span(b.pgonFirst, b.pgonLast), nEdge = Span(b.edgeFirst, b.edgeLast),
                nVert = Span(b.vertFirst, b.vertLast);
  const int32_t pgonOff = nPgon > 0 ? GetUPgonNum() - b.pgonFirst + 1 : 0;
  const int32_t edgeOff = GetUEdgeNum() - b.edgeFirst + 1;
  const int32_t vertOff = GetUVertNum() - b.vertFirst + 1;
  GetUBody(&u, body);
  u->pgonOffset = pgonOff;
  u->edgeOffset = edgeOff;
  u->vertOffset = vertOff;

  int32_t firstP = -1, firstE = -1, firstV = -1;
  if (AddViewItems(nPgon, &firstP, nEdge, &firstE, nVert, &firstV) != 0) return ReportStoreError(kErrItem, 32);
  if (nVert > 0 && firstV != b.vertFirst + vertOff) return ReportStoreError(kErrItem, 42);
  if (nEdge > 0 && firstE != b.edgeFirst + edgeOff) return ReportStoreError(kErrItem, 52);
  if (nPgon > 0 && firstP != b.pgonFirst + pgonOff) return ReportStoreError(kErrItem, 62);

  Hint(kArrVert, b.vertFirst, b.vertLast);
  if (nVert > 0) SetUVertRange(b.vertFirst + vertOff, b.vertLast + vertOff, kBigArrSeqWrite);
  const auto coordOnly = [&](int32_t v) {
    const int32_t n = v - b.vertFirst + 1;
    for (int k = 0; k < 4; ++k) {
      if (coor[k] < 0 && -coor[k] == n) return true;
    }
    return false;
  };
  bool visible = true;
  int32_t firstOrdinary = 0;
  UVertRec ordinary{0, 0, 0};
  for (int32_t v = b.vertFirst; v <= b.vertLast && nVert > 0; ++v) {
    ModelVert* mv = nullptr;
    GetCurVert(&mv, v);
    UVertRec p{mv->x, mv->y, mv->z};
    const bool seen = ProjCoord3DVis(&p.x, &p.y, &p.z);
    const bool coorOnly = anyCoor && coordOnly(v);
    if (!coorOnly) {
      visible = visible && seen;
      if (firstOrdinary == 0) {
        firstOrdinary = v;
        ordinary = p;
      }
    }
    UVertRec* uv = nullptr;
    *GetUVert(&uv, v + vertOff) = p;
  }
  // Coordinate-only vertices take the first ordinary vertex's place: they never widen the box.
  if (anyCoor && firstOrdinary != 0) {
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      if (!coordOnly(v)) continue;
      UVertRec* uv = nullptr;
      *GetUVert(&uv, v + vertOff) = ordinary;
    }
  }
  if (nVert > 0) SetUVertRange(b.vertFirst + vertOff, b.vertLast + vertOff, kBigArrRead);
  if (!visible) {
    // A vertex behind the eye: the body is dropped from the picture (only the clipped copy changes).
    if (HasSecondary()) ClearCurBody(body);
    return 0;
  }
  if (nPgon > 0) {
    Hint(kArrPgon, b.pgonFirst, b.pgonLast);
    Hint(kArrPedg, b.pedgFirst, b.pedgLast);
    Hint(kArrEdge, b.edgeFirst, b.edgeLast);
    Hint(kArrVect, b.vectFirst, b.vectLast);
    SetUPgonRange(b.pgonFirst + pgonOff, b.pgonLast + pgonOff, kBigArrSeqWrite);
    for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
      CalcUPgon(p, b.vectFirst, b.vertFirst, b.edgeFirst, b.edgeLast, b.pedgFirst, vertOff, pgonOff);
    }
    MarkContourEdges(body, pgonOff, edgeOff);
  } else if (nEdge > 0) {
    SetUEdgeRange(b.edgeFirst + edgeOff, b.edgeLast + edgeOff, kBigArrSeqWrite);
    for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
      int16_t* w = nullptr;
      *GetUEdge(&w, e + edgeOff) = 0;
    }
    SetUEdgeMode(kBigArrRead);
  }
  CalcUBodyBox(body);
  GetUBody(&u, body);
  u->status = static_cast<uint16_t>(u->status & ~kUBodyNoView);
  return 0;
}

int16_t ProjectBodies(bool all, bool fresh) {
  if (CurModel() == nullptr) return kFail;
  ClearModelFlags(kNoProjection);
  const int32_t n = GetCurBodyNum();
  const int32_t mark = GetLastBody();
  BeginInterruptible(true);
  if (!IsSlot3StampCurrent() || GetBodyStart() < 1 || GetUBodyNum() == 0) SetBodyStart(1);
  if (PrepareViewArrays(all) != 0) {
    EndInterruptible(false);
    ReportStoreError(kErrItem, 22);
    CleanUpPass();
    return kFail;
  }
  bool failed = false, stopped = false;
  for (int32_t i = GetBodyStart(); i <= n; ++i) {
    if (UserBreak()) {
      stopped = true;
      break;
    }
    LongOpSetValue(i);
    if (i == mark + 1) {
      MarkProjCounts();
      fresh = true;
    }
    SetUBodyRange(i, i, kBigArrReadWrite);
    if (!all && i > mark) {
      InitUBody(i);
      continue;
    }
    if (ProjectBody(i, fresh) < 0) {
      failed = true;
      break;
    }
  }
  ResetWindows();
  SetModelFlag(false);
  ClearViewSlots();
  EndInterruptible(false);
  if (failed || stopped) {
    CleanUpPass();
    return failed ? kFail : kBreak;
  }
  LimitsFromBodies();
  return 0;
}

int16_t ProjectBodyRange(int32_t from, int32_t to) {
  if (from == GetLastBody() + 1) MarkProjCounts();
  for (int32_t i = from; i <= to; ++i) {
    if (i < 1 || i > GetCurBodyNum()) return kFail;
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, i);
    const bool deleted = (b.status & kBodyDeleted) != 0;
    if (ReserveViewArrays(GetCurBodyNum(), deleted ? 0 : Span(b.pgonFirst, b.pgonLast),
                          deleted ? 0 : Span(b.edgeFirst, b.edgeLast), deleted ? 0 : Span(b.vertFirst, b.vertLast)) != 0) {
      return ReportStoreError(kErrItem, 32);
    }
    SetUBodyRange(i, i, kBigArrReadWrite);
    if (const int16_t rc = ProjectBody(i, true); rc != 0) return rc;
  }
  ResetWindows();
  return 0;
}

int16_t ClipModelToView(int16_t width, int16_t height) {
  if (CurModel() == nullptr) return kFail;
  LongOpNextPhase(kPhaseClip, GetBodyNum());
  const ProjRec* proj = CurViewProj();
  if (proj->kind != kProjPersp && proj->kind != kProjPano) {
    SetModelSlot(4, kSlotAbsent);
    SetSlotRun(4, kRunIdle);
    if (HasSecondary()) DisposeSecondary(false);
    return 0;
  }
  if (GetModelSlot(4) != kSlotComplete) SetBodyStart(1);
  ClearModelFlags(kNoProjection);
  SetSlotRun(4, kRunning);
  CutRec recs[8];
  int16_t count = 0;
  FramePlanes(width, height, recs, &count);
  if (const int16_t rc = CutByFrame(recs, count, GetBodyStart()); rc != 0) return rc;
  SetModelSlot(4, kSlotComplete);
  SetSlotRun(4, kRunIdle);
  return 0;
}

int16_t ProjectModel3D(bool fitView, uint8_t fitArg, bool useEnvImageSize) {
  if (CurModel() == nullptr) return kFail;
  CountModelPass();
  MarkLightEdges(0);
  int16_t width = 0, height = 0;
  if (useEnvImageSize) {
    GetRenderImageSize(&width, &height);
  } else {
    GetView3DImageSize(&width, &height);
  }
  if (GetModelSlot(3) == kSlotAbsent) SetBodyStart(1);
  if (GetBodyStart() <= 1) DisposeSecondary(false);
  const int32_t start = GetTime();
  if (const int16_t rc = ClipModelToView(width, height); rc != 0) return rc;
  LongOpNextPhase(kPhaseProject, GetCurBodyNum());
  SetSlotRun(3, kRunning);
  const int16_t rc = ProjectBodies(true, true);
  ClearViewSlots();
  SetModelSlot(3, rc == 0 ? kSlotComplete : kSlotAbsent);
  SetSlotRun(3, rc == 0 ? kRunIdle : kRunFailed);
  // The pass's report lines (by the report level, or when it took a minute or more).
  ReportViewPass(start, GetTime());
  if (rc != 0) return rc;
  // The image mapping fitted to the projected model (a perspective with its frame when the view's
  // perspective option is on); kept when within the tolerance of the current one.
  if (fitView) {
    const View3DState* v = CurView3DState();
    ViewMethods().fitProjView(width, height, true, v != nullptr && (v->flags & kViewPerspOpt) != 0, fitArg != 0);
  }
  return CalcULGHTs();
}

int16_t CutBodiesToView(int32_t first) {
  if (CurModel() == nullptr) return kFail;
  if (!HasSecondary()) return 0;
  int16_t width = 0, height = 0;
  GetView3DImageSize(&width, &height);
  CutRec recs[8];
  int16_t count = 0;
  if (!FramePlanes(width, height, recs, &count)) return 0;
  return CutByFrame(recs, count, first);
}

int16_t ProjectModelForRender(bool frameKind) {
  if (CurModel() == nullptr || CurViewProj()->kind != kProjPano) return 0;
  ClearModelFlags(kNoProjection);
  LongOpNextPhase(kPhaseClip, GetBodyNum());
  CutRec recs[8];
  int16_t count = 0, flag = 0;
  if (frameKind) {
    PanoClipRec(&count, &flag, recs);
  } else {
    PanoClipPlanes(&count, &flag, recs);
  }
  if (const int16_t rc = CutByFrame(recs, count, GetBodyStart()); rc != 0) return rc;
  LongOpNextPhase(kPhaseProject, GetCurBodyNum());
  if (const int16_t rc = ProjectBodies(true, false); rc != 0) return rc;
  return CalcULGHTs();
}

void SaveViewState(bool save) {
  View3DState* v = CurView3DState();
  ViewXformStack* stack = CurViewXforms();
  if (v == nullptr) return;
  if (save) {
    gSavedView = SavedView{v->proj, v->method, v->flags, stack != nullptr ? stack->depth : int16_t{0}};
    SaveRestoreSlots(true);
    v->method = kPlainMethod;
    return;
  }
  v->proj = gSavedView.proj;
  v->method = gSavedView.method;
  v->flags = gSavedView.flags;
  if (stack != nullptr && gSavedView.depth >= 0 && gSavedView.depth <= stack->capacity) stack->depth = gSavedView.depth;
  SaveRestoreSlots(false);
}

int16_t ProjectAndDrawModel(uint8_t flag, bool timed) {
  if (CurModel() == nullptr) return kFail;
  int32_t start = 0;
  if (timed) {
    LongOpNextPhase(kPhaseProjectDraw, GetCurBodyNum());
    start = GetTime();
  }
  int16_t rc = ProjectBodies(false, true);
  ResetWindows();
  SetModelFlag(false);
  ClearViewSlots();
  SetModelSlot(3, rc == 0 ? kSlotComplete : kSlotAbsent);
  SetSlotRun(3, rc == 0 ? kRunIdle : kRunFailed);
  if (timed) {
    // The pass's line: the report's title and the projection's name, then the time it took; written
    // quietly, as the drawing runs while the user works in the 3D window.
    BeginQuietReport();
    char line[256] = "", name[256] = "";
    GetIndStr(line, kProjReportList, 1);
    GetIndStr(name, kProjNameList, CurViewProj()->kind);
    std::strncat(line, name, sizeof line - std::strlen(line) - 1);
    if (line[0] != '\0') PutReportLine(line);
    ReportElapsed(GetEnvOption(), start, GetTime(), false, rc == kBreak);
    EndQuietReport();
  }
  // The view lights follow the projection, as after the whole pass (the arrays' preparation emptied
  // their list).
  if (rc == 0 && CalcULGHTs() != 0) rc = kFail;
  BeginInterruptible(true);
  ViewMethods().setProgressState(8);
  if (rc == 0) rc = ViewMethods().runHiddenDriver(GetView3DMethod(), 1, flag, 0, 0, timed);
  // A drawing the user stopped may end its passes early with their partial results, or answer -1111
  // as for a failure: the interrupt state tells the user's break apart.
  const bool stopped = rc == kBreak || IsInterrupted();
  EndInterruptible(false);
  if (rc < 0 || stopped) {
    SetBodyStart(1);
    CleanUpPass();
    return stopped ? kBreak : kFail;
  }
  return rc;
}

int16_t ProcessModel3DAlt(bool fitView, bool option) { return ProcessModel3D(fitView, option); }

int16_t ProcessModel3D(bool fitView, bool fitArg) {
  const int16_t rc = ProjectModel3D(fitView, fitArg ? 1 : 0, false);
  if (rc != 0) return rc;
  // With the view's seam switch on, the seams of penetrating bodies join the projected model (cut by
  // the view frame and projected behind it); nothing is done while they are current.
  if ((GetView3DFlags() & kViewGenStep) != 0 && GenerateIntersectionLines(true) < 1) return kFail;
  return 0;
}
