/*
 * Draws outlines that follow the cursor: the buffered points moved, turned, mirrored or joined by
 * rays, and a polygon with an edge offset. DrwOutlineFigures keeps nothing between calls: it maps
 * the buffer's points for the given cursor and hands them to the path or arc helpers.
 * DrwEdgeOffsetFigure works from gEdge, which must be filled through EdgeOffsetFigure beforehand.
 * Its draw pass leaves the distance there, so that the erase pass can compute the same figure
 * again.
 */
#include "tools/rubber_outline.h"

#include <algorithm>
#include <cmath>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/poly_edge_offset.h"
#include "tools/rubber_band.h"

namespace {

constexpr double kSeparator = 1e25;
constexpr double kRubberOutlineEps = 0.0001;
constexpr double kDeg = 180.0 / kPi;

EdgeOffsetFigureRec gEdge;
std::vector<double> gRayArcs;

void MoveToPt(tb::Point p) { tb::MoveTo(p.h, p.v); }
void LineToPt(tb::Point p) { tb::LineTo(p.h, p.v); }

// Rounds to whole degrees, as FrameArc takes them; the clamp keeps the narrowing to 16 bits from
// overflowing. 0.5 radians is 28.65 degrees and gives 29.
int16_t Deg(double radians) {
  return static_cast<int16_t>(std::clamp(std::lround(radians * kDeg), -32767L, 32767L));
}

tb::Rect CircleRect(const Coord& c, double r) {
  const tb::Point tl = CoordToPt({c.x - r, c.y + r});
  const tb::Point br = CoordToPt({c.x + r, c.y - r});
  return tb::Rect{tl.v, tl.h, br.v, br.h};
}

// The arc about centre from beg sweeping sweep radians (counter-clockwise positive), framed as
// QuickDraw frames arcs: clockwise from a start angle measured from 12 o'clock.
void FrameModelArc(const Coord& centre, const Coord& beg, double sweep) {
  const double r = DistCoord(&centre, &beg);
  const tb::Rect rect = CircleRect(centre, r);
  if (rect.right - rect.left < 1) return;
  const double a0 = CalcAng(&centre, &beg);
  // Model angles run counter-clockwise from 3 o'clock; on the screen the arc runs clockwise from
  // the end of a counter-clockwise sweep.
  const double startModel = sweep > 0 ? a0 + sweep : a0;
  // A model arc from 0 to 90 degrees starts at 90 - 90 = 0, which is 12 o'clock, and runs
  // clockwise to 3 o'clock. An end at 270 gives -180, since % keeps the sign, and the next line
  // makes it 180.
  int16_t start = static_cast<int16_t>((90 - Deg(startModel)) % 360);
  if (start < 0) start = static_cast<int16_t>(start + 360);
  int16_t span = Deg(std::fabs(sweep));
  if (span < 1) span = 1;
  tb::FrameArc(&rect, start, span);
}

// The buffer's points as a path, broken at separators, closed to the first point when it has three
// or more points and the last one is no separator.
template <typename Map>
void OutlinePath(const Coord* pts, int32_t n, Map map) {
  bool pen = false;
  for (int32_t i = 0; i < n; ++i) {
    if (pts[i].x >= kSeparator) {
      pen = false;
      continue;
    }
    const tb::Point p = CoordToPt(map(pts[i]));
    if (pen) LineToPt(p);
    else MoveToPt(p);
    pen = true;
  }
  if (n >= 3 && pts[n - 1].x < kSeparator && pts[0].x < kSeparator) LineToPt(CoordToPt(map(pts[0])));
}

// The buffer's arc (centre point 0, begin point 1, end point 2) mapped, with its two radii when it
// is less than a full circle.
template <typename Map>
void OutlineArc(const Coord* pts, Map map, bool reversed) {
  const Coord c = map(pts[0]), b = map(pts[1]), e = map(pts[2]);
  double sweep = CalcAng(&c, &e) - CalcAng(&c, &b);
  // Angles of 350 and 10 degrees give -340, hence a sweep of 20. Equal angles give 0 and so a full
  // circle, which gets no radii below.
  if (sweep <= 0) sweep += kTwoPi;
  if (reversed) {
    FrameModelArc(c, e, sweep);
  } else {
    FrameModelArc(c, b, sweep);
  }
  if (sweep < kTwoPi - kRubberOutlineEps && !EqualCoord(&b, &e)) {
    MoveToPt(CoordToPt(b));
    LineToPt(CoordToPt(c));
    LineToPt(CoordToPt(e));
  }
}

void DrawPolyBufs(const PolyBufs& p) {
  // Maps the point that begins an edge to its arc, with -1 for a straight edge. Points count from
  // 1, and an arc that would begin at the last point or outside the points is passed over.
  std::vector<int32_t> arcOf(p.coords.size(), -1);
  for (int32_t i = 0; i < p.ArcCount(); ++i) {
    const int32_t b = p.arcs[i].begInd;
    if (b >= 1 && b < p.PointCount()) arcOf[b] = i;
  }
  for (int32_t c = 1; c <= p.ContourCount(); ++c) {
    const int32_t first = p.ends[c - 1] + 1, last = p.ends[c];
    MoveToPt(CoordToPt(p.coords[first]));
    // No edge from last back to first is added, so a contour looks closed only if its last point
    // repeats its first.
    for (int32_t k = first; k < last; ++k) {
      const Coord& b = p.coords[k];
      const Coord& e = p.coords[k + 1];
      Coord centre;
      if (arcOf[k] >= 0 && CalcArcCenter(&b, &e, p.arcs[arcOf[k]].arcAng, &centre)) {
        FrameModelArc(centre, b, p.arcs[arcOf[k]].arcAng);
        // FrameArc does not move the pen, so it is set to the arc's end for the next straight
        // edge.
        MoveToPt(CoordToPt(e));
      } else {
        LineToPt(CoordToPt(e));
      }
    }
  }
}

// The polygon offset by d, or false when the offset gives nothing to draw; *status the result.
bool OffsetCopy(double d, PolyBufs* out, PolyEditStatus* status) {
  PolyBufs p;
  // The buffers are read again on each call and the descriptor is copied, so one trial offset
  // never builds on another.
  if (!ReadPolyBufs(gEdge.poly, &p)) {
    *status = kPolyEditFailed;
    return false;
  }
  PolySubRec desc = gEdge.poly;
  const bool single = RubberModes().edgeOffsetSingle != 0;
  *status = OffsetContourEdge(&desc, gEdge.vertex, single, d, &p, false, false, nullptr, nullptr);
  *out = std::move(p);
  return *status != kPolyEditFailed && *status != kPolyEditGone && *status != kPolyEditRejected;
}

}  // namespace

EdgeOffsetFigureRec& EdgeOffsetFigure() { return gEdge; }
std::vector<double>& VertexRayArcs() { return gRayArcs; }

void DrwEdgeOffsetFigure(bool drawPass, const Coord& fixed, const Coord& cursor) {
  double d = gEdge.lastD;
  if (drawPass) {
    if (gEdge.isArc) {
      // With radius 5 and the cursor 7 from the centre d is 2; with signedRadius -5 it is -2,
      // because there the way out from the centre leads into the contour.
      d = DistCoord(&gEdge.centre, &cursor) - std::fabs(gEdge.signedRadius);
      if (gEdge.signedRadius < 0) d = -d;
    } else {
      d = (cursor.x - fixed.x) * gEdge.outNormal.x + (cursor.y - fixed.y) * gEdge.outNormal.y;
    }
  }
  PolyBufs shown;
  PolyEditStatus st = kPolyEditFailed;
  bool ok = OffsetCopy(d, &shown, &st);
  if (st == kPolyEditFailed) return;
  // Stored before the two returns below, so that the erase pass takes the same path as this one,
  // even where nothing was drawn.
  if (drawPass) gEdge.lastD = d;
  if (st == kPolyEditGone) return;
  if (st == kPolyEditRejected) {
    if (drawPass) OffsetWarnFlag() = 0;
    if (!gEdge.goodValid) return;
    // The largest offset between the last accepted one and d that still works.
    double good = gEdge.lastGood, bad = d;
    PolyBufs best;
    PolyEditStatus s2 = kPolyEditFailed;
    ok = OffsetCopy(good, &best, &s2);
    // Each round halves the gap between a working and a refused offset: from 2 and 10 the first
    // trial is 6, and 17 rounds bring the gap below 0.0001. lastGood is not changed here, so the
    // erase pass repeats the same search.
    while (std::fabs(bad - good) > kRubberOutlineEps) {
      const double mid = (good + bad) / 2;
      PolyBufs trial;
      if (OffsetCopy(mid, &trial, &s2)) {
        good = mid;
        best = std::move(trial);
        ok = true;
      } else {
        bad = mid;
      }
    }
    if (!ok) return;
    shown = std::move(best);
  } else {
    if (drawPass) {
      OffsetWarnFlag() = 1;
      gEdge.lastGood = d;
      gEdge.goodValid = 1;
    }
  }
  if (ok) DrawPolyBufs(shown);
}

void DrwOutlineFigures(const Coord& fixed, const Coord& cursor) {
  const RubberModeFlags& f = RubberModes();
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr || CoordBufCount() < 1) return;
  const Coord* pts = reinterpret_cast<const Coord*>(*CoordBuf());
  const int32_t n = CoordBufCount();
  if (f.moveShape) {
    const Coord off{cursor.x - fixed.x, cursor.y - fixed.y};
    auto map = [&](const Coord& p) { return Coord{p.x + off.x, p.y + off.y}; };
    if (f.shapeIsArc && n >= 3) OutlineArc(pts, map, false);
    else OutlinePath(pts, n, map);
  }
  if (f.rotateShape) {
    const Coord& s = RubberCircle().startDir;
    // The turn is measured from startDir, so a cursor in that direction leaves the outline where
    // it is.
    const double a = CalcAng(&fixed, &cursor) - std::atan2(s.y, s.x);
    const double sn = std::sin(a), cs = std::cos(a);
    auto map = [&](const Coord& p) {
      const double dx = p.x - fixed.x, dy = p.y - fixed.y;
      return Coord{fixed.x + dx * cs - dy * sn, fixed.y + dx * sn + dy * cs};
    };
    if (f.shapeIsArc && n >= 3) OutlineArc(pts, map, false);
    else OutlinePath(pts, n, map);
  }
  if (f.mirrorShape) {
    const tb::Point pf = CoordToPt(fixed), pc = CoordToPt(cursor);
    // Two points on one pixel give no usable mirror axis, so the outline is drawn unmirrored.
    if (pf.h == pc.h && pf.v == pc.v) {
      auto same = [](const Coord& p) { return p; };
      if (f.shapeIsArc && n >= 3) OutlineArc(pts, same, false);
      else OutlinePath(pts, n, same);
    } else {
      auto map = [&](const Coord& p) {
        Coord out;
        MirrorVect(&out, fixed, cursor, p);
        return out;
      };
      if (f.shapeIsArc && n >= 3) OutlineArc(pts, map, true);
      else OutlinePath(pts, n, map);
    }
  }
  if (f.vertexRays) {
    // Point 0 follows the cursor's offset from the fixed point; rays to every other point.
    const Coord from{pts[0].x + cursor.x - fixed.x, pts[0].y + cursor.y - fixed.y};
    for (int32_t i = 1; i < n; ++i) {
      if (pts[i].x >= kSeparator) continue;
      // Ray i uses entry i - 1, as point 0 has none; a missing entry counts as 0 and gives a
      // straight ray.
      const double ang = static_cast<size_t>(i) <= gRayArcs.size() ? gRayArcs[i - 1] : 0.0;
      Coord centre;
      // Below one degree, or when no centre is found, a straight line stands in for the arc.
      if (std::fabs(ang) >= kRubberOutlineEps && std::fabs(ang) * kDeg >= 1.0 && CalcArcCenter(&from, &pts[i], ang, &centre)) {
        FrameModelArc(centre, from, ang);
      } else {
        MoveToPt(CoordToPt(from));
        LineToPt(CoordToPt(pts[i]));
      }
    }
  }
}
