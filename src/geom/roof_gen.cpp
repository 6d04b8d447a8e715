/*
 * Raises roof faces from a polygon by moving its edges inward as a wavefront until an edge
 * vanishes, a corner meets another edge or the next slope level is reached. Each RoofEdge is a
 * vertex with the edge leaving it, linked by index; begin holds the start of a step and cur its
 * end. RunRoofGen checks the input, takes the first step and hands over to RoofRecurse, which
 * commits the points, cleans the set, divides it into rings and steps each. RoofEmit records the
 * pieces, which GenRoofPlanes passes to the plane makers and then frees.
 */
#include "geom/roof_gen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/polygon_decomp.h"
#include "geom/roof_pieces.h"

namespace {

constexpr double kRoofDegToRad = 0.017453292519943295;
constexpr double kRoofRadToDeg = 57.29577951308232;
// Used for lengths, but also for angles, for shares of an edge or step and for the area ratio that
// ends a ring.
constexpr double kTol = 0.00001;
constexpr double kSameDir = 1e-10;
// Negative, so the tests for collapse >= 0 pass over it.
constexpr double kNeverCollapses = -1.11;
// This and kSplitDropped lie above the 1.05 limit in RoofRingStep, so a vertex holding either is
// not picked as the nearest split.
constexpr double kNoSplit = 1.1;
constexpr double kSplitDropped = 1.2;
// Grow steps of the result arrays: the roof tool makes few pieces, the 3D entry many.
constexpr int32_t kToolGrowStep = 10;

using EdgeSet = std::vector<RoofEdge>;

// Taken covers a vertex unlinked as degenerate or collapsed as well as one already copied into a
// ring.
bool Live(const RoofEdge& e) { return (e.flags & kRoofEdgeTaken) == 0; }

double NormAngle(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  // Adding a full turn to a tiny negative angle can round to exactly kTwoPi, which has to become 0
  // to stay in range.
  if (a >= kTwoPi) a = 0.0;
  return a;
}

// Distance in plan; z is left out.
double Dist(const Coord3D& p, const Coord3D& q) { return std::hypot(q.x - p.x, q.y - p.y); }

// The shared state of one generation.
struct Gen {
  int32_t nLevels = 0;
  const double* heights = nullptr;
  const double* slopes = nullptr;
  // In degrees: entry k is the joint angle at the lower border of level k, entry k + 1 the one at
  // its upper border.
  std::vector<double> planeAngles;
  RoofGenResult* out = nullptr;
  // Non-zero makes RunRoofGen discard the results, whereas stopped (user break or depth cap) keeps
  // the pieces made so far and still returns 0.
  int16_t err = 0;
  int32_t depthCap = 0;
  bool stopped = false;

  double LevelHeight(int32_t level) const { return level < nLevels ? heights[level] : kRoofNoLimit; }
};

// Needs dir of this vertex and of its predecessor. The difference of the two unit directions
// halves the corner: arriving at 0 and leaving at 90 degrees gives (-1, 1), so 135 degrees. At a
// reflex corner, arriving at 0 and leaving at 270, it gives 225 and is turned by 180 to 45, again
// on the left of both edges.
void SetBisector(EdgeSet& s, int32_t i) {
  RoofEdge& e = s[static_cast<size_t>(i)];
  const double p = s[static_cast<size_t>(e.prev)].dir;
  const double q = e.dir;
  e.flags = static_cast<int16_t>(e.flags & ~kRoofEdgeReflex);
  // Measured the short way round, so directions just either side of 0 count as nearly equal.
  const double turn = std::remainder(q - p, kTwoPi);
  double bis;
  if (std::fabs(turn) >= kSameDir) {
    bis = ArcTan2(std::sin(q) - std::sin(p), std::cos(q) - std::cos(p));
    if (std::sin(p - q) > 0.0) {
      e.flags = static_cast<int16_t>(e.flags | kRoofEdgeReflex);
      bis += kPi;
    }
  } else {
    // Straight on: the wavefront lies on the left of every edge, for the outline (counter-clockwise)
    // and for the holes (clockwise) alike.
    bis = q + kHalfPi;
  }
  e.bis = NormAngle(bis);
  e.la = -std::sin(e.bis);
  e.lb = std::cos(e.bis);
  e.lc = -(e.la * e.begin.x + e.lb * e.begin.y);
}

// The unit normal points left, so a x + b y + c is a signed distance, positive on the side the
// wavefront moves to. With current set, the next vertex must already have its cur point.
void SetEdgeLine(EdgeSet& s, int32_t i, bool current) {
  RoofEdge& e = s[static_cast<size_t>(i)];
  const RoofEdge& n = s[static_cast<size_t>(e.next)];
  const Coord3D& p = current ? e.cur : e.begin;
  const Coord3D& q = current ? n.cur : n.begin;
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double len = std::hypot(dx, dy);
  // Too short for a usable direction; the flag makes both split searches skip the edge.
  if (len < kTol) {
    e.flags = static_cast<int16_t>(e.flags | kRoofEdgeShort);
    e.a = e.b = e.c = 0.0;
    return;
  }
  e.flags = static_cast<int16_t>(e.flags & ~kRoofEdgeShort);
  e.a = -dy / len;
  e.b = dx / len;
  e.c = -(e.a * p.x + e.b * p.y);
}

void RoofDirections(EdgeSet& s) {
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n; ++i) {
    RoofEdge& e = s[static_cast<size_t>(i)];
    if (!Live(e)) continue;
    const RoofEdge& nx = s[static_cast<size_t>(e.next)];
    e.dir = NormAngle(ArcTan2(nx.begin.y - e.begin.y, nx.begin.x - e.begin.x));
  }
  // A second pass, because each bisector also reads the predecessor's direction.
  for (int32_t i = 0; i < n; ++i)
    if (Live(s[static_cast<size_t>(i)])) SetBisector(s, i);
}

double RoofCollapseDist(EdgeSet& s) {
  double best = -1.0;
  for (RoofEdge& e : s) {
    if (!Live(e)) continue;
    const RoofEdge& n = s[static_cast<size_t>(e.next)];
    double alpha = e.bis - e.dir, beta = n.bis - n.dir;
    if (alpha < 0.0) alpha += kTwoPi;
    if (beta < 0.0) beta += kTwoPi;
    // The bisectors run parallel or apart. Leaving here also keeps the sum off pi, where the sine
    // in the division below would be zero.
    if (alpha + beta > kPi - kTol) {
      e.collapse = kNeverCollapses;
      continue;
    }
    e.collapse = Dist(e.begin, n.begin) * std::sin(alpha) * std::sin(beta) / std::sin(alpha + beta);
    if (e.collapse >= 0.0 && (best < 0.0 || e.collapse < best)) best = e.collapse;
  }
  return best;
}

// Dividing by the sine of the half angle makes the edges themselves shift by dist: a square corner
// travels 1.414 for a distance of 1. The move starts from begin and leaves begin alone, so
// RoofStep can try one distance after another. A negative dist moves outward, as for the overhang.
void RoofMove(EdgeSet& s, double dist, double tanSlope) {
  const int32_t n = static_cast<int32_t>(s.size());
  for (RoofEdge& e : s) {
    if (!Live(e)) continue;
    const double sn = std::sin(e.bis - e.dir);
    const double m = std::fabs(sn) < kSameDir ? dist : dist / sn;
    e.cur.x = e.begin.x + m * std::cos(e.bis);
    e.cur.y = e.begin.y + m * std::sin(e.bis);
    e.cur.z = e.begin.z + tanSlope * dist;
    e.la = -std::sin(e.bis);
    e.lb = std::cos(e.bis);
    e.lc = -(e.la * e.begin.x + e.lb * e.begin.y);
  }
  // Only now are all cur points set, and an edge line also needs the one of the next vertex.
  for (int32_t i = 0; i < n; ++i)
    if (Live(s[static_cast<size_t>(i)])) SetEdgeLine(s, i, true);
}

// Tells whether a vertex ran through an edge not its own during the move. The edge lines must
// belong to the cur points, as RoofMove leaves them.
bool RoofSplitCheck(EdgeSet& s) {
  bool crossed = false;
  for (RoofEdge& v : s)
    if (Live(v)) v.splitFrac = 1.0;
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t vi = 0; vi < n; ++vi) {
    RoofEdge& v = s[static_cast<size_t>(vi)];
    if (!Live(v)) continue;
    for (int32_t ei = 0; ei < n; ++ei) {
      const RoofEdge& e = s[static_cast<size_t>(ei)];
      if (!Live(e) || ei == vi || ei == v.prev || (e.flags & kRoofEdgeShort) != 0) continue;
      const double db = e.a * v.begin.x + e.b * v.begin.y + e.c;
      const double dc = e.a * v.cur.x + e.b * v.cur.y + e.c;
      // The path has to change sides of the moved edge line, and the ends of the edge must then
      // lie on either side of the bisector; otherwise only the edge's extension is crossed.
      if (!((db > 0.0 && dc < 0.0) || (db < 0.0 && dc > 0.0))) continue;
      const RoofEdge& en = s[static_cast<size_t>(e.next)];
      const double s1 = v.la * e.cur.x + v.lb * e.cur.y + v.lc;
      const double s2 = v.la * en.cur.x + v.lb * en.cur.y + v.lc;
      if (!((s1 >= 0.0 && s2 <= 0.0) || (s1 <= 0.0 && s2 >= 0.0))) continue;
      // Share of the path up to the crossing: db = 2 and dc = -1 give 2/3. A vertex that just
      // reaches the edge at the end of its move does not count.
      const double frac = db / (db - dc);
      if (frac < 0.9999999999) {
        v.splitFrac = std::min(v.splitFrac, frac);
        crossed = true;
      }
    }
  }
  return crossed;
}

// The contours of a set by its links, the one holding an outline vertex first; each as the indexes
// of its vertices in order. Empty when a link leaves the set or a contour does not close.
std::vector<std::vector<int32_t>> RoofContours(const EdgeSet& s) {
  std::vector<std::vector<int32_t>> out;
  const int32_t n = static_cast<int32_t>(s.size());
  std::vector<char> seen(static_cast<size_t>(n), 0);
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < n; ++i) {
      const RoofEdge& e = s[static_cast<size_t>(i)];
      if (!Live(e) || seen[static_cast<size_t>(i)] != 0) continue;
      if ((pass == 0) != ((e.flags & kRoofEdgeHole) == 0)) continue;
      std::vector<int32_t> k;
      int32_t v = i;
      do {
        if (v < 0 || v >= n || !Live(s[static_cast<size_t>(v)]) || seen[static_cast<size_t>(v)] != 0) return {};
        seen[static_cast<size_t>(v)] = 1;
        k.push_back(v);
        v = s[static_cast<size_t>(v)].next;
      } while (v != i);
      out.push_back(std::move(k));
    }
  }
  return out;
}

// Judges the cur points. The decomposition gets them in a one-based layout with a dummy at index 0
// and each contour closed by its first point again: a square fills 1 to 5 and makes ends {0, 5}.
bool RoofPolyValid(const EdgeSet& s) {
  const std::vector<std::vector<int32_t>> ks = RoofContours(s);
  if (ks.empty()) return false;
  std::vector<Coord> coords{Coord{0.0, 0.0}};
  std::vector<int32_t> ends{0};
  for (const std::vector<int32_t>& k : ks) {
    if (k.size() < 3) return false;
    for (int32_t v : k) coords.push_back(Coord{s[static_cast<size_t>(v)].cur.x, s[static_cast<size_t>(v)].cur.y});
    // After four points the size is 5, and 5 - 4 = 1 is the index of the contour's first point.
    coords.push_back(coords[coords.size() - k.size()]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
  // Two edges that cross each other properly (not merely touching, as the wavefront does where an
  // edge shrinks to nothing) make the polygon invalid whatever the decomposition makes of it.
  struct Seg {
    Coord a, b;
  };
  std::vector<Seg> segs;
  for (const std::vector<int32_t>& k : ks)
    for (size_t j = 0; j < k.size(); ++j) {
      const RoofEdge& e = s[static_cast<size_t>(k[j])];
      const RoofEdge& n = s[static_cast<size_t>(k[(j + 1) % k.size()])];
      segs.push_back(Seg{Coord{e.cur.x, e.cur.y}, Coord{n.cur.x, n.cur.y}});
    }
  // Positive when r lies left of the line p q and zero when on it, so the strict signs below let
  // touching edges pass.
  auto side = [](Coord p, Coord q, Coord r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const Seg& u = segs[i];
      const Seg& v = segs[j];
      const double d1 = side(u.a, u.b, v.a), d2 = side(u.a, u.b, v.b);
      const double d3 = side(v.a, v.b, u.a), d4 = side(v.a, v.b, u.b);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
    }
  return DecomposePoly(static_cast<int32_t>(ends.size()) - 1, ends.data(), static_cast<int32_t>(coords.size()) - 1,
                       coords.data()) == 0;
}

// The signed area over the current points, every contour closed by its links.
double RoofArea(const EdgeSet& s) {
  double sum = 0.0;
  for (const RoofEdge& e : s) {
    if (!Live(e)) continue;
    const RoofEdge& n = s[static_cast<size_t>(e.next)];
    sum += e.cur.x * n.cur.y - n.cur.x * e.cur.y;
  }
  // Holes run clockwise and so subtract from the outline's area. A negative total means that the
  // front has turned inside out.
  return 0.5 * sum;
}

// Whether pt lies inside the contour through start (the turning angles of the directions from the
// point to the contour's current points sum to 0.1 or more in size).
bool RoofWinding(const EdgeSet& s, int32_t start, double x, double y) {
  double sum = 0.0;
  int32_t v = start;
  const int32_t cap = static_cast<int32_t>(s.size());
  for (int32_t guard = 0; guard <= cap; ++guard) {
    const RoofEdge& e = s[static_cast<size_t>(v)];
    const RoofEdge& n = s[static_cast<size_t>(e.next)];
    const double a0 = ArcTan2(e.cur.y - y, e.cur.x - x);
    const double a1 = ArcTan2(n.cur.y - y, n.cur.x - x);
    // Taken the short way round, the turns add up to a full turn either way for a point inside and
    // to about 0 outside. The size alone is tested, so the contour's sense does not matter.
    sum += std::remainder(a1 - a0, kTwoPi);
    v = e.next;
    if (v == start) break;
  }
  return std::fabs(sum) >= 0.1;
}

int32_t LiveCount(const EdgeSet& s) {
  int32_t n = 0;
  for (const RoofEdge& e : s)
    if (Live(e)) ++n;
  return n;
}

// A hole of the set whose first point has left the outline.
bool RoofHoleOutside(const EdgeSet& s) {
  int32_t outer = -1, hole = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(s.size()); ++i) {
    const RoofEdge& e = s[static_cast<size_t>(i)];
    if (!Live(e)) continue;
    if ((e.flags & kRoofEdgeHole) == 0) {
      if (outer < 0) outer = i;
    } else if (hole < 0) {
      hole = i;
    }
  }
  if (outer < 0 || hole < 0) return false;
  const RoofEdge& h = s[static_cast<size_t>(hole)];
  return !RoofWinding(s, outer, h.cur.x, h.cur.y);
}

// Leaves cur and the edge lines at the tried distance whatever the answer, so after a failed try
// the caller must move again.
bool RoofMoveFails(EdgeSet& s, double dist, double tanSlope) {
  RoofMove(s, dist, tanSlope);
  if (RoofSplitCheck(s)) return true;
  if (RoofHoleOutside(s)) return true;
  if (RoofArea(s) < 0.0) return true;
  return !RoofPolyValid(s);
}

// One step of the wavefront: -1 when no progress could be made, 0 when the ring is finished, 1 when
// it goes on. height is the absolute height of the wavefront.
int RoofStep(EdgeSet& s, double tanSlope, double limit, double* height) {
  // Measured on cur, which must still equal begin on entry; the result is the scale for the area
  // test at the end.
  const double areaBefore = RoofArea(s);
  RoofDirections(s);
  double d = RoofCollapseDist(s);
  // Without a collapsing edge the step is 0.1 at most, and the next one goes on from there.
  if (d < 0.0) d = 0.1;
  // Cuts the step at the level limit: at height 3 with limit 4 and a slope of 45 degrees, a
  // distance of 5 becomes 1. A height already past the limit gives 0, and a flat slope is kept out
  // of the division.
  if (tanSlope > 0.0 && d * tanSlope > limit - *height) d = std::max(0.0, (limit - *height) / tanSlope);
  double step = d;
  if (RoofMoveFails(s, d, tanSlope)) {
    if (d <= 0.0) return -1;
    // Bisected a hundred times finer than the tolerance of the split candidates: a reflex vertex
    // runs towards the edge it hits up to 1 / sin of its half angle faster than the wavefront, and
    // must end within that tolerance of the edge for the split to be found.
    const double tol = 0.01 * kTol / d;
    // Both are fractions of d: lo is the largest tried that works, hi the smallest that fails. If
    // a corner crosses an edge at 3 of 5, lo closes in on 0.6 from below and the step on 3.
    double lo = 0.0, hi = 1.0;
    for (int guard = 0; guard < 200 && hi - lo > tol; ++guard) {
      const double mid = 0.5 * (lo + hi);
      if (RoofMoveFails(s, mid * d, tanSlope))
        hi = mid;
      else
        lo = mid;
    }
    if (lo < kTol) {
      // Puts cur back on begin, undoing the last try.
      RoofMove(s, 0.0, tanSlope);
      return -1;
    }
    step = lo * d;
    // The last try may have been a failing one, so cur is set again for the accepted distance.
    RoofMove(s, step, tanSlope);
  }
  *height += step * tanSlope;
  bool all = true;
  for (RoofEdge& e : s) {
    if (!Live(e)) continue;
    // More than one edge can vanish in a step: in a square all four go at once, which finishes the
    // ring.
    if (e.collapse >= 0.0 && e.collapse < step + kTol)
      e.flags = static_cast<int16_t>(e.flags | kRoofEdgeCollapse);
    else
      all = false;
  }
  const double areaAfter = RoofArea(s);
  // In a 10 by 20 rectangle the short edges vanish at 5, while the long ones would last until 10.
  // The area near zero then shows that only a ridge is left.
  if (areaAfter >= 0.0 && areaAfter < kTol * areaBefore) return 0;
  return all ? 0 : 1;
}

// Records the live edges of a stepped ring, kind 3 for a collapsed edge and kind 4 for the rest.
// It has to run before RoofCommit, which overwrites the lower points in begin with the upper ones
// in cur.
void RoofEmit(Gen& g, const EdgeSet& s, int32_t step, int32_t level) {
  const double slopeDeg = g.slopes[level];
  const double slope = slopeDeg * kRoofDegToRad;
  const double base = g.heights[0];
  for (const RoofEdge& e : s) {
    if (!Live(e) || g.err != 0) continue;
    const RoofEdge& n = s[static_cast<size_t>(e.next)];
    RoofPiece p{};
    p.kind = (e.flags & kRoofEdgeCollapse) != 0 ? 3 : 4;
    p.pointNum = e.pointNum;
    p.step = step;
    p.level = level;
    p.slope = slopeDeg;
    p.begin = e.begin;
    // Point heights are relative to heights[0]. A piece starting at most 0.1 above the level's
    // start takes the joint angle of that border; one starting higher up gets slopeDeg + 90.
    p.beginSide = g.heights[level] + 0.1 >= base + e.begin.z ? g.planeAngles[static_cast<size_t>(level)]
                                                             : slopeDeg + 90.0;
    p.nextBegin = n.begin;
    p.nextHip = RoofHipAngle(n.bis - n.dir, slope) * kRoofRadToDeg;
    p.nextCur = n.cur;
    p.cur = e.cur;
    p.hip = RoofHipAngle(e.bis - e.dir, slope) * kRoofRadToDeg;
    // A collapsed edge leaves no upper edge to join. For the others, the joint with the next level
    // counts only when that level starts no more than 0.1 above the upper edge.
    if (p.kind == 3)
      p.topAngle = p.hip;
    else if (g.LevelHeight(level + 1) > base + n.cur.z + 0.1)
      p.topAngle = 90.0 - slopeDeg;
    else
      p.topAngle = g.planeAngles[static_cast<size_t>(level) + 1];
    // A failure makes the loop skip the remaining edges through g.err.
    if (AppendDynArrItems(&g.out->pieces, &p, 1) != 0) g.err = -1111;
  }
}

void RoofCommit(EdgeSet& s) {
  for (RoofEdge& e : s)
    if (Live(e)) e.begin = e.cur;
}

// The predecessor's edge now runs to the successor, so the edge leaving i is gone. Indexes stay
// valid until RoofCompact.
void Unlink(EdgeSet& s, int32_t i) {
  RoofEdge& e = s[static_cast<size_t>(i)];
  s[static_cast<size_t>(e.prev)].next = e.next;
  s[static_cast<size_t>(e.next)].prev = e.prev;
  e.flags = static_cast<int16_t>(e.flags | kRoofEdgeTaken);
}

// Drops the removed and taken vertices, keeping the order and mapping the links and hit edges.
void RoofCompact(EdgeSet& s) {
  const int32_t n = static_cast<int32_t>(s.size());
  std::vector<int32_t> remap(static_cast<size_t>(n), -1);
  int32_t w = 0;
  // With 0, 1 and 3 live, the new indexes are 0, 1 and 2. Indexes a caller kept from before are
  // void afterwards.
  for (int32_t r = 0; r < n; ++r)
    if (Live(s[static_cast<size_t>(r)])) remap[static_cast<size_t>(r)] = w++;
  // Fewer than three vertices enclose nothing, so the whole set is emptied and callers have to
  // expect that.
  if (w < 3) {
    s.clear();
    return;
  }
  auto map = [&](int32_t i) { return i >= 0 && i < n ? remap[static_cast<size_t>(i)] : -1; };
  EdgeSet kept;
  kept.reserve(static_cast<size_t>(w));
  for (int32_t r = 0; r < n; ++r) {
    RoofEdge e = s[static_cast<size_t>(r)];
    if (!Live(e)) continue;
    e.remap = remap[static_cast<size_t>(r)];
    const int32_t p = map(e.prev), q = map(e.next);
    if (p >= 0 && q >= 0) {
      e.prev = p;
      e.next = q;
    }
    if (e.hitEdge >= 0) {
      const int32_t h = map(e.hitEdge);
      e.hitEdge = h;
      // The edge it lay on is gone; without a hit edge the vertex may start a ring in
      // RoofFirstFree.
      if (h < 0) e.splitPar = kSplitDropped;
    }
    kept.push_back(e);
  }
  s.swap(kept);
  // A link that pointed at a dropped vertex would leave the set: such a set cannot be stepped.
  for (const RoofEdge& e : s)
    if (e.prev < 0 || e.prev >= w || e.next < 0 || e.next >= w) {
      s.clear();
      return;
    }
}

// Refreshes vertex i after its successor changed. The successor's bisector depends on the new
// direction too; it is brought up to date by the RoofDirections call in RoofSplitCandidates or
// RoofStep.
void RoofRevertex(EdgeSet& s, int32_t i) {
  RoofEdge& e = s[static_cast<size_t>(i)];
  SetEdgeLine(s, i, false);
  const RoofEdge& n = s[static_cast<size_t>(e.next)];
  e.dir = NormAngle(ArcTan2(n.begin.y - e.begin.y, n.begin.x - e.begin.x));
  SetBisector(s, i);
}

// Removes the vertices of classes 1 to 6 (or, with reversals, those where the path turns back).
void RoofDropDegenerate(EdgeSet& s, double tol, bool reversalsOnly) {
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n; ++i) {
    RoofEdge& e = s[static_cast<size_t>(i)];
    if (!Live(e) || e.prev == i || e.next == i) continue;
    const RoofEdge& p = s[static_cast<size_t>(e.prev)];
    const RoofEdge& q = s[static_cast<size_t>(e.next)];
    int16_t cls = RoofClassify(Coord{p.begin.x, p.begin.y}, Coord{e.begin.x, e.begin.y}, Coord{q.begin.x, q.begin.y});
    if (reversalsOnly) {
      const double din = ArcTan2(e.begin.y - p.begin.y, e.begin.x - p.begin.x);
      const double dout = ArcTan2(q.begin.y - e.begin.y, q.begin.x - e.begin.x);
      if (std::fabs(std::fabs(std::remainder(dout - din, kTwoPi)) - kPi) >= tol) continue;
      // The turn is within tol of 180 degrees although the classification saw no spike; the
      // shorter arm decides between classes 2 and 3.
      if (cls == 0 || cls == 1) cls = Dist(e.begin, q.begin) < Dist(p.begin, e.begin) ? 2 : 3;
    } else if (cls < 1 || cls > 6) {
      continue;
    }
    const int32_t prev = e.prev;
    // In these classes the edge leaving e is the one that survives, so the predecessor takes over
    // its point number.
    if (cls == 3 || cls == 4 || cls == 5) s[static_cast<size_t>(prev)].pointNum = e.pointNum;
    Unlink(s, i);
    if (cls >= 4 || reversalsOnly) RoofRevertex(s, prev);
  }
  RoofCompact(s);
}

// Drops vertices whose edge is shorter than tol and then the degenerate corners that remain. The
// set comes back compacted and may be empty.
void RoofClean(EdgeSet& s, double tol) {
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n; ++i) {
    RoofEdge& e = s[static_cast<size_t>(i)];
    if (!Live(e)) continue;
    // A vertex linked to itself can be left by RoofRingStep when the edge that was hit is the
    // vertex's own.
    if (e.next == i || Dist(e.begin, s[static_cast<size_t>(e.next)].begin) < tol) Unlink(s, i);
  }
  RoofCompact(s);
  if (s.empty()) return;
  RoofDropDegenerate(s, tol, false);
}

// Expects RoofCommit to have run: the two ends of a collapsed edge then nearly coincide, and the
// later one stands for both.
void RoofRemoveCollapsed(EdgeSet& s) {
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n; ++i) {
    RoofEdge& e = s[static_cast<size_t>(i)];
    if (!Live(e) || (e.flags & kRoofEdgeCollapse) == 0) continue;
    // Keeps the edge's count in step with the vertices still pointing at it, which RoofRingStep
    // relies on.
    if (e.hitEdge >= 0 && e.hitEdge < n) --s[static_cast<size_t>(e.hitEdge)].hitCount;
    Unlink(s, i);
  }
  for (RoofEdge& e : s) e.flags = static_cast<int16_t>(e.flags & ~kRoofEdgeCollapse);
  RoofCompact(s);
}

// Finds the vertices lying on an edge not their own, where RoofRingStep divides the set, and
// returns their number. The loops do not test for taken vertices, so the set must be compacted, as
// RoofClean leaves it.
int32_t RoofSplitCandidates(EdgeSet& s, double tol) {
  const int32_t n = static_cast<int32_t>(s.size());
  if (n == 0) return 0;
  // The lines from the begin points, as the clean-up and the splits left them.
  RoofDirections(s);
  for (int32_t i = 0; i < n; ++i) SetEdgeLine(s, i, false);
  for (RoofEdge& e : s) {
    e.hitCount = 0;
    e.hitEdge = -1;
    e.splitPar = kNoSplit;
  }
  int32_t hits = 0;
  for (int32_t vi = 0; vi < n; ++vi) {
    RoofEdge& v = s[static_cast<size_t>(vi)];
    for (int32_t ei = 0; ei < n; ++ei) {
      RoofEdge& e = s[static_cast<size_t>(ei)];
      if (ei == vi || ei == v.prev || (e.flags & kRoofEdgeShort) != 0) continue;
      if (std::fabs(e.a * v.begin.x + e.b * v.begin.y + e.c) > tol) continue;
      const RoofEdge& en = s[static_cast<size_t>(e.next)];
      double par;
      // A corner shared by two edges counts as the start of the one leaving it; touching an edge's
      // end is therefore passed over below.
      if (Dist(v.begin, e.begin) <= tol) {
        par = 0.0;
      } else if (Dist(v.begin, en.begin) <= tol) {
        continue;
      } else {
        const double s1 = v.la * e.begin.x + v.lb * e.begin.y + v.lc;
        const double s2 = v.la * en.begin.x + v.lb * en.begin.y + v.lc;
        if ((s1 > 0.0 && s2 > 0.0) || (s1 < 0.0 && s2 < 0.0) || s1 == s2) continue;
        // Where the bisector line cuts the edge, as a share of its length: s1 = 3 and s2 = -1 give
        // 0.75. Equal values were ruled out above, so the divisor is not zero.
        par = s1 / (s1 - s2);
      }
      v.hitEdge = ei;
      v.splitPar = par;
      ++e.hitCount;
      ++hits;
      // A vertex records one hit at most, on the first fitting edge in index order.
      break;
    }
  }
  return hits;
}

// Copies v into the next ring slot (linked to the slots before and after it) and marks it taken.
void RoofCopyVertex(EdgeSet& s, int32_t v, EdgeSet& ring) {
  RoofEdge& src = s[static_cast<size_t>(v)];
  RoofEdge c{};
  const int32_t k = static_cast<int32_t>(ring.size());
  c.flags = static_cast<int16_t>(src.flags & kRoofEdgeHole);
  c.remap = v;
  // Provisional links; RoofWalk joins the first and the last slot of the contour.
  c.prev = k - 1;
  c.next = k + 1;
  c.pointNum = src.pointNum;
  c.begin = src.begin;
  // RoofWinding and RoofArea read cur, so a new ring must start with cur equal to begin.
  c.cur = src.begin;
  c.splitFrac = 1.0;
  c.splitPar = kNoSplit;
  c.hitEdge = -1;
  c.hitCount = 0;
  ring.push_back(c);
  src.flags = static_cast<int16_t>(src.flags | kRoofEdgeTaken);
}

// Puts a split point back into the set, because the parts on both sides of a split need it.
// Without a hit edge it can also start a later ring.
void FreeAgain(RoofEdge& e) {
  e.flags = static_cast<int16_t>(e.flags & ~kRoofEdgeTaken);
  e.hitEdge = -1;
  e.splitPar = kSplitDropped;
}

// One step of a ring walk from v: the vertex the walk visits next.
int32_t RoofRingStep(EdgeSet& s, int32_t v, EdgeSet& ring) {
  // If v lies on edge E at share f, the ring turns onto the rest of E and v returns to the set to
  // end E's first part. If v's own edge is the one hit, E is v and f is 0. Without hits the walk
  // follows next. The set is not resized here, so the references stay valid.
  const int32_t slot = static_cast<int32_t>(ring.size());
  RoofCopyVertex(s, v, ring);
  RoofEdge& V = s[static_cast<size_t>(v)];
  int32_t E;
  double f;
  const bool own = V.hitEdge >= 0;
  if (own) {
    E = V.hitEdge;
    f = V.splitPar;
  } else if (V.hitCount > 0) {
    E = v;
    f = 0.0;
  } else {
    return V.next;
  }
  if (s[static_cast<size_t>(E)].hitCount < 1) return V.next;
  // The ring's edge leaving v is now a part of E, so its pieces belong to E's point number.
  ring[static_cast<size_t>(slot)].pointNum = s[static_cast<size_t>(E)].pointNum;
  const int32_t n = static_cast<int32_t>(s.size());
  int32_t count = 0, W = -1;
  for (int32_t u = 0; u < n; ++u) {
    const RoofEdge& ue = s[static_cast<size_t>(u)];
    if (!Live(ue) || ue.hitEdge != E || !(ue.splitPar > f)) continue;
    ++count;
    // W becomes the first vertex met along E after v; on equal shares the lower index wins.
    if (ue.splitPar < 1.05 && (W < 0 || ue.splitPar < s[static_cast<size_t>(W)].splitPar)) W = u;
  }
  const int32_t endOfE = s[static_cast<size_t>(E)].next;
  // E now ends at v, so hits on its first part are rescaled to the shorter length: with f = 0.25 a
  // share of 0.1 becomes 0.4.
  auto divideBelow = [&]() {
    if (!own || !(f > 0.0) || s[static_cast<size_t>(E)].hitCount <= 0) return;
    for (RoofEdge& ue : s)
      if (Live(ue) && ue.hitEdge == E && ue.splitPar < f) ue.splitPar /= f;
  };
  if (W < 0 || W == V.next) {
    // Single split: the rest runs from E's start through v along E's first part.
    s[static_cast<size_t>(E)].next = v;
    V.prev = E;
    FreeAgain(V);
    --s[static_cast<size_t>(E)].hitCount;
    divideBelow();
    return endOfE;
  }
  // Double split: the ring runs from v along E to W and on along W's own edge.
  RoofEdge& Wr = s[static_cast<size_t>(W)];
  // Both values are read before W is freed and relinked below, which overwrites them.
  const int32_t afterW = Wr.next;
  const double wPar = Wr.splitPar;
  if (own) {
    s[static_cast<size_t>(E)].next = v;
    V.prev = E;
    FreeAgain(V);
    // With v at 0.25, W at 0.5 and u at 0.75 on E, count is 2: E loses all three hits and W
    // inherits one, that of u.
    s[static_cast<size_t>(E)].hitCount -= count + 1;
    Wr.hitCount = count - 1;
  } else {
    Wr.hitCount = s[static_cast<size_t>(E)].hitCount - 1;
  }
  RoofCopyVertex(s, W, ring);
  RoofEdge& W2 = s[static_cast<size_t>(W)];
  // W serves two parts: its copy in the ring leads on along W's own edge, while the one in the set
  // takes over the rest of E and E's point number.
  FreeAgain(W2);
  W2.pointNum = s[static_cast<size_t>(E)].pointNum;
  W2.next = endOfE;
  s[static_cast<size_t>(endOfE)].prev = W;
  if (W2.hitCount > 0) {
    const double t = std::min(wPar, 1.0);
    // With W at the very end of E the rest has no length, and shares of it cannot be computed.
    if (1.0 - t >= kTol) {
      for (int32_t u = 0; u < n; ++u) {
        RoofEdge& ue = s[static_cast<size_t>(u)];
        if (u == W || !Live(ue) || ue.hitEdge != E || (own && !(ue.splitPar > t))) continue;
        ue.hitEdge = W;
        // A hit at 0.75 beyond W at 0.5 now lies at (0.75 - 0.5) / 0.5 = 0.5 of the edge from W to
        // E's end.
        ue.splitPar = (ue.splitPar - t) / (1.0 - t);
      }
    }
    divideBelow();
  }
  return afterW;
}

// Passes over vertices that lie on another edge, since they are split points. Outline vertices
// come before holes, an order made by InitRoofEdges and kept by RoofCompact, so a hole vertex
// answered with holes off tells RoofExtractRing that no free outline vertex is left.
int32_t RoofFirstFree(const EdgeSet& s, bool holes, const EdgeSet* outer, int32_t outerStart) {
  for (int32_t i = 0; i < static_cast<int32_t>(s.size()); ++i) {
    const RoofEdge& e = s[static_cast<size_t>(i)];
    if (!Live(e) || (e.flags & kRoofEdgeCollapse) != 0 || e.hitEdge >= 0) continue;
    if (!holes) return i;
    if ((e.flags & kRoofEdgeHole) == 0) continue;
    if (RoofWinding(*outer, outerStart, e.begin.x, e.begin.y)) return i;
  }
  return -1;
}

// Walks one contour from start into the ring's slots; closes it within its slots. The slots added.
int32_t RoofWalk(EdgeSet& s, int32_t start, EdgeSet& ring, int16_t lastFlags) {
  const int32_t first = static_cast<int32_t>(ring.size());
  const int32_t cap = static_cast<int32_t>(s.size());
  int32_t v = start;
  bool closed = false;
  // The bound ends a walk whose links do not lead back to start.
  for (int32_t guard = 0; guard < cap; ++guard) {
    const int32_t next = RoofRingStep(s, v, ring);
    if (next == start || next < 0 || next >= cap || !Live(s[static_cast<size_t>(next)])) {
      closed = true;
      break;
    }
    v = next;
  }
  const int32_t added = static_cast<int32_t>(ring.size()) - first;
  // The slots are taken back but the set is not restored, which is why RoofExtractRing can report
  // progress with a count of 0.
  if (!closed || added < 3) {
    ring.resize(static_cast<size_t>(first));
    return 0;
  }
  const int32_t last = first + added - 1;
  ring[static_cast<size_t>(first)].prev = last;
  ring[static_cast<size_t>(last)].next = first;
  // Replaces the copied flags, so for a hole lastFlags has to carry the hole flag as well.
  ring[static_cast<size_t>(last)].flags = lastFlags;
  return added;
}

// Takes the next ring (an outline and the holes inside it) out of the set. The ring's slot count; 0
// when no ring was taken, with *progress telling whether vertices were used up all the same.
int32_t RoofExtractRing(EdgeSet& s, EdgeSet& ring, bool* progress) {
  ring.clear();
  *progress = false;
  if (LiveCount(s) < 3) return 0;
  const int32_t start = RoofFirstFree(s, false, nullptr, 0);
  if (start < 0 || (s[static_cast<size_t>(start)].flags & kRoofEdgeHole) != 0) return 0;
  *progress = true;
  if (RoofWalk(s, start, ring, kRoofEdgeLast) == 0) return 0;
  for (;;) {
    // The outline begins at slot 0. A hole outside it stays in the set for a later ring.
    const int32_t h = RoofFirstFree(s, true, &ring, 0);
    if (h < 0) break;
    RoofWalk(s, h, ring, kRoofEdgeLast | kRoofEdgeHole);
  }
  return static_cast<int32_t>(ring.size());
}

// Ends the rise on a level without slope: the set is divided into rings as in RoofRecurse, but
// each becomes a polygon at its present height instead of taking a step.
void RoofFlatPieces(Gen& g, EdgeSet& s, int32_t level, double side) {
  RoofCommit(s);
  RoofRemoveCollapsed(s);
  RoofClean(s, kTol);
  RoofSplitCandidates(s, kTol);
  EdgeSet ring;
  for (int32_t guard = 0; guard < 100000 && g.err == 0; ++guard) {
    bool progress = false;
    const int32_t count = RoofExtractRing(s, ring, &progress);
    if (!progress) break;
    RoofCompact(s);
    if (count < 3) continue;
    RoofClean(ring, kTol);
    const int32_t m = static_cast<int32_t>(ring.size());
    if (m < 3 || m > INT16_MAX - 1) continue;
    RoofFlatPiece fp{};
    fp.count = static_cast<int16_t>(m);
    fp.level = level;
    fp.height = ring[0].begin.z;
    fp.side = side;
    // Points count from 1 and leave slot 0 unused, while marks count from 0.
    fp.points = NewHdlClear((m + 1) * static_cast<int32_t>(sizeof(Coord)));
    fp.marks = NewHdlClear(m * static_cast<int32_t>(sizeof(int16_t)));
    if (fp.points == nullptr || fp.marks == nullptr) {
      KillHdl(&fp.points);
      KillHdl(&fp.marks);
      g.err = -1111;
      break;
    }
    // Contour by contour along the links, so that each contour's points follow each other.
    const std::vector<std::vector<int32_t>> ks = RoofContours(ring);
    int32_t at = 1;
    for (const std::vector<int32_t>& k : ks)
      for (size_t j = 0; j < k.size() && at <= m; ++j, ++at) {
        const RoofEdge& e = ring[static_cast<size_t>(k[j])];
        Coord c{e.begin.x, e.begin.y};
        std::memcpy(*fp.points + static_cast<size_t>(at) * sizeof(Coord), &c, sizeof c);
        // The mark -1 closes a contour: an outline of 4 and a hole of 3 give 0 0 0 -1 0 0 -1.
        const int16_t mark = j + 1 == k.size() ? -1 : 0;
        std::memcpy(*fp.marks + static_cast<size_t>(at - 1) * sizeof(int16_t), &mark, sizeof mark);
      }
    // After a successful append the result owns both handles; otherwise they are freed here. A
    // ring whose contours do not yield exactly m points is dropped without an error.
    if (at != m + 1 || AppendDynArrItems(&g.out->flats, &fp, 1) != 0) {
      KillHdl(&fp.points);
      KillHdl(&fp.marks);
      if (at == m + 1) g.err = -1111;
    }
  }
}

// Takes a set that RoofStep has moved and uses it up: one slope level is switched at most, the set
// is cleaned, and each ring taken from it makes one step and recurses. The depth doubles as the
// step number of the pieces.
void RoofRecurse(Gen& g, bool cont, EdgeSet& s, int32_t depth, double slopeDeg, double height, double limit,
                 int32_t level) {
  if (g.err != 0 || g.stopped) return;
  if (depth > g.depthCap || CheckUserBreak()) {
    g.stopped = true;
    return;
  }
  // At the next level's height (or past it, when the levels do not rise), its slope takes over.
  if (cont && height > limit - kTol && level + 1 < g.nLevels) {
    const int32_t next = level + 1;
    // Half the change of slope plus a right angle: going from 30 to 50 degrees gives 100. RoofEmit
    // reads this entry and the next for pieces of the new level, so both must be set first.
    g.planeAngles[static_cast<size_t>(next)] = (g.slopes[next] - g.slopes[level]) / 2.0 + 90.0;
    g.planeAngles[static_cast<size_t>(next) + 1] =
        next + 1 < g.nLevels ? (g.slopes[next + 1] - g.slopes[next]) / 2.0 + 90.0 : 90.0 - g.slopes[next];
    slopeDeg = g.slopes[next];
    limit = g.LevelHeight(next + 1);
    level = next;
  }
  if (cont && slopeDeg < kTol) {
    RoofFlatPieces(g, s, level, level == 0 ? 90.0 : 90.0 - g.slopes[level - 1] / 2.0);
    return;
  }
  if (!cont) return;
  RoofCommit(s);
  RoofRemoveCollapsed(s);
  if (s.empty()) return;
  // Dropping a reversal recomputes a bisector from the predecessor's direction, so the directions
  // must fit the committed points first.
  RoofDirections(s);
  RoofDropDegenerate(s, kTol, true);
  if (s.empty()) return;
  RoofClean(s, kTol);
  RoofSplitCandidates(s, kTol);
  if (LiveCount(s) < 3) return;
  const double tanSlope = std::tan(slopeDeg * kRoofDegToRad);
  EdgeSet ring;
  for (int32_t guard = 0; guard < 100000 && g.err == 0 && !g.stopped; ++guard) {
    bool progress = false;
    const int32_t count = RoofExtractRing(s, ring, &progress);
    if (!progress) break;
    const size_t before = static_cast<size_t>(LiveCount(s));
    RoofCompact(s);
    if (!s.empty()) {
      const size_t kept = s.size();
      RoofClean(s, kTol);
      // The hits survive a ring's removal, as RoofRingStep adjusts them and RoofCompact maps them.
      // Once RoofClean drops vertices they are sought anew.
      if (s.size() != kept || s.size() != before) RoofSplitCandidates(s, kTol);
    }
    if (count < 3) continue;
    RoofClean(ring, kTol);
    if (ring.size() < 3) continue;
    // Rings rise independently, each from the height at which this call began.
    double h = height;
    const int r = RoofStep(ring, tanSlope, limit, &h);
    // A ring that cannot move is dropped without a piece, and the others go on.
    if (r < 0) continue;
    RoofEmit(g, ring, depth + 1, level);
    if (r > 0) RoofRecurse(g, true, ring, depth + 1, slopeDeg, h, limit, level);
  }
}

bool Finite(double v) { return std::isfinite(v); }

// Brings the pieces of one outline edge together, from the eave upward.
bool PieceLess(const RoofPiece& a, const RoofPiece& b) {
  if (a.pointNum != b.pointNum) return a.pointNum < b.pointNum;
  return a.step < b.step;
}

}  // namespace

double ArcTan2(double y, double x) { return SafeArcTan2(y, x); }

// The angle between a roof face and the vertical plane through the bisector, whose cosine is
// sin(slope) * cos(phi). With slope and phi both 45 degrees x is 0.75 and the angle 60 degrees; a
// flat slope gives 90.
double RoofHipAngle(double phi, double slope) {
  if (phi < 0.0) phi += kTwoPi;
  const double s = std::sin(slope), c = std::cos(phi);
  const double x = 1.0 - s * s * c * c;
  if (x < 0.0) return 0.0;
  const double h = std::asin(std::sqrt(x));
  // asin stays within 90 degrees, so a reflex corner needs the supplement: phi 135 and slope 45
  // degrees give 120.
  return phi > kHalfPi ? kPi - h : h;
}

// Classes of corner v: 0 a real turn, 1 straight on, 2 and 3 a reversal with the leaving or the
// arriving edge shorter, 4 p and n in one place, 5 p and v, 6 v and n. The coinciding cases come
// first because the lengths are divisors afterwards.
int16_t RoofClassify(Coord p, Coord v, Coord n) {
  constexpr double kSame = 1e-10;
  if (std::hypot(n.x - p.x, n.y - p.y) < kSame) return 4;
  const double lp = std::hypot(v.x - p.x, v.y - p.y);
  if (lp < kSame) return 5;
  const double ln = std::hypot(n.x - v.x, n.y - v.y);
  if (ln < kSame) return 6;
  const double ux = (v.x - p.x) / lp, uy = (v.y - p.y) / lp;
  const double vx = (n.x - v.x) / ln, vy = (n.y - v.y) / ln;
  // The sine of the turn: up to 0.001, about 0.06 degrees, counts as no turn.
  if (std::fabs(ux * vy - uy * vx) > 0.001) return 0;
  if (ux * vx + uy * vy > 0.0) return 1;
  return ln < lp ? 2 : 3;
}

// Points count from 1, and contourEnds[k] is the closing point of contour k, which gets no vertex.
// Ends {0, 5, 10} give vertices for points 1 to 4 as the outline and 6 to 9 as a hole. The caller
// provides room in edges.
int32_t InitRoofEdges(const Coord* points, const int32_t* contourEnds, int32_t nPoints, int32_t nContours,
                      RoofEdge* edges) {
  int32_t count = 0;
  for (int32_t k = 1; k <= nContours; ++k) {
    const int32_t first = contourEnds[k - 1] + 1, last = contourEnds[k] - 1;
    if (first < 1 || last > nPoints || last < first) continue;
    const int32_t base = count;
    for (int32_t p = first; p <= last; ++p) {
      RoofEdge& e = edges[count];
      std::memset(&e, 0, sizeof e);
      e.flags = static_cast<int16_t>((k > 1 ? kRoofEdgeHole : 0) | (p == last ? kRoofEdgeLast : 0));
      e.prev = p == first ? base + (last - first) : count - 1;
      e.next = p == last ? base : count + 1;
      e.pointNum = p;
      e.begin = Coord3D{points[p].x, points[p].y, 0.0};
      e.cur = e.begin;
      e.splitFrac = 1.0;
      e.splitPar = kNoSplit;
      e.hitEdge = -1;
      ++count;
    }
  }
  return count;
}

// The handles inside the flat pieces go first; once the array is reset nothing would refer to
// them.
void ClearRoofGenResult(RoofGenResult* out) {
  const int32_t n = out->flats.count;
  for (int32_t i = 1; i <= n; ++i) {
    RoofFlatPiece fp;
    std::memcpy(&fp, DynArrItemPtr(&out->flats, i), sizeof fp);
    KillHdl(&fp.points);
    KillHdl(&fp.marks);
  }
  ResetDynArr(&out->flats);
  ResetDynArr(&out->pieces);
}

// Expects a counter-clockwise outline as the first contour and clockwise holes. out must hold
// initialised arrays; on success it has the pieces sorted by point number and step. A first step
// that cannot move leaves no pieces but still returns 0.
int16_t RunRoofGen(const Coord* points, const int32_t* contourEnds, int32_t nPoints, int32_t nContours,
                   int32_t nLevels, const double* heights, const double* slopes, double overhang,
                   int16_t eaveCut, RoofGenResult* out) {
  if (out == nullptr) return -1111;
  if (nLevels < 1 || points == nullptr || contourEnds == nullptr || heights == nullptr || slopes == nullptr ||
      nContours < 1 || nPoints < 4 || nPoints > kRoofMaxPoints || nContours > nPoints)
    return -1111;
  // Contour ends, values and extent: the polygon may come from a file.
  if (contourEnds[0] != 0 || contourEnds[nContours] > nPoints) return -1111;
  // At least three corners and the closing point; this also forces the ends to rise, so the later
  // indexes stay within the points.
  for (int32_t k = 1; k <= nContours; ++k)
    if (contourEnds[k] - contourEnds[k - 1] < 4) return -1111;
  double minX = points[1].x, maxX = minX, minY = points[1].y, maxY = minY;
  for (int32_t i = 1; i <= contourEnds[nContours]; ++i) {
    if (!Finite(points[i].x) || !Finite(points[i].y)) return -1111;
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  if (std::min(maxX - minX, maxY - minY) < 1e-9) return -1111;
  if (!Finite(overhang)) return -1111;
  for (int32_t k = 0; k < nLevels; ++k)
    if (!Finite(heights[k]) || !Finite(slopes[k]) || slopes[k] < 0.0 || slopes[k] >= 90.0) return -1111;

  Gen g;
  g.nLevels = nLevels;
  g.heights = heights;
  g.slopes = slopes;
  g.out = out;
  EdgeSet edges;
  try {
    g.planeAngles.assign(static_cast<size_t>(nLevels) + 3, 0.0);
    edges.resize(static_cast<size_t>(nPoints) + 1);
  } catch (const std::bad_alloc&) {
    return -1111;
  }
  const int32_t count = InitRoofEdges(points, contourEnds, nPoints, nContours, edges.data());
  edges.resize(static_cast<size_t>(count));
  if (count < 3) return -1111;
  // Grows with the vertices and levels; going beyond it sets stopped, which is not an error.
  g.depthCap = 4 * count + 4 * nLevels + 16;

  double height = heights[0];
  const double slope0 = slopes[0];
  const double t = std::tan(slope0 * kRoofDegToRad);
  // For a slope of 30 degrees an eaveCut of 0 gives 120, 2 gives 30 and other values 90.
  g.planeAngles[0] = eaveCut == 0 ? slope0 + 90.0 : eaveCut == 2 ? slope0 : 90.0;
  double limit;
  if (nLevels > 1) {
    g.planeAngles[1] = (slopes[1] - slope0) / 2.0 + 90.0;
    limit = heights[1];
  } else {
    g.planeAngles[1] = 90.0 - slope0;
    limit = kRoofNoLimit;
  }
  if (overhang > 0.0) {
    RoofDirections(edges);
    // Moves the outline out and down before the first step: an overhang of 0.5 at 45 degrees
    // lowers the start by 0.5. Holes narrow at the same time, so the result is checked before it
    // is committed.
    RoofMove(edges, -overhang, t);
    if (!RoofPolyValid(edges)) return -1111;
    height -= overhang * t;
    RoofCommit(edges);
    RoofClean(edges, 1e-10);
    if (LiveCount(edges) < 3) return -1111;
  }
  const int r = RoofStep(edges, t, limit, &height);
  if (r >= 0) {
    RoofEmit(g, edges, 0, 0);
    if (r > 0) RoofRecurse(g, true, edges, 0, slope0, height, limit, 0);
  }
  // On an error the pieces already made are cleared, so the caller gets no partial roof.
  if (g.err != 0) {
    ClearRoofGenResult(out);
    return -1111;
  }
  const int32_t n = out->pieces.count;
  if (n > 1) {
    // The sort works on a raw pointer into the block, which must not move until the state is
    // restored.
    const tb::SignedByte state = LockHdlState(out->pieces.hdl);
    RoofPiece* first = reinterpret_cast<RoofPiece*>(DynArrItemPtr(&out->pieces, 1));
    std::stable_sort(first, first + n, PieceLess);
    RestoreHdlState(out->pieces.hdl, state);
  }
  return 0;
}

int16_t GenRoofPlanes(const Coord* points, const int32_t* contourEnds, int32_t nPoints, int32_t nContours,
                      int32_t nLevels, const double* heights, const double* slopes, double perpThick,
                      double overhang, int16_t eaveCut) {
  (void)perpThick;
  if (nLevels < 1) return -1111;
  RoofGenResult res{};
  if (InitDynArr(&res.pieces, kToolGrowStep, static_cast<int32_t>(sizeof(RoofPiece))) != 0) return -1111;
  if (InitDynArr(&res.flats, kToolGrowStep, static_cast<int32_t>(sizeof(RoofFlatPiece))) != 0) {
    FreeDynArr(&res.pieces);
    return -1111;
  }
  int16_t err = RunRoofGen(points, contourEnds, nPoints, nContours, nLevels, heights, slopes, overhang, eaveCut, &res);
  if (err == 0) {
    MakeRoofPlanes(&res.pieces, points, heights[0], nPoints, kTol);
    MakeFlatRoofPlanes(&res.flats, heights[0]);
  }
  // Runs after success and failure alike. The flat pieces are released while their array still
  // exists, because the array holds their handles.
  FreeFlatPieces(&res.flats);
  FreeDynArr(&res.flats);
  FreeDynArr(&res.pieces);
  return err;
}
