/*
 * Builds curved roofs from flat roof planes, either as rings of facets on a sphere or as one plane
 * per segment of an extruded profile. The input routines gather points and dialog values, put the
 * thickness measured across the roof into the shared settings, call their geometry routine and
 * convert the thickness back. These two thickness steps belong in pairs, since an unmatched one
 * leaves the wrong measure in the settings. Elements drawn for a profile are temporary and leave
 * the plan before any plane is made.
 */
#include "tools/roof_curved.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/sounds.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "dialogs/alerts.h"
#include "dialogs/roof_dialogs.h"
#include "plandraw/plan_draw_services.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/chain_trace.h"
#include "tools/elem_contour.h"
#include "tools/input_feedback.h"
#include "tools/input_steps.h"
#include "tools/line_arc_chain.h"
#include "windows/snap_grid.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/prompt_stack.h"

namespace {

constexpr double kCurvedPi = 3.141592653589793;
constexpr double kCurvedDeg = 0.017453292519943295;
constexpr double kToDeg = 57.29577951308232;
// Half an angle between two facets, in degrees, from radians.
constexpr double kHalfToDeg = 28.64788975654116;
constexpr double kSmall = 0.0001;
constexpr int16_t kRoofTool = 11;
constexpr int16_t kCurvePrompts = 545;
constexpr int16_t kProfileRefused = 1261;
constexpr int16_t kWandSound = 4;
// Point-input kinds of the rubber bands: the quadrilateral of the extrusion.
constexpr int16_t kQuadRubber = 10;

double Dist(Coord a, Coord b) { return std::hypot(b.x - a.x, b.y - a.y); }
Coord Mid(Coord a, Coord b) { return Coord{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

// The perpendicular thickness of the roof settings.
double PerpThick() {
  // The settings hold the vertical thickness: 0.4 at a slope of 60 degrees gives 0.2 across the
  // roof. Calling this between PutPerpThick and RestoreThick would apply the cosine twice.
  const NewRoofSettings& set = ToolDefaults().newRoof;
  return set.thick * std::cos(set.slope * kCurvedDeg);
}
void PutPerpThick(double t) { ToolDefaults().newRoof.thick = t; }
void RestoreThick(double t) {
  NewRoofSettings& set = ToolDefaults().newRoof;
  set.thick = t / std::cos(set.slope * kCurvedDeg);
}

// The ring at elevation e on a sphere of radius r: its radius and its drop below the top.
void DomeRing(double r, double e, double* radius, double* drop) {
  *radius = r * std::cos(e);
  // rest is the squared height above the sphere's centre. With r 5 and a ring radius of 4 it is 9,
  // so the drop is 5 - 3 = 2. Near the equator rounding could make it negative, so small values
  // skip the root.
  const double rest = r * r - *radius * *radius;
  *drop = rest < kSmall ? r : r - std::sqrt(rest);
}

// Takes the temporary chain elements out of the plan again: erased, forgotten by the snap grid and
// freed (their records were never logged).
void DropTempChain(const std::vector<int32_t>& list) {
  // Positive numbers name arcs, negative ones lines. A number listed twice is handled once, since
  // its state is 0 by the second time.
  for (int32_t v : list) {
    const ElemTypeCode type = v > 0 ? kArcType : kLineType;
    const int32_t ind = v > 0 ? v : -v;
    ElemHead* head = GetElemRec(type, ind);
    if (head == nullptr || head->state == 0) continue;
    const uint8_t saved = EraseMode();
    EraseMode() = 1;
    DrwElem(type, ind);
    EraseMode() = saved;
    ForgetSnapElem16(SnapRef{type == kLineType ? kSnapKindLine : kSnapKindArc, 0, 0, ind});
    head->state = 0;
  }
}

// The points of the listed chain, each element appended in the direction that continues the last.
bool ChainPoints(const std::vector<int32_t>& list, std::vector<Coord>* points) {
  // An empty list gives true with no points, so callers have to check the count as well.
  points->clear();
  Coord dir{0.0, 0.0};
  int32_t count = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const int16_t kind = list[i] > 0 ? kChainArc : kChainLine;
    const int32_t ind = list[i] > 0 ? list[i] : -list[i];
    Coord s{}, e{};
    if (!ElemEndPoints(kind, ind, 2, &s, &e)) return false;
    bool reversed = false;
    if (!points->empty()) {
      reversed = Dist(points->back(), s) > kSmall;
    } else if (i + 1 < list.size()) {
      // The first element has no predecessor, so it is turned when its end touches neither end of
      // the next one. A line (0,0)-(5,0) followed by one from (0,0) to (0,3) gives (5,0), (0,0),
      // (0,3).
      const int16_t nk = list[i + 1] > 0 ? kChainArc : kChainLine;
      Coord ns{}, ne{};
      if (ElemEndPoints(nk, list[i + 1] > 0 ? list[i + 1] : -list[i + 1], 2, &ns, &ne))
        reversed = Dist(e, ns) > kSmall && Dist(e, ne) > kSmall;
    }
    if (!AppendElemPoints(kind, ind, reversed ? 1 : 2, points, &dir, &count)) return false;
  }
  return true;
}

}  // namespace

// Goes sector by sector from the top down: a triangle at the centre, then quadrilaterals that
// begin at the lower corners of the ring above. Each plane pivots on its lower edge. A radius or
// rise that is not positive and finite makes nothing.
int32_t MakeDomeFacets(Coord centre, Coord start, Coord end, double r, double h, double baseHeight, int16_t rings,
                       int16_t sectors, int16_t eaveCut) {
  if (!(r > 0.0) || !(h > 0.0) || !std::isfinite(r) || !std::isfinite(h)) return 0;
  rings = std::clamp<int16_t>(rings, 1, kDomeMaxRings);
  sectors = std::clamp<int16_t>(sectors, 1, kDomeMaxSectors);
  // Elevation of the eave seen from the sphere's centre. For r 5 and h 2 it is asin(0.6), about
  // 36.9 degrees, which leaves about 53.1 degrees for v.
  const double m = std::asin(std::clamp((r - h) / r, -1.0, 1.0));
  const double v = kCurvedPi / 2.0 - m;
  const double as = std::atan2(start.y - centre.y, start.x - centre.x);
  double ae = std::atan2(end.y - centre.y, end.x - centre.x);
  // atan2 can put the end before the start, so a full turn is added. Start and end in the same
  // direction thus give the whole circle, not an empty sector.
  if (as + 0.0001 > ae) ae += 2.0 * kCurvedPi;
  // Both counts are scaled to the part covered and rounded down, but stay at least 1: 10 rings
  // over 60 of 90 degrees give 6, and 10 sectors over a quarter turn give 2.
  const int32_t nr = std::max<int32_t>(1, static_cast<int32_t>(rings * v * 2.0 / kCurvedPi));
  const int32_t ns = std::max<int32_t>(1, static_cast<int32_t>(sectors * (ae - as) / (2.0 * kCurvedPi)));
  const double dv = v / nr, dh = (ae - as) / ns;
  auto elevation = [&](int32_t i) { return i >= nr ? m : kCurvedPi / 2.0 - i * dv; };
  int32_t made = 0;
  for (int32_t k = 0; k < ns; ++k) {
    const double a0 = as + k * dh, a1 = a0 + dh;
    Coord p0 = centre, p1 = centre;
    double zPrev = 0.0, sPrev = 0.0;
    for (int32_t i = 1; i <= nr; ++i) {
      double ri, zi;
      DomeRing(r, elevation(i), &ri, &zi);
      const Coord q0{centre.x + ri * std::cos(a0), centre.y + ri * std::sin(a0)};
      const Coord q1{centre.x + ri * std::cos(a1), centre.y + ri * std::sin(a1)};
      const int16_t lowerKind = i == nr ? eaveCut : 2;
      Coord pts[4];
      int16_t kinds[4];
      double angles[4] = {0.0, 0.0, 0.0, 0.0};
      int32_t n, lower, upper = -1;
      Coord upperMid;
      if (i == 1) {
        pts[0] = p0, pts[1] = q0, pts[2] = q1;
        kinds[0] = 0, kinds[1] = lowerKind, kinds[2] = 0;
        n = 3, lower = 1;
        upperMid = centre;
      } else {
        pts[0] = p1, pts[1] = p0, pts[2] = q0, pts[3] = q1;
        kinds[0] = 2, kinds[1] = 0, kinds[2] = lowerKind, kinds[3] = 0;
        n = 4, lower = 2, upper = 0;
        upperMid = Mid(p0, p1);
      }
      const Coord lowerMid = Mid(q0, q1);
      const double run = Dist(upperMid, lowerMid);
      bool skip = run < kSmall;
      const double si = std::atan2(zi - zPrev, run);
      if (!skip && upper >= 0) {
        kinds[upper] = 3;
        // Half the angle between this facet and the one above. Slopes of 10 above and 30 here give
        // (10 - 30 + 180) / 2 = 80, the value the upper facet got for its lower edge, so both cuts
        // match.
        angles[upper] = (sPrev - si + kCurvedPi) * kHalfToDeg;
      }
      if (!skip && i < nr) {
        double rn, zn;
        DomeRing(r, elevation(i + 1), &rn, &zn);
        // The joint angle needs the slope of the ring below, so that ring is worked out ahead. The
        // middle of a chord lies at cos(dh / 2) times the ring radius, the point Mid finds on the
        // next pass.
        const double am = (a0 + a1) / 2.0;
        const Coord nextMid{centre.x + rn * std::cos(am) * std::cos(dh / 2.0),
                            centre.y + rn * std::sin(am) * std::cos(dh / 2.0)};
        const double runNext = Dist(lowerMid, nextMid);
        if (runNext < kSmall) {
          skip = true;
        } else {
          kinds[lower] = 3;
          angles[lower] = (si - std::atan2(zn - zi, runNext) + kCurvedPi) * kHalfToDeg;
        }
      }
      if (!skip) {
        // A plane that cannot be made ends this sector only; the next sector still starts.
        if (NewRoofPlane(n, pts, angles, kinds, &q0, &q1, baseHeight + h - zi, si * kToDeg, true) <= 0) break;
        ++made;
        zPrev = zi;
        sPrev = si;
      }
      p0 = q0;
      p1 = q1;
    }
  }
  return made;
}

int16_t InputDomeRoof(Coord click) {
  PushPrompt(kCurvePrompts, 13, 0);
  PushPrompt(kCurvePrompts, 12, 0);
  Coord start = click, end = click;
  bool swapped = false;
  const bool entered = InputArcFromCentre(&click, &start, &end, nullptr, nullptr, &swapped, false, false);
  PopPrompt();
  PopPrompt();
  if (!entered) return -1;
  const double d = Dist(click, start);
  double h = d;
  double t = PerpThick();
  NewRoofSettings& set = ToolDefaults().newRoof;
  double base = set.pivotHeight;
  RoofGenSettings& gen = RoofGen();
  if (!RoofOptionsDlg(&h, &base, d, &t, &gen)) return -1;
  if (h < kSmall) return -1;
  set.pivotHeight = base;
  PutPerpThick(t);
  // The sphere through the eave circle and the top has radius (d * d + h * h) / (2 * h): a plan
  // radius of 4 and a rise of 2 give 2 + 12 / 4 = 5. The check of h above keeps the division
  // sound.
  MakeDomeFacets(click, start, end, h + (d * d - h * h) / (2.0 * h), h, base, gen.domeRings, gen.domeSectors,
                 gen.eaveCut);
  RestoreThick(t);
  return 0;
}

bool InputProfileDirection(Coord profileStart, Coord profileEnd, Coord* e1) {
  const Coord quad[4] = {profileStart, profileEnd, profileEnd, profileStart};
  const bool buffered = AllocCoordBuf(4);
  if (buffered) PutCoordBuf(4, quad);
  const int16_t savedKind = PointInputKind();
  PointInputKind() = kQuadRubber;
  Coord pt = profileStart;
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(profileStart, &pt, SnapInfo{}, &snap, nullptr);
  PointInputKind() = savedKind;
  if (buffered) FreeCoordBuf();
  // A point on the profile start gives no direction, and InputProfileRoof divides by this
  // distance.
  if (done == 0 || Dist(pt, profileStart) < 1e-12) return false;
  *e1 = pt;
  return true;
}

// Measures the profile on two axes: u across the extrusion becomes the plan position, and w along
// it, negated, becomes the height. Planes made before a failing one are not taken back here.
int16_t MakeProfileRoofPlanes(int32_t n, const Coord* points, Coord profileStart, Coord e2, Coord e1,
                              double baseHeight, int16_t eaveCut) {
  auto refuse = [] {
    Beep(1);
    WriteDebugMsg("Can not generate reclinate roof !");
    NoteAlertStr(kProfileRefused, 0, false);
    return static_cast<int16_t>(-1111);
  };
  if (n < 2 || points == nullptr) return refuse();
  Coord r{e2.x - profileStart.x, e2.y - profileStart.y};
  // Starts as the left normal of r and is turned round when the profile advances the other way, so
  // that u grows from first to last point. With r (0,10) and a profile from (0,0) to (4,1) the
  // chord is -40 and p ends as (1,0).
  Coord p{-r.y, r.x};
  const double chord = p.x * (points[n - 1].x - points[0].x) + p.y * (points[n - 1].y - points[0].y);
  const double rl = std::hypot(r.x, r.y);
  if (!(rl > 0.0) || std::fabs(chord) / rl < kSmall) return refuse();
  if (chord < 0.0) p = Coord{-p.x, -p.y};
  r = Coord{r.x / rl, r.y / rl};
  p = Coord{p.x / rl, p.y / rl};
  std::vector<double> u(static_cast<size_t>(n)), w(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    const double dx = points[j].x - profileStart.x, dy = points[j].y - profileStart.y;
    u[static_cast<size_t>(j)] = dx * p.x + dy * p.y;
    w[static_cast<size_t>(j)] = dx * r.x + dy * r.y;
    // Each step has to advance across the extrusion, which refuses vertical and overhanging parts
    // and keeps every slope under 90 degrees.
    if (j > 0 && u[static_cast<size_t>(j)] < u[static_cast<size_t>(j) - 1] + kSmall) return refuse();
  }
  // Heights are -w, so a last point with the greater w would lie below the first. The shift brings
  // that end up to the first point's former height: w of 0 and 1 become -1 and 0, heights 1 and 0.
  if (w[static_cast<size_t>(n) - 1] > w[0]) {
    const double diff = w[static_cast<size_t>(n) - 1] - w[0];
    for (double& x : w) x -= diff;
  }
  // True when p was turned round above. Swapping the ends of the pivot line then keeps p on the
  // same side of the line from a to b.
  const bool flip = p.x * r.y - p.y * r.x > kSmall;
  auto at = [&](Coord base, double s) { return Coord{base.x + s * p.x, base.y + s * p.y}; };
  double prevJoint = 0.0;
  for (int32_t j = 0; j + 1 < n; ++j) {
    const double uj = u[static_cast<size_t>(j)], uk = u[static_cast<size_t>(j) + 1];
    const double hj = -w[static_cast<size_t>(j)], hk = -w[static_cast<size_t>(j) + 1];
    const double s = std::atan2(hk - hj, uk - uj);
    Coord pts[4] = {at(e1, uj), at(e2, uj), at(e2, uk), at(e1, uk)};
    int16_t kinds[4] = {0, 0, 0, 0};
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    // Edge 0 runs along the extrusion at u_j, edge 2 at u_(j+1).
    if (j == 0) {
      kinds[0] = eaveCut;
    } else {
      kinds[0] = 3;
      angles[0] = prevJoint;
    }
    if (j + 2 == n) {
      kinds[2] = eaveCut;
    } else {
      const double hn = -w[static_cast<size_t>(j) + 2], un = u[static_cast<size_t>(j) + 2];
      const double sn = std::atan2(hn - hk, un - uk);
      kinds[2] = 3;
      // Rising at 30 and then falling at 30 degrees gives (-30 - 30 + 180) / 2 = 60. The next
      // plane reuses this value for its first edge, so the two cuts match.
      angles[2] = (sn - s + kCurvedPi) * kHalfToDeg;
      prevJoint = angles[2];
    }
    const Coord a = flip ? at(e2, uj) : at(e1, uj), b = flip ? at(e1, uj) : at(e2, uj);
    if (NewRoofPlane(4, pts, angles, kinds, &a, &b, baseHeight + hj, s * kToDeg, true) <= 0) return -1111;
  }
  return 0;
}

int16_t InputProfileRoof(Coord click) {
  std::vector<int32_t> list;
  std::vector<Coord> points;
  bool dropped = false;
  if (ToolClickTracing()) {
    const SelItem hit = CursorHit();
    if (ElemContour(&points, nullptr, false, SnapRef{hit.kind, hit.inHole, hit.part, hit.index}, true) > 0)
      PlaySnd(kWandSound);
  } else {
    InputLineArcChain(click, kRoofTool, &list);
    if (!ChainPoints(list, &points)) dropped = true;
  }
  Coord e1{}, e2{};
  Coord ps{}, pe{};
  double t = PerpThick();
  NewRoofSettings& set = ToolDefaults().newRoof;
  double base = set.pivotHeight;
  RoofGenSettings& gen = RoofGen();
  int16_t mode = gen.eaveCut;
  if (!dropped && points.size() >= 2) {
    // The direction is entered from the end away from the click, so a profile that begins at the
    // click uses its last point as the start.
    const bool fromEnd = Dist(points.front(), click) < 1e-9;
    ps = fromEnd ? points.back() : points.front();
    pe = fromEnd ? points.front() : points.back();
    PushPrompt(kCurvePrompts, 16, 0);
    const bool dirDone = InputProfileDirection(ps, pe, &e1);
    PopPrompt();
    if (!dirDone) dropped = true;
    if (!dropped && fromEnd) {
      // Carries e1 over to the first profile point at the same distance along the extrusion. With
      // ps (4,1), pe (0,0) and e1 (4,6), u is (0,1), s is 1 and pe2 is (0,1), which makes e1
      // (0,6).
      const double ul = Dist(ps, e1);
      const Coord u{(e1.x - ps.x) / ul, (e1.y - ps.y) / ul};
      const double s = (ps.x - pe.x) * u.x + (ps.y - pe.y) * u.y;
      const Coord pe2{pe.x + u.x * s, pe.y + u.y * s};
      e1 = Coord{e1.x - ps.x + pe2.x, e1.y - ps.y + pe2.y};
      ps = points.front();
      pe = points.back();
    }
    if (!dropped) {
      PushPrompt(kCurvePrompts, 17, 0);
      e2 = e1;
      SnapInfo snap{};
      const uint8_t done = InputPointFrom(e1, &e2, SnapInfo{}, &snap, nullptr);
      PopPrompt();
      if (done == 0 || Dist(e1, e2) < 1e-12) dropped = true;
    }
    if (!dropped && !RoofHeightsDlg(&base, &t, &mode)) dropped = true;
    if (!dropped) {
      gen.eaveCut = mode;
      set.pivotHeight = base;
      if (Dist(ps, e2) > Dist(ps, e1) && Dist(ps, e2) > Dist(e1, e2)) std::swap(e1, e2);
    }
  } else {
    dropped = true;
  }
  // The temporary profile goes, made or not; it was never part of the undo step.
  DropTempChain(list);
  if (dropped || points.size() < 2) return -1;
  PutPerpThick(t);
  const int16_t r = MakeProfileRoofPlanes(static_cast<int32_t>(points.size()), points.data(), ps, e2, e1, base, mode);
  RestoreThick(t);
  return r == 0 ? 0 : -1;
}
