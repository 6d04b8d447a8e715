/*
 * Edits a section line by its ends, its segments or its depth line. EditCutPlane picks the edit
 * from the hit; the Move functions copy the record, ask for a point, have the copy changed and
 * pass it to ReplaceCutPlane, so a cancelled input leaves the stored record as it was. The
 * geometry takes even segments to run along the first one and odd ones across it.
 */
#include "tools/elem_edit_hooks.h"
#include "tools/section_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "plandraw/plan_draw_services.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/elem_action_inputs.h"
#include "tools/loop_tools.h"
#include "tools/tool_dispatch.h"
#include "platform/toolbox/memory.h"
#include "windows/prompt_stack.h"

namespace ef = elemfields;

namespace {

constexpr uint8_t kLineKind = 6, kMarkerKind = 37;
constexpr int16_t kLastPointSub = 10;
constexpr double kBig = 1e25;

bool LiveCutPlane(int32_t index) {
  if (index < 1 || index > GetElemCount(kCutPlaneType, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(kCutPlaneType, index);
  return h != nullptr && h->state > 0;
}

// A copy of the record with a sound point count (2..10); false for a record that cannot be edited.
bool CopyCutPlane(int32_t index, CutPlane* out) {
  if (!LiveCutPlane(index)) return false;
  std::memcpy(out, GetElemRec(kCutPlaneType, index), sizeof *out);
  if (out->pointCount < 2 || out->pointCount > 10) return false;
  for (int32_t i = 0; i < out->pointCount; ++i) {
    if (!std::isfinite(out->pts[i].x) || !std::isfinite(out->pts[i].y)) return false;
  }
  return std::isfinite(out->depth);
}

Coord Unit(Coord v) {
  const double len = std::hypot(v.x, v.y);
  // Coinciding points give (0, 0) instead of a division by zero; SlideCutPlaneEnd and
  // MoveCutPlaneMarker give up on it.
  return len > 0.0 ? Coord{v.x / len, v.y / len} : Coord{0.0, 0.0};
}
double Dot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }
Coord Minus(Coord a, Coord b) { return {a.x - b.x, a.y - b.y}; }

bool DepthOnOtherSide(const CutPlane& rec) { return ef::Read<uint8_t>(&rec, ef::kCutPlaneSide) == 0; }

// The old section line drawn away, the new record stored in a new slot and drawn, the old one
// removed: the step's map and the selection pass to the new one.
void ReplaceCutPlane(int32_t old, CutPlane* rec) {
  const uint8_t savedErase = EraseMode();
  EraseMode() = 1;
  DrwElem(kCutPlaneType, old);
  EraseMode() = savedErase;
  const int32_t now = NewCutPlaneInd();
  if (now <= 0) {
    SetMemFullFlag();
    return;
  }
  PutCutPlaneRec(now, rec);
  DrwElem(kCutPlaneType, now);
  SetElemSelFlag(kCutPlaneType, old, true);
  MapStepIndex(kCutPlaneType, old, now);
  RmveCutPlane(old);
  LogElemChange(kCutPlaneChange, now);
}

}  // namespace

Coord CutPlaneSegmentNormal(const CutPlane& rec, int32_t i) {
  const Coord u = Unit(Minus(rec.pts[1], rec.pts[0]));
  // For a first segment from (0, 0) to (10, 0), odd segments shift along (1, 0) and even ones
  // along (0, 1), or (0, -1) when the side byte is 0.
  if (i % 2 != 0) return u;
  Coord n{-u.y, u.x};
  if (DepthOnOtherSide(rec)) n = {-n.x, -n.y};
  return n;
}

bool ShiftCutPlaneSegment(CutPlane* rec, int32_t i, double d) {
  const int32_t c = rec->pointCount;
  if (c < 2 || c > 10 || i < 0 || i + 1 >= c || !std::isfinite(d)) return false;
  const Coord n = CutPlaneSegmentNormal(*rec, i);
  double lo = -kBig, hi = kBig;
  if (i % 2 != 0) {
    // An odd segment can go back to the start of the one before it and forward to the end of the
    // one after. With points (0, 0), (10, 0), (10, 5), (20, 5), segment 1 has lo = -10 and hi =
    // 10.
    lo = Dot(n, Minus(rec->pts[i - 1], rec->pts[i]));
    if (i + 2 < c) hi = Dot(n, Minus(rec->pts[i + 2], rec->pts[i + 1]));
  }
  auto move = [&](int32_t k, double by) { rec->pts[k] = {rec->pts[k].x + by * n.x, rec->pts[k].y + by * n.y}; };
  auto removeTwo = [&](int32_t from) {
    for (int32_t k = from; k + 2 < c; ++k) rec->pts[k] = rec->pts[k + 2];
    rec->pts[c - 1] = rec->pts[c - 2] = Coord{};
    rec->pointCount = static_cast<int16_t>(c - 2);
  };
  if (d < lo) {
    // In that example d = -12 moves point 2 by only -10, to (0, 5), and drops points 0 and 1,
    // which leaves (0, 5), (20, 5).
    move(i + 1, lo);
    removeTwo(i - 1);
  } else if (d > hi) {
    move(i, hi);
    removeTwo(i + 1);
  } else {
    move(i, d);
    move(i + 1, d);
    // Depth counts from point 0, so moving that point by 3 takes 3 off the depth and the depth
    // line stays in place.
    if (i == 0) rec->depth -= d;
  }
  return true;
}

void SetCutPlaneDepthFrom(CutPlane* rec, Coord p) {
  Coord a, b;
  CalcCutPlaneDepthLine(rec, &a, &b);
  const Coord u = Unit(Minus(b, a));
  Coord n{-u.y, u.x};
  if (DepthOnOtherSide(*rec)) n = {-n.x, -n.y};
  // Only the distance along the normal counts, and it is negative when p lies on the other side of
  // point 0.
  rec->depth = Dot(n, Minus(p, rec->pts[0]));
  NormCutPlaneDepth(rec);
}

void SlideCutPlaneEnd(CutPlane* rec, int16_t which, Coord p) {
  const int32_t c = rec->pointCount;
  if (c < 2 || c > 10) return;
  const int32_t e = which == 0 ? 0 : c - 1;
  const int32_t base = which == 0 ? 1 : c - 2;
  const Coord u = Unit(Minus(rec->pts[e], rec->pts[base]));
  if (u.x == 0.0 && u.y == 0.0) return;
  // The end stays on its ray, at least 0.1 from its neighbour, so the segment cannot collapse or
  // turn round. With base (0, 0) and end (10, 0), p (14, 3) gives (14, 0) and p (-2, 0) gives
  // (0.1, 0).
  const double d = std::max(Dot(u, Minus(p, rec->pts[base])), 0.1);
  rec->pts[e] = {rec->pts[base].x + u.x * d, rec->pts[base].y + u.y * d};
}

void MoveCutPlaneDepth(int32_t index) {
  CutPlane rec;
  if (!CopyCutPlane(index, &rec)) return;
  Coord a, b;
  CalcCutPlaneDepthLine(&rec, &a, &b);
  Coord p{};
  if (!PointFromSegment(-25, false, a, b, &p)) return;
  SetCutPlaneDepthFrom(&rec, p);
  ReplaceCutPlane(index, &rec);
}

void MoveCutPlaneMarker(int32_t index, int16_t which) {
  CutPlane rec;
  if (!CopyCutPlane(index, &rec)) return;
  const int32_t c = rec.pointCount;
  const Coord e = which == 0 ? rec.pts[0] : rec.pts[c - 1];
  const Coord base = which == 0 ? rec.pts[1] : rec.pts[c - 2];
  const Coord u = Unit(Minus(e, base));
  if (u.x == 0.0 && u.y == 0.0) return;
  // Prompt, lock and input kind are undone in reverse order before the result is looked at, so a
  // cancelled input leaves none of them behind.
  PushPrompt(527, 4, 0);
  LockFromPoint(4, base, CalcSegAng(LineSeg{base, e}) * 57.29577951308232);
  PointInputKind() = 2;
  SnapInfo snap{};
  Coord p = e;
  const bool done = InputPointFrom(e, &p, SnapInfo{}, &snap, nullptr) != 0;
  PointInputKind() = 0;
  UnlockFromPoint();
  PopPrompt();
  if (!done || MemFullFlag() != 0 || EqualCoord(&p, &e)) return;
  SlideCutPlaneEnd(&rec, which, p);
  ReplaceCutPlane(index, &rec);
}

void MoveCutPlaneSegment(int32_t index, int16_t segment) {
  CutPlane rec;
  if (!CopyCutPlane(index, &rec) || segment < 0 || segment + 1 >= rec.pointCount) return;
  const Coord start = LoopTools().cursor;
  Coord q = start;
  if (!PointFromSegment(25, false, rec.pts[segment], rec.pts[segment + 1], &q)) return;
  // Measuring from the cursor's position at the start keeps the segment from jumping when it was
  // caught beside its line.
  const double d = Dot(CutPlaneSegmentNormal(rec, segment), Minus(q, start));
  if (!ShiftCutPlaneSegment(&rec, segment, d)) return;
  // A first segment moved by more than the depth leaves the depth negative.
  NormCutPlaneDepth(&rec);
  ReplaceCutPlane(index, &rec);
}

void EditCutPlane(const SelItem& hit, int32_t index) {
  if (hit.kind == kLineKind) {
    if (hit.part < 0) MoveCutPlaneDepth(index);
    else MoveCutPlaneSegment(index, hit.part);
  } else if (hit.kind == kMarkerKind) {
    // Marker part -3 is the depth, 0 and 10 are the two ends, and the segments follow from 11:
    // part 12 gives 12 - 10 - 1, segment 1. Other parts start no edit.
    if (hit.part == -3) MoveCutPlaneDepth(index);
    else if (hit.part == 0 || hit.part == kLastPointSub) MoveCutPlaneMarker(index, hit.part);
    else if (hit.part > kLastPointSub) MoveCutPlaneSegment(index, static_cast<int16_t>(hit.part - kLastPointSub - 1));
  }
}
