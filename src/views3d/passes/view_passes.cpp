/*
 * Runs the passes behind one drawing of the hidden-line or shaded view. After planning, the slot
 * requests decide which passes run: band requests take a branch of their own that returns,
 * otherwise the visible, merge and vector passes follow in that order. The vector pass is handed a
 * list of changed bodies, so that a small model change need not reset every body. The store's body
 * start is the shared signal for this: above 1 a partial update is possible, and it is set back to
 * 1 when that is given up.
 */
#include "views3d/passes/view_passes.h"

#include <algorithm>
#include <cstring>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_extents.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "views3d/passes/hline_bands.h"
#include "views3d/passes/hline_pieces.h"
#include "views3d/passes/hline_vector.h"
#include "views3d/passes/junction_edges.h"
#include "views3d/view_methods.h"

namespace hline {

namespace {

constexpr int16_t kViewPassTexts = 2018;
// Request words of a slot: wanted until its pass starts, running during it, then 0 when done or
// wanted again after a failure.
constexpr int16_t kWanted = 2, kRunning = 1;

PgonPassProcs gPgonProcs{};

bool Wanted(int16_t slot) { return m3d::GetSlotRun(slot) == kWanted; }

// First -1 with last -2 is an empty range: last - first + 1 gives 0, and a loop from first to last
// does not run. Writing needs the read-write mode, which is put back to read before returning.
void ResetRanges(int32_t body) {
  m3d::SetUBodyMode(kBigArrReadWrite);
  m3d::UBodyRec* u;
  m3d::GetUBody(&u, body);
  u->furtherFirst = -1;
  u->furtherLast = -2;
  u->hEdgeFirst = -1;
  u->hEdgeLast = -2;
  u->hVertFirst = -1;
  u->hVertLast = -2;
  m3d::SetUBodyMode(kBigArrRead);
}

// Item numbers start at 1, so a number below 1 means that the list could not grow.
bool AppendBody(DynArr* list, int32_t body) {
  const int32_t k = NewDynArrItem(list);
  if (k < 1) return false;
  std::memcpy(DynArrItemPtr(list, k), &body, 4);
  return true;
}

}  // namespace

// Null puts back an empty table, which makes the polygon passes fail with -1111 and the merged
// pieces be dropped.
void SetPgonPassProcs(const PgonPassProcs* procs) { gPgonProcs = procs != nullptr ? *procs : PgonPassProcs{}; }

bool CollectChangedBodies(DynArr* list) {
  if (m3d::GetHEdgeNum() < 1 || m3d::GetHVertNum() < 1) {
    m3d::SetBodyStart(1);
    return false;
  }
  int32_t start = m3d::GetBodyStart();
  if (start <= 1) return false;
  if (m3d::IsSlotStampOld(kVectHiddenSlot)) {
    InitDynArr(list, 10, 4);
    m3d::SetBodyStart(1);
    return false;
  }
  const int32_t n = GetBodyNum();
  // The model may have shrunk since the start was noted. With 8 bodies a start of 12 becomes 9:
  // bodies 1 to 8 are tested as old ones and the loop over new bodies is empty.
  if (n + 1 < start) {
    start = n + 1;
    m3d::SetBodyStart(start);
  }
  double boxA[6], boxB[6];
  GetModelProcBox(boxA);
  // Without a box for the new bodies the first box stands in, so the second test adds nothing.
  if (!GetBodiesBox(boxB, false, false, start)) std::copy(boxA, boxA + 6, boxB);
  if (InitDynArr(list, 10, 4) != 0) {
    m3d::SetBodyStart(1);
    return false;
  }
  // Depth is tested on one side only, as larger z is nearer the viewer. For a box of z 2 to 5, a
  // body at 0 to 1 still counts because a change in front can hide or uncover it, while one at 6
  // to 8 lies wholly in front and is passed over.
  auto meets = [](const float* b, const double* box) {
    return b[0] <= box[3] && b[3] >= box[0] && b[1] <= box[4] && b[4] >= box[1] && b[2] <= box[5];
  };
  bool failed = false;
  for (int32_t j = 1; j < start && !failed; ++j) {
    ModelBody* bp;
    if ((GetCurBody(&bp, j)->status & kBodyOutOfViews) != 0) continue;
    m3d::UBodyRec* up;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
    if ((u.status & m3d::kUBodyNoView) != 0) continue;
    if (!meets(u.box, boxA) && !meets(u.box, boxB)) continue;
    ResetRanges(j);
    failed = !AppendBody(list, j);
  }
  for (int32_t j = start; j <= n && !failed; ++j) failed = !AppendBody(list, j);
  // A partial list would leave bodies out, so it is dropped; the start of 1 makes the answer false
  // and the caller resets every body.
  if (failed) {
    FreeDynArr(list);
    m3d::SetBodyStart(1);
  }
  return m3d::GetBodyStart() > 1;
}

void ReportViewTime(int32_t start, int16_t item) {
  const int32_t now = GetTime();
  const int16_t level = GetEnvOption();
  // At level 0 a run of 59 seconds goes unreported and one of 60 is reported.
  if (level < 1 && now - start < 60) return;
  // Written quietly: the passes run while the user works in the 3D window, which keeps the front.
  BeginQuietReport();
  char text[256];
  if (item >= 2 && item <= 4) {
    FormatIndStr(text, kViewPassTexts, item, "d", static_cast<int32_t>(GetHiddenLineParam()));
  } else {
    FormatIndStr(text, kViewPassTexts, item, "");
  }
  PutReportLine(text);
  if (level > 1 && item > 2) {
    const View3DState* v = CurView3DState();
    FormatIndStr(text, kViewPassTexts, 5, "gg", static_cast<double>(v->lightAlt), static_cast<double>(v->lightAz));
    PutReportLine(text);
  }
  ReportElapsed(level, start, now, true, IsInterrupted());
  FormatIndStr(text, kRunTextList, 7, "");
  PutReportLine(text);
  EndQuietReport();
}

int16_t RunViewPasses(int16_t code, int16_t bands, bool flag, bool withShadows, bool report) {
  if (GetBodyNum() < 1) return 0;
  int16_t pass = 0, result = code, text = 12, item = 1;
  PlanViewPasses(code, flag, &pass, &result, &text, &item);
  const bool w8 = Wanted(kVectHiddenSlot), w10 = Wanted(kVisiblePgonSlot), w11 = Wanted(kMergePgonSlot);
  const bool w9 = Wanted(kShadedImageSlot), w7 = Wanted(kBandHiddenSlot);
  if (pass == 0 && !w10 && !w11) return result;
  DynArr changed{};
  const int32_t started = report ? GetTime() : 0;
  if (m3d::InitBodyRanges() != 0) return -1111;
  if (w8 || w7) {
    // The list is tried only for the vector pass; a band run, or a refused list, resets the ranges
    // of all bodies.
    if (!(w8 && CollectChangedBodies(&changed))) {
      if (m3d::GetBodyStart() < 1) m3d::SetBodyStart(1);
      const int32_t n = GetBodyNum();
      for (int32_t j = 1; j <= n; ++j) ResetRanges(j);
    }
    // Both states are cleared before any pass starts, so a run that breaks off cannot leave an
    // earlier result marked complete.
    if (w7 || w8) m3d::SetModelSlot(kVectHiddenSlot, 0);
    m3d::SetModelSlot(kBandHiddenSlot, 0);
  }
  // Every exit after the body ranges are set up goes through here, since it releases them and the
  // list.
  auto finish = [&] {
    FreeDynArr(&changed);
    m3d::FreeBodyRanges();
    if (report) ReportViewTime(started, item);
  };
  if (w9 || w7) {
    if (w7) m3d::SetSlotRun(kBandHiddenSlot, kRunning);
    if (w9) {
      m3d::SetModelSlot(kShadedImageSlot, 0);
      m3d::SetSlotRun(kShadedImageSlot, kRunning);
    }
    int16_t rc = RunBandPasses(text, pass, std::clamp<int16_t>(bands, 1, 1000), w9, withShadows);
    if (rc >= 0 && w7) RunEdgePass();
    finish();
    if (rc < 0) {
      // The request goes back to wanted so that the next call tries again.
      if (m3d::GetSlotRun(kBandHiddenSlot) == kRunning) {
        m3d::SetSlotRun(kBandHiddenSlot, kWanted);
        m3d::SetModelSlot(kBandHiddenSlot, 0);
      }
      if (m3d::GetSlotRun(kShadedImageSlot) == kRunning) m3d::SetSlotRun(kShadedImageSlot, kWanted);
      m3d::SetModelSlot(kShadedImageSlot, 0);
      return -1111;
    }
    // Only a slot still marked running is closed as complete.
    if (m3d::GetSlotRun(kBandHiddenSlot) == kRunning) {
      m3d::SetSlotRun(kBandHiddenSlot, 0);
      m3d::SetModelSlot(kBandHiddenSlot, m3d::kSlotComplete);
    }
    if (m3d::GetSlotRun(kShadedImageSlot) == kRunning) {
      m3d::SetSlotRun(kShadedImageSlot, 0);
      m3d::SetModelSlot(kShadedImageSlot, m3d::kSlotComplete);
    }
    return result;
  }
  int16_t rc = 0;
  if (w10) {
    if (GetCurPgonNum() > 0) {
      rc = gPgonProcs.visible != nullptr ? gPgonProcs.visible(text, withShadows) : -1111;
      // The merged pieces stay only for an update of the area the painter's list was updated in.
      if (rc != 0 || gPgonProcs.mergeKept == nullptr || !gPgonProcs.mergeKept()) m3d::EmptyCHPgons(false);
    } else {
      // With no polygons there is nothing to order, so pieces of an earlier run must not stay in
      // either list.
      m3d::EmptyOHPgons();
      m3d::EmptyCHPgons(false);
    }
    m3d::UseOHPgons();
  }
  if (w11 && GetCurPgonNum() > 0) {
    rc = gPgonProcs.merge != nullptr ? gPgonProcs.merge(text, withShadows) : -1111;
    if (rc == 0) m3d::UseCHPgons();
  }
  if (w8) {
    rc = RunVectHiddenPass(text, withShadows, &changed);
    FreeDynArr(&changed);
    // Junction edges are made only from a finished vector pass; their failure fails the whole run.
    if (m3d::GetModelSlot(kVectHiddenSlot) == m3d::kSlotComplete && RunEdgePass() < 0) rc = -1111;
  }
  finish();
  return rc < 0 ? -1111 : code;
}

}  // namespace hline
