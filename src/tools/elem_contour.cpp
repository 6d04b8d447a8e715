/*
 * Turns a picked element into a list of contour points, optionally with a list of true arcs beside
 * it. ElemContour maps the hit to a base kind, then takes the element's own geometry, its polygon
 * block or a traced chain. The arc and spline converters append to one list: a piece starts at the
 * list's last point, which is shared and not repeated. Without an arc list, the shared contour
 * settings decide how curves are cut into chords. A PolyArc names its ends by list index, so
 * points must keep their places once it is added.
 */
#include "tools/elem_contour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "attributes/attr_store.h"
#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "geom/angles_arcs.h"
#include "geom/circle_constructions.h"
#include "geom/elem_edges.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/spline_division.h"
#include "geom/spline_search.h"
#include "geom/splines.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"
#include "tools/chain_trace.h"
#include "walls/wall2_outline.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

// One threshold serves lengths, angles in radians and the ellipse's axis ratio: a curve below it
// counts as degenerate, straight or round.
constexpr double kElemContourEps = 0.0001;
// The finest step ChordStep gives, 1000 chords to a full circle, so a tolerance of 0 still ends in
// a finite count.
constexpr double kMinChordStep = kTwoPi / 1000.0;
constexpr double kWideChordStep = 2.0943951023931953;  // 2 pi / 3
// The length mode never cuts one arc into more chords than this, whatever length is set.
constexpr int32_t kMaxLengthChords = 10000;
// Adaptive spline division needs a positive tolerance.
constexpr double kMinSplineTol = 0.00001;

double Turn(double turn) { return turn >= 0.0 ? 1.0 : -1.0; }

// The angle from a to b going the way of dirSign, in [0, 2 pi); a hair below 2 pi counts as 0.
double AngleAhead(double a, double b, double dirSign) {
  // From 0.5 to 0 the positive way is 2 pi - 0.5, about 5.78, and the negative way 0.5. fmod keeps
  // the sign of its first operand, hence the added turn.
  double d = std::fmod((b - a) * dirSign, kTwoPi);
  if (d < 0.0) d += kTwoPi;
  if (d > kTwoPi - 1e-9) d = 0.0;
  return d;
}

Coord RotateBy(const Coord& centre, const Coord& p, double ang) {
  const double c = std::cos(ang), s = std::sin(ang);
  const double dx = p.x - centre.x, dy = p.y - centre.y;
  return Coord{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

// The unit tangent of a circle at p when running the way of dirSign.
Coord TangentAt(const Coord& centre, const Coord& p, double dirSign) {
  Coord t{-(p.y - centre.y) * dirSign, (p.x - centre.x) * dirSign};
  Coord u{};
  NormCoord(&u, &t);
  return u;
}

// Directions here are unit vectors and {0, 0} stands for none, so a limit between 0 and 1 tells
// them apart.
bool IsDir(const Coord& d) { return std::hypot(d.x, d.y) > 0.5; }

// Copies out element `index`, counted from 1, if the record exists and its state is positive. T
// must be the record struct that matches `type`, since the bytes are copied with no check of their
// layout.
template <typename T>
bool ReadLive(ElemTypeCode type, int32_t index, T* out) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(type, index);
  if (h == nullptr || h->state <= 0) return false;
  std::memcpy(out, h, sizeof *out);
  return true;
}

// The points of a sampled spline: one per parameter, the first connected to the list's last point.
struct SplineHandles {
  tb::Handle pts = nullptr;
  tb::Handle dirs = nullptr;
  tb::Handle params = nullptr;
  // The handles belong to this object and are disposed here, so it is passed by reference or
  // pointer; a copy would dispose them twice.
  ~SplineHandles() {
    for (tb::Handle h : {pts, dirs, params})
      if (h != nullptr) tb::DisposeHandle(h);
  }
  Coord** P() const { return reinterpret_cast<Coord**>(pts); }
  SplineDir** D() const { return reinterpret_cast<SplineDir**>(dirs); }
  double** T() const { return reinterpret_cast<double**>(params); }
};

int32_t ParamsIn(const SplineHandles& h) {
  return h.params == nullptr ? 0 : static_cast<int32_t>(tb::GetHandleSize(h.params) / sizeof(double));
}

// The angle of the arc from a through m to b, 0 when the three points lie on a line.
bool ArcThrough(Coord a, Coord m, Coord b, double* sweep) {
  Coord centre{};
  bool ok = false;
  CalcCircleCenter3(&centre, &ok, a, m, b);
  if (!ok) return false;
  *sweep = ArcSweepThru(&centre, &a, &m, &b);
  return std::fabs(*sweep) >= kElemContourEps && std::fabs(*sweep) < kTwoPi;
}

// Writes the samples at the parameters ts (in running order). The first sample overwrites the list's
// last point, which it must equal, unless replaceLast is set (then it replaces it whatever it is).
int32_t EmitSplineSamples(const SplineHandles& h, const std::vector<double>& ts, std::vector<Coord>* points,
                          std::vector<PolyArc>* arcs, bool replaceLast) {
  if (ts.empty()) return -1;
  const size_t before = points->size();
  try {
    points->reserve(before + ts.size());
    if (arcs != nullptr) arcs->reserve(arcs->size() + ts.size());
  } catch (const std::bad_alloc&) {
    return -3;
  }
  Coord first{};
  EvalSplineCoord(h.P(), h.D(), &first, ts[0]);
  if (before > 0) {
    if (!replaceLast && !EqualVect(points->back(), first)) return -1;
    points->back() = first;
  } else {
    points->push_back(first);
  }
  for (size_t i = 1; i < ts.size(); ++i) {
    Coord p{};
    EvalSplineCoord(h.P(), h.D(), &p, ts[i]);
    if (EqualVect(p, points->back())) continue;
    if (arcs != nullptr) {
      Coord m{};
      // The curve at the middle parameter fixes which way and how far the arc bulges between the
      // two samples.
      EvalSplineCoord(h.P(), h.D(), &m, (ts[i - 1] + ts[i]) / 2.0);
      double sweep = 0.0;
      if (ArcThrough(points->back(), m, p, &sweep)) {
        const int32_t b = static_cast<int32_t>(points->size()) - 1;
        arcs->push_back(PolyArc{b, b + 1, sweep});
      }
    }
    points->push_back(p);
  }
  return static_cast<int32_t>(points->size() - before);
}

// The contour that holds vertex `sub` of a POLY block: its first point and the point before its
// closing point. False when the block is not sound.
bool PolyContourRange(int32_t memo, int32_t sub, int32_t* from, int32_t* to) {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (!ReadPolyMemo(memo, &coords, &ends, &arcs) || ends.size() < 2) return false;
  const int32_t last = static_cast<int32_t>(coords.size()) - 1;
  for (size_t c = 1; c < ends.size(); ++c) {
    // With ends {0, 5, 9}, vertex 3 gives points 1 to 4 and vertex 7 gives 6 to 8; a vertex past
    // the last end falls to the last contour.
    if (ends[c] >= sub || c + 1 == ends.size()) {
      *from = ends[c - 1] + 1;
      *to = ends[c] - 1;
      return *from >= 1 && *to >= *from && ends[c] <= last;
    }
  }
  return false;
}

int32_t PolyOfElement(int16_t kind, int32_t index, bool* ok) {
  *ok = false;
  switch (kind) {
    case 11: {
      Ceil r;
      if (!ReadLive(kCeilType, index, &r)) return 0;
      *ok = true;
      return r.poly.poly;
    }
    case 15: {
      NewRoof r;
      if (!ReadLive(kNewRoofType, index, &r)) return 0;
      *ok = true;
      return r.poly.poly;
    }
    case 22: {
      Hatch r;
      if (!ReadLive(kHatchType, index, &r)) return 0;
      *ok = true;
      return r.poly.poly;
    }
    case 47: {
      Room r;
      if (!ReadLive(kRoomType, index, &r)) return 0;
      *ok = true;
      return r.poly.poly;
    }
    default: return 0;
  }
}

// The ring of an old roof's net that holds the smaller of the two points the hit names.
int32_t OldRoofRing(int32_t index, int16_t sub, std::vector<Coord>* points) {
  OldRoof roof;
  if (!ReadLive(kOldRoofType, index, &roof)) return 0;
  const int32_t count = GetOldRoofPointCount(&roof);
  // The hit packs two point numbers into its low and high byte: 0x0605 names points 5 and 6, and
  // the smaller picks the ring.
  const int32_t p1 = static_cast<uint8_t>(sub & 0xFF), p2 = static_cast<uint8_t>((sub >> 8) & 0xFF);
  int32_t p = std::min(p1, p2);
  if (p < 1) p = std::max(p1, p2);
  if (p < 1 || p > count) return 0;
  // Ring starts: 0, n, 2n, ..., one past the last ring; a ring runs from its start + 1 to the next.
  constexpr int kStarts = static_cast<int>(sizeof roof.rsv176 / sizeof roof.rsv176[0]);
  for (int j = 1; j < kStarts; ++j) {
    const int32_t lo = roof.rsv176[j - 1], hi = roof.rsv176[j];
    // With starts 0, 4, 8 and point 5, the first ring ends at 4 and is passed over; the second
    // gives points 5 to 8.
    if (hi < p) continue;
    if (lo < 0 || hi > count || hi - lo < 2) return 0;
    for (int32_t i = lo + 1; i <= hi; ++i) {
      Coord c{};
      if (!GetOldRoofPoint(&roof, i, &c)) return 0;
      points->push_back(c);
    }
    return static_cast<int32_t>(points->size());
  }
  return 0;
}

// A wall side or Wall2 face, or a line: its two points, or its arc about the reference centre.
int32_t SideContour(int16_t kind, int32_t index, std::vector<Coord>* points, std::vector<PolyArc>* arcs) {
  Coord centre{}, start{}, end{};
  bool curved = false;
  double sweep = 0.0;
  if (!ElemArcData(kind, index, kChainForward, &centre, &start, &end, &curved, &sweep)) return 0;
  if (curved) {
    const ContourArc arc{1, 2, centre, start, end, sweep, {0.0, 0.0}};
    return ArcToPoints(points, arc, arcs) > 0 ? static_cast<int32_t>(points->size()) : 0;
  }
  return AppendSegPoints(points, LineSeg{start, end});
}

// An arc piece kept whole: its end point after the list's last point, and its PolyArc.
void AddContourArc(std::vector<Coord>* points, std::vector<PolyArc>* arcs, Coord end, double angle) {
  const int32_t b = static_cast<int32_t>(points->size()) - 1;
  points->push_back(end);
  arcs->push_back(PolyArc{b, b + 1, angle});
}

int32_t Traced(int16_t kind, int32_t index, bool closeFlag, std::vector<Coord>* points) {
  return TraceChain(points, closeFlag, kind, index);
}

}  // namespace

// Folds related hit kinds into one base kind, so that ElemContour needs a single case for them: 3
// becomes 1 and 56 becomes 55. A kind not listed passes through unchanged.
int16_t ContourKind(uint8_t hitKind) {
  switch (hitKind) {
    case 1: case 2: case 3: return 1;
    case 4: case 5: return 4;
    case 6: case 37: return 37;
    case 7: case 8: return 7;
    case 9: case 44: return 44;
    case 11: case 12: return 11;
    case 13: case 14: return 13;
    case 15: case 16: case 17: return 15;
    case 18: case 33: case 47: return 47;
    case 19: case 46: return 46;
    case 20: case 48: case 49: return 20;
    case 21: case 55: case 56: return 55;
    case 22: case 23: return 22;
    case 25: case 26: return 25;
    case 27: case 28: return 27;
    case 29: case 30: return 29;
    default: return hitKind;
  }
}

bool WallCornerPoint(int32_t wallInd, int16_t n, Coord* out) {
  Wall wall;
  if (n < 1 || n > 4 || !ReadWallRec(wallInd, &wall)) return false;
  // These skin orders count the corners the other way round, so 1 swaps with 4 and 2 with 3.
  const bool mirrored = wall.skinOrder == 0 || wall.skinOrder == 3;
  *out = wall.polyCorners[(mirrored ? 5 - n : n) - 1];
  return true;
}

// The angle whose chord strays from the circle by the tolerance: half of it has the cosine 1 - tol
// / r. With r 10 and tol 0.1 that is 2 acos(0.99), about 0.283, or 22 chords to a circle.
double ChordStep(double r) {
  const double tol = ContourSets().chordTol > 0.0 ? ContourSets().chordTol : 0.0;
  // At tol = r / 2 the formula itself gives 2 acos(0.5) = 2 pi / 3, so the step does not jump
  // here; it just stops growing at three chords to a circle.
  if (r / 2.0 <= tol) return kWideChordStep;
  const double step = 2.0 * std::acos(1.0 - tol / r);
  return step > kMinChordStep ? step : kMinChordStep;
}

int32_t AppendSegPoints(std::vector<Coord>* points, const LineSeg& seg) {
  try {
    if (points->empty()) {
      points->push_back(seg.beg);
      points->push_back(seg.end);
      return 2;
    }
    if (!EqualVect(seg.beg, points->back())) return 0;
    points->push_back(seg.end);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Appends an arc as chords, or as one or two true arcs when arcs is given. The sweep's size comes
// from the end points and only its sign from arc.turn; equal start and end mean a full circle.
// closeCode 0 leaves out the end, 1 adds it and 2 adds the centre as well. Returns the points
// added without a shared start, -1 for too small a radius, -2 for a start off the list's last
// point and -3 when memory fails.
int32_t ArcToPoints(std::vector<Coord>* points, const ContourArc& arc, std::vector<PolyArc>* arcs, Coord* endDir) {
  const double r = DistCoord(&arc.centre, &arc.start);
  if (!(r >= kElemContourEps)) return -1;
  const size_t before = points->size();
  if (before > 0 && !EqualVect(points->back(), arc.start)) return -2;
  const double dirSign = Turn(arc.turn);
  const bool full = EqualVect(arc.start, arc.end);
  const double startAng = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
  double sweep = dirSign * kTwoPi;
  if (!full) {
    const double endAng = std::atan2(arc.end.y - arc.centre.y, arc.end.x - arc.centre.x);
    // From 0 to 90 degrees the positive way is 90 and the negative way 90 - 360 = -270.
    double a = std::fmod(endAng - startAng, kTwoPi);
    if (a <= 0.0) a += kTwoPi;
    sweep = dirSign > 0.0 ? a : a - kTwoPi;
  }

  // The chords: n of them from `from`, `step` apart.
  Coord from = arc.start;
  int32_t n = 1;
  double step = sweep;
  if (arcs != nullptr) {
    // A full circle is kept as two halves, because a single arc whose ends coincide would not fix
    // a centre.
    n = full ? 2 : 1;
    step = sweep / n;
  } else if (ContourSets().arcSegMode == kArcSegsByLength) {
    const double len = ContourSets().segLength;
    double rest = sweep;
    if (len > 0.0 && len / (2.0 * r) < 1.0) {
      // The angle that a chord of length len spans: radius 10 and length 10 give 60 degrees, so a
      // 90 degree arc gets one full chord and a shorter rest.
      double a = 2.0 * std::asin(len / (2.0 * r));
      if (std::fabs(sweep) / a > kMaxLengthChords) a = std::fabs(sweep) / kMaxLengthChords;
      step = a * dirSign;
      // Continuing the previous piece's last chord to its full length inside this arc.
      if (before >= 2 && IsDir(arc.prevDir) && EqualVect(TangentAt(arc.centre, arc.start, dirSign), arc.prevDir)) {
        // The next vertex must lie len from the start of the previous chord and also on this arc,
        // so it is where the two circles meet.
        const Circle chordCircle{(*points)[before - 2], len};
        const Circle arcCircle{arc.centre, r};
        LineSeg hits{};
        if (!CircleCircleInters(&chordCircle, &arcCircle, &hits)) {
          step = sweep;
          rest = 0.0;
        } else {
          double best = -1.0;
          Coord bestPt{};
          for (const Coord& h : {hits.beg, hits.end}) {
            const double ang = AngleAhead(startAng, std::atan2(h.y - arc.centre.y, h.x - arc.centre.x), dirSign);
            if (best < 0.0 || ang < best) {
              best = ang;
              bestPt = h;
            }
          }
          // Only a point strictly inside the arc is taken. It later replaces the joint between the
          // pieces, which the lengthened chord passes over.
          if (best > 1e-9 && best < std::fabs(sweep)) {
            from = bestPt;
            rest = sweep - dirSign * best;
          }
        }
      }
      // With 60 degree steps a sweep of 90 gives floor(1.5) + 1 = 2, and one of 120 gives 3, whose
      // last step meets the end and is stopped in the loop below.
      n = rest == 0.0 ? 1 : static_cast<int32_t>(std::floor(std::fabs(rest) / std::fabs(step))) + 1;
    }
  } else {
    const double segs = static_cast<double>(ContourSets().segCount);
    switch (ContourSets().arcSegMode) {
      case kArcSegsPerCircle: n = static_cast<int32_t>(std::lround(std::fabs(sweep) * segs / kTwoPi)); break;
      case kArcSegsPerArc: n = ContourSets().segCount; break;
      case kArcSegsByChordTol:
        n = std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::fabs(sweep) / ChordStep(r))));
        break;
      default: n = 1; break;
    }
    // minSegs keeps low counts from flattening a curve: the circle case asks for 3, so at least a
    // triangle comes out.
    n = std::max<int32_t>({n, arc.minSegs, 1});
    step = sweep / n;
  }

  try {
    // Room for the start, the inner points, the end and the centre, so the appends below need no
    // memory and the points are untouched on failure.
    points->reserve(before + static_cast<size_t>(n) + 3);
    if (arcs != nullptr) arcs->reserve(arcs->size() + 2);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  // The shared point is overwritten, not repeated; in the length mode `from` may lie further along
  // the arc.
  if (before > 0) points->back() = from;
  else points->push_back(from);
  const int32_t first = static_cast<int32_t>(points->size()) - 1;
  for (int32_t k = 1; k < n; ++k) {
    // Each point is turned from the first by k steps, so rounding errors do not build up along the
    // arc.
    const Coord p = RotateBy(arc.centre, from, step * k);
    // The length mode's last step may land on the end itself.
    if (ContourSets().arcSegMode == kArcSegsByLength && arcs == nullptr && EqualVect(p, arc.end)) break;
    points->push_back(p);
  }
  const bool withEnd = !full && arc.closeCode >= 1;
  if (withEnd) points->push_back(arc.end);
  if (arc.closeCode == 2) points->push_back(arc.centre);
  // For a full circle the last arc's end index is one past the last circle point, where the
  // closing point would stand.
  if (arcs != nullptr && (full || withEnd))
    for (int32_t k = 0; k < n; ++k) arcs->push_back(PolyArc{first + k, first + k + 1, step});
  if (endDir != nullptr) *endDir = TangentAt(arc.centre, arc.end, dirSign);
  return static_cast<int32_t>(points->size() - before);
}

// Gives the end points of an element and, when it is curved, the centre and signed sweep. The
// centre has a meaning only then, so callers test curved first; a straight element still returns
// true.
bool ElemArcData(int16_t kind, int32_t index, int16_t endFlags, Coord* centre, Coord* start, Coord* end,
                 bool* curved, double* sweep) {
  *curved = false;
  *sweep = 0.0;
  if (!ElemEndPoints(kind, index, endFlags, start, end)) return false;
  const bool backward = (endFlags & kChainEndMask) == kChainBackward;
  double refSweep = 0.0;
  Coord refBeg{}, refEnd{};
  switch (kind) {
    case kContourArc: {
      Arc a;
      if (!ReadLive(kArcType, index, &a)) return false;
      double s = std::fmod(a.endAng - a.begAng, kTwoPi);
      // Equal angles give a whole turn, not an empty arc.
      if (s <= 0.0) s += kTwoPi;
      *centre = a.centre;
      *curved = true;
      *sweep = backward ? -s : s;
      return true;
    }
    case kContourWallSide1:
    case kContourWallSide2: {
      Wall w;
      if (!ReadWallRec(index, &w) || !ReadWallNodes(w, &refBeg, &refEnd)) return false;
      refSweep = w.arcAngle;
      break;
    }
    case kContourWall2Face1:
    case kContourWall2Face2: {
      Wall2 w;
      if (!ReadLive(kWall2Type, index, &w)) return false;
      refBeg = w.begC;
      refEnd = w.endC;
      refSweep = w.arcAngle;
      break;
    }
    default: return true;
  }
  // The centre and sweep come from the wall's reference line, while start and end are the side's
  // own; both run about the same centre.
  if (std::fabs(refSweep) >= kElemContourEps && CalcArcCenter(&refBeg, &refEnd, refSweep, centre)) {
    *curved = true;
    *sweep = backward ? -refSweep : refSweep;
  }
  return true;
}

// Appends the edges from..to of a polygon block, where edge i runs from point i to i + 1. For a
// square with points 1 to 5, the fifth equal to the first, from 1 and to 4 give four edges.
// Returns the whole list's size, not the number added, and 0 on failure.
int32_t PolyContourPoints(std::vector<Coord>* points, int32_t polyMemo, int32_t from, int32_t to,
                          std::vector<PolyArc>* arcs) {
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> polyArcs;
  if (!ReadPolyMemo(polyMemo, &coords, &ends, &polyArcs)) return 0;
  const int32_t last = static_cast<int32_t>(coords.size()) - 1;
  if (from < 1 || to < from || to + 1 > last) return 0;
  const size_t before = points->size();
  for (int32_t i = from; i <= to; ++i) {
    const Coord a = coords[static_cast<size_t>(i)], b = coords[static_cast<size_t>(i) + 1];
    const auto pa = std::find_if(polyArcs.begin(), polyArcs.end(),
                                 [i](const PolyArc& p) { return p.begInd == i && p.endInd == i + 1; });
    Coord centre{};
    if (pa != polyArcs.end() && std::fabs(pa->arcAng) >= kElemContourEps && CalcArcCenter(&a, &b, pa->arcAng, &centre)) {
      const ContourArc arc{1, 2, centre, a, b, pa->arcAng, {0.0, 0.0}};
      if (arcs != nullptr) {
        if (points->empty()) points->push_back(a);
        AddContourArc(points, arcs, b, pa->arcAng);
      } else if (ArcToPoints(points, arc, nullptr) < 0) {
        return 0;
      }
    } else if (AppendSegPoints(points, LineSeg{a, b}) == 0) {
      return 0;
    }
  }
  // The last edge ends on the closing point, which the list leaves implied; an arc into it keeps
  // an index one past the list.
  if (points->size() - before >= 2) points->pop_back();
  return static_cast<int32_t>(points->size());
}

namespace {

// The sample parameters of a spline, in running order, for each division mode.

// segCount steps per Bezier piece, from the start; the end too for an open spline.
void SplineFixedSteps(int32_t segs, bool closed, bool backward, std::vector<double>* ts) {
  const int32_t s = std::max<int32_t>(1, ContourSets().segCount);
  const int64_t total = static_cast<int64_t>(segs) * s;
  for (int64_t i = 0; i < total; ++i) {
    // Three pieces at 4 steps give 0, 0.25 and so on to 2.75, and an open spline adds 3; backward
    // they run from 3 down.
    const double t = static_cast<double>(i) / s;
    ts->push_back(backward ? segs - t : t);
  }
  if (!closed) ts->push_back(backward ? 0.0 : segs);
}

// Adds the walk's parameters after those in ts, and the end of an open spline when the walk stopped
// short of it. False when memory failed.
bool TakeWalkParams(const SplineHandles& h, bool closed, double tEnd, std::vector<double>* ts) {
  const int32_t m = ParamsIn(h);
  for (int32_t i = 0; i < m; ++i) ts->push_back((*h.T())[i]);
  if (ts->empty()) return false;
  if (!closed && std::fabs(ts->back() - tEnd) > 1e-9) ts->push_back(tEnd);
  return true;
}

// An adaptive division within the chord tolerance; keeping arcs, into pieces each close to one arc.
bool SplineByChordTol(SplineHandles* h, bool closed, bool backward, bool keepArcs, std::vector<double>* ts) {
  const int32_t segs = SplineSegCount(h->P(), h->D(), closed);
  h->params = tb::NewHandle(0);
  if (h->params == nullptr) return false;
  const double tol = std::max(ContourSets().chordTol, kMinSplineTol);
  if (keepArcs) SplineToArcs(h->P(), h->D(), closed, !backward, tol, h->T());
  else FlattenSpline(h->P(), h->D(), closed, !backward, tol, h->T());
  ts->push_back(backward ? segs : 0.0);
  return TakeWalkParams(*h, closed, backward ? 0.0 : segs, ts);
}

// Chords of the segment length from the start circle's centre (the spline's start, or the start of
// a previous chord that goes on into the spline); fromStart: the spline's start is the first sample.
bool SplineByLength(SplineHandles* h, bool closed, bool backward, const Circle& start, bool fromStart,
                    std::vector<double>* ts) {
  const int32_t segs = SplineSegCount(h->P(), h->D(), closed);
  h->params = tb::NewHandle(0);
  if (h->params == nullptr) return false;
  if (start.radius > 0.0) DivideSplineByChord(h->P(), h->D(), closed, !backward, &start, h->T());
  // When a chord goes on from the previous piece, the first walk parameter is its far end, so the
  // spline's start is used only if the walk found nothing.
  if (fromStart || ParamsIn(*h) == 0) ts->push_back(backward ? segs : 0.0);
  return TakeWalkParams(*h, closed, backward ? 0.0 : segs, ts);
}

}  // namespace

// Appends a live spline's samples in either direction and returns the points added, not counting a
// shared start. It gives -1 for a spline that cannot be read or does not join the list, and for a
// mode it does not handle, and -3 when the division or memory fails. dir brings in the previous
// piece's end direction and takes away this one's.
int32_t SplinePoints(int32_t splineInd, bool backward, std::vector<Coord>* points, std::vector<PolyArc>* arcs,
                     Coord* dir) {
  Spline rec;
  if (!ReadLive(kSplineType, splineInd, &rec)) return -1;
  SplineHandles h;
  if (!GetBezierMemo(rec.bezier, &h.pts, &h.dirs) || h.pts == nullptr || h.dirs == nullptr) return -1;
  const int32_t k = GetSplinePointCount(h.P(), h.D());
  const bool closed = rec.bytes104[0] != 0;
  if (k < 2) return -1;
  // Parameters run from 0 to the number of pieces: 4 points make 3 pieces open and 4 closed.
  const int32_t segs = k - 1 + (closed ? 1 : 0);
  const double tBeg = backward ? segs : 0.0, tEnd = backward ? 0.0 : segs;
  const double dirSign = backward ? -1.0 : 1.0;
  Coord startPt{}, endPt{}, startTan{}, endTan{};
  EvalSplineCoord(h.P(), h.D(), &startPt, tBeg);
  EvalSplineCoord(h.P(), h.D(), &endPt, tEnd);
  EvalSplineTangent(h.P(), h.D(), &startTan, tBeg, !backward, true);
  EvalSplineTangent(h.P(), h.D(), &endTan, tEnd, backward, true);
  startTan = Coord{startTan.x * dirSign, startTan.y * dirSign};
  endTan = Coord{endTan.x * dirSign, endTan.y * dirSign};
  if (!points->empty() && !EqualVect(points->back(), startPt)) return -1;

  std::vector<double> ts;
  bool replaceLast = false;
  bool ok = true;
  try {
    // Wanting arcs overrides the division setting, since only this path cuts the curve into pieces
    // that single arcs can follow.
    if (arcs != nullptr || ContourSets().arcSegMode == kArcSegsByChordTol) {
      ok = SplineByChordTol(&h, closed, backward, arcs != nullptr, &ts);
    } else if (ContourSets().arcSegMode == kArcSegsByLength) {
      Circle start{startPt, ContourSets().segLength};
      const size_t n = points->size();
      if (n >= 2 && dir != nullptr && IsDir(*dir) && EqualVect(*dir, startTan)) {
        // The previous piece's last chord goes on into the spline to its full length.
        start.centre = (*points)[n - 2];
        replaceLast = true;
      }
      ok = SplineByLength(&h, closed, backward, start, !replaceLast, &ts);
    } else if (ContourSets().arcSegMode <= kArcSegsPerArc) {
      SplineFixedSteps(segs, closed, backward, &ts);
    } else {
      return -1;
    }
  } catch (const std::bad_alloc&) {
    return -3;
  }
  if (!ok) return -3;
  const int32_t before = static_cast<int32_t>(points->size());
  const int32_t r = EmitSplineSamples(h, ts, points, arcs, replaceLast);
  if (r < 0) return r;
  // A closed spline comes back to its first sample: that point is not repeated.
  if (closed && points->size() - static_cast<size_t>(before) >= 2 &&
      EqualVect(points->back(), (*points)[before > 0 ? static_cast<size_t>(before) - 1 : 0])) {
    // An arc into the dropped point now ends at the contour's closing point, which takes its place.
    points->pop_back();
  }
  if (dir != nullptr) *dir = endTan;
  return static_cast<int32_t>(points->size()) - before;
}

int32_t SplineContour(int32_t splineInd, std::vector<Coord>* points, std::vector<PolyArc>* arcs) {
  points->clear();
  if (arcs != nullptr) arcs->clear();
  Coord dir{};
  return SplinePoints(splineInd, false, points, arcs, &dir) > 0 ? static_cast<int32_t>(points->size()) : 0;
}

// Runs the wall polygon calculation for the live, visible walls of the current story with the draw
// target switched to outlines. The corners are thrown away, as the call is made for its effect
// under that target. The saved target must be put back, since ElemContour tests the same value.
void RefreshWallOutlines() {
  uint8_t& target = gDrawTarget();
  const uint8_t saved = target;
  target = kTargetWallOutline;
  const int32_t n = GetElemCount(kWallType, nullptr, false);
  const int16_t story = GetCurStory();
  WallNeighbourPass pass;
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0 || h->story != story || (GetLayerFlags(h->layer) & kLayerHidden) != 0) continue;
    Coord corners[5] = {};
    CalcWallPoly(i, corners, nullptr, nullptr, 1, 5);
  }
  target = saved;
}

// Replaces what the lists held with the contour of the hit element and returns its number of
// points, 0 if there is none. useOutline asks for a traced chain where the kind has one, and a
// trace fills no arcs; closeFlag asks for a closed area.
int32_t ElemContour(std::vector<Coord>* points, std::vector<PolyArc>* arcs, bool closeFlag, SnapRef hit,
                    bool useOutline) {
  points->clear();
  if (arcs != nullptr) arcs->clear();
  const int32_t index = hit.index;
  int16_t kind = ContourKind(hit.kind);
  if (useOutline && gDrawTarget() == kTargetScreen &&
      (kind == kContourWallSide1 || kind == kContourLine || kind == kContourArc || kind == kContourSpline))
    RefreshWallOutlines();

  // The side of a wall or Wall2 that was hit.
  if (kind == kContourWallSide1 && hit.kind == 3 && hit.sub >= 3) kind = kContourWallSide2;
  if (kind == kContourWall2Face1) {
    Wall2 w;
    if (!ReadLive(kWall2Type, index, &w)) return 0;
    if ((hit.kind == 21 || hit.kind == 55) && w.refFaceVertex == 3) kind = kContourWall2Face2;
    if (hit.kind == 56 && hit.sub >= 3) kind = kContourWall2Face2;
    // Such an outline comes from its polygon block: the hit vertex picks the contour, and
    // closeFlag plays no part.
    if (w.outlineKind >= 2) {
      int32_t from = 0, to = 0;
      if (!PolyContourRange(w.baseOutline.poly, hit.sub, &from, &to)) return 0;
      return PolyContourPoints(points, w.baseOutline.poly, from, to, arcs);
    }
  }
  // For an arc, closing adds the centre after the end, which makes a sector.
  const int16_t closeCode = closeFlag ? 2 : 1;
  int32_t n = 0;
  switch (kind) {
    case kContourWallSide1:
    case kContourWallSide2:
    case kContourWall2Face1:
    case kContourWall2Face2:
    case kContourLine:
      // A lone side or line encloses nothing, so without a trace a request for a closed contour
      // leaves n at 0.
      if (useOutline) n = Traced(kind, index, closeFlag, points);
      else if (!closeFlag) n = SideContour(kind, index, points, arcs);
      break;
    case kContourArc: {
      if (useOutline) {
        n = Traced(kind, index, closeFlag, points);
        break;
      }
      Coord centre{}, start{}, end{};
      bool curved = false;
      double sweep = 0.0;
      if (!ElemArcData(kind, index, kChainForward, &centre, &start, &end, &curved, &sweep)) break;
      const ContourArc arc{closeCode, 2, centre, start, end, 1.0, {0.0, 0.0}};
      n = ArcToPoints(points, arc, arcs) > 0 ? static_cast<int32_t>(points->size()) : 0;
      break;
    }
    case kContourCircle: {
      Circ c;
      if (!ReadLive(kCircType, index, &c)) break;
      const double r = std::fabs(c.radius);
      const bool ellipse = c.elliptic != 0 && std::fabs(c.axisRatio - 1.0) > kElemContourEps && c.axisRatio > kElemContourEps;
      const Coord start{c.centre.x + r, c.centre.y};
      const ContourArc arc{0, 3, c.centre, start, start, 1.0, {0.0, 0.0}};
      if (!ellipse) {
        n = ArcToPoints(points, arc, arcs) > 0 ? static_cast<int32_t>(points->size()) : 0;
        break;
      }
      // An ellipse: the circle's chords pressed to the y radius and turned onto the ellipse's axis.
      if (ArcToPoints(points, arc, nullptr) <= 0) break;
      // With radius 10 and ratio 2 the y radius is 5. The arc list stays empty, since a pressed
      // circle is no longer made of circular arcs.
      const double ky = 1.0 / c.axisRatio, ca = std::cos(c.axisAngle), sa = std::sin(c.axisAngle);
      for (Coord& p : *points) {
        const double dx = p.x - c.centre.x, dy = (p.y - c.centre.y) * ky;
        p = Coord{c.centre.x + dx * ca - dy * sa, c.centre.y + dx * sa + dy * ca};
      }
      n = static_cast<int32_t>(points->size());
      break;
    }
    case kContourSpline: {
      Spline s;
      if (!ReadLive(kSplineType, index, &s)) break;
      // A closed spline is a contour by itself, so it is taken directly even when a trace is asked
      // for.
      if (!useOutline || s.bytes104[0] != 0) n = SplineContour(index, points, arcs);
      else n = Traced(kind, index, closeFlag, points);
      break;
    }
    case 11:
    case 15:
    case 22:
    case 47: {
      bool ok = false;
      const int32_t memo = PolyOfElement(kind, index, &ok);
      int32_t from = 0, to = 0;
      if (ok && PolyContourRange(memo, hit.sub, &from, &to)) n = PolyContourPoints(points, memo, from, to, arcs);
      break;
    }
    case 13: n = OldRoofRing(index, hit.sub, points); break;
    default: break;
  }
  // A case can fail after some points were appended, so the rest is cleared and the caller gets
  // empty lists with the 0.
  if (n <= 0) {
    points->clear();
    if (arcs != nullptr) arcs->clear();
    return 0;
  }
  return static_cast<int32_t>(points->size());
}
