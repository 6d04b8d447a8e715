/*
 * Cleans a polygon whose contours cross or overlap themselves and gives back the outline of its
 * filled area. CleanPolySelfInters runs the steps in a fixed order on one PolyWork:
 * CollectPolyInters splits the edges at their crossings, MarkKeptEdges sets the retain mark of the
 * pieces that border the outside, ResolveCoincidentEdges settles pieces lying on one another, and
 * TraceKeptContours joins the marked pieces into new contours, using up the marks. Vertices and
 * contours count from 1, slot 0 being a filler; an edge has the number of its begin vertex, so a
 * contour's closing vertex has no edge. Optional maps carry vertex numbers through the steps.
 */
#include "tools/poly_overlap.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_edges.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"

namespace {

constexpr double kNearEnd = 0.0001;   // a crossing this close to an edge's end is the end itself
constexpr double kMinChord = 1e-9;    // shorter edges take part in no crossing
constexpr double kMinKept = 1e-6;     // shorter edges are never kept
constexpr double kSamePos = 1e-6;     // vertices this close are one point of the traced outline
constexpr double kTestFrac = 0.5067084925144828;  // where along an edge its outward ray starts
constexpr double kRayLen = 1e9;

// Shared by the crossing search and the ray test: on, EdgeGrid preselects the edges to intersect;
// off, all live edges are tried. Both ways visit candidates in increasing number.
bool g_useGrid = true;

// Compares x and y separately, so the tolerance is a square around the point and not a circle; a
// difference equal to tol is already too far.
bool Near(const Coord& a, const Coord& b, double tol) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// One edge (straight or curved) as the intersection routines take it.
struct EdgeGeo {
  // The chord, filled for straight and curved edges alike; arc and ang hold values only when isArc
  // is set.
  LineSeg seg;
  bool isArc = false;
  // Signed sweep in radians, positive counter-clockwise.
  double ang = 0.0;
  ElemEdge arc{};
};

// When no centre can be calculated for the angle, the edge stays a straight one along its chord.
EdgeGeo MakeEdge(const Coord& b, const Coord& e, double ang) {
  EdgeGeo g;
  g.seg.beg = b;
  g.seg.end = e;
  Coord centre;
  if (ang != 0.0 && CalcArcCenter(&b, &e, ang, &centre)) {
    g.isArc = true;
    g.ang = ang;
    g.arc.centre = centre;
    g.arc.begPt = b;
    g.arc.endPt = e;
    g.arc.radius = DistCoord(&centre, &b);
    g.arc.clockwise = ang < 0.0 ? 1 : 0;
  }
  return g;
}

// The chord's box alone would miss the bulge of an arc, and the grid would then overlook crossings
// there.
Box EdgeBox(const EdgeGeo& g) {
  Box box;
  LineSegBox(&g.seg, &box);
  if (g.isArc) WidenBoxByArc(&box, g.seg.beg, g.seg.end, g.ang);
  return box;
}

// The crossing points of two edges (0..2).
int CrossEdges(const EdgeGeo& a, const EdgeGeo& b, Coord out[2]) {
  if (!a.isArc && !b.isArc) {
    return SegSegInters(&a.seg, &b.seg, &out[0]) ? 1 : 0;
  }
  LineSeg two;
  int bits;
  if (a.isArc && b.isArc) bits = ArcArcInters(&a.arc, &b.arc, &two);
  else if (a.isArc) bits = SegArcInters(&a.arc, &b.seg, &two);
  else bits = SegArcInters(&b.arc, &a.seg, &two);
  int n = 0;
  // The bits say which of the two points is valid, and the second can be valid alone, so the
  // results are packed to the front of out.
  if (bits & 1) out[n++] = two.beg;
  if (bits & 2) out[n++] = two.end;
  return n;
}

// The sweep from the arc's begin to pt in the arc's running sense, signed like the arc.
double ArcParam(const EdgeGeo& g, const Coord& pt) {
  // The result lies within one full turn. For a clockwise arc with a0 = 0.2 and a1 = 6.0, s is
  // -5.8, becomes 0.483 after adding a full turn, and is returned as -0.483.
  double a0 = CalcAng(&g.arc.centre, &g.seg.beg);
  double a1 = CalcAng(&g.arc.centre, &pt);
  double s = g.ang > 0.0 ? a1 - a0 : a0 - a1;
  while (s < 0.0) s += kTwoPi;
  while (s >= kTwoPi) s -= kTwoPi;
  return g.ang > 0.0 ? s : -s;
}

Coord PointOnEdge(const EdgeGeo& g, double frac) {
  if (!g.isArc) {
    return {g.seg.beg.x + (g.seg.end.x - g.seg.beg.x) * frac, g.seg.beg.y + (g.seg.end.y - g.seg.beg.y) * frac};
  }
  // Turns the radius vector of the begin point about the centre by the given part of the sweep;
  // the sign of ang gives the direction.
  double t = g.ang * frac;
  double c = std::cos(t), s = std::sin(t);
  double dx = g.seg.beg.x - g.arc.centre.x, dy = g.seg.beg.y - g.arc.centre.y;
  return {g.arc.centre.x + dx * c - dy * s, g.arc.centre.y + dx * s + dy * c};
}

// The search needs ends in increasing order. ends[0] = 0 is skipped because it closes no contour.
bool IsContourEnd(const std::vector<int32_t>& ends, int32_t v) {
  return std::binary_search(ends.begin() + 1, ends.end(), v);
}

// Contour of vertex v (1-based) in an ends table.
int32_t ContourOf(const std::vector<int32_t>& ends, int32_t v) {
  // A closing vertex still belongs to its own contour: with ends {0, 5, 9}, vertex 5 gives 1 and
  // vertex 6 gives 2.
  auto it = std::lower_bound(ends.begin() + 1, ends.end(), v);
  return static_cast<int32_t>(it - ends.begin());
}


// A uniform grid over the boxes of a polygon's edges: each cell lists the edges whose box (widened
// a little beyond every tolerance of the intersection routines) touches it. Queries return each
// edge once, in increasing number.
class EdgeGrid {
 public:
  void Build(const std::vector<Box>& boxes, const std::vector<uint8_t>& live) {
    boxes_ = &boxes;
    live_ = &live;
    // Starts inside out so that the first live box sets all four sides.
    bounds_ = {1e300, 1e300, -1e300, -1e300};
    int32_t count = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
      if (!live[i]) continue;
      ++count;
      bounds_.xMin = std::min(bounds_.xMin, boxes[i].xMin);
      bounds_.yMin = std::min(bounds_.yMin, boxes[i].yMin);
      bounds_.xMax = std::max(bounds_.xMax, boxes[i].xMax);
      bounds_.yMax = std::max(bounds_.yMax, boxes[i].yMax);
    }
    stamp_.assign(boxes.size(), 0);
    // nx_ = 0 marks an empty grid. The queries test it first, because start_ is not built and the
    // clamps in ColOf and RowOf need at least one cell.
    if (count == 0) {
      nx_ = ny_ = 0;
      return;
    }
    // The padding also gives width and height to a polygon whose edges all lie on one horizontal
    // or vertical line, so the cell size below does not become zero.
    bounds_.xMin -= kPad;
    bounds_.yMin -= kPad;
    bounds_.xMax += kPad;
    bounds_.yMax += kPad;
    double w = bounds_.xMax - bounds_.xMin, h = bounds_.yMax - bounds_.yMin;
    // Aims at about one cell per live edge: 400 edges in a 100 by 100 box give cells of side 5,
    // about 20 by 20 of them. The cap of 1024 per direction bounds the memory for long, thin
    // outlines.
    double cell = std::sqrt(w * h / count);
    if (!(cell > 0.0)) cell = std::max(w, h);
    nx_ = static_cast<int32_t>(std::clamp(std::ceil(w / cell), 1.0, 1024.0));
    ny_ = static_cast<int32_t>(std::clamp(std::ceil(h / cell), 1.0, 1024.0));
    cw_ = w / nx_;
    ch_ = h / ny_;
    // The edges of cell c stand in items_ from start_[c] up to, but not including, start_[c + 1];
    // hence one entry more than there are cells.
    start_.assign(static_cast<size_t>(nx_) * ny_ + 1, 0);
    // Two passes: count per cell, then fill.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int32_t> fill;
      if (pass == 1) {
        // The first pass counted cell c in slot c + 1, so running sums turn counts into begin
        // positions: counts 2, 0, 3 become 0, 2, 2, 5. fill is a copy that moves on while writing,
        // leaving start_ intact.
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.assign(static_cast<size_t>(start_.back()), 0);
        fill.assign(start_.begin(), start_.end() - 1);
      }
      for (size_t i = 1; i < boxes.size(); ++i) {
        if (!live[i]) continue;
        int32_t x0, y0, x1, y1;
        CellRange(boxes[i], &x0, &y0, &x1, &y1);
        for (int32_t y = y0; y <= y1; ++y) {
          for (int32_t x = x0; x <= x1; ++x) {
            size_t c = static_cast<size_t>(y) * nx_ + x;
            if (pass == 0) ++start_[c + 1];
            else items_[fill[c]++] = static_cast<int32_t>(i);
          }
        }
      }
    }
  }

  void QueryBox(const Box& box, std::vector<int32_t>* out) {
    out->clear();
    if (nx_ == 0) return;
    // A new tick makes the stamps of earlier queries stale, which saves clearing stamp_ for every
    // query.
    ++tick_;
    int32_t x0, y0, x1, y1;
    CellRange(box, &x0, &y0, &x1, &y1);
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) TakeCell(x, y, out);
    }
    // Cells deliver edges in cell order. Sorting restores the order of a plain loop over all
    // edges, on which crossings at equal distance depend in CollectPolyInters.
    std::sort(out->begin(), out->end());
  }

  // Of the direction n and the eight compass directions within 60 degrees of it, the one in which a
  // ray from p leaves the grid's box soonest.
  Coord ShortestExit(const Coord& p, const Coord& n) const {
    Coord best = n;
    if (nx_ == 0) return best;
    double bestLen = ExitLen(p, n);
    constexpr double r = 0.70710678118654752;
    const Coord dirs[8] = {{1, 0}, {r, r}, {0, 1}, {-r, r}, {-1, 0}, {-r, -r}, {0, -1}, {r, -r}};
    for (const Coord& d : dirs) {
      // For unit vectors the product is the cosine of the angle between them, and 0.5 is 60
      // degrees. The limit keeps the ray on the same side of the edge as n.
      if (d.x * n.x + d.y * n.y < 0.5) continue;
      double len = ExitLen(p, d);
      if (len < bestLen) {
        bestLen = len;
        best = d;
      }
    }
    return best;
  }

  // The edges whose cells the segment from a to b passes.
  void QuerySeg(const Coord& a, const Coord& b, std::vector<int32_t>* out) {
    out->clear();
    if (nx_ == 0) return;
    ++tick_;
    // Clip the segment to the grid (Liang-Barsky).
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Each call cuts the range t0..t1 by one side of the box: p below 0 means the segment enters
    // there and raises t0, p above 0 means it leaves and lowers t1. With p = 0 it runs parallel to
    // the side and passes only when it is not outside.
    auto clip = [&](double p, double q) {
      if (p == 0.0) return q >= 0.0;
      double r = q / p;
      if (p < 0.0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    if (!clip(-dx, a.x - bounds_.xMin) || !clip(dx, bounds_.xMax - a.x) || !clip(-dy, a.y - bounds_.yMin) ||
        !clip(dy, bounds_.yMax - a.y)) {
      return;
    }
    Coord p0{a.x + dx * t0, a.y + dy * t0}, p1{a.x + dx * t1, a.y + dy * t1};
    // The columns are walked from left to right, so the clipped ends must be in that order.
    if (p0.x > p1.x) std::swap(p0, p1);
    // Widening by kPad takes in the neighbouring column when the segment runs along a cell border,
    // where rounding could put an edge on either side.
    int32_t cx0 = ColOf(p0.x - kPad), cx1 = ColOf(p1.x + kPad);
    for (int32_t cx = cx0; cx <= cx1; ++cx) {
      // The segment's y range over this column (the whole column clamped to the segment).
      double xa = std::max(p0.x, bounds_.xMin + cx * cw_), xb = std::min(p1.x, bounds_.xMin + (cx + 1) * cw_);
      double ya, yb;
      // A vertical segment has no slope to divide by; its whole y range then counts for the
      // columns taken.
      if (p1.x - p0.x > 0.0) {
        double s = (p1.y - p0.y) / (p1.x - p0.x);
        ya = p0.y + s * (std::max(xa, p0.x) - p0.x);
        yb = p0.y + s * (std::min(std::max(xb, xa), p1.x) - p0.x);
      } else {
        ya = p0.y;
        yb = p1.y;
      }
      if (ya > yb) std::swap(ya, yb);
      int32_t cy0 = RowOf(ya - kPad), cy1 = RowOf(yb + kPad);
      for (int32_t cy = cy0; cy <= cy1; ++cy) TakeCell(cx, cy, out);
    }
    std::sort(out->begin(), out->end());
  }

 private:
  static constexpr double kPad = 0.001;

  // Distance along d to the nearest side of the box ahead of p. A zero component cannot reach its
  // sides and is left out; a p already beyond a side gives 0.
  double ExitLen(const Coord& p, const Coord& d) const {
    double len = 1e300;
    if (d.x > 0) len = std::min(len, (bounds_.xMax - p.x) / d.x);
    if (d.x < 0) len = std::min(len, (bounds_.xMin - p.x) / d.x);
    if (d.y > 0) len = std::min(len, (bounds_.yMax - p.y) / d.y);
    if (d.y < 0) len = std::min(len, (bounds_.yMin - p.y) / d.y);
    return std::max(len, 0.0);
  }
  // Positions outside the box fall into the border columns, so the results can be used as indexes
  // without a check. nx_ must be at least 1.
  int32_t ColOf(double x) const {
    return static_cast<int32_t>(std::clamp(std::floor((x - bounds_.xMin) / cw_), 0.0, nx_ - 1.0));
  }
  int32_t RowOf(double y) const {
    return static_cast<int32_t>(std::clamp(std::floor((y - bounds_.yMin) / ch_), 0.0, ny_ - 1.0));
  }
  void CellRange(const Box& b, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) const {
    *x0 = ColOf(b.xMin - kPad);
    *x1 = ColOf(b.xMax + kPad);
    *y0 = RowOf(b.yMin - kPad);
    *y1 = RowOf(b.yMax + kPad);
  }
  void TakeCell(int32_t x, int32_t y, std::vector<int32_t>* out) {
    size_t c = static_cast<size_t>(y) * nx_ + x;
    for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
      int32_t e = items_[k];
      // An edge is listed in every cell its box touches; the stamp lets it into the result once
      // per query.
      if (stamp_[e] != tick_) {
        stamp_[e] = tick_;
        out->push_back(e);
      }
    }
  }

  const std::vector<Box>* boxes_ = nullptr;
  const std::vector<uint8_t>* live_ = nullptr;
  Box bounds_{};
  int32_t nx_ = 0, ny_ = 0;
  double cw_ = 1.0, ch_ = 1.0;
  std::vector<int32_t> start_, items_;
  std::vector<uint32_t> stamp_;
  uint32_t tick_ = 0;
};

// A crossing as seen from one edge. param is the distance from the begin point on a straight edge
// and the signed sweep from it on an arc.
struct Crossing {
  int32_t edge;
  double param;
  Coord pt;
};

// Vertices sorted by x for the lookups by position.
class PosIndex {
 public:
  // Holds a reference to the vertices: they must outlive the index, and neither their number nor
  // their positions may change while it is in use. Changing the retain marks does no harm.
  explicit PosIndex(const std::vector<PolyWorkRec>& v) : v_(v) {
    for (int32_t i = 1; i < static_cast<int32_t>(v.size()); ++i) order_.push_back(i);
    std::sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) { return v[a].pos.x < v[b].pos.x; });
  }
  // The vertices within kSamePos of p, in increasing number.
  void Find(const Coord& p, std::vector<int32_t>* out) const {
    out->clear();
    // Sorting by x alone narrows the search to a strip of width 2 * kSamePos; Near then checks y
    // within it.
    auto lo = std::lower_bound(order_.begin(), order_.end(), p.x - kSamePos,
                               [&](int32_t i, double x) { return v_[i].pos.x < x; });
    for (auto it = lo; it != order_.end() && v_[*it].pos.x <= p.x + kSamePos; ++it) {
      if (Near(v_[*it].pos, p, kSamePos)) out->push_back(*it);
    }
    std::sort(out->begin(), out->end());
  }

 private:
  const std::vector<PolyWorkRec>& v_;
  std::vector<int32_t> order_;
};

// The result is indexed by begin vertex. Slot 0 and the slots of closing vertices stay default
// edges and must be skipped by the user.
std::vector<EdgeGeo> WorkEdges(const PolyWork& w) {
  int32_t n = static_cast<int32_t>(w.v.size()) - 1;
  std::vector<EdgeGeo> edges(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i < n; ++i) {
    if (IsContourEnd(w.ends, i)) continue;
    edges[i] = MakeEdge(w.v[i].pos, w.v[i + 1].pos, w.arcAng[i]);
  }
  return edges;
}


// The outward ray test of the work polygon's edges, with the edges and their grid made once.
class KeptTester {
 public:
  // The geometry is taken over once, so MarkKeptEdges can write retain marks into the same work
  // polygon while it tests.
  explicit KeptTester(const PolyWork& w) : w_(w), edges_(WorkEdges(w)) {
    boxes_.resize(edges_.size());
    live_.assign(edges_.size(), 0);
    for (size_t i = 1; i < edges_.size(); ++i) {
      if (IsContourEnd(w.ends, static_cast<int32_t>(i))) continue;
      live_[i] = 1;
      boxes_[i] = EdgeBox(edges_[i]);
    }
    grid_.Build(boxes_, live_);
  }

  bool Kept(int32_t a, bool outward) {
    const EdgeGeo& e = edges_[a];
    if (DistCoord(&e.seg.beg, &e.seg.end) < kMinKept) return false;
    const int32_t c = ContourOf(w_.ends, a);
    // With the flag that MarkKeptEdges passes, the first contour is run clockwise and a hole
    // counter-clockwise, so that left of the edge lies the side meant to be empty. In a
    // counter-clockwise square the bottom edge (1, 0) turns to (-1, 0), and its ray points down,
    // away from the square.
    const bool reverse = c == 1 ? outward : !outward;
    Coord d;
    UnitVect(&d, e.seg.end.x - e.seg.beg.x, e.seg.end.y - e.seg.beg.y);
    if (reverse) d = {-d.x, -d.y};
    Coord nrm;
    PerpVect(&nrm, d);
    // Starting slightly off the middle keeps the ray from meeting a vertex that stands exactly
    // opposite: on an edge from x = 0 to 10 it starts at 5.067 and passes beside a corner at x =
    // 5.
    const Coord t = PointOnEdge(e, kTestFrac);
    // Every ray that leaves the edge to its left side meets the outline an odd or an even number of
    // times alike (but where it runs through a vertex). Of the normal and the compass directions
    // within 60 degrees of it the ray takes the one that leaves the outline's box soonest: a ray
    // along the back of a comb would meet every tooth.
    const Coord dir = grid_.ShortestExit(t, nrm);
    LineSeg ray{t, {t.x + dir.x * kRayLen, t.y + dir.y * kRayLen}};
    int32_t count = 0;
    auto cut = [&](int32_t m) {
      const EdgeGeo& g = edges_[m];
      Coord pts[2];
      int k;
      double tol;
      if (g.isArc) {
        LineSeg two;
        int bits = SegArcInters(&g.arc, &ray, &two);
        k = 0;
        if (bits & 1) pts[k++] = two.beg;
        if (bits & 2) pts[k++] = two.end;
        tol = kNearEnd;
      } else {
        k = SegSegInters(&g.seg, &ray, &pts[0]) ? 1 : 0;
        tol = kSamePos;
      }
      for (int i = 0; i < k; ++i) {
        // The ray begins on the tested edge, so a hit at its start is that edge itself, or one
        // lying on it, and is no crossing.
        if (DistCoord(&pts[i], &t) < tol) continue;
        bool atEnd = EqualCoord(&pts[i], &g.seg.beg) || EqualCoord(&pts[i], &g.seg.end);
        // Counts in halves: a ray through a vertex hits both edges that meet there, and 1 + 1
        // makes the same 2 as one hit inside an edge.
        count += atEnd ? 1 : 2;
      }
    };
    if (g_useGrid) {
      grid_.QuerySeg(ray.beg, ray.end, &cand_);
      for (int32_t m : cand_) cut(m);
    } else {
      for (size_t m = 1; m < edges_.size(); ++m) {
        if (live_[m]) cut(static_cast<int32_t>(m));
      }
    }
    // An even number of crossings means that the ray started outside the filled area, so the edge
    // is a true border. A count of 2 is one crossing: that side is covered by another part, and
    // the edge is dropped.
    return (count / 2) % 2 == 0;
  }

 private:
  const PolyWork& w_;
  std::vector<EdgeGeo> edges_;
  std::vector<Box> boxes_;
  std::vector<uint8_t> live_;
  EdgeGrid grid_;
  std::vector<int32_t> cand_;
};

// The vertex before v in its contour, along an edge (0 for a contour's first vertex: the edge that
// ends there ends at the closing point).
int32_t PrevOnEdge(const PolyWork& w, int32_t v) {
  if (v <= 1 || IsContourEnd(w.ends, v - 1)) return 0;
  return v - 1;
}

// Needs an i that begins an edge, as it reads vertex i + 1. An arc gives the direction of its
// chord.
Coord EdgeDir(const PolyWork& w, int32_t i) {
  Coord d;
  UnitVect(&d, w.v[i + 1].pos.x - w.v[i].pos.x, w.v[i + 1].pos.y - w.v[i].pos.y);
  // The standard orientation: the first contour counter-clockwise, holes clockwise.
  int32_t c = ContourOf(w.ends, i);
  double area = c < static_cast<int32_t>(w.areas.size()) ? w.areas[c] : 0.0;
  // A contour turning against the standard has its directions reversed, so that the filled side is
  // on the left of the result in either case and directions of different contours can be compared.
  bool against = c == 1 ? !(area > 0.0) : area > 0.0;
  if (against) d = {-d.x, -d.y};
  return d;
}

}  // namespace

// Makes the edges and the grid anew for a single answer; to test many edges, one KeptTester should
// be shared as in MarkKeptEdges.
bool IsEdgeKept(const PolyWork& w, int32_t a, bool outward) {
  KeptTester tester(w);
  return tester.Kept(a, outward);
}

// Overwrites all earlier retain marks, so it has to run before ResolveCoincidentEdges, which
// corrects them.
bool MarkKeptEdges(PolyWork* w) {
  KeptTester tester(*w);
  double kept = 0.0;
  const int32_t n = static_cast<int32_t>(w->v.size()) - 1;
  for (int32_t i = 1; i <= n; ++i) {
    w->v[i].retain = 0;
    if (IsContourEnd(w->ends, i)) continue;
    int32_t c = ContourOf(w->ends, i);
    bool outward = c < static_cast<int32_t>(w->areas.size()) && w->areas[c] > 0.0;
    if (tester.Kept(i, outward)) {
      w->v[i].retain = 1;
      kept += DistCoord(&w->v[i].pos, &w->v[i + 1].pos);
    }
  }
  // A kept edge is at least kMinKept long, so a single one exceeds this limit; false means that
  // nothing of the polygon remains.
  return kept >= kMinChord;
}

// Finds pairs of pieces with the same ends and the same curve, run in the same or in opposite
// order, and leaves at most one of the two marked. Its decision replaces the result of the ray
// test for both pieces.
void ResolveCoincidentEdges(PolyWork* w) {
  const int32_t n = static_cast<int32_t>(w->v.size()) - 1;
  PosIndex index(w->v);
  std::vector<int32_t> same;
  for (int32_t i = 1; i < n; ++i) {
    if (IsContourEnd(w->ends, i)) continue;
    index.Find(w->v[i].pos, &same);
    for (int32_t j : same) {
      // A pair is settled from its lower-numbered edge; without this it would be met a second time
      // from the other side.
      if (j <= i) continue;
      int32_t later = 0;
      if (!IsContourEnd(w->ends, j) && Near(w->v[j + 1].pos, w->v[i + 1].pos, kSamePos) &&
          std::fabs(w->arcAng[j] - w->arcAng[i]) < kNearEnd) {
        later = j;
      } else {
        int32_t pj = PrevOnEdge(*w, j);
        // Edge pj ends at vertex j, so it matches edge i when run backwards. Its angle then has
        // the opposite sign, and the sum of both angles is near 0.
        if (pj > 0 && pj != i && Near(w->v[pj].pos, w->v[i + 1].pos, kSamePos) &&
            std::fabs(w->arcAng[pj] + w->arcAng[i]) < kNearEnd) {
          later = pj;
        }
      }
      if (later == 0) continue;
      w->v[later].retain = 0;
      Coord di = EdgeDir(*w, i), dl = EdgeDir(*w, later);
      // Equal directions have the filled side in common, so one copy stays as the border. Opposite
      // directions have filling on both sides: (1, 0) against (-1, 0) is a seam inside the area,
      // and both go.
      bool doubled = std::fabs(di.x - dl.x) < kSamePos && std::fabs(di.y - dl.y) < kSamePos;
      w->v[i].retain = doubled ? 1 : 0;
    }
  }
}

// Expects work vertex numbers in oldToNew, as CollectPolyInters writes them, and the marks as
// ResolveCoincidentEdges left them. Must run before TraceKeptContours clears the marks.
void MapRemovedVertices(const PolyWork& w, std::vector<int32_t>* oldToNew) {
  const int32_t n = static_cast<int32_t>(w.v.size()) - 1;
  std::vector<int32_t> map(static_cast<size_t>(n) + 1, 0);
  for (int32_t c = 1; c < static_cast<int32_t>(w.ends.size()); ++c) {
    const int32_t first = w.ends[c - 1] + 1, last = w.ends[c];
    for (int32_t i = first; i <= last; ++i) {
      // The edge before a contour's first vertex is the one that ends at the closing vertex: in a
      // contour from 1 to 5, vertex 1 looks at edge 4.
      int32_t l = i == first ? last - 1 : i - 1;
      bool own = i < last && w.v[i].retain != 0;
      bool prev = l >= first && l < last && w.v[l].retain != 0;
      if (own || prev) {
        map[i] = i;
        continue;
      }
      // With neither neighbouring edge kept, the vertex moves to the nearest later begin of a kept
      // piece on the same input edge, then to the nearest earlier one, and becomes 0 when there is
      // none.
      int32_t to = 0;
      // The vertices of one origin are written one after another: the scans end at the run's ends.
      const int32_t origin = w.v[i].origin;
      for (int32_t k = i + 1; k <= n && to == 0 && w.v[k].origin == origin; ++k) {
        if (w.v[k].retain != 0) to = k;
      }
      for (int32_t k = i - 1; k >= 1 && to == 0 && w.v[k].origin == origin; --k) {
        if (w.v[k].retain != 0) to = k;
      }
      map[i] = to;
    }
  }
  // Starts at 1 because slot 0 holds the vertex count and not a vertex number.
  for (size_t v = 1; v < oldToNew->size(); ++v) {
    int32_t k = (*oldToNew)[v];
    (*oldToNew)[v] = k >= 1 && k <= n ? map[k] : 0;
  }
}

// Walks from the lowest marked edge to whatever marked edge touches the place reached, forwards or
// backwards, until none is left there, then looks for the next start. The marks in w are used up,
// so it can run only once per marking.
void TraceKeptContours(PolyWork* w, PolyBufs* out, std::vector<int32_t>* workToNew,
                       std::vector<int32_t>* newToOld) {
  const int32_t n = static_cast<int32_t>(w->v.size()) - 1;
  PosIndex index(w->v);
  std::vector<int32_t> same;
  *out = PolyBufs{};
  workToNew->assign(static_cast<size_t>(n) + 1, 0);
  newToOld->assign(1, 0);
  int32_t scan = 1;
  for (;;) {
    while (scan <= n && w->v[scan].retain == 0) ++scan;
    if (scan > n) break;
    const int32_t firstNew = out->PointCount() + 1;
    Coord pos = w->v[scan].pos;
    for (;;) {
      // Joining goes by position and not by number, since pieces that meet at a crossing belong to
      // different input edges. The lowest-numbered vertex with a marked edge wins.
      index.Find(pos, &same);
      int32_t took = 0, from = 0, next = 0;
      double ang = 0.0;
      for (int32_t l : same) {
        if (w->v[l].retain != 0) {
          took = l;
          from = l;
          next = l + 1;
          ang = w->arcAng[l];
          break;
        }
        int32_t pw = PrevOnEdge(*w, l);
        if (pw > 0 && w->v[pw].retain != 0) {
          took = l;
          from = pw;
          next = pw;
          // The piece is run from its end to its begin, which turns the sense of its arc around.
          ang = -w->arcAng[pw];
          break;
        }
      }
      if (took == 0) break;
      // Clearing the mark keeps a piece from being written twice and guarantees that the walk
      // ends.
      w->v[from].retain = 0;
      out->coords.push_back(w->v[took].pos);
      int32_t k = out->PointCount();
      if ((*workToNew)[took] == 0) (*workToNew)[took] = k;
      newToOld->push_back(w->v[from].origin);
      // Point k + 1 does not exist yet; it is the next point written or the repeated start point
      // below.
      if (ang != 0.0) out->arcs.push_back({k, k + 1, ang});
      pos = w->v[next].pos;
    }
    if (out->PointCount() >= firstNew) {
      // The repeated start point closes the contour and takes the same origin, which keeps
      // newToOld as long as the coordinates.
      out->coords.push_back(out->coords[firstNew]);
      newToOld->push_back((*newToOld)[firstNew]);
      out->ends.push_back(out->PointCount());
    }
  }
  // A work vertex that was not written itself lives on as the new vertex at its place.
  std::vector<int32_t> byPlace;
  for (int32_t k = 1; k <= out->PointCount(); ++k) byPlace.push_back(k);
  std::sort(byPlace.begin(), byPlace.end(),
            [&](int32_t a, int32_t b) { return out->coords[a].x < out->coords[b].x; });
  for (int32_t i = 1; i <= n; ++i) {
    if ((*workToNew)[i] != 0) continue;
    const Coord& p = w->v[i].pos;
    auto lo = std::lower_bound(byPlace.begin(), byPlace.end(), p.x - kSamePos,
                               [&](int32_t k, double x) { return out->coords[k].x < x; });
    // Several new contours can touch this place; the lowest new number is taken, and 0 remains
    // when no new vertex lies here.
    int32_t best = 0;
    for (auto it = lo; it != byPlace.end() && out->coords[*it].x <= p.x + kSamePos; ++it) {
      if (Near(out->coords[*it], p, kSamePos) && (best == 0 || *it < best)) best = *it;
    }
    (*workToNew)[i] = best;
  }
}

// Returns 0 when done, -4 when no edge is kept and -1 when memory runs out. The work is done on
// copies, and bufs is replaced only at the end, so both failures leave it as it was.
int16_t CleanPolySelfInters(PolySubRec* poly, PolyBufs* bufs, bool testOnly, bool wantMap,
                            std::vector<int32_t>* oldToNew, std::vector<int32_t>* newToOld) {
  try {
    PolyWork w;
    std::vector<int32_t> workMap;
    CollectPolyInters(*bufs, &w, wantMap ? &workMap : nullptr);
    if (!MarkKeptEdges(&w)) return -4;
    // The test stops before anything is handed back: it tells only whether some outline would
    // remain.
    if (testOnly) return 0;
    ResolveCoincidentEdges(&w);
    if (wantMap) MapRemovedVertices(w, &workMap);
    PolyBufs result;
    std::vector<int32_t> workToNew, n2o;
    TraceKeptContours(&w, &result, &workToNew, &n2o);
    if (wantMap && oldToNew != nullptr) {
      // Compose: the caller's old vertex -> the input's vertex -> work vertex -> new vertex.
      for (size_t v = 1; v < oldToNew->size(); ++v) {
        int32_t k = (*oldToNew)[v];
        int32_t wk = k >= 1 && k < static_cast<int32_t>(workMap.size()) ? workMap[k] : 0;
        (*oldToNew)[v] = wk >= 1 && wk < static_cast<int32_t>(workToNew.size()) ? workToNew[wk] : 0;
      }
    }
    // The new vertices' origins are the input's vertex numbers.
    if (newToOld != nullptr) *newToOld = std::move(n2o);
    *bufs = std::move(result);
    if (poly != nullptr) {
      poly->pointCount = bufs->PointCount();
      poly->contourCount = bufs->ContourCount();
      poly->arcCount = bufs->ArcCount();
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void SetPolyCleanGrid(bool on) { g_useGrid = on; }

// Signed area per contour, positive for counter-clockwise turning, with slot 0 unused. Contours
// must repeat their start point at the end, or the last edge would be missing.
std::vector<double> ContourAreas(const PolyBufs& p) {
  std::vector<double> areas(p.ends.size(), 0.0);
  std::vector<double> arcOf(p.coords.size(), 0.0);
  for (const PolyArc& a : p.arcs) {
    if (a.begInd >= 1 && a.begInd < p.PointCount()) arcOf[a.begInd] = a.arcAng;
  }
  for (int32_t c = 1; c <= p.ContourCount(); ++c) {
    double sum = 0.0;
    for (int32_t k = p.ends[c - 1] + 2; k <= p.ends[c]; ++k) {
      const Coord& a = p.coords[k - 1];
      const Coord& b = p.coords[k];
      // Trapezoid between the edge and the y axis. For a 10 by 10 square at the origin only the
      // right side counts: (10 + 10) * 10 / 2 = 100.
      sum += (b.x + a.x) * (b.y - a.y) / 2.0;
      double ang = arcOf[k - 1];
      Coord centre;
      if (ang != 0.0 && CalcArcCenter(&a, &b, ang, &centre)) {
        double r = DistCoord(&centre, &b);
        // Adds the segment between chord and arc, with the sign of the angle: a half circle of
        // radius 5 run counter-clockwise adds 25 * pi / 2, about 39.27.
        sum += r * r * (ang - std::sin(ang)) / 2.0;
      }
    }
    areas[c] = sum;
  }
  return areas;
}

bool CollectPolyInters(const PolyBufs& p, PolyWork* w, std::vector<int32_t>* oldToNew) {
  const int32_t n = p.PointCount();
  std::vector<double> arcOf(static_cast<size_t>(n) + 1, 0.0);
  for (const PolyArc& a : p.arcs) {
    if (a.begInd >= 1 && a.begInd < n) arcOf[a.begInd] = a.arcAng;
  }
  std::vector<EdgeGeo> edges(static_cast<size_t>(n) + 1);
  std::vector<uint8_t> live(static_cast<size_t>(n) + 1, 0);
  std::vector<Box> boxes(static_cast<size_t>(n) + 1);
  for (int32_t l = 1; l < n; ++l) {
    if (IsContourEnd(p.ends, l)) continue;
    edges[l] = MakeEdge(p.coords[l], p.coords[l + 1], arcOf[l]);
    // The edge itself remains and is copied to the work polygon, but without live it neither
    // splits others nor gets split.
    if (DistCoord(&p.coords[l], &p.coords[l + 1]) < kMinChord) continue;
    live[l] = 1;
    boxes[l] = EdgeBox(edges[l]);
  }

  std::vector<Crossing> crossings;
  // Records the crossing for edge l only; the pair comes up again with the roles exchanged.
  auto test = [&](int32_t l, int32_t m) {
    Coord pts[2];
    int k = CrossEdges(edges[l], edges[m], pts);
    for (int i = 0; i < k; ++i) {
      // A point at an end of l needs no split there. Where m ends in the middle of l, only l is
      // divided; neighbours meeting in their common vertex give nothing.
      if (Near(pts[i], p.coords[l], kNearEnd) || Near(pts[i], p.coords[l + 1], kNearEnd)) continue;
      double param = edges[l].isArc ? ArcParam(edges[l], pts[i]) : DistCoord(&p.coords[l], &pts[i]);
      crossings.push_back({l, param, pts[i]});
    }
  };
  if (g_useGrid) {
    EdgeGrid grid;
    grid.Build(boxes, live);
    std::vector<int32_t> cand;
    for (int32_t l = 1; l < n; ++l) {
      if (!live[l]) continue;
      grid.QueryBox(boxes[l], &cand);
      for (int32_t m : cand) {
        if (m != l) test(l, m);
      }
    }
  } else {
    for (int32_t l = 1; l < n; ++l) {
      if (!live[l]) continue;
      for (int32_t m = 1; m < n; ++m) {
        if (m != l && live[m]) test(l, m);
      }
    }
  }
  // By edge, then along the edge; crossings at one distance keep the order they were found in.
  std::stable_sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
    if (a.edge != b.edge) return a.edge < b.edge;
    // Magnitudes are compared because the parameters of clockwise arcs are negative and would
    // otherwise sort from the end back.
    return std::fabs(a.param) < std::fabs(b.param);
  });

  w->v.assign(1, PolyWorkRec{});
  w->arcAng.assign(1, 0.0);
  w->ends.assign(1, 0);
  if (oldToNew != nullptr) oldToNew->assign(static_cast<size_t>(n) + 1, 0);
  // One cursor serves all edges, since both the crossings and the loop over v advance by edge
  // number.
  size_t ci = 0;
  for (int32_t c = 1; c <= p.ContourCount(); ++c) {
    const int32_t first = p.ends[c - 1] + 1;
    const int32_t last = p.ends[c];
    for (int32_t v = first; v <= last; ++v) {
      auto cur = [&]() { return static_cast<int32_t>(w->v.size()) - 1; };
      // A vertex on top of the last crossing point is merged with it, and its edge leaves from
      // there. The first vertex is written in any case, so that a contour does not merge with the
      // one before it.
      if (v == first || !Near(p.coords[v], w->v.back().pos, kNearEnd)) {
        w->v.push_back({v, 0.0, 0, p.coords[v]});
        w->arcAng.push_back(0.0);
      }
      if (oldToNew != nullptr) (*oldToNew)[v] = cur();
      if (v == last) break;
      // The edge from v: its crossings in order, an arc split into pieces between them.
      const double full = arcOf[v];
      double lastParam = 0.0;
      while (ci < crossings.size() && crossings[ci].edge < v) ++ci;
      for (; ci < crossings.size() && crossings[ci].edge == v; ++ci) {
        const Crossing& x = crossings[ci];
        // Several edges through one point give the same crossing more than once; it is written
        // once.
        if (Near(x.pt, w->v.back().pos, kNearEnd)) continue;
        // Parameters count from the arc's begin, so a piece gets the difference: a sweep of 1.5
        // crossed at 0.4 and 1.1 gives pieces of 0.4, 0.7 and 0.4, the last set after the loop.
        w->arcAng.back() = full != 0.0 ? x.param - lastParam : 0.0;
        lastParam = full != 0.0 ? x.param : 0.0;
        w->v.push_back({v, x.param, 0, x.pt});
        w->arcAng.push_back(0.0);
      }
      w->arcAng.back() = full != 0.0 ? full - lastParam : 0.0;
    }
    w->ends.push_back(static_cast<int32_t>(w->v.size()) - 1);
    w->arcAng.back() = 0.0;
  }
  if (oldToNew != nullptr) (*oldToNew)[0] = n;
  // Taken from the input contours, whose numbers the work contours share; the sign tells
  // MarkKeptEdges and EdgeDir how each contour turns.
  w->areas = ContourAreas(p);
  return true;
}

