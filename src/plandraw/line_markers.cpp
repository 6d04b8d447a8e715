/*
 * Turns an end marker's type, size and pen into a position and direction on a line, arc or spline,
 * and then into strokes and fills on the current output target. The three geometry routines set
 * both ends to a neutral state, fill in the ends that carry a marker, and turn the markers outward
 * when their cut-backs collide. DrwMarker takes the resulting MarkerGeom, strokes the outline
 * through the line and circle drawers and fills it through the FillMarker routines. Scale, target,
 * plot pass, recording and removing are read from shared state, so they must be set before the
 * call.
 */
#include "plandraw/line_markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/solid_fill.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "geom/spline_intersections.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/view_contexts.h"

#include <vector>

namespace {

// Below this model length a line or radius gives no dependable direction, and dividing by it would
// blow up.
constexpr double kMinLen = 0.0001;

Coord Add(Coord a, Coord b) { return Coord{a.x + b.x, a.y + b.y}; }
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord Scale(Coord a, double f) { return Coord{a.x * f, a.y * f}; }
double Len(Coord a) { return std::hypot(a.x, a.y); }
// A zero vector yields (1, 0), so callers still get a unit vector and nothing is divided by zero.
Coord Unit(Coord a) {
  const double l = Len(a);
  return l > 0.0 ? Coord{a.x / l, a.y / l} : Coord{1.0, 0.0};
}

// The types whose base is found on the curve (arcs and splines): the cut-back types and the
// arrowheads.
bool BaseOnCurve(uint8_t type) {
  // These are the types of MarkerCutsBack plus the open arrowheads 24, 28, 32 and 36. Those four
  // leave the element whole, yet still take their direction from the chord to the curve.
  switch (type) {
    case 20: case 22: case 24: case 25: case 26: case 28: case 29: case 30:
    case 32: case 33: case 34: case 36: case 37: case 38: case 41:
      return true;
    default:
      return false;
  }
}

// A marker that is not there: no shortening, the base at the tip.
void NoMarker(MarkerGeom* g, Coord tip, Coord dir) {
  // The collision test for lines adds up both shortenings, so an end without a marker has to hold
  // zeros rather than stale values.
  g->dir = dir;
  g->shorten = 0.0;
  g->length = 0.0;
  g->base = tip;
}

// Turns pt about c by ang (radians, counter-clockwise).
Coord TurnAbout(Coord pt, Coord c, double ang) {
  const double s = std::sin(ang), co = std::cos(ang);
  const Coord v = Sub(pt, c);
  return Coord{c.x + v.x * co - v.y * s, c.y + v.x * s + v.y * co};
}

// The angle from a to b about c in degrees, counter-clockwise, in (0, 360].
double SweepDeg(Coord c, Coord a, Coord b) {
  // Coinciding points give 360 and not 0, so an arc whose ends meet counts as a full circle. From
  // 350 to 10 degrees the difference is -340, and one added turn makes it 20.
  double d = (CalcAng(&c, &b) - CalcAng(&c, &a)) * 180.0 / kPi;
  while (d <= 0.0) d += 360.0;
  return d;
}

}  // namespace

// An end value other than 1 reads the second end. A size that is not finite becomes 0, which keeps
// NaN out of the geometry.
MarkerDesc ArrowEndDesc(const Arrow& arrow, int16_t end) {
  const ArrowEnd& e = end == 1 ? arrow.end1 : arrow.end2;
  MarkerDesc d{};
  d.pen = e.kind;
  d.type = e.bytes1[0];
  d.size = std::isfinite(e.vals[0]) ? e.vals[0] : 0.0;
  return d;
}

bool HasEndMarker(const Arrow& arrow, int16_t end) {
  const int8_t ends = arrow.head.state;
  if (end == 1 && ends != 1 && ends != 3) return false;
  if (end == 2 && ends != 2 && ends != 3) return false;
  return ArrowEndDesc(arrow, end).pen > 0;
}

double MarkerFactor(uint8_t type) {
  static constexpr double kArrowFactors[4] = {1.866025, 0.866025, 0.5, 0.288675};
  // Types 23 to 38 share a factor in groups of four: type 26 gives index 3 / 4 = 0, type 34 gives
  // 11 / 4 = 2. The half-width of a head is half its length, so each factor is 0.5 / tan(half the
  // opening angle): for 30 degrees 0.5 / tan(15) = 1.866025.
  if (type >= 23 && type <= 38) return kArrowFactors[(type - 23) / 4];
  switch (type) {
    case 20: case 21: case 22: case 40: case 41:
      return 0.5;
    default:
      return 0.0;
  }
}

bool MarkerCutsBack(uint8_t type) {
  switch (type) {
    case 20: case 22: case 25: case 26: case 29: case 30: case 33: case 34: case 37: case 38: case 41:
      return true;
    default:
      return false;
  }
}

// With a size of 2 and 0.05 model units per paper millimetre, type 26 gets a length of 0.1 and a
// shortening of 0.1866. An unknown type changes nothing, so the zeros of NoMarker must already be
// in place.
void MarkerLength(const MarkerDesc& desc, MarkerGeom* geom) {
  if (desc.type < 20 || desc.type > 41) return;
  geom->length = desc.size * CurDrawScale().factor;
  geom->shorten = geom->length * MarkerFactor(desc.type);
}

// Reads dir and shorten from the geometry, so the direction must be set and MarkerLength called
// first.
void MarkerBase(const MarkerDesc& desc, MarkerGeom* geom, Coord tip) {
  geom->base = MarkerCutsBack(desc.type) ? Add(tip, Scale(geom->dir, geom->shorten)) : tip;
}

bool LineMarkers(const Arrow& arrow, MarkerGeom* begGeom, Coord begin, Coord end, MarkerGeom* endGeom) {
  const Coord v = Sub(end, begin);
  const double len = Len(v);
  // Written as a negated comparison so that a NaN length is refused as well.
  if (!(len >= kMinLen)) return false;
  const Coord dir = Scale(v, 1.0 / len);
  const bool hasBeg = HasEndMarker(arrow, 1), hasEnd = HasEndMarker(arrow, 2);
  NoMarker(begGeom, begin, dir);
  NoMarker(endGeom, end, Scale(dir, -1.0));
  if (hasBeg) {
    const MarkerDesc d = ArrowEndDesc(arrow, 1);
    MarkerLength(d, begGeom);
    MarkerBase(d, begGeom, begin);
  }
  if (hasEnd) {
    const MarkerDesc d = ArrowEndDesc(arrow, 2);
    MarkerLength(d, endGeom);
    MarkerBase(d, endGeom, end);
  }
  // The sum also counts types that do not cut back, such as open arrowheads. Two type 26 markers
  // with a shortening of 0.1866 need 0.3732, so on a line of 0.3 both turn outward. The shorten
  // values stay as they are; the real end of the line is base, not tip plus shorten.
  if (len < begGeom->shorten + endGeom->shorten) {
    // The markers do not fit: they point outward and the line keeps its length.
    if (hasBeg) {
      begGeom->dir = Scale(begGeom->dir, -1.0);
      begGeom->base = begin;
    }
    if (hasEnd) {
      endGeom->dir = Scale(endGeom->dir, -1.0);
      endGeom->base = end;
    }
  }
  return true;
}

bool ArcMarkers(const Arrow& arrow, const Arc& arc, MarkerGeom* begGeom, MarkerGeom* endGeom) {
  const Coord c = arc.centre;
  const double r = DistCoord(&c, &arc.beg);
  if (!(r >= kMinLen)) return false;
  // Tangents into the arc: counter-clockwise at the begin, clockwise at the end.
  const Coord rb = Scale(Sub(arc.beg, c), 1.0 / r);
  const double re = DistCoord(&c, &arc.end);
  // An end point on the centre has no radius direction, so the begin's is borrowed instead of
  // dividing by zero.
  const Coord ru = re > 0.0 ? Scale(Sub(arc.end, c), 1.0 / re) : rb;
  const Coord tanBeg{-rb.y, rb.x};
  const Coord tanEnd{ru.y, -ru.x};
  const bool hasBeg = HasEndMarker(arrow, 1), hasEnd = HasEndMarker(arrow, 2);
  NoMarker(begGeom, arc.beg, tanBeg);
  NoMarker(endGeom, arc.end, tanEnd);
  bool overlap = false;
  auto place = [&](int16_t end, MarkerGeom* g, Coord tip, Coord tangent, double turnSense) {
    const MarkerDesc d = ArrowEndDesc(arrow, end);
    MarkerLength(d, g);
    g->dir = tangent;
    // No base is looked for on the arc once the shortening reaches the radius; both markers then
    // turn outward whatever the sweep.
    if (g->shorten >= r) overlap = true;
    if (BaseOnCurve(d.type) && g->shorten < r) {
      // A chord of length s on radius r spans the angle 2 asin(s / 2r). For r = 1 and s = 0.5 that
      // is about 0.505 radians, which puts the base on the arc at a straight distance of exactly
      // 0.5 from the tip.
      const double ang = 2.0 * SafeArcSin(g->shorten / (2.0 * r));
      const Coord onArc = TurnAbout(tip, c, turnSense * ang);
      if (g->shorten > 0.0) g->dir = Unit(Sub(onArc, tip));
      g->base = MarkerCutsBack(d.type) ? onArc : tip;
    } else {
      g->base = tip;
    }
  };
  // The turn senses +1 and -1 move both bases into the arc, which runs counter-clockwise from
  // begin to end.
  if (hasBeg) place(1, begGeom, arc.beg, tanBeg, 1.0);
  if (hasEnd) place(2, endGeom, arc.end, tanEnd, -1.0);
  if (!overlap && (hasBeg || hasEnd)) {
    // Cutting back should make the sweep between the bases smaller. When they pass each other it
    // wraps round instead: tips at 0 and 40 degrees with 25 degrees cut at each end leave bases at
    // 25 and 15, a sweep of 350, which is more than 40.
    overlap = SweepDeg(c, begGeom->base, endGeom->base) > SweepDeg(c, arc.beg, arc.end);
  }
  if (overlap) {
    // The bases cross: both markers lie on the tangents of the whole arc, pointing outward.
    if (hasBeg) {
      begGeom->dir = Scale(tanBeg, -1.0);
      begGeom->base = arc.beg;
    }
    if (hasEnd) {
      endGeom->dir = Scale(tanEnd, -1.0);
      endGeom->base = arc.end;
    }
  }
  return true;
}

void SplineMarkers(const Arrow& arrow, MarkerGeom* begGeom, MarkerGeom* endGeom, Coord** points,
                   SplineDir** dirs, double* t0, double* t1) {
  if (points == nullptr || dirs == nullptr || t0 == nullptr || t1 == nullptr) return;
  const double tb = *t0, te = *t1;
  Coord tip0{}, tip1{}, tan0{}, tan1{};
  EvalSplineCoord(points, dirs, &tip0, tb);
  EvalSplineCoord(points, dirs, &tip1, te);
  EvalSplineTangent(points, dirs, &tan0, tb, false, true);
  EvalSplineTangent(points, dirs, &tan1, te, true, true);
  tan1 = Scale(tan1, -1.0);  // into the element at its end
  NoMarker(begGeom, tip0, tan0);
  NoMarker(endGeom, tip1, tan1);
  double nt0 = tb, nt1 = te;
  // Finds the base where the spline crosses a circle of radius shorten about the tip. A winding
  // spline can cross it several times, so the begin takes the smallest parameter in range and the
  // end the largest.
  auto place = [&](int16_t end, MarkerGeom* g, Coord tip, bool first, double* trim) {
    const MarkerDesc d = ArrowEndDesc(arrow, end);
    MarkerLength(d, g);
    g->base = tip;
    // Open circles and arrowheads need the chord direction; the other types keep the tangent that
    // NoMarker stored.
    if (!BaseOnCurve(d.type) || !(g->shorten > 0.0)) return;
    double** params = reinterpret_cast<double**>(tb::NewHandle(0));
    if (params == nullptr) return;
    const Circle circle{tip, g->shorten};
    const int32_t n = SplineCircleInters(points, dirs, false, &circle, params);
    // The loop below stays within both the reported count and the real size of the handle, so it
    // cannot read past the stored parameters.
    const int32_t have = static_cast<int32_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(params)) / sizeof(double));
    bool found = false;
    double best = 0.0;
    for (int32_t i = 0; i < std::min(n, have); ++i) {
      const double t = (*params)[i];
      if (!(t >= tb && t <= te)) continue;
      if (!found || (first ? t < best : t > best)) best = t;
      found = true;
    }
    tb::DisposeHandle(reinterpret_cast<tb::Handle>(params));
    // There is no crossing when, for example, the whole range lies inside the circle. The marker
    // then sits at the tip along the tangent and nothing is trimmed.
    if (!found) return;
    Coord at{};
    EvalSplineCoord(points, dirs, &at, best);
    g->dir = Unit(Sub(at, tip));
    if (MarkerCutsBack(d.type)) {
      g->base = at;
      *trim = best;
    }
  };
  const bool hasBeg = HasEndMarker(arrow, 1), hasEnd = HasEndMarker(arrow, 2);
  if (hasBeg) place(1, begGeom, tip0, true, &nt0);
  if (hasEnd) place(2, endGeom, tip1, false, &nt1);
  // The second condition lets an untouched range through, so markers that trim nothing are not
  // turned because of a range that was already empty on entry. The caller's parameters are written
  // only when the bases do not cross.
  if (nt0 >= nt1 && (nt0 != tb || nt1 != te)) {
    // The two bases cross: the markers point outward and the spline is drawn whole.
    if (hasBeg) {
      begGeom->dir = Scale(tan0, -1.0);
      begGeom->base = tip0;
    }
    if (hasEnd) {
      endGeom->dir = Scale(tan1, -1.0);
      endGeom->base = tip1;
    }
    return;
  }
  *t0 = nt0;
  *t1 = nt1;
}

// ---- Drawing ----------------------------------------------------------------------------------------

namespace {

bool Removing() { return gRemoving() != 0; }
bool Plotting() { return gPlotPass() != 0; }
// Pagemonde and filling plotters take the filled parts as polygons.
bool FillsAsPolygon() { return gDrawTarget() == kTargetPagemonde || (Plotting() && GetPlotSinks().pltOptions(5)); }
bool ScreenOutput() {
  const uint8_t t = gDrawTarget();
  return t == kTargetScreen || t == kTargetScreenAlt || t == kTargetLtSample;
}
const tb::Pattern& FillPat() {
  static const tb::Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  static const tb::Pattern kWhite{{0, 0, 0, 0, 0, 0, 0, 0}};
  return Removing() ? kWhite : kBlack;
}

// The pixel square of a circle (right and bottom one past, as QuickDraw frames them).
tb::Rect PixSquare(Coord c, double r) {
  tb::Rect sq{};
  // Model y grows upward and pixel v downward, so centre.y + r gives the top edge.
  SetPixRect(&sq, XToPixL(c.x - r), YToPixL(c.y + r), XToPixL(c.x + r) + 1, YToPixL(c.y - r) + 1);
  return sq;
}

// A filled polygon of model points to the Pagemonde writer (solid fill) or the plotter.
void FillPolygonOut(const std::vector<Coord>& pts, uint8_t pen) {
  const int32_t n = static_cast<int32_t>(pts.size());
  if (n < 3) return;
  if (gDrawTarget() == kTargetPagemonde) {
    // One contour in model coordinates, 1-based, with the solid fill.
    std::vector<Coord> coords(1, Coord{0.0, 0.0});
    coords.insert(coords.end(), pts.begin(), pts.end());
    // Bounds of the one contour, which covers points 1 to n; a triangle gives {0, 3}.
    const int32_t ends[2] = {0, n};
    PolySubRec desc{};
    desc.pen = pen;
    desc.pen2 = pen;
    desc.fill = GetSolidFillInd();
    desc.fillOrComp = desc.fill;
    desc.pointCount = n;
    desc.contourCount = 1;
    GetPagemondeSinks().pqPutPolyFill(&desc, coords.data(), ends, nullptr, 0);
    return;
  }
  // Plotter: points from index 1 in plotter units, one contour.
  tb::Handle points = tb::NewHandle(static_cast<int32_t>((n + 1) * sizeof(Coord)));
  tb::Handle ends = tb::NewHandle(2 * sizeof(int32_t));
  // If either allocation fails the fill is skipped, and the handle that does exist is still
  // released below.
  if (points != nullptr && ends != nullptr) {
    Coord* p = reinterpret_cast<Coord*>(*points);
    p[0] = Coord{0.0, 0.0};
    for (int32_t i = 0; i < n; ++i) p[i + 1] = ModelToPlotUnits(pts[static_cast<size_t>(i)]);
    const int32_t e[2] = {0, n};
    std::memcpy(*ends, e, sizeof e);
    if (GetPlotSinks().plotPolygon(1, points, ends, 100) != 0) gOpAborted() = 1;
  }
  if (points != nullptr) tb::DisposeHandle(points);
  if (ends != nullptr) tb::DisposeHandle(ends);
}

// A stroke of a plotter that cannot fill.
void Stroke(Coord a, Coord b, uint8_t pen, int16_t width) {
  // Key 0 keeps the stroke out of the display list, because DrwLineRec records only lines with a
  // key. Line type 1 is solid.
  Line l = MakeLineRec(pen, 0, a, b, 1);
  DrwLineRec(&l, 0, false, width);
}

// A scale that is not positive gives 0, which the fills below turn into one stroke through the
// middle.
double PaperMM(double modelLen) {
  const double k = CurDrawScale().factor;
  return k > 0.0 ? modelLen / k : 0.0;
}

// A count of strokes from a length, bounded so that damaged sizes cannot drive a huge loop.
int32_t StrokeCount(double x) { return x > 0.0 ? static_cast<int32_t>(std::min(x, 2000.0)) : 0; }

}  // namespace

Coord ModelToPlotUnits(Coord pt) {
  const Box view = LiveZoomTop();
  return Coord{(pt.x - view.xMin) * 1000.0, (pt.y - view.yMin) * 1000.0};
}

void FillMarkerTriangle(Coord tip, Coord corner1, Coord corner2, uint8_t pen, int16_t penWidth) {
  const uint8_t t = gDrawTarget();
  if (t == kTargetExport) {
    const Coord c[3] = {tip, corner1, corner2};
    GetDxfSinks().dxfSolid(c, pen);
    return;
  }
  if (FillsAsPolygon()) {
    FillPolygonOut({tip, corner1, corner2}, pen);
    return;
  }
  if (Plotting()) {
    const double base = DistCoord(&corner1, &corner2);
    // Hatches the triangle as a fan of strokes from the tip. A base of 4 paper millimetres gives n
    // = 10, so 21 strokes meet the base 0.2 mm apart.
    const int32_t n = StrokeCount(PaperMM(base) * 2.5);
    for (int32_t j = 0; j <= 2 * n; ++j) {
      const double f = n > 0 ? static_cast<double>(j) / (2 * n) : 0.5;
      Stroke(tip, Coord{corner1.x + (corner2.x - corner1.x) * f, corner1.y + (corner2.y - corner1.y) * f}, pen, penWidth);
    }
    return;
  }
  if (!ScreenOutput()) return;
  const tb::Point pts[3] = {CoordToPt(tip), CoordToPt(corner1), CoordToPt(corner2)};
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(pts[0].h, pts[0].v);
  tb::Point last = pts[0];
  for (int i = 1; i <= 3; ++i) {
    const tb::Point p = pts[i % 3];
    // Corners that round to the same pixel are skipped, so a tiny marker adds no sides of zero
    // length.
    if (p.h == last.h && p.v == last.v) continue;
    tb::LineTo(p.h, p.v);
    last = p;
  }
  tb::ClosePoly();
  if (poly != nullptr) {
    tb::FillPoly(poly, &FillPat());
    tb::KillPoly(poly);
  }
}

void FillMarkerDisc(uint8_t pen, const MarkerDesc&, Coord centre, double radius) {
  const uint8_t t = gDrawTarget();
  if (t == kTargetExport) {
    GetDxfSinks().dxfArc(centre, radius, 0.0, 0.0, true, pen, 1);
    return;
  }
  const double rmm = PaperMM(radius);
  if (FillsAsPolygon()) {
    // The last point repeats the first angle after a full turn and so closes the contour. A radius
    // of 10 paper millimetres gives 31 sides and 32 points; small discs get 16 sides.
    const int32_t n = std::max<int32_t>(16, StrokeCount(kPi * rmm)) + 1;
    std::vector<Coord> pts;
    for (int32_t i = 0; i < n; ++i) {
      const double a = kTwoPi * i / (n - 1);
      pts.push_back(Coord{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    FillPolygonOut(pts, pen);
    return;
  }
  if (Plotting()) {
    const int32_t n = StrokeCount(5.0 * rmm);
    for (int32_t j = 0; j <= 2 * n; ++j) {
      // Horizontal strokes from the lower to the upper rim: a radius of 2 paper millimetres gives
      // n = 10 and 21 strokes 0.2 mm apart. The max below keeps rounding at the rim from handing
      // sqrt a negative value.
      const double y = n > 0 ? radius * (static_cast<double>(j) / n - 1.0) : 0.0;
      const double h = std::sqrt(std::max(0.0, radius * radius - y * y));
      Stroke(Coord{centre.x - h, centre.y + y}, Coord{centre.x + h, centre.y + y}, pen, 0);
    }
    return;
  }
  if (!ScreenOutput()) return;
  const tb::Rect sq = PixSquare(centre, radius);
  tb::FillOval(&sq, &FillPat());
}

void FillMarkerQuarter(uint8_t pen, const MarkerDesc&, Coord centre, double radius, double angle) {
  const uint8_t t = gDrawTarget();
  if (t == kTargetExport) {
    GetDxfSinks().dxfArc(centre, radius, angle - kPi / 2.0, angle, true, pen, 1);
    return;
  }
  const double rmm = PaperMM(radius);
  if (FillsAsPolygon()) {
    // At least 4 points, so the division by n - 1 is sound. The points run clockwise from angle to
    // angle - pi/2, and the centre and the first point then close the wedge.
    const int32_t n = std::max<int32_t>(4, StrokeCount(rmm * kPi / 4.0));
    std::vector<Coord> pts;
    for (int32_t i = 0; i < n; ++i) {
      const double a = angle - (kPi / 2.0) * i / (n - 1);
      pts.push_back(Coord{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    pts.push_back(centre);
    pts.push_back(pts.front());
    FillPolygonOut(pts, pen);
    return;
  }
  if (Plotting()) {
    const int32_t n = StrokeCount(5.0 * rmm);
    for (int32_t j = 0; j <= n; ++j) {
      const double a = angle - (kPi / 2.0) * (n > 0 ? static_cast<double>(j) / n : 0.5);
      Stroke(centre, Coord{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}, pen, 0);
    }
    return;
  }
  if (!ScreenOutput()) return;
  const tb::Rect sq = PixSquare(centre, radius);
  // QuickDraw counts arc angles in degrees clockwise from twelve o'clock, while angle runs
  // counter-clockwise from the x axis. An angle of pi/2 becomes 0, and 90 degrees clockwise from
  // there cover the quarter down to the x axis.
  const double deg = std::remainder(90.0 - angle * 180.0 / kPi, 360.0);
  tb::FillArc(&sq, static_cast<int16_t>(std::lround(deg)), 90, &FillPat());
}

void DrwMarker(const MarkerDesc& desc, const MarkerGeom& geom, int16_t layer, Coord tip, int32_t index,
               uint8_t circOpcode, uint8_t markOpcode) {
  const uint8_t type = desc.type;
  if (type < 20 || type > 41 || desc.pen == 0) return;
  const uint8_t pen = desc.pen;
  const int16_t w = GetPenPixWidth(pen);
  const Coord T = tip, d = geom.dir;
  const Coord n{-d.y, d.x};
  const double S = geom.shorten, u = geom.length / 2.0;
  // The four circle types have a factor of 0.5, so S equals u and the outline has the same radius
  // as the fills further down.
  if (type == 20 || type == 21 || type == 22 || type == 40) {
    Circ c{};
    c.head.state = static_cast<int8_t>(pen);
    c.head.layer = layer;
    c.centre = T;
    c.radius = S;
    c.lineType = 1;
    DrwCircCore(&c, index, w, circOpcode, nullptr);
  }
  // An open circle is complete here and leaves no record under markOpcode.
  if (type == 20) return;
  const bool slash = type == 23 || type == 27 || type == 31 || type == 35 || type == 39;
  // The wings of a head lie S along the element and u to either side. A slash mirrors P1 through
  // the tip, so its stroke is centred there; type 39 has S = 0 and becomes a perpendicular tick of
  // the full marker length.
  Coord P1 = Add(Add(T, Scale(d, S)), Scale(n, u));
  Coord P2 = slash ? Sub(Sub(T, Scale(d, S)), Scale(n, u)) : Sub(Add(T, Scale(d, S)), Scale(n, u));
  Coord B = T;
  if (type == 21 || type == 40) {
    // The cross is a tick over the whole circle plus a stroke from the tip to the rim, against the
    // marker direction.
    P1 = Add(T, Scale(n, u));
    P2 = Sub(T, Scale(n, u));
    B = Sub(T, Scale(d, S));
  }
  std::vector<std::pair<Coord, Coord>> lines;
  if (slash || type == 21 || type == 40) {
    lines.push_back({P1, P2});
    if (type == 21 || type == 40) lines.push_back({T, B});
  } else if (type != 22) {
    lines.push_back({T, P1});
    lines.push_back({T, P2});
    const bool closed = type == 25 || type == 26 || type == 29 || type == 30 || type == 33 || type == 34 ||
                        type == 37 || type == 38;
    if (closed) lines.push_back({P1, P2});
  }
  DispMarkerRec rec{};
  rec.h.opcode = markOpcode;
  rec.h.kind = type;
  rec.h.pen = pen;
  rec.h.width = w;
  rec.h.key = index;
  rec.h.size = sizeof rec;
  rec.lineCount = static_cast<int16_t>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    Coord a = lines[i].first, b = lines[i].second;
    tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
    // Both ends clipped to the pixel range; a line wholly outside it keeps its clamped ends.
    ClipSegToWinRect(&a, &b, &pa, &pb);
    rec.p[2 * i] = pa;
    rec.p[2 * i + 1] = pb;
    // The line is drawn from the unclipped model points with key 0, so it adds no record of its
    // own and the marker stays one record in the list.
    Line l = MakeLineRec(pen, layer, lines[i].first, lines[i].second, 1);
    DrwLineRec(&l, 0, false, w);
  }
  if (type == 22) {
    FillMarkerDisc(pen, desc, T, u);
    const tb::Rect sq = PixSquare(T, u);
    // The square is stored by byte offset, so DispMarkerRec and kDispMarkerRectOffset have to
    // change together.
    std::memcpy(reinterpret_cast<char*>(&rec) + kDispMarkerRectOffset, &sq, sizeof sq);
  } else if (type == 40) {
    const double ang = std::atan2(d.y, d.x);
    FillMarkerQuarter(pen, desc, T, u, ang);
    FillMarkerQuarter(pen, desc, T, u, ang + kPi);
    const tb::Rect sq = PixSquare(T, u);
    std::memcpy(reinterpret_cast<char*>(&rec) + kDispMarkerRectOffset, &sq, sizeof sq);
    // Whole degrees wrapped to at most half a turn either way: a direction of -pi/2 gives 270,
    // which is stored as -90.
    rec.angle = static_cast<int16_t>(std::lround(std::remainder(180.0 - ang * 180.0 / kPi, 360.0)));
  } else if (type == 26 || type == 30 || type == 34 || type == 38) {
    FillMarkerTriangle(T, P1, P2, pen, w);
  }
  // Index 0 means there is no element to file the marker under, so it is drawn but neither
  // recorded nor removed.
  if (gRecording() && index != 0) {
    if (Removing()) {
      RemoveDispRecs(markOpcode, index);
    } else {
      AddDispRec(&gMainDispList(), &rec, sizeof rec, true);
    }
  }
}
