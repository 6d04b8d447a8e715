/*
 * Edits a stored spline by changing a copy and storing that as a new record. ReadSpline loads and
 * checks the copy, the Input routines run the drag with a rubber figure, and the geometry helpers
 * change points and directions, which must stay one to one. ReplaceSpline stores the result and
 * removes the old record, so an index from before the edit is no longer valid; EditSplinePoint
 * puts the new one into EditedItem, InsertSplinePoint returns it. The drags share RubberModes, the
 * coordinate buffer and the point input kind, and put them back when the input ends.
 */
#include "tools/spline_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "shell/point_input.h"
#include "tools/elem_edit_hooks.h"
#include "tools/input_feedback.h"
#include "tools/poly_edit_state.h"
#include "tools/poly_elem_edit.h"
#include "tools/rubber_band.h"
#include "tools/snap_dirs.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {

// With at most 10000 points the last index is 9999, so point numbers, 10000 + i and 20000 + i do
// not overlap as sub-indices.
constexpr int32_t kMaxSplinePoints = 10000;

// A working copy that owns its points and directions, so creating records or running an input
// cannot leave it pointing into a moved block. pts and dirs run in parallel; Count looks at pts
// alone.
struct SplineCopy {
  Spline rec;
  std::vector<Coord> pts;
  std::vector<SplineDir> dirs;
  bool Closed() const { return rec.bytes104[0] != 0; }
  bool Natural() const { return rec.bytes104[1] != 0; }
  int32_t Count() const { return static_cast<int32_t>(pts.size()); }
};

bool Finite(Coord c) { return std::isfinite(c.x) && std::isfinite(c.y); }

// The spline and its BEZI block, checked: one direction per point, at least two points, all finite.
bool ReadSpline(int32_t index, SplineCopy* out) {
  // Indices start at 1, and a record whose state is not above 0 counts as absent. After a false
  // result out may be partly filled and must not be used.
  if (index < 1 || index > GetElemCount(kSplineType, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(kSplineType, index);
  if (h == nullptr || h->state <= 0) return false;
  std::memcpy(&out->rec, h, sizeof out->rec);
  tb::Handle ph = nullptr, ih = nullptr;
  // Each handle is tested and released by itself, which also covers a fetch that yields only one
  // of the two.
  if (!GetBezierMemo(out->rec.bezier, &ph, &ih) || ph == nullptr || ih == nullptr) {
    if (ph != nullptr) KillHandle(&ph);
    if (ih != nullptr) KillHandle(&ih);
    return false;
  }
  const int32_t pb = tb::GetHandleSize(ph), ib = tb::GetHandleSize(ih);
  const int32_t n = pb / static_cast<int32_t>(sizeof(Coord));
  // The point block sets the count and must divide evenly; the direction block may be longer, and
  // its excess is ignored. The limit on n is tested before the product is formed, which keeps the
  // product small.
  bool ok = pb % static_cast<int32_t>(sizeof(Coord)) == 0 && n >= 2 && n <= kMaxSplinePoints &&
            ib >= n * static_cast<int32_t>(sizeof(SplineDir));
  if (ok) {
    out->pts.assign(reinterpret_cast<const Coord*>(*ph), reinterpret_cast<const Coord*>(*ph) + n);
    out->dirs.resize(static_cast<size_t>(n));
    std::memcpy(out->dirs.data(), *ih, static_cast<size_t>(n) * sizeof(SplineDir));
    for (int32_t i = 0; i < n && ok; ++i) {
      const SplineDir& d = out->dirs[static_cast<size_t>(i)];
      ok = Finite(out->pts[static_cast<size_t>(i)]) && std::isfinite(d.lenPrev) && std::isfinite(d.lenNext) &&
           std::isfinite(d.dirAng);
    }
  }
  KillHandle(&ph);
  KillHandle(&ih);
  return ok;
}

// The new record with the changed points: a new BEZI block, the arrow copied, the old spline drawn
// away and removed, the new one drawn; 0 when a slot or block could not be had.
int32_t ReplaceSpline(int32_t old, SplineCopy* s) {
  const int32_t now = NewSplineInd();
  // The block is asked for only when a record slot was had, so memo <= 0 covers both failures.
  const int32_t memo = now > 0 ? NewBezierMemoInd() : 0;
  if (memo <= 0) {
    SetMemFullFlag();
    return 0;
  }
  if (!PutBezierMemoPtrs(memo, s->pts.data(), s->dirs.data(), static_cast<int32_t>(s->pts.size() * sizeof(Coord)),
                         static_cast<int32_t>(s->dirs.size() * sizeof(SplineDir)))) {
    SetMemoOwner(memo, 0);
    SetMemFullFlag();
    return 0;
  }
  // rec still carries the old record's block number; without the exchange both records would name
  // the same block.
  s->rec.bezier = memo;
  if (s->rec.arrow > 0) {
    ElemEditHooks& h = ElemEditRoutines();
    // Without a dupArrow routine the new spline gets no arrow instead of sharing the old one's.
    s->rec.arrow = h.dupArrow != nullptr ? h.dupArrow(s->rec.arrow) : 0;
  }
  PutSplineRec(now, &s->rec);
  // The old spline is drawn in erase mode while its record still exists, and the mode is put back
  // before the new one is drawn.
  const uint8_t saved = EraseMode();
  EraseMode() = 1;
  DrwElem(kSplineType, old);
  EraseMode() = saved;
  if (CurStoryInfo().markSpline == old) CurStoryInfo().markSpline = now;
  DrwElem(kSplineType, now);
  SetElemSelFlag(kSplineType, old, true);
  MapStepIndex(kSplineType, old, now);
  RmveSpline(old);
  LogElemChange(kSplineChange, now);
  return now;
}

// Runs one point input with buf as the shared coordinate buffer. The caller sets its RubberModes
// flags before and clears them afterwards; buffer, prompt and input kind are undone here whether
// or not a point was given. A point entered while the memory-full flag is set counts as not given.
bool RunInput(Coord from, Coord* out, const std::vector<Coord>& buf) {
  if (!AllocCoordBuf(static_cast<int16_t>(buf.size()))) return false;
  PutCoordBuf(static_cast<int16_t>(buf.size()), buf.data());
  PointInputKind() = 2;
  PushPrompt(527, 4, 0);
  SnapInfo snap{};
  const bool done = InputPointFrom(from, out, SnapInfo{}, &snap, nullptr) != 0;
  PopPrompt();
  PointInputKind() = 0;
  FreeCoordBuf();
  return done && MemFullFlag() == 0;
}

}  // namespace

Coord SplineHandlePt(Coord pt, const SplineDir& dir, bool nextSide) {
  Coord prev{}, next{};
  GetSplineHandles(&pt, &dir, &prev, &next);
  return nextSide ? next : prev;
}

// Both handles share dirAng, which points towards the next side, so a previous handle is measured
// from the handle to the point. With the point at (0, 0), a previous handle dropped at (-3, 0)
// gives lenPrev 3 and angle 0. The other handle turns along and keeps its length. At 0.0001 or
// less from the point the old angle stays.
void SetSplineHandle(SplineDir* dir, Coord point, Coord p, bool nextSide) {
  const double d = DistCoord(&point, &p);
  if (nextSide) {
    dir->lenNext = d;
    if (d > 0.0001) dir->dirAng = CalcAng(&point, &p);
  } else {
    dir->lenPrev = d;
    if (d > 0.0001) dir->dirAng = CalcAng(&p, &point);
  }
}

// With first 2 and last 5, keepOuter removes points 2, 3 and 4, sets VertexShift to -3 and makes 2
// the edited part; otherwise just these three remain and the edited part is 0. Both lists are cut
// alike so that they stay paired.
void RemoveSplineRun(int32_t first, int32_t last, std::vector<Coord>* pts, std::vector<SplineDir>* dirs,
                     bool keepOuter) {
  const int32_t n = static_cast<int32_t>(pts->size());
  if (keepOuter) {
    pts->erase(pts->begin() + first, pts->begin() + last);
    dirs->erase(dirs->begin() + first, dirs->begin() + last);
    VertexShift() = static_cast<int16_t>(first - last);
    EditedItem().part = static_cast<int16_t>(first);
  } else {
    // The tail goes first, because cutting the front would move the position that last refers to.
    // last is limited to n since the contour in MergeSplinePoints has one point more than the
    // spline.
    pts->erase(pts->begin() + std::min(last, n), pts->end());
    dirs->erase(dirs->begin() + std::min(last, n), dirs->end());
    pts->erase(pts->begin(), pts->begin() + first);
    dirs->erase(dirs->begin(), dirs->begin() + first);
    VertexShift() = static_cast<int16_t>(-n);
    EditedItem().part = 0;
  }
}

// ClassifyVertexMove decides the case: 0 leaves the lists alone, 3 is reported as 1, 1 cuts out
// the run it found, and other values keep only that run. VertexShift is read just after a removal,
// which has set it.
int32_t MergeSplinePoints(std::vector<Coord>* pts, std::vector<SplineDir>* dirs, int32_t p) {
  const int32_t n = static_cast<int32_t>(pts->size());
  if (p < 0 || p >= n) return 0;
  // The points as a closed contour (the closing point repeated), without arcs.
  std::vector<Coord> contour(*pts);
  contour.push_back(contour.front());
  // The trailing () zeroes the array, so no entry marks an arc; its n + 1 entries match the
  // contour with its repeated point.
  std::unique_ptr<bool[]> arcs(new bool[static_cast<size_t>(n) + 1]());
  int32_t first = 0, last = 0;
  const int16_t kind = ClassifyVertexMove(contour.data(), n + 1, p, arcs.get(), &first, &last);
  switch (kind) {
    case 0: return 0;
    case 3: return 1;
    case 1: RemoveSplineRun(first, last, pts, dirs, true); break;
    default: RemoveSplineRun(first, last, pts, dirs, false); break;
  }
  return VertexShift();
}

// Cutting at t (0..1) scales the outer handles by t and 1 - t; the new point's handles are the
// derivative's length there times t / 3 and (1 - t) / 3. With length 12 and t 0.25 they are 1 and
// 3. a runs from 1 to n; for a = n the segment ends at point 0 and the new point is appended.
void SplitSplineSegment(std::vector<Coord>* pts, std::vector<SplineDir>* dirs, int32_t a, double t) {
  const int32_t n = static_cast<int32_t>(pts->size());
  const int32_t i = a - 1, j = a % n;
  Coord c[4];
  // The control points are computed from the handle lengths, so they must be fetched before these
  // are scaled below.
  GetSplineSegCtrlArr(pts->data(), dirs->data(), i, j, c);
  double c0x, c0y, c1x, c1y, c2x, c2y, c3x, c3y;
  CalcBezierCoeffs(c[0], c[1], c[2], c[3], &c0x, &c0y, &c1x, &c1y, &c2x, &c2y, &c3x, &c3y);
  (*dirs)[static_cast<size_t>(i)].lenNext *= t;
  (*dirs)[static_cast<size_t>(j)].lenPrev *= 1.0 - t;
  const Coord p{((c3x * t + c2x) * t + c1x) * t + c0x, ((c3y * t + c2y) * t + c1y) * t + c0y};
  const Coord d{(3 * c3x * t + 2 * c2x) * t + c1x, (3 * c3y * t + 2 * c2y) * t + c1y};
  const double len = std::hypot(d.x, d.y);
  SplineDir dir{len * t / 3.0, len * (1.0 - t) / 3.0, std::atan2(d.y, d.x)};
  // Inserting comes last: for a below n it moves the segment's end from j to j + 1, and scaling
  // afterwards would hit the new point.
  pts->insert(pts->begin() + a, p);
  dirs->insert(dirs->begin() + a, dir);
}

// A drop at the old place counts as no input, so the caller does not replace the spline by an
// equal one.
bool InputNaturalSplinePoint(const std::vector<Coord>& pts, int32_t point, bool closed, Coord* out) {
  // The figure closes the curve by the spline tool's closed-spline setting, which the spline's own
  // flag overrides while it is edited.
  const uint8_t savedClosed = RubberModes().closedSplineOpt;
  RubberModes().closedSplineOpt = closed ? 1 : 0;
  RubberModes().splineVertex = 1;
  // In this mode tangentCount carries the index of the dragged point.
  RubberModes().tangentCount = static_cast<int16_t>(point);
  *out = pts[static_cast<size_t>(point)];
  const Coord old = *out;
  const bool done = RunInput(old, out, pts);
  RubberModes().splineVertex = 0;
  RubberModes().tangentCount = 0;
  RubberModes().closedSplineOpt = savedClosed;
  return done && !EqualCoord(out, &old);
}

// The rubber figure gets two segments that share the dragged point: buf 0..3 the one before it,
// 3..6 the one after it. Entries 7 and 8 repeat the point's own two handles from 2 and 4.
bool InputSplinePoint(const std::vector<Coord>& pts, const std::vector<SplineDir>& dirs, int32_t i, bool closed,
                      Coord* out) {
  const int32_t n = static_cast<int32_t>(pts.size());
  // All nine entries start at the point, so at an open end the absent segment collapses onto it.
  std::vector<Coord> buf(9, pts[static_cast<size_t>(i)]);
  if (closed || i > 0) GetSplineSegCtrlArr(pts.data(), dirs.data(), (i + n - 1) % n, i, &buf[0]);
  if (closed || i < n - 1) GetSplineSegCtrlArr(pts.data(), dirs.data(), i, (i + 1) % n, &buf[3]);
  buf[7] = buf[2];
  buf[8] = buf[4];
  RubberModes().bezierPoint = 1;
  *out = pts[static_cast<size_t>(i)];
  const bool done = RunInput(pts[static_cast<size_t>(i)], out, buf);
  RubberModes().bezierPoint = 0;
  return done;
}

// buf runs along the curve: 0 the previous point, 1 its handle, 2 and 4 the point's own handles
// around the point in 3, 5 the next point's handle and 6 the next point. The absent side of an
// open end stays on the point.
bool InputSplineHandle(const std::vector<Coord>& pts, const std::vector<SplineDir>& dirs, int32_t i, bool nextSide,
                       bool closed, Coord* out) {
  const int32_t n = static_cast<int32_t>(pts.size());
  const Coord point = pts[static_cast<size_t>(i)];
  const SplineDir& d = dirs[static_cast<size_t>(i)];
  std::vector<Coord> buf(7, point);
  if (closed || i > 0) {
    const int32_t prev = (i + n - 1) % n;
    buf[0] = pts[static_cast<size_t>(prev)];
    buf[1] = SplineHandlePt(buf[0], dirs[static_cast<size_t>(prev)], true);
    buf[2] = SplineHandlePt(point, d, false);
  }
  if (closed || i < n - 1) {
    const int32_t next = (i + 1) % n;
    buf[4] = SplineHandlePt(point, d, true);
    buf[6] = pts[static_cast<size_t>(next)];
    buf[5] = SplineHandlePt(buf[6], dirs[static_cast<size_t>(next)], false);
  }
  *out = SplineHandlePt(point, d, nextSide);
  // A handle of no length gives the guide line no direction, so a second point one unit along
  // dirAng is used.
  if (EqualCoord(out, &point)) {
    const Coord along{point.x + std::cos(d.dirAng), point.y + std::sin(d.dirAng)};
    AddGuideLine(point, along, nullptr, nullptr, true, false, 0);
  } else {
    AddGuideLine(point, *out, nullptr, nullptr, true, false, 0);
  }
  RubberModes().bezierHandle = 1;
  RubberModes().frontHandle = nextSide ? 1 : 0;
  const bool done = RunInput(point, out, buf);
  RubberModes().bezierHandle = 0;
  RubberModes().frontHandle = 0;
  ClearGuideLines();
  return done;
}

void EditSplinePoint(int32_t index, int16_t sub) {
  SplineCopy s;
  if (!ReadSpline(index, &s)) return;
  const int32_t n = s.Count();
  const bool handle = sub >= 10000;
  int32_t i = sub;
  bool nextSide = false;
  if (handle) {
    // The plan's numbering: 20000 + i the handle of i on its next side, 10000 + i the handle of
    // point i + 1 on its previous side.
    nextSide = sub >= 20000;
    // With 5 points, 10004 is the previous-side handle of point (4 + 1) % 5 = 0, and 20004 the
    // next-side handle of point 4.
    i = nextSide ? sub - 20000 : (sub - 10000 + 1) % n;
    // The raw number is tested because % n hides an overrun: with 5 points, 10007 would wrap to
    // point 3.
    if (sub - (nextSide ? 20000 : 10000) >= n) return;
  }
  if (i < 0 || i >= n) return;
  Coord p{};
  bool given = false;
  if (s.Natural()) {
    // Only points, and the two end tangents of an open spline, can be moved.
    if (handle && (s.Closed() || (i != 0 && i != n - 1))) return;
    if (handle) {
      given = InputSplineHandle(s.pts, s.dirs, i, nextSide, s.Closed(), &p);
    } else {
      given = InputNaturalSplinePoint(s.pts, i, s.Closed(), &p);
    }
  } else if (handle) {
    given = InputSplineHandle(s.pts, s.dirs, i, nextSide, s.Closed(), &p);
  } else {
    given = InputSplinePoint(s.pts, s.dirs, i, s.Closed(), &p);
  }
  if (!given) return;
  if (handle) {
    SetSplineHandle(&s.dirs[static_cast<size_t>(i)], s.pts[static_cast<size_t>(i)], p, nextSide);
  } else {
    s.pts[static_cast<size_t>(i)] = p;
    // Set before the merge, which overwrites the part when it removes points.
    EditedItem().part = static_cast<int16_t>(i);
    if (MergeSplinePoints(&s.pts, &s.dirs, i) == 1) return;
  }
  // Smoothed directions depend on the points, so they are computed again after the change. The
  // count is taken anew, since a merge can leave fewer than n points.
  if (s.Natural() && !CalcSplineDirs(s.pts.data(), s.dirs.data(), s.Count(), s.Closed())) {
    SetMemFullFlag();
    return;
  }
  const int32_t now = ReplaceSpline(index, &s);
  if (now > 0) EditedItem().index = now;
}

int32_t SplineSegmentAt(int32_t index, Coord click, double tol) {
  SplineCopy s;
  if (!ReadSpline(index, &s)) return 0;
  const int32_t n = s.Count();
  const int32_t segs = s.Closed() ? n : n - 1;
  // best starts at tol and the test below is inclusive: a click exactly tol away still hits, and
  // of two equally near segments, as at a shared point, the later one wins.
  double best = tol;
  int32_t found = 0;
  for (int32_t a = 1; a <= segs; ++a) {
    Coord c[4];
    GetSplineSegCtrlArr(s.pts.data(), s.dirs.data(), a - 1, a % n, c);
    CubicCoeffs k{};
    CalcBezierCoeffs(c[0], c[1], c[2], c[3], &k.c0x, &k.c0y, &k.c1x, &k.c1y, &k.c2x, &k.c2y, &k.c3x, &k.c3y);
    const double t = std::clamp(NearestOnCubic(&click, &k), 0.0, 1.0);
    const Coord on = EvalCubic(&k, t);
    const double d = DistCoord(&on, &click);
    if (d <= best) {
      best = d;
      found = a;
    }
  }
  return found;
}

int32_t InsertSplinePoint(int32_t index, int32_t a, Coord click) {
  SplineCopy s;
  if (!ReadSpline(index, &s)) return 0;
  const int32_t n = s.Count();
  // a = n names the closing segment from the last point back to point 0, which only a closed
  // spline has.
  if (a < 1 || a > n || (a == n && !s.Closed())) return 0;
  Coord c[4];
  GetSplineSegCtrlArr(s.pts.data(), s.dirs.data(), a - 1, a % n, c);
  CubicCoeffs k{};
  CalcBezierCoeffs(c[0], c[1], c[2], c[3], &k.c0x, &k.c0y, &k.c1x, &k.c1y, &k.c2x, &k.c2y, &k.c3x, &k.c3y);
  const double t = std::clamp(NearestOnCubic(&click, &k), 0.0, 1.0);
  // The split sets the directions itself. They are not smoothed again, even for a Natural spline,
  // because that could alter the curve.
  SplitSplineSegment(&s.pts, &s.dirs, a, t);
  return ReplaceSpline(index, &s);
}
