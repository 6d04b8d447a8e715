#include "tools/rubber_band.h"

#include <algorithm>
#include <cmath>

#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "geom/circle_constructions.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "geom/splines.h"
#include "plandraw/draw_procs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/rubber_outline.h"
#include "tools/rubber_wall.h"
#include "tools/snap_inputs.h"

namespace {

constexpr double kEps = 0.0001;
constexpr int16_t kWallTool = 3;
constexpr int16_t kCameraTool = 26;
constexpr int kCubicPieces = 20;
constexpr double kDegree = kPi / 180.0;

RubberModeFlags gModes{};
RubberCircleRec gCircle{};
LineSeg gTangentLines[3]{};
uint8_t gWallBand = 0;
std::vector<Coord> gHandlePts;
// The band's face insets in pixels, recomputed on draw passes only so that an erase draws the same.
int16_t gBandOffsPix = 0;
int16_t gBandThickPix = 0;

tb::Point Pix(const Coord& c) { return CoordToPt(c); }

void MoveToPt(tb::Point p) { tb::MoveTo(p.h, p.v); }
void LineToPt(tb::Point p) { tb::LineTo(p.h, p.v); }

// The closed path through the points, starting with a move to the last one.
void ClosedPath(const tb::Point* pts, int n) {
  MoveToPt(pts[n - 1]);
  for (int i = 0; i < n; ++i) LineToPt(pts[i]);
}

// The foot of the perpendicular from p on the line through a and b (a when they coincide).
Coord Foot(const Coord& p, const Coord& a, const Coord& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 < kEps * kEps) return a;
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  return Coord{a.x + t * dx, a.y + t * dy};
}

// The first four points of the polygon buffer; false when it holds fewer.
bool Quad(Coord** q) {
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr || CoordBufCount() < 4) return false;
  *q = reinterpret_cast<Coord*>(*CoordBuf());
  return true;
}

// Model units per pixel of the current view, and its width (a circle of more than ten widths is
// not drawn).
double ViewWidth() {
  const Box b = GetVisibleModelBox();
  return std::fabs(b.xMax - b.xMin);
}
bool RadiusTooLarge(double r) {
  const double w = ViewWidth();
  return w > 0 && r > 10.0 * w;
}

int16_t RoundHalfAway(double x) {
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  return static_cast<int16_t>(std::clamp(r, -32767.0, 32767.0));
}

tb::Rect CircleRect(const Coord& c, double r) {
  tb::Rect rect{};
  BoxToPixRect(&rect, c.x - r, c.y - r, c.x + r, c.y + r);
  return rect;
}

// The point at QuickDraw angle a (degrees clockwise from up) on the circle of the pixel rectangle.
tb::Point PtAtAngle(const tb::Rect& r, double a) {
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  return tb::Point{RoundHalfAway(cy - ry * std::cos(a * kDegree)), RoundHalfAway(cx + rx * std::sin(a * kDegree))};
}

// An arc of the figure; with the band flag set the curved wall's faces instead (and its reference
// arc where it lies apart from both faces).
void FrameFigureArc(tb::Rect r, int16_t start, int16_t sweep, bool drawPass) {
  if (gWallBand == 0) {
    tb::FrameArc(&r, start, sweep);
    return;
  }
  if (drawPass) {
    const RubberWallSettings& w = WallRubberSettings();
    const double upp = std::fabs(ScreenMapping().scaleH) > 0 ? std::fabs(ScreenMapping().scaleH) : 1.0;
    const double t = w.wallToolKind == 1 ? w.begThick : w.thick;
    gBandOffsPix = RoundHalfAway(RubberFaceOffset(w, t) / upp);
    gBandThickPix = RoundHalfAway(t / upp);
  }
  const int16_t o = gBandOffsPix, t = gBandThickPix;
  tb::Rect face = r;
  tb::InsetRect(&face, o, o);
  tb::FrameArc(&face, start, sweep);
  if (t >= 2) {
    tb::InsetRect(&face, t, t);
    tb::FrameArc(&face, start, sweep);
  }
  // The reference arc is drawn only apart from the faces: drawn over one of them in XOR it would
  // wipe that face out.
  if (std::abs(o) > 1 && std::abs(o + t) > 1) tb::FrameArc(&r, start, sweep);
}

void SetAngles(const tb::Rect& r, tb::Point p, int16_t* angle) { tb::PtToAngle(&r, p, angle); }

// ---- Quadrilaterals ------------------------------------------------------------------------------

void DrawCornerRect() {
  Coord* q = nullptr;
  if (!Quad(&q)) return;
  const Coord q1 = Foot(q[0], q[2], q[1]);
  const Coord q3 = Foot(q[0], q[2], q[3]);
  const tb::Point pts[4] = {Pix(q[0]), Pix(q1), Pix(q[2]), Pix(q3)};
  ClosedPath(pts, 4);
}

void DrawEdgeSlide(const Coord& cursor) {
  Coord* q = nullptr;
  if (!Quad(&q)) return;
  const Coord q0 = Foot(cursor, q[3], q[0]);
  const Coord q1 = Foot(cursor, q[1], q[2]);
  const tb::Point pts[4] = {Pix(q0), Pix(q1), Pix(q[2]), Pix(q[3])};
  ClosedPath(pts, 4);
}

void DrawPerpCorner(const Coord& cursor) {
  Coord* q = nullptr;
  if (!Quad(&q)) return;
  q[0] = cursor;
  const double dx = cursor.x - q[3].x, dy = cursor.y - q[3].y;
  const double len = std::hypot(dx, dy);
  if (len <= kEps) return;
  const Coord n{-dy / len, dx / len};
  const double h = n.x * (q[2].x - q[3].x) + n.y * (q[2].y - q[3].y);
  if (std::fabs(h) <= kEps) return;
  q[1] = Coord{cursor.x + n.x * h, cursor.y + n.y * h};
  MoveToPt(Pix(q[0]));
  LineToPt(Pix(q[1]));
  LineToPt(Pix(q[2]));
}

// ---- Arcs and circles ----------------------------------------------------------------------------

void DrawArcSweep(tb::Point pc, bool drawPass) {
  RubberCircleRec& c = gCircle;
  int16_t a = 0;
  SetAngles(c.pixRect, pc, &a);
  int16_t s = static_cast<int16_t>(c.startAngle - a);
  if (s < 0) s = static_cast<int16_t>(s + 360);
  if (drawPass) {
    // Crossing the start angle flips the drawn side once, and crossing back restores it.
    if (c.prevSweep < 90 && s >= 271) c.sweepDir = c.sweepDirInit == 0 ? 1 : 0;
    else if (c.prevSweep >= 271 && s < 90) c.sweepDir = c.sweepDirInit;
  }
  if (c.sweepDir == 0 && s != 0) FrameFigureArc(c.pixRect, a, s, drawPass);
  else FrameFigureArc(c.pixRect, c.startAngle, static_cast<int16_t>(360 - s), drawPass);
  if (drawPass) c.prevSweep = s;
}

void DrawArcRadius(const Coord& fixed, const Coord& cursor, tb::Point pc, bool drawPass) {
  RubberCircleRec& c = gCircle;
  const double r = std::hypot(cursor.x - c.centre.x, cursor.y - c.centre.y);
  const tb::Rect rect = CircleRect(c.centre, r);
  int16_t sweep = static_cast<int16_t>(c.startAngle - c.curAngle);
  if (sweep < 1) sweep = static_cast<int16_t>(sweep + 360);
  if (sweep == 360 && drawPass) {
    int16_t a = 0;
    SetAngles(rect, pc, &a);
    c.startAngle = c.curAngle = a;
    const double len = std::hypot(cursor.x - fixed.x, cursor.y - fixed.y);
    if (len > kEps) c.startDir = Coord{(cursor.x - fixed.x) / len, (cursor.y - fixed.y) / len};
  }
  FrameFigureArc(rect, c.curAngle, sweep, drawPass);
}

// The sweep from angle a0 to angle a1 (QuickDraw degrees) in the sense in which p0, through, p1
// follow each other on their circle: model counter-clockwise is a negative QuickDraw sweep.
int16_t SweepThrough(int16_t a0, int16_t a1, const Coord& p0, const Coord& through, const Coord& p1) {
  const double cross = (through.x - p0.x) * (p1.y - p0.y) - (through.y - p0.y) * (p1.x - p0.x);
  int sweep = a1 - a0;
  if (cross > 0) {
    // p0, through, p1 run counter-clockwise.
    if (sweep >= 1) sweep -= 360;
  } else if (sweep < 1) {
    sweep += 360;
  }
  return static_cast<int16_t>(sweep);
}

void DrawArcThreePt(const Coord& cursor, bool drawPass) {
  const std::vector<Coord>& pts = SnapInputs().inputPts;
  if (pts.size() < 2) return;
  Coord centre{};
  bool ok = false;
  CalcCircleCenter3(&centre, &ok, pts[0], pts[1], cursor);
  if (!ok) return;
  const double r = std::hypot(pts[0].x - centre.x, pts[0].y - centre.y);
  if (RadiusTooLarge(r)) return;
  const tb::Rect rect = CircleRect(centre, r);
  if (gModes.arcOnly == 0) {
    FrameFigureArc(rect, 0, 360, drawPass);
    return;
  }
  int16_t a0 = 0, a1 = 0;
  SetAngles(rect, Pix(pts[0]), &a0);
  SetAngles(rect, Pix(pts[1]), &a1);
  FrameFigureArc(rect, a0, SweepThrough(a0, a1, pts[0], cursor, pts[1]), drawPass);
}

double DistToLine(const Coord& p, const LineSeg& l) {
  const Coord f = Foot(p, l.beg, l.end);
  return std::hypot(p.x - f.x, p.y - f.y);
}

void DrawTangentCircle(const Coord& cursor) {
  Coord centre{};
  bool ok = false;
  double r = 0;
  switch (gModes.tangentCount) {
    case 1:
      centre = cursor;
      r = DistToLine(cursor, gTangentLines[0]);
      ok = r > kEps;
      break;
    case 2: {
      const Tan2LinesInput in{cursor, gTangentLines[0], gTangentLines[1], cursor};
      CircleTangentTo2Lines(&centre, &ok, &in);
      r = std::hypot(cursor.x - centre.x, cursor.y - centre.y);
      break;
    }
    case 3: {
      const Tan3LinesInput in{gTangentLines[0], gTangentLines[1], gTangentLines[2], cursor};
      CircleTangentTo3Lines(&centre, &ok, &in);
      r = DistToLine(centre, gTangentLines[0]);
      break;
    }
    default:
      return;
  }
  if (!ok || RadiusTooLarge(r)) return;
  const tb::Rect rect = CircleRect(centre, r);
  tb::FrameOval(&rect);
}

// The straight pieces of one polynomial segment x(s) = x + a s + b s^2 + c s^3, s in 0 .. 1.
void DrawPolySeg(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
  MoveToPt(Pix(Coord{x, y}));
  for (int i = 1; i <= kCubicPieces; ++i) {
    const double s = static_cast<double>(i) / kCubicPieces;
    LineToPt(Pix(Coord{x + s * (ax + s * (bx + s * cx)), y + s * (ay + s * (by + s * cy))}));
  }
}

void DrawNaturalSpline(const std::vector<Coord>& pts, bool closed);

void DrawSpline(const Coord& cursor) {
  const std::vector<Coord>& entered = SnapInputs().inputPts;
  if (entered.empty()) return;
  std::vector<Coord> pts(entered.begin(), entered.end());
  const Coord& last = pts.back();
  const bool onLast = std::fabs(cursor.x - last.x) <= kEps && std::fabs(cursor.y - last.y) <= kEps;
  if (!onLast) pts.push_back(cursor);
  if (pts.size() < 3) {
    MoveToPt(Pix(pts.front()));
    LineToPt(Pix(cursor));
    return;
  }
  const Coord& first = pts.front();
  const bool onFirst = std::fabs(cursor.x - first.x) <= kEps && std::fabs(cursor.y - first.y) <= kEps;
  const bool closed = gModes.closedSplineOpt != 0 || onFirst;
  if (gModes.closedSplineOpt != 0 && !onFirst) pts.push_back(first);
  DrawNaturalSpline(pts, closed);
}

// The natural spline through the points (a closed one repeats its first point at the end).
void DrawNaturalSpline(const std::vector<Coord>& pts, bool closed) {
  const auto m = static_cast<int32_t>(pts.size());
  if (m < 2) return;
  // The eight work arrays of the solver; nothing is drawn when one cannot be had.
  tb::Handle work[8] = {};
  bool ok = true;
  for (tb::Handle& h : work) {
    h = tb::NewHandle(static_cast<tb::Size>(m) * static_cast<tb::Size>(sizeof(double)));
    ok = ok && h != nullptr && tb::MemError() == 0;
  }
  if (ok) {
    auto* x = reinterpret_cast<double*>(*work[0]);
    auto* y = reinterpret_cast<double*>(*work[1]);
    for (int32_t i = 0; i < m; ++i) {
      x[i] = pts[static_cast<size_t>(i)].x;
      y[i] = pts[static_cast<size_t>(i)].y;
    }
    auto dh = [&](int k) { return reinterpret_cast<double**>(work[k]); };
    SolveSplineTangents(!closed, true, m, dh(0), dh(1), dh(2), dh(3), dh(4), dh(5), dh(6), dh(7), 0, 0, 0, 0);
    for (int32_t j = 0; j + 1 < m; ++j) {
      const double* v[8];
      for (int k = 0; k < 8; ++k) v[k] = *dh(k);
      DrawPolySeg(v[0][j], v[1][j], v[2][j], v[3][j], v[4][j], v[5][j], v[6][j], v[7][j]);
    }
  }
  for (tb::Handle h : work) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
}

void DrawChainArc(const Coord& cursor, bool drawPass) {
  const std::vector<Coord>& pts = SnapInputs().inputPts;
  if (pts.size() < 2) return;
  const Coord& p0 = pts[0];
  const Coord& fixed = pts[1];
  const tb::Point pf = Pix(fixed), pc = Pix(cursor);
  auto straight = [&]() {
    const double dot = (fixed.x - p0.x) * (cursor.x - fixed.x) + (fixed.y - p0.y) * (cursor.y - fixed.y);
    if (dot < 0) {
      // Both straight continuations, each end reflected through the other.
      MoveToPt(pf);
      LineToPt(tb::Point{static_cast<int16_t>(2 * pf.v - pc.v), static_cast<int16_t>(2 * pf.h - pc.h)});
      MoveToPt(pc);
      LineToPt(tb::Point{static_cast<int16_t>(2 * pc.v - pf.v), static_cast<int16_t>(2 * pc.h - pf.h)});
    } else {
      MoveToPt(pf);
      LineToPt(pc);
    }
  };
  Coord centre{};
  bool ok = false;
  CalcCircleCenter3(&centre, &ok, p0, fixed, cursor);
  const double r = ok ? std::hypot(fixed.x - centre.x, fixed.y - centre.y) : 0;
  const double upp = std::fabs(ScreenMapping().scaleH) > 0 ? std::fabs(ScreenMapping().scaleH) : 1.0;
  const double rPix = r / upp;
  if (!ok || 2 * rPix <= 1 || rPix > gPixLimit) {
    straight();
    return;
  }
  const tb::Rect rect = CircleRect(centre, r);
  int16_t aF = 0, aC = 0;
  SetAngles(rect, pf, &aF);
  SetAngles(rect, pc, &aC);
  // The arc goes on from the fixed point in the sense of p0, fixed, cursor.
  const int16_t sweep = SweepThrough(aF, aC, p0, fixed, cursor);
  if (std::abs(sweep) > 357 || std::abs(sweep) < 3) {
    straight();
    return;
  }
  const int16_t sgn = sweep > 0 ? 1 : -1;
  // A wall being drawn on the right of its first segment has its reference side turned for the band.
  RubberWallSettings& w = WallRubberSettings();
  const uint8_t keptRef = w.refKind;
  const double side = (fixed.x - p0.x) * (cursor.y - p0.y) - (fixed.y - p0.y) * (cursor.x - p0.x);
  if (ToolCode() == kWallTool && side < 0) w.refKind = static_cast<uint8_t>(w.refKind ^ 1);
  FrameFigureArc(rect, static_cast<int16_t>(aF + sgn), static_cast<int16_t>(sweep - 2 * sgn), drawPass);
  w.refKind = keptRef;
  if (rPix * std::sin(kDegree) > 1.5) {
    MoveToPt(pf);
    LineToPt(PtAtAngle(rect, aF + 0.75 * sgn));
    MoveToPt(pc);
    LineToPt(PtAtAngle(rect, aC - 0.75 * sgn));
  }
}

// ---- Point to point ------------------------------------------------------------------------------

void DrawRect(tb::Point pf, tb::Point pc) {
  tb::Rect r{};
  tb::Pt2Rect(pf, pc, &r);
  tb::FrameRect(&r);
}

void DrawOvalCorner(tb::Point pf, tb::Point pc) {
  tb::Rect r{};
  tb::Pt2Rect(pf, pc, &r);
  tb::FrameOval(&r);
}

void DrawOvalCentre(tb::Point pf, tb::Point pc) {
  const tb::Point opposite{static_cast<int16_t>(2 * pf.v - pc.v), static_cast<int16_t>(2 * pf.h - pc.h)};
  tb::Rect r{};
  tb::Pt2Rect(pc, opposite, &r);
  tb::FrameOval(&r);
}

bool Near(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps; }

// The figures of a spline point being edited, from the coordinate buffer its input filled.
void DrawSplineEditFigures(const Coord& cursor) {
  const RubberModeFlags& f = gModes;
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr) return;
  const Coord* b = reinterpret_cast<const Coord*>(*CoordBuf());
  const int32_t n = CoordBufCount();
  auto seg = [](Coord p0, Coord p1, Coord p2, Coord p3) {
    CubicSegRec r{};
    r.p[0] = p0;
    r.p[1] = p1;
    r.p[2] = p2;
    r.p[3] = p3;
    DrwCubic(&r);
  };
  if (f.bezierHandle && n == 7) {
    // Points 0..3 the segment before the edited point 3, points 3..6 the one after it (a missing
    // segment has all its points on point 3). The handle under the cursor takes it; the opposite one
    // stays on the same line through the point at its length, or mirrors the cursor when it has none.
    const Coord pt = b[3];
    const Coord opp = f.frontHandle != 0 ? b[2] : b[4];
    const double len = std::hypot(opp.x - pt.x, opp.y - pt.y);
    const double dl = std::hypot(cursor.x - pt.x, cursor.y - pt.y);
    Coord other{2 * pt.x - cursor.x, 2 * pt.y - cursor.y};
    if (len > kEps && dl > kEps) other = {pt.x - (cursor.x - pt.x) / dl * len, pt.y - (cursor.y - pt.y) / dl * len};
    const Coord back = f.frontHandle != 0 ? other : cursor, front = f.frontHandle != 0 ? cursor : other;
    if (!Near(b[0], pt)) seg(b[0], b[1], back, pt);
    if (!Near(b[6], pt)) seg(pt, front, b[5], b[6]);
  }
  if (f.bezierPoint && n == 9) {
    // Points 0..3 and 3..6 the two segments at the edited point 3; its handles move with it.
    const Coord pt = b[3];
    const Coord d{cursor.x - pt.x, cursor.y - pt.y};
    const Coord back{b[7].x + d.x, b[7].y + d.y}, front{b[8].x + d.x, b[8].y + d.y};
    if (!Near(b[0], pt)) seg(b[0], b[1], back, cursor);
    if (!Near(b[6], pt)) seg(cursor, front, b[5], b[6]);
  }
  if (f.splineVertex && n >= 2) {
    // The spline's points with vertex k at the cursor; nothing while the cursor is on a neighbour.
    const int32_t k = f.tangentCount;
    if (k < 0 || k >= n) return;
    const bool closed = f.closedSplineOpt != 0;
    const int32_t prev = k > 0 ? k - 1 : (closed ? n - 1 : -1);
    const int32_t next = k + 1 < n ? k + 1 : (closed ? 0 : -1);
    if ((prev >= 0 && prev != k && Near(cursor, b[prev])) || (next >= 0 && next != k && Near(cursor, b[next]))) return;
    std::vector<Coord> pts(b, b + n);
    pts[static_cast<size_t>(k)] = cursor;
    if (closed) pts.push_back(pts.front());
    if (pts.size() < 3) {
      MoveToPt(Pix(pts.front()));
      LineToPt(Pix(pts.back()));
      return;
    }
    DrawNaturalSpline(pts, closed);
  }
}

bool AnyFigureFlag() {
  const RubberModeFlags& f = gModes;
  return f.chainArc || f.cornerRect || f.edgeSlide || f.perpCorner || f.arcSweep || f.arcRadius || f.arcThreePt ||
         f.tangentCircle || f.spline || f.rect || f.ovalCorner || f.ovalCentre || f.edgeOffsetContour ||
         f.edgeOffsetSingle || f.moveShape || f.rotateShape || f.mirrorShape || f.vertexRays || f.bezierPoint ||
         f.bezierHandle || f.splineVertex;
}

}  // namespace

RubberModeFlags& RubberModes() { return gModes; }
void ClearRubberModes() { gModes = RubberModeFlags{}; }
RubberCircleRec& RubberCircle() { return gCircle; }
LineSeg* RubberTangentLines() { return gTangentLines; }
uint8_t& RubberWallBand() { return gWallBand; }
std::vector<Coord>& InputHandlePts() { return gHandlePts; }

void DrwRubberBand(const Coord* fixed, const Coord* cursor, const Coord3D* fixed3D, const Coord3D* cursor3D, bool drawPass) {
  (void)fixed3D;
  (void)cursor3D;
  if (fixed == nullptr || cursor == nullptr) return;
  if (!AnyFigureFlag()) return;
  tb::PenNormal();
  PenXorGray();
  tb::PenSize(1, 1);
  const tb::Point pf = Pix(*fixed), pc = Pix(*cursor);
  const RubberModeFlags& f = gModes;
  if (f.cornerRect) {
    DrawCornerRect();
  } else if (f.edgeSlide) {
    DrawEdgeSlide(*cursor);
  } else if (f.perpCorner) {
    DrawPerpCorner(*cursor);
  } else if (f.chainArc == 0) {
    if (f.arcSweep) DrawArcSweep(pc, drawPass);
    if (f.arcRadius) DrawArcRadius(*fixed, *cursor, pc, drawPass);
    if (f.arcThreePt) DrawArcThreePt(*cursor, drawPass);
    if (f.tangentCircle) DrawTangentCircle(*cursor);
    if (f.spline) DrawSpline(*cursor);
    if (f.rect) DrawRect(pf, pc);
    if (f.ovalCorner) DrawOvalCorner(pf, pc);
    if (f.ovalCentre) DrawOvalCentre(pf, pc);
  } else if (SnapInputs().inputPts.size() == 2) {
    DrawChainArc(*cursor, drawPass);
  }
  // The outline figures of an edited element.
  if (f.edgeOffsetContour || f.edgeOffsetSingle) DrwEdgeOffsetFigure(drawPass, *fixed, *cursor);
  DrwOutlineFigures(*fixed, *cursor);
  DrawSplineEditFigures(*cursor);
  tb::PenNormal();
}

void DrwCubic(const CubicSegRec* seg) {
  if (seg == nullptr) return;
  Coord p[4] = {seg->p[0], seg->p[1], seg->p[2], seg->p[3]};
  // A camera path's handles are drawn at their stored lengths times the tension: the curve takes the
  // stored lengths.
  if (const uint8_t tension = CamAnim().camLinePercent; ToolCode() == kCameraTool && tension != 0) {
    const double f = 100.0 / tension;
    p[1] = Coord{p[0].x + (p[1].x - p[0].x) * f, p[0].y + (p[1].y - p[0].y) * f};
    p[2] = Coord{p[3].x + (p[2].x - p[3].x) * f, p[3].y + (p[2].y - p[3].y) * f};
  }
  MoveToPt(Pix(p[0]));
  for (int i = 1; i <= kCubicPieces; ++i) {
    const double t = 0.05 * i;
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    LineToPt(Pix(Coord{b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
                       b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y}));
  }
}

void DrwBezierSeg(int32_t index) {
  const std::vector<Coord>& pts = SnapInputs().inputPts;
  const auto n = static_cast<int32_t>(std::min(gHandlePts.size(), pts.size()));
  if (index < 1 || index >= n) return;
  const auto i = static_cast<size_t>(index);
  CubicSegRec seg{};
  seg.p[0] = pts[i - 1];
  seg.p[1] = gHandlePts[i - 1];
  seg.p[2] = Coord{2 * pts[i].x - gHandlePts[i].x, 2 * pts[i].y - gHandlePts[i].y};
  seg.p[3] = pts[i];
  DrwCubic(&seg);
}
