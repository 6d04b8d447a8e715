#include "geom/poly_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "base/dyn_arrays.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/poly_tests.h"

// How an operation runs:
//  1. Load: B's contours, then A's (or the one polygon to normalise), into the working arrays:
//     repeated points dropped, outlines counter-clockwise and holes clockwise, each contour linked
//     into a ring by the vertices' next fields.
//  2. Crossing search: the edges sorted by the left side of their boxes are swept from left to
//     right, and only edges whose boxes meet are tested (CrossEdges). A proper crossing, a vertex on
//     another edge, and vertices that coincide become shared nodes: the touching or crossing vertex
//     is inserted into the edge it lies on. Insertion goes edge by edge in the order of the points
//     along the edge, so the numbering of the inserted vertices depends only on what was found,
//     not on the order of the search.
//  3. Classification: the winding number of each polygon on the right of every edge is computed
//     for one edge per contour and carried along the contour; it changes only at nodes where
//     other edges meet, by the edges lying between the incoming and the outgoing edge.
//  4. An edge (or a set of coinciding edges) is a result edge where the wanted region (A or B,
//     A and B, A and not B) lies on one side and not on the other. The relation comes from the
//     regions met on both sides of all edges.
//  5. The result edges are linked from node to node into closed walks (taking the sharpest left
//     turn where several leave a node), split where a walk passes a node twice, stripped of
//     collinear vertices, and nested: counter-clockwise walks are outlines, clockwise ones holes
//     of the smallest outline around them. Nothing is written before everything is built, so a
//     memory failure writes nothing.

namespace {

struct PolyWorkContour {
  int16_t flags;
  int16_t spare;
  int32_t first;
  int32_t last;
  int32_t spare2;
  double xMin;
  double xMax;
  double yMin;
  double yMax;
};
static_assert(sizeof(PolyWorkContour) == 48);

constexpr int16_t kContourFirstA = 0x10;
constexpr int16_t kContourOtherA = 0x20;
constexpr int16_t kContourFirstB = 0x40;
constexpr int16_t kContourOtherB = 0x80;

constexpr int32_t kGrowStep = 30;
constexpr int16_t kMemFull = -108;
constexpr int16_t kLoadFailed = 1;
constexpr int16_t kPresetCross = 99;  // relation mode met a proper crossing of A and B

DynArr gVerts{};
DynArr gContours{};
double gEps = 0.0001;
double gMinLen = 0.00001;
double gFineEps = 0.00001;
double gShortInv = 50.0;
int16_t gOpCode = 0;
int16_t gPresetRelation = -1;
bool gRetainFirst = false;
bool gShortEdge = false;
// B as loaded by the last two-polygon operation: its contours and vertices stay at the start of
// the working arrays.
int32_t gRetainedContours = 0;
int32_t gRetainedVerts = 0;
bool gRetainedShort = false;
PolySource gRetainedSrc{};
PolyDesc gRetainedDesc{};

PolyWorkVertex* Verts() { return reinterpret_cast<PolyWorkVertex*>(*gVerts.hdl); }
PolyWorkContour* Contours() { return reinterpret_cast<PolyWorkContour*>(*gContours.hdl); }

void FreeArrays() {
  FreeDynArr(&gVerts);
  FreeDynArr(&gContours);
  ClearDynArr(&gVerts);
  ClearDynArr(&gContours);
  gRetainedContours = 0;
  gRetainedVerts = 0;
}

int16_t CreateArrays() {
  FreeArrays();
  if (InitDynArr(&gVerts, kGrowStep, sizeof(PolyWorkVertex)) != 0 ||
      InitDynArr(&gContours, kGrowStep, sizeof(PolyWorkContour)) != 0) {
    FreeArrays();
    return kMemFull;
  }
  return 0;
}

// Room for count elements; grows by doubling so that loading stays linear.
bool Reserve(DynArr* a, int64_t count) {
  if (count < a->capacity) return true;
  if (count > (int64_t{1} << 28)) return false;
  const int64_t want = std::max<int64_t>(count + kGrowStep, int64_t{a->capacity} * 2);
  return SetDynArrSize(a, -1, static_cast<int32_t>(want)) == 0;
}

bool BoxesApart(const PolyDesc& a, const PolyDesc& b, double eps) {
  return a.xMax + eps < b.xMin - eps || b.xMax + eps < a.xMin - eps || a.yMax + eps < b.yMin - eps ||
         b.yMax + eps < a.yMin - eps;
}

// ---------------------------------------------------------------------------------------------
// Loading

struct LoadVertex {
  PolyVertex v;
  int32_t index;
};

std::vector<LoadVertex> gLoadBuf;

bool Coincide(const PolyVertex& a, const PolyVertex& b) {
  return !(std::hypot(b.x - a.x, b.y - a.y) > gMinLen);
}

// Appends one contour of the loading buffer. 0, kLoadFailed (an outline without 3 vertices or
// area), or kMemFull; a later contour that is not usable is left out.
int16_t AddContour(bool isFirst, int16_t mark, bool normalize, bool* flipAll) {
  std::vector<LoadVertex>& c = gLoadBuf;
  size_t k = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    if (k > 0 && Coincide(c[k - 1].v, c[i].v)) continue;
    c[k++] = c[i];
  }
  c.resize(k);
  while (c.size() > 1 && Coincide(c.back().v, c.front().v)) c.pop_back();
  if (c.size() < 3) return isFirst ? kLoadFailed : 0;
  double area2 = 0.0;
  for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) area2 += c[j].v.x * c[i].v.y - c[i].v.x * c[j].v.y;
  if (!(std::fabs(area2) > gMinLen * gMinLen)) {
    // No area: a flat contour is not usable; one whose parts cancel (a figure eight) is, so that
    // its crossing is found.
    double far = 0.0;
    const PolyVertex& o = c.front().v;
    size_t fi = 0;
    for (size_t i = 1; i < c.size(); ++i) {
      const double d = std::hypot(c[i].v.x - o.x, c[i].v.y - o.y);
      if (d > far) {
        far = d;
        fi = i;
      }
    }
    double off = 0.0;
    for (size_t i = 1; i < c.size() && far > 0.0; ++i) {
      const PolyVertex& f = c[fi].v;
      off = std::fmax(off, std::fabs((f.x - o.x) * (c[i].v.y - o.y) - (f.y - o.y) * (c[i].v.x - o.x)) / far);
    }
    if (!(off > gMinLen)) return isFirst ? kLoadFailed : 0;
  }
  const bool ccw = area2 > 0.0;
  bool wantCcw;
  if (!normalize) {
    wantCcw = isFirst;
  } else if (isFirst) {
    *flipAll = !ccw;
    wantCcw = true;
  } else {
    const bool hole = (c.front().v.flags & kPolyVertHoleStart) != 0;
    wantCcw = hole ? false : (ccw != *flipAll);
  }
  const bool reverse = ccw != wantCcw;
  const int32_t n = static_cast<int32_t>(c.size());
  if (!Reserve(&gVerts, int64_t{gVerts.count} + n + 1) || !Reserve(&gContours, int64_t{gContours.count} + 2)) {
    return kMemFull;
  }
  const int32_t base = gVerts.count + 1;
  gVerts.count += n;
  PolyWorkVertex* w = Verts();
  PolyWorkContour box{};
  box.xMin = box.yMin = 1e300;
  box.xMax = box.yMax = -1e300;
  for (int32_t j = 0; j < n; ++j) {
    const LoadVertex& s = c[static_cast<size_t>(reverse ? n - 1 - j : j)];
    PolyWorkVertex& d = w[base + j];
    d.flags = static_cast<int16_t>(s.v.flags & ~(kPolyVertHoleStart | kPolyVertContourEnd));
    d.spare = s.v.spare;
    d.value = s.v.value;
    d.x = s.v.x;
    d.y = s.v.y;
    d.state = static_cast<int16_t>(mark | (isFirst ? kPolyStateFirstContour : 0));
    d.spare2[0] = d.spare2[1] = 0;
    d.origin = s.index;
    d.next = j + 1 < n ? base + j + 1 : base;
    box.xMin = std::fmin(box.xMin, d.x);
    box.xMax = std::fmax(box.xMax, d.x);
    box.yMin = std::fmin(box.yMin, d.y);
    box.yMax = std::fmax(box.yMax, d.y);
  }
  for (int32_t j = 0; j < n; ++j) {
    PolyWorkVertex& d = w[base + j];
    const PolyWorkVertex& e = w[d.next];
    d.invLen = InvEdgeLength(Coord{d.x, d.y}, Coord{e.x, e.y});
    if (d.invLen > gShortInv) {
      gEps = gFineEps;
      gShortEdge = true;
    }
  }
  const bool fromA = (mark & kPolyStateFromA) != 0;
  box.flags = isFirst ? (fromA ? kContourFirstA : kContourFirstB) : (fromA ? kContourOtherA : kContourOtherB);
  box.first = base;
  box.last = base + n - 1;
  Contours()[++gContours.count] = box;
  return 0;
}

// Loads the polygon's contours: 0, kLoadFailed or kMemFull.
int16_t LoadPolyContours(const PolySource& src, int16_t mark, bool normalize) {
  const PolyDesc* d = src.desc;
  if (d == nullptr || src.vertexAt == nullptr || d->last < d->first || int64_t{d->last} - d->first < 2) {
    return kLoadFailed;
  }
  bool flipAll = false, first = true;
  gLoadBuf.clear();
  for (int32_t i = d->first;; ++i) {
    const PolyVertex* v = src.vertexAt(src.ctx, i);
    if (v == nullptr || !std::isfinite(v->x) || !std::isfinite(v->y)) return kLoadFailed;
    gLoadBuf.push_back(LoadVertex{PolyVertexHead(v), i});
    if ((v->flags & kPolyVertContourEnd) != 0 || i == d->last) {
      const int16_t r = AddContour(first, mark, normalize, &flipAll);
      if (r != 0) return r;
      first = false;
      gLoadBuf.clear();
    }
    if (i == d->last) break;
  }
  return 0;
}

// B's retained contours back to the state of loading: rings rebuilt, states reset.
void RestoreRetained() {
  gVerts.count = gRetainedVerts;
  gContours.count = gRetainedContours;
  PolyWorkVertex* w = Verts();
  const PolyWorkContour* cs = Contours();
  for (int32_t c = 1; c <= gRetainedContours; ++c) {
    for (int32_t i = cs[c].first; i <= cs[c].last; ++i) {
      w[i].next = i < cs[c].last ? i + 1 : cs[c].first;
      w[i].state = static_cast<int16_t>(kPolyStateFromB | (c == 1 ? kPolyStateFirstContour : 0));
    }
  }
}

bool SameSource(const PolySource& b) {
  return b.desc == gRetainedSrc.desc && b.vertexAt == gRetainedSrc.vertexAt && b.ctx == gRetainedSrc.ctx &&
         b.desc != nullptr && std::memcmp(b.desc, &gRetainedDesc, sizeof gRetainedDesc) == 0;
}

// ---------------------------------------------------------------------------------------------
// The run of one operation over the loaded contours firstContour..count.

struct Split {
  int32_t edge;  // working vertex the edge starts at
  double t;      // position along the edge
  int32_t join;  // vertex the point belongs to, or -(crossing + 1)
};

struct Ray {
  int32_t node;
  double ang;
  int32_t edge;
  bool out;
};

struct SweepEdge {
  double xMin, xMax, yMin, yMax;
  int32_t v;
};

struct Run {
  int16_t op = 0;
  int32_t firstContour = 1;
  int32_t firstVert = 1;
  int32_t loadedVerts = 0;
  // Union-find over working vertices (index - firstVert).
  std::vector<int32_t> parent;
  std::vector<Coord> crossPts;
  std::vector<Split> splits;
  // Nodes and edges after the crossing search.
  std::vector<int32_t> nodeOf;  // per working vertex (index - firstVert)
  std::vector<Coord> nodePt;
  std::vector<int32_t> deg;
  std::vector<uint8_t> nodePolys;  // bit 0 A, bit 1 B (nodes of degree above 2)
  std::vector<int32_t> ev, eFrom, eTo;
  std::vector<uint8_t> ePoly;
  std::vector<int32_t> contourEdgeStart;  // per involved contour, into the edge list
  std::vector<Ray> rays;
  std::vector<int32_t> rayStart, outRay, inRay;
  std::vector<int32_t> wR;  // 2 per edge: winding of A and B on the edge's right
  std::vector<int32_t> net;  // 2 per edge: net count of A's and B's edges coinciding, along the edge
  std::vector<uint8_t> leader;
  // Result.
  std::vector<int32_t> oFrom, oTo, oSrc;
  struct Loop {
    std::vector<int32_t> src;  // working vertex of each kept point
    std::vector<Coord> pt;
    double area2 = 0.0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int32_t owner = -1;
  };
  std::vector<Loop> loops;
  // Scratch of the steps, kept between operations so that small operations allocate nothing.
  std::vector<SweepEdge> edges;
  std::vector<int32_t> active, crossVertex, start, list, fill, pos, walk, stack, loop, outers, cands;
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  std::vector<Coord> loopPts;
  std::vector<uint8_t> used;
  std::vector<std::vector<int32_t>> holes;

  void Clear() {
    for (auto* v : {&parent, &nodeOf, &deg, &ev, &eFrom, &eTo, &contourEdgeStart, &rayStart, &outRay, &inRay, &wR, &net,
                    &oFrom, &oTo, &oSrc, &active, &crossVertex, &start, &list, &fill, &pos, &walk, &stack, &loop,
                    &outers, &cands}) {
      v->clear();
    }
    for (auto* v : {&nodePolys, &ePoly, &leader, &used}) v->clear();
    crossPts.clear();
    nodePt.clear();
    loopPts.clear();
    splits.clear();
    rays.clear();
    loops.clear();
    edges.clear();
    keyed.clear();
    holes.clear();
  }
};

// The one run's state; one operation at a time.
Run gRun;

int32_t Find(Run& r, int32_t v) {
  int32_t i = v - r.firstVert;
  while (r.parent[static_cast<size_t>(i)] != i) {
    const int32_t p = r.parent[static_cast<size_t>(i)];
    r.parent[static_cast<size_t>(i)] = r.parent[static_cast<size_t>(p)];
    i = p;
  }
  return i + r.firstVert;
}

void Union(Run& r, int32_t a, int32_t b) {
  a = Find(r, a);
  b = Find(r, b);
  if (a == b) return;
  if (a < b) r.parent[static_cast<size_t>(b - r.firstVert)] = a - r.firstVert;
  else r.parent[static_cast<size_t>(a - r.firstVert)] = b - r.firstVert;
}

int PolyOfState(int16_t state) { return (state & kPolyStateFromB) != 0 ? 1 : 0; }

double ParamOn(const PolyWorkVertex& a, const PolyWorkVertex& b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  return len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
}

// Step 2. 0; kPresetCross in relation mode at a proper crossing of A and B; 4 when normalising a polygon
// whose edges cross.
int16_t SplitMutualCrossings(Run& r, bool relationMode) {
  const PolyWorkContour* cs = Contours();
  // Between two polygons only edges that reach into the other polygon's box can meet it; contacts
  // of a polygon with itself elsewhere do not change the result (a touching contour leaves the
  // windings as they are).
  PolyWorkContour box[2];
  for (PolyWorkContour& b : box) {
    b.xMin = b.yMin = 1e300;
    b.xMax = b.yMax = -1e300;
  }
  for (int32_t c = r.firstContour; c <= gContours.count; ++c) {
    PolyWorkContour& b = box[(cs[c].flags & (kContourFirstB | kContourOtherB)) != 0 ? 1 : 0];
    b.xMin = std::fmin(b.xMin, cs[c].xMin - gEps);
    b.xMax = std::fmax(b.xMax, cs[c].xMax + gEps);
    b.yMin = std::fmin(b.yMin, cs[c].yMin - gEps);
    b.yMax = std::fmax(b.yMax, cs[c].yMax + gEps);
  }
  const bool filter = r.op != kPolyOpNormalize;
  std::vector<SweepEdge>& edges = r.edges;
  edges.reserve(static_cast<size_t>(gVerts.count - r.firstVert + 1));
  {
    const PolyWorkVertex* w = Verts();
    for (int32_t c = r.firstContour; c <= gContours.count; ++c) {
      const PolyWorkContour& other = box[(cs[c].flags & (kContourFirstB | kContourOtherB)) != 0 ? 0 : 1];
      for (int32_t i = cs[c].first; i <= cs[c].last; ++i) {
        const PolyWorkVertex& a = w[i];
        const PolyWorkVertex& b = w[a.next];
        const SweepEdge e{std::fmin(a.x, b.x) - gEps, std::fmax(a.x, b.x) + gEps, std::fmin(a.y, b.y) - gEps,
                          std::fmax(a.y, b.y) + gEps, i};
        if (filter && (e.xMax < other.xMin || e.xMin > other.xMax || e.yMax < other.yMin || e.yMin > other.yMax)) {
          continue;
        }
        edges.push_back(e);
      }
    }
  }
  std::sort(edges.begin(), edges.end(), [](const SweepEdge& a, const SweepEdge& b) {
    return a.xMin < b.xMin || (a.xMin == b.xMin && a.v < b.v);
  });
  std::vector<int32_t>& active = r.active;
  const PolyWorkVertex* w = Verts();
  for (size_t k = 0; k < edges.size(); ++k) {
    const SweepEdge& cur = edges[k];
    size_t kept = 0;
    for (size_t j = 0; j < active.size(); ++j) {
      if (edges[static_cast<size_t>(active[j])].xMax >= cur.xMin) active[kept++] = active[j];
    }
    active.resize(kept);
    for (const int32_t j : active) {
      const SweepEdge& o = edges[static_cast<size_t>(j)];
      if (o.yMax < cur.yMin || cur.yMax < o.yMin) continue;
      // p is the edge found earlier in vertex order, so that a pair is tested the same way
      // whatever the sweep's order.
      const int32_t pv = std::min(o.v, cur.v), qv = std::max(o.v, cur.v);
      const PolyWorkVertex& p1 = w[pv];
      const PolyWorkVertex& p2 = w[p1.next];
      const PolyWorkVertex& q1 = w[qv];
      const PolyWorkVertex& q2 = w[q1.next];
      Coord x{};
      const int16_t code = CrossEdges(Coord{p1.x, p1.y}, Coord{p2.x, p2.y}, Coord{q1.x, q1.y}, Coord{q2.x, q2.y}, &x,
                                      p1.invLen, q1.invLen);
      switch (code) {
        case kEdgesCross: {
          const bool mutual = PolyOfState(p1.state) != PolyOfState(q1.state);
          if (r.op == kPolyOpNormalize) return 4;
          if (relationMode && mutual) {
            gPresetRelation = kPolyRelCross;
            return kPresetCross;
          }
          const int32_t id = -static_cast<int32_t>(r.crossPts.size()) - 1;
          r.crossPts.push_back(x);
          r.splits.push_back(Split{pv, ParamOn(p1, p2, x.x, x.y), id});
          r.splits.push_back(Split{qv, ParamOn(q1, q2, x.x, x.y), id});
          break;
        }
        case kEdgesSameStart:
          Union(r, pv, qv);
          break;
        case kEdgesQ1OnP:
          r.splits.push_back(Split{pv, ParamOn(p1, p2, q1.x, q1.y), qv});
          break;
        case kEdgesP1OnQ:
          r.splits.push_back(Split{qv, ParamOn(q1, q2, p1.x, p1.y), pv});
          break;
        case kEdgesBothOn:
          r.splits.push_back(Split{pv, ParamOn(p1, p2, q1.x, q1.y), qv});
          r.splits.push_back(Split{qv, ParamOn(q1, q2, p1.x, p1.y), pv});
          break;
        default:
          break;
      }
    }
    active.push_back(static_cast<int32_t>(k));
  }
  return 0;
}

// Inserts the touching and crossing points into their edges and links coinciding ones. 0 or kMemFull.
int16_t InsertCrossVertices(Run& r) {
  if (r.splits.empty()) return 0;
  std::sort(r.splits.begin(), r.splits.end(), [](const Split& a, const Split& b) {
    return a.edge < b.edge || (a.edge == b.edge && a.t < b.t);
  });
  if (!Reserve(&gVerts, int64_t{gVerts.count} + static_cast<int64_t>(r.splits.size()) + 1)) return kMemFull;
  std::vector<int32_t>& crossVertex = r.crossVertex;
  crossVertex.assign(r.crossPts.size(), 0);
  r.parent.reserve(r.parent.size() + r.splits.size());
  PolyWorkVertex* w = Verts();
  size_t i = 0;
  while (i < r.splits.size()) {
    const int32_t edge = r.splits[i].edge;
    const int32_t endV = w[edge].next;
    int32_t prev = edge;  // last vertex of the edge so far
    while (i < r.splits.size() && r.splits[i].edge == edge) {
      const Split& s = r.splits[i++];
      int32_t target = s.join;
      Coord pt;
      if (target < 0) {
        const size_t id = static_cast<size_t>(-target - 1);
        pt = r.crossPts[id];
        target = crossVertex[id];
      } else {
        pt = Coord{w[target].x, w[target].y};
      }
      const double e2 = gEps * gEps;
      auto near = [&](int32_t v) { return (w[v].x - pt.x) * (w[v].x - pt.x) + (w[v].y - pt.y) * (w[v].y - pt.y) <= e2; };
      int32_t at = 0;
      if (near(prev)) at = prev;
      else if (near(endV)) at = endV;
      if (at == 0) {
        at = ++gVerts.count;
        PolyWorkVertex& nv = w[at];
        nv = w[edge];
        nv.x = pt.x;
        nv.y = pt.y;
        nv.invLen = -1.0;
        nv.state = static_cast<int16_t>((w[edge].state & (kPolyStateFromA | kPolyStateFromB | kPolyStateFirstContour)) |
                                        kPolyStateBoundary);
        nv.next = w[prev].next;
        w[prev].next = at;
        r.parent.push_back(at - r.firstVert);
        prev = at;
      }
      if (target > 0) Union(r, at, target);
      else crossVertex[static_cast<size_t>(-s.join - 1)] = at;
    }
  }
  return 0;
}

// Nodes, the edges of each contour in order, and the rays at nodes where more than two edges meet.
void BuildNodes(Run& r) {
  const PolyWorkVertex* w = Verts();
  const int32_t n = gVerts.count - r.firstVert + 1;
  r.nodeOf.assign(static_cast<size_t>(n), -1);
  for (int32_t v = r.firstVert; v <= gVerts.count; ++v) {
    const int32_t root = Find(r, v);
    int32_t& id = r.nodeOf[static_cast<size_t>(root - r.firstVert)];
    if (id < 0) {
      id = static_cast<int32_t>(r.nodePt.size());
      r.nodePt.push_back(Coord{w[root].x, w[root].y});
    }
    r.nodeOf[static_cast<size_t>(v - r.firstVert)] = id;
  }
  r.deg.assign(r.nodePt.size(), 0);
  const PolyWorkContour* cs = Contours();
  for (int32_t c = r.firstContour; c <= gContours.count; ++c) {
    r.contourEdgeStart.push_back(static_cast<int32_t>(r.ev.size()));
    int32_t v = cs[c].first;
    for (int32_t guard = 0; guard <= n; ++guard) {
      const int32_t nx = w[v].next;
      const int32_t a = r.nodeOf[static_cast<size_t>(v - r.firstVert)], b = r.nodeOf[static_cast<size_t>(nx - r.firstVert)];
      if (a != b) {
        r.ev.push_back(v);
        r.eFrom.push_back(a);
        r.eTo.push_back(b);
        r.ePoly.push_back(static_cast<uint8_t>(PolyOfState(w[v].state)));
        ++r.deg[static_cast<size_t>(a)];
        ++r.deg[static_cast<size_t>(b)];
      }
      v = nx;
      if (v == cs[c].first) break;
    }
  }
  r.contourEdgeStart.push_back(static_cast<int32_t>(r.ev.size()));
  const size_t m = r.ev.size();
  r.outRay.assign(m, -1);
  r.inRay.assign(m, -1);
  r.nodePolys.assign(r.nodePt.size(), 0);
  for (size_t e = 0; e < m; ++e) {
    const int32_t a = r.eFrom[e], b = r.eTo[e];
    const Coord pa = r.nodePt[static_cast<size_t>(a)], pb = r.nodePt[static_cast<size_t>(b)];
    if (r.deg[static_cast<size_t>(a)] > 2) {
      r.rays.push_back(Ray{a, std::atan2(pb.y - pa.y, pb.x - pa.x), static_cast<int32_t>(e), true});
      r.nodePolys[static_cast<size_t>(a)] |= static_cast<uint8_t>(1 << r.ePoly[e]);
    }
    if (r.deg[static_cast<size_t>(b)] > 2) {
      r.rays.push_back(Ray{b, std::atan2(pa.y - pb.y, pa.x - pb.x), static_cast<int32_t>(e), false});
      r.nodePolys[static_cast<size_t>(b)] |= static_cast<uint8_t>(1 << r.ePoly[e]);
    }
  }
  std::sort(r.rays.begin(), r.rays.end(), [](const Ray& a, const Ray& b) {
    return a.node < b.node || (a.node == b.node && (a.ang < b.ang || (a.ang == b.ang && a.edge < b.edge)));
  });
  r.rayStart.assign(r.nodePt.size(), -1);
  for (size_t k = 0; k < r.rays.size(); ++k) {
    const Ray& ray = r.rays[k];
    if (r.rayStart[static_cast<size_t>(ray.node)] < 0) r.rayStart[static_cast<size_t>(ray.node)] = static_cast<int32_t>(k);
    (ray.out ? r.outRay : r.inRay)[static_cast<size_t>(ray.edge)] = static_cast<int32_t>(k);
  }
}

// Winding number of polygon poly's edges about the point.
int32_t Winding(const Run& r, int poly, double px, double py) {
  int32_t w = 0;
  for (size_t e = 0; e < r.ev.size(); ++e) {
    if (r.ePoly[e] != poly) continue;
    const Coord a = r.nodePt[static_cast<size_t>(r.eFrom[e])], b = r.nodePt[static_cast<size_t>(r.eTo[e])];
    const double side = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
    if (a.y <= py) {
      if (b.y > py && side > 0.0) ++w;
    } else if (b.y <= py && side < 0.0) {
      --w;
    }
  }
  return w;
}

// The change of the windings from the right of the edge entering the node at ray posIn to the
// right of the edge leaving it at ray posOut: the rays swept counter-clockwise between them.
void SweepDelta(const Run& r, int32_t node, int32_t posIn, int32_t posOut, int32_t d[2]) {
  const int32_t start = r.rayStart[static_cast<size_t>(node)];
  const int32_t count = r.deg[static_cast<size_t>(node)];
  const double angIn = r.rays[static_cast<size_t>(posIn)].ang, angOut = r.rays[static_cast<size_t>(posOut)].ang;
  auto add = [&](const Ray& ray) {
    if (ray.ang == angIn || ray.ang == angOut) return;
    d[r.ePoly[static_cast<size_t>(ray.edge)]] += ray.out ? 1 : -1;
  };
  if (angIn == angOut) {
    for (int32_t k = 0; k < count; ++k) add(r.rays[static_cast<size_t>(start + k)]);
    return;
  }
  int32_t k = posIn;
  for (int32_t guard = 0; guard < count; ++guard) {
    k = k + 1 < start + count ? k + 1 : start;
    if (k == posOut) break;
    add(r.rays[static_cast<size_t>(k)]);
  }
}

// Step 3: the windings on the right of every edge, and the net counts of coinciding edges.
void ClassifyContours(Run& r) {
  const size_t m = r.ev.size();
  r.wR.assign(2 * m, 0);
  r.net.assign(2 * m, 0);
  r.leader.assign(m, 1);
  for (size_t e = 0; e < m; ++e) r.net[2 * e + r.ePoly[e]] = 1;
  // Coinciding edges join both their ends at nodes of more than two edges.
  std::vector<std::pair<uint64_t, int32_t>>& keyed = r.keyed;
  for (size_t e = 0; e < m; ++e) {
    const int32_t a = r.eFrom[e], b = r.eTo[e];
    if (r.deg[static_cast<size_t>(a)] <= 2 || r.deg[static_cast<size_t>(b)] <= 2) continue;
    const uint64_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    keyed.emplace_back((lo << 32) | hi, static_cast<int32_t>(e));
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    int32_t netLoHi[2] = {0, 0};
    while (j < keyed.size() && keyed[j].first == keyed[i].first) {
      const size_t e = static_cast<size_t>(keyed[j].second);
      netLoHi[r.ePoly[e]] += r.eFrom[e] < r.eTo[e] ? 1 : -1;
      ++j;
    }
    for (size_t k = i; k < j; ++k) {
      const size_t e = static_cast<size_t>(keyed[k].second);
      const int32_t sign = r.eFrom[e] < r.eTo[e] ? 1 : -1;
      r.net[2 * e] = sign * netLoHi[0];
      r.net[2 * e + 1] = sign * netLoHi[1];
      r.leader[e] = k == i ? 1 : 0;
    }
    i = j;
  }
  // Per contour: windings at its longest edge, carried around.
  for (size_t c = 0; c + 1 < r.contourEdgeStart.size(); ++c) {
    const int32_t e0 = r.contourEdgeStart[c], e1 = r.contourEdgeStart[c + 1];
    const int32_t count = e1 - e0;
    if (count <= 0) continue;
    int32_t best = e0;
    double bestLen = -1.0;
    for (int32_t e = e0; e < e1; ++e) {
      const Coord a = r.nodePt[static_cast<size_t>(r.eFrom[static_cast<size_t>(e)])];
      const Coord b = r.nodePt[static_cast<size_t>(r.eTo[static_cast<size_t>(e)])];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      if (len > bestLen) {
        bestLen = len;
        best = e;
      }
    }
    {
      const Coord a = r.nodePt[static_cast<size_t>(r.eFrom[static_cast<size_t>(best)])];
      const Coord b = r.nodePt[static_cast<size_t>(r.eTo[static_cast<size_t>(best)])];
      const double delta = 0.25 * std::fmin(bestLen, gEps);
      const double px = (a.x + b.x) * 0.5 + (b.y - a.y) / bestLen * delta;
      const double py = (a.y + b.y) * 0.5 - (b.x - a.x) / bestLen * delta;
      r.wR[2 * static_cast<size_t>(best)] = Winding(r, 0, px, py);
      r.wR[2 * static_cast<size_t>(best) + 1] = Winding(r, 1, px, py);
    }
    for (int32_t k = 1; k < count; ++k) {
      const size_t prev = static_cast<size_t>(e0 + (best - e0 + k - 1) % count);
      const size_t cur = static_cast<size_t>(e0 + (best - e0 + k) % count);
      int32_t d[2] = {0, 0};
      const int32_t node = r.eFrom[cur];
      if (r.deg[static_cast<size_t>(node)] > 2) SweepDelta(r, node, r.inRay[prev], r.outRay[cur], d);
      r.wR[2 * cur] = r.wR[2 * prev] + d[0];
      r.wR[2 * cur + 1] = r.wR[2 * prev + 1] + d[1];
    }
  }
}

bool Wanted(int16_t op, bool inA, bool inB) {
  switch (op) {
    case kPolyOpUnion: return inA || inB;
    case kPolyOpIntersect: return inA && inB;
    case kPolyOpDifference: return inA && !inB;
    default: return inA;
  }
}

// Steps 4 and 6: the relation from the regions on both sides of the edges.
int16_t DecideRelation(Run& r, bool stopEarly) {
  bool overlap = false, aMinusB = false, bMinusA = false, shared = false, touch = false;
  PolyWorkVertex* w = Verts();
  for (size_t e = 0; e < r.ev.size(); ++e) {
    const bool inAR = r.wR[2 * e] > 0, inBR = r.wR[2 * e + 1] > 0;
    const bool inAL = r.wR[2 * e] + r.net[2 * e] > 0, inBL = r.wR[2 * e + 1] + r.net[2 * e + 1] > 0;
    // The state of the edge's start against the other polygon.
    const int other = 1 - r.ePoly[e];
    const bool otherL = other == 0 ? inAL : inBL, otherR = other == 0 ? inAR : inBR;
    PolyWorkVertex& v = w[r.ev[e]];
    v.state = static_cast<int16_t>((v.state & ~(kPolyStateInside | kPolyStateOutside)) |
                                   (otherL != otherR ? kPolyStateBoundary : (otherL ? kPolyStateInside : kPolyStateOutside)));
    if (!r.leader[e]) continue;
    overlap = overlap || (inAL && inBL) || (inAR && inBR);
    aMinusB = aMinusB || (inAL && !inBL) || (inAR && !inBR);
    bMinusA = bMinusA || (inBL && !inAL) || (inBR && !inAR);
    if (inAL != inAR && inBL != inBR) shared = true;
    if (stopEarly && overlap && aMinusB && bMinusA) return kPolyRelCross;
  }
  for (size_t n = 0; n < r.nodePolys.size() && !touch; ++n) touch = r.nodePolys[n] == 3;
  touch = touch || shared;
  if (!overlap) return touch ? (shared ? kPolyRelShared : kPolyRelTouch) : kPolyRelApart;
  if (!aMinusB && !bMinusA) return kPolyRelSame;
  if (!aMinusB) return kPolyRelAInB;
  if (!bMinusA) return kPolyRelBInA;
  return kPolyRelCross;
}

// Step 5: the result edges.
void CollectResultEdges(Run& r) {
  for (size_t e = 0; e < r.ev.size(); ++e) {
    if (!r.leader[e]) continue;
    const bool inAR = r.wR[2 * e] > 0, inBR = r.wR[2 * e + 1] > 0;
    const bool inAL = r.wR[2 * e] + r.net[2 * e] > 0, inBL = r.wR[2 * e + 1] + r.net[2 * e + 1] > 0;
    const bool left = Wanted(r.op, inAL, inBL), right = Wanted(r.op, inAR, inBR);
    if (left == right) continue;
    const int32_t v = r.ev[e];
    if (left) {
      r.oFrom.push_back(r.eFrom[e]);
      r.oTo.push_back(r.eTo[e]);
      r.oSrc.push_back(v);
    } else {
      r.oFrom.push_back(r.eTo[e]);
      r.oTo.push_back(r.eFrom[e]);
      r.oSrc.push_back(Verts()[v].next);
    }
  }
}

double Angle(const Coord& from, const Coord& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// Turns the walk's points into a loop without collinear points (EmitContour's rule): a point is
// dropped when the step from the last kept point is shorter than PolyMinLen in x and y, or when the
// direction from the last kept point and the direction to the next point differ by less than
// PolyEps. Starts at a corner, so that the first point is never one to drop.
void AddLoop(Run& r, const std::vector<int32_t>& edges) {
  const size_t n = edges.size();
  if (n < 3) return;
  std::vector<Coord>& p = r.loopPts;
  p.resize(n);
  for (size_t k = 0; k < n; ++k) p[k] = r.nodePt[static_cast<size_t>(r.oFrom[static_cast<size_t>(edges[k])])];
  auto turn = [&](const Coord& a, const Coord& b, const Coord& c) {
    double d = SafeArcTan2(c.y - b.y, c.x - b.x) - SafeArcTan2(b.y - a.y, b.x - a.x);
    if (d > kPi) d -= kTwoPi;
    if (d <= -kPi) d += kTwoPi;
    return std::fabs(d);
  };
  size_t start = n;
  for (size_t k = 0; k < n && start == n; ++k) {
    if (turn(p[(k + n - 1) % n], p[k], p[(k + 1) % n]) >= gEps) start = k;
  }
  if (start == n) return;
  Run::Loop loop;
  Coord last = p[start];
  loop.pt.push_back(last);
  loop.src.push_back(r.oSrc[static_cast<size_t>(edges[start])]);
  for (size_t k = 1; k < n; ++k) {
    const size_t j = (start + k) % n;
    const Coord& c = p[j];
    const Coord& nx = p[(j + 1) % n];
    if (std::fabs(c.x - last.x) < gMinLen && std::fabs(c.y - last.y) < gMinLen) continue;
    if (turn(last, c, nx) < gEps) continue;
    loop.pt.push_back(c);
    loop.src.push_back(r.oSrc[static_cast<size_t>(edges[j])]);
    last = c;
  }
  if (loop.pt.size() < 3) return;
  double a2 = 0.0;
  loop.xMin = loop.xMax = loop.pt[0].x;
  loop.yMin = loop.yMax = loop.pt[0].y;
  for (size_t i = 0, j = loop.pt.size() - 1; i < loop.pt.size(); j = i++) {
    a2 += loop.pt[j].x * loop.pt[i].y - loop.pt[i].x * loop.pt[j].y;
    loop.xMin = std::fmin(loop.xMin, loop.pt[i].x);
    loop.xMax = std::fmax(loop.xMax, loop.pt[i].x);
    loop.yMin = std::fmin(loop.yMin, loop.pt[i].y);
    loop.yMax = std::fmax(loop.yMax, loop.pt[i].y);
  }
  if (!(std::fabs(a2) > gMinLen * gMinLen)) return;
  loop.area2 = a2;
  r.loops.push_back(std::move(loop));
}

// Step 7: closed walks along the result edges, split where a walk passes a node twice. 0, or 1
// when a walk cannot go on (the links are inconsistent).
int16_t BuildResultContours(Run& r) {
  const size_t m = r.oFrom.size();
  const size_t nodes = r.nodePt.size();
  std::vector<int32_t>& start = r.start;
  std::vector<int32_t>& list = r.list;
  start.assign(nodes + 1, 0);
  list.assign(m, 0);
  for (size_t e = 0; e < m; ++e) ++start[static_cast<size_t>(r.oFrom[e]) + 1];
  for (size_t n = 0; n < nodes; ++n) start[n + 1] += start[n];
  r.fill.assign(start.begin(), start.end() - 1);
  for (size_t e = 0; e < m; ++e) list[static_cast<size_t>(r.fill[static_cast<size_t>(r.oFrom[e])]++)] = static_cast<int32_t>(e);
  std::vector<uint8_t>& used = r.used;
  used.assign(m, 0);
  std::vector<int32_t>& pos = r.pos;
  pos.assign(nodes, -1);
  std::vector<int32_t>& walk = r.walk;
  std::vector<int32_t>& stack = r.stack;
  std::vector<int32_t>& loop = r.loop;
  for (size_t e0 = 0; e0 < m; ++e0) {
    if (used[e0]) continue;
    walk.clear();
    const int32_t startNode = r.oFrom[e0];
    int32_t e = static_cast<int32_t>(e0);
    for (size_t guard = 0;; ++guard) {
      if (guard > m) return 1;
      used[static_cast<size_t>(e)] = 1;
      walk.push_back(e);
      const int32_t v = r.oTo[static_cast<size_t>(e)];
      if (v == startNode) break;
      int32_t best = -1;
      double bestTurn = 0.0;
      const Coord pv = r.nodePt[static_cast<size_t>(v)];
      const double rev = Angle(pv, r.nodePt[static_cast<size_t>(r.oFrom[static_cast<size_t>(e)])]);
      for (int32_t k = start[static_cast<size_t>(v)]; k < start[static_cast<size_t>(v) + 1]; ++k) {
        const int32_t c = list[static_cast<size_t>(k)];
        if (used[static_cast<size_t>(c)]) continue;
        // Clockwise turn from the way back to the candidate: the smallest is the sharpest left turn.
        double d = rev - Angle(pv, r.nodePt[static_cast<size_t>(r.oTo[static_cast<size_t>(c)])]);
        while (d <= 0.0) d += kTwoPi;
        while (d > kTwoPi) d -= kTwoPi;
        if (best < 0 || d < bestTurn) {
          best = c;
          bestTurn = d;
        }
      }
      if (best < 0) return 1;
      e = best;
    }
    stack.clear();
    for (const int32_t we : walk) {
      const int32_t n = r.oFrom[static_cast<size_t>(we)];
      const int32_t at = pos[static_cast<size_t>(n)];
      if (at >= 0) {
        loop.assign(stack.begin() + at, stack.end());
        for (const int32_t le : loop) pos[static_cast<size_t>(r.oFrom[static_cast<size_t>(le)])] = -1;
        stack.resize(static_cast<size_t>(at));
        AddLoop(r, loop);
      }
      pos[static_cast<size_t>(n)] = static_cast<int32_t>(stack.size());
      stack.push_back(we);
    }
    for (const int32_t le : stack) pos[static_cast<size_t>(r.oFrom[static_cast<size_t>(le)])] = -1;
    AddLoop(r, stack);
  }
  return 0;
}

// Point against a loop: 0 inside, 1 outside, 2 within eps of its boundary.
int16_t PointInLoop(const Run::Loop& l, Coord p, double eps) {
  bool inside = false;
  for (size_t i = 0, j = l.pt.size() - 1; i < l.pt.size(); j = i++) {
    const Coord& a = l.pt[j];
    const Coord& b = l.pt[i];
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) < eps) return 2;
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * dx / dy) inside = !inside;
  }
  return inside ? 0 : 1;
}

// Step 8: outlines and holes; each hole goes to the smallest outline around it.
void NestResultContours(Run& r) {
  std::vector<int32_t>& outers = r.outers;
  outers.clear();
  for (size_t i = 0; i < r.loops.size(); ++i) {
    if (r.loops[i].area2 > 0.0) outers.push_back(static_cast<int32_t>(i));
  }
  const double eps = gEps;
  for (Run::Loop& h : r.loops) {
    if (h.area2 > 0.0 || outers.empty()) continue;
    if (outers.size() == 1) {
      h.owner = outers[0];
      continue;
    }
    std::vector<int32_t>& cands = r.cands;
    cands.clear();
    for (const int32_t o : outers) {
      const Run::Loop& l = r.loops[static_cast<size_t>(o)];
      if (l.xMin <= h.xMin + eps && l.xMax >= h.xMax - eps && l.yMin <= h.yMin + eps && l.yMax >= h.yMax - eps) {
        cands.push_back(o);
      }
    }
    if (cands.size() == 1) {
      h.owner = cands[0];
      continue;
    }
    double bestArea = 0.0;
    for (const int32_t o : cands) {
      const Run::Loop& l = r.loops[static_cast<size_t>(o)];
      int16_t where = 2;
      for (size_t k = 0; k < h.pt.size() && where == 2; ++k) where = PointInLoop(l, h.pt[k], eps * 0.1);
      if (where == 2) {
        // Every point on the outline: the middle of the first edge decides.
        const Coord mid{(h.pt[0].x + h.pt[1].x) * 0.5, (h.pt[0].y + h.pt[1].y) * 0.5};
        where = PointInLoop(l, mid, eps * 0.1);
      }
      if (where == 1) continue;
      if (h.owner < 0 || l.area2 < bestArea) {
        h.owner = o;
        bestArea = l.area2;
      }
    }
  }
}

// Step 9: every outline with its holes; then polyOut.
int16_t EmitResultPolys(Run& r, const PolyDesc& source, const PolySink& out) {
  if (out.vertexOut == nullptr || out.polyOut == nullptr) return 0;
  const PolyWorkVertex* w = Verts();
  std::vector<std::vector<int32_t>>& holes = r.holes;
  holes.assign(r.loops.size(), {});
  for (size_t i = 0; i < r.loops.size(); ++i) {
    if (r.loops[i].area2 < 0.0 && r.loops[i].owner >= 0) holes[static_cast<size_t>(r.loops[i].owner)].push_back(static_cast<int32_t>(i));
  }
  for (size_t o = 0; o < r.loops.size(); ++o) {
    const Run::Loop& outer = r.loops[o];
    if (outer.area2 <= 0.0) continue;
    PolyDesc desc = source;
    desc.flags = static_cast<int16_t>(desc.flags & ~kPolyDescReversed);
    desc.first = desc.last = 0;
    desc.xMin = outer.xMin;
    desc.xMax = outer.xMax;
    desc.yMin = outer.yMin;
    desc.yMax = outer.yMax;
    bool firstOfPoly = true;
    auto emit = [&](const Run::Loop& l, bool hole) -> int16_t {
      const size_t n = l.pt.size();
      for (size_t k = 0; k < n; ++k) {
        PolyWorkVertex v = w[l.src[k]];
        v.x = l.pt[k].x;
        v.y = l.pt[k].y;
        v.flags = static_cast<int16_t>((v.flags & ~(kPolyVertHoleStart | kPolyVertContourEnd)) |
                                       (hole && k == 0 ? kPolyVertHoleStart : 0) | (k + 1 == n ? kPolyVertContourEnd : 0));
        v.invLen = InvEdgeLength(l.pt[k], l.pt[(k + 1) % n]);
        const int16_t res = out.vertexOut(out.vertexCtx, firstOfPoly ? &desc.first : &desc.last, &v);
        firstOfPoly = false;
        if (res != 0) return res;
      }
      return 0;
    };
    int16_t res = emit(outer, false);
    for (size_t k = 0; res == 0 && k < holes[o].size(); ++k) res = emit(r.loops[static_cast<size_t>(holes[o][k])], true);
    if (res == 0) res = out.polyOut(out.polyCtx, &desc, &source);
    if (res != 0) return res;
  }
  return 0;
}

// Builds the result (steps 7 and 8). 0, 1 or kMemFull (by exception).
int16_t BuildResult(Run& r) {
  CollectResultEdges(r);
  const int16_t res = BuildResultContours(r);
  if (res != 0) return res;
  NestResultContours(r);
  return 0;
}

// Steps 2 to 6 over the loaded contours. 0 with *relation set, or a failure.
int16_t RunSearch(Run& r, bool relationMode, int16_t* relation) {
  r.firstVert = Contours()[r.firstContour].first;
  r.loadedVerts = gVerts.count;
  const int32_t n = gVerts.count - r.firstVert + 1;
  r.parent.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) r.parent[static_cast<size_t>(i)] = i;
  int16_t res = SplitMutualCrossings(r, relationMode);
  if (res == kPresetCross) {
    *relation = kPolyRelCross;
    return 0;
  }
  if (res != 0) return res;
  res = InsertCrossVertices(r);
  if (res != 0) return res;
  BuildNodes(r);
  ClassifyContours(r);
  if (r.op != kPolyOpNormalize) *relation = DecideRelation(r, relationMode);
  return 0;
}

int16_t EnsureArrays() {
  if (gVerts.hdl != nullptr && gContours.hdl != nullptr) return 0;
  return CreateArrays();
}

int16_t RunTwo(int16_t op, const PolySource& a, const PolySource& b, const PolySink* out, int16_t* relation) {
  int16_t rel = kPolyRelApart;
  int16_t res = EnsureArrays();
  if (res != 0) return res;
  gOpCode = op;
  gPresetRelation = -1;
  const double savedEps = gEps;
  if (a.desc != nullptr && b.desc != nullptr && BoxesApart(*a.desc, *b.desc, gEps)) {
    if (relation != nullptr) *relation = kPolyRelApart;
    return 0;
  }
  try {
    const bool reuse = gRetainFirst && gRetainedContours > 0 && SameSource(b);
    gShortEdge = false;
    if (reuse) {
      RestoreRetained();
      if (gRetainedShort) {
        gEps = gFineEps;
        gShortEdge = true;
      }
    } else {
      gVerts.count = 0;
      gContours.count = 0;
      gRetainedContours = 0;
      res = LoadPolyContours(b, kPolyStateFromB, false);
      if (res != 0) {
        gEps = savedEps;
        gRetainedContours = 0;
        return res == kLoadFailed ? 3 : res;
      }
      gRetainedContours = gContours.count;
      gRetainedVerts = gVerts.count;
      gRetainedShort = gShortEdge;
      gRetainedSrc = b;
      gRetainedDesc = *b.desc;
    }
    res = LoadPolyContours(a, kPolyStateFromA, false);
    if (res != 0) {
      gEps = savedEps;
      if (res == kMemFull) gRetainedContours = 0;
      return res == kLoadFailed ? 2 : res;
    }
    Run& r = gRun;
    r.Clear();
    r.op = op;
    r.firstContour = 1;
    res = RunSearch(r, op == kPolyOpRelation, &rel);
    if (res == 0 && out != nullptr) {
      const bool write = (op == kPolyOpUnion && (rel == kPolyRelCross || rel == kPolyRelShared)) ||
                         (op == kPolyOpIntersect && rel == kPolyRelCross) ||
                         (op == kPolyOpDifference && (rel == kPolyRelCross || rel == kPolyRelBInA));
      if (write) {
        res = BuildResult(r);
        gEps = savedEps;
        if (res == 0) res = EmitResultPolys(r, *a.desc, *out);
      }
    }
  } catch (const std::bad_alloc&) {
    res = kMemFull;
  }
  gEps = savedEps;
  if (res == kMemFull) gRetainedContours = 0;
  if (relation != nullptr) *relation = rel;
  return res;
}

}  // namespace

int16_t InitPolyOps() {
  gEps = 0.0001;
  gMinLen = 0.00001;
  gFineEps = 0.00001;
  gShortInv = 50.0;
  gOpCode = 0;
  gPresetRelation = -1;
  gRetainFirst = false;
  gShortEdge = false;
  return CreateArrays();
}

void FreePolyOps() {
  FreeArrays();
  std::vector<LoadVertex>().swap(gLoadBuf);
  gRun = Run{};
}

bool PolyOpsReady() { return gVerts.hdl != nullptr && gContours.hdl != nullptr; }

int16_t SetPolyTolerances(double eps, double minLen, double fineEps, double shortInv) {
  for (const double v : {eps, minLen, fineEps, shortInv}) {
    if (!std::isfinite(v) || v < 0.0) return -1111;
  }
  gEps = eps;
  gMinLen = minLen;
  gFineEps = fineEps;
  gShortInv = shortInv;
  gShortEdge = false;
  gRetainFirst = false;
  return 0;
}

double PolyEps() { return gEps; }
double PolyMinLen() { return gMinLen; }
double PolyFineEps() { return gFineEps; }
double PolyShortInv() { return gShortInv; }

void SetPolyRetainFirst(bool on) { gRetainFirst = on; }
bool PolyShortEdgeSeen() { return gShortEdge; }

int16_t PolyNormalize(const PolySource& poly, const PolySink& out) {
  int16_t res = EnsureArrays();
  if (res != 0) return res;
  gOpCode = kPolyOpNormalize;
  gPresetRelation = -1;
  const double savedEps = gEps;
  gShortEdge = false;
  try {
    if (gRetainFirst && gRetainedContours > 0) {
      RestoreRetained();
    } else {
      gVerts.count = 0;
      gContours.count = 0;
      gRetainedContours = 0;
    }
    const int32_t firstContour = gContours.count + 1;
    res = LoadPolyContours(poly, kPolyStateFromA, true);
    if (res != 0) {
      gEps = savedEps;
      if (res == kMemFull) gRetainedContours = 0;
      return res == kLoadFailed ? 2 : res;
    }
    Run& r = gRun;
    r.Clear();
    r.op = kPolyOpNormalize;
    r.firstContour = firstContour;
    int16_t rel = 0;
    res = RunSearch(r, false, &rel);
    if (res == 0) res = BuildResult(r);
    gEps = savedEps;
    if (res == 0) res = EmitResultPolys(r, *poly.desc, out);
  } catch (const std::bad_alloc&) {
    res = kMemFull;
  }
  gEps = savedEps;
  if (res == kMemFull) gRetainedContours = 0;
  return res;
}

int16_t PolyRelation(const PolySource& a, const PolySource& b, int16_t* relation) {
  return RunTwo(kPolyOpRelation, a, b, nullptr, relation);
}

int16_t PolyUnion(const PolySource& a, const PolySource& b, const PolySink& out, int16_t* relation) {
  return RunTwo(kPolyOpUnion, a, b, &out, relation);
}

int16_t PolyIntersect(const PolySource& a, const PolySource& b, const PolySink& out, int16_t* relation) {
  return RunTwo(kPolyOpIntersect, a, b, &out, relation);
}

int16_t PolyDifference(const PolySource& a, const PolySource& b, const PolySink& out, int16_t* relation) {
  return RunTwo(kPolyOpDifference, a, b, &out, relation);
}

bool IsContourCCW(int32_t first, int32_t last) {
  if (gVerts.hdl == nullptr || first < 1 || first > gVerts.count) return false;
  const PolyWorkVertex* w = Verts();
  double a2 = 0.0;
  int32_t v = first;
  for (int32_t guard = 0; guard <= gVerts.count; ++guard) {
    int32_t nx = w[v].next;
    if (v == last || nx < 1 || nx > gVerts.count) nx = first;
    a2 += w[v].x * w[nx].y - w[nx].x * w[v].y;
    if (nx == first) break;
    v = nx;
  }
  return a2 > 0.0;
}

const PolyWorkVertex* PolyWorkVertexAt(int32_t index) {
  if (gVerts.hdl == nullptr || index < 1 || index > gVerts.count) return nullptr;
  return &Verts()[index];
}

int32_t PolyWorkVertexCount() { return gVerts.hdl != nullptr ? gVerts.count : 0; }
