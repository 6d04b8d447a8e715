#include "M/store/CP/region_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_map>

#include "M/store/bounded_cutter.h"
#include "M/store/cap_repair.h"
#include "M/store/cut_build_area.h"
#include "M/store/cut_merge.h"
#include "M/store/plane_cutter.h"

namespace m3d {

namespace {

constexpr int16_t kFail = -1111;
constexpr double kE = kCutTol;
constexpr double kFar = std::numeric_limits<double>::max();
constexpr uint16_t kBodyClosed = 0x0001;
constexpr uint16_t kBodyOpen = 0x0004;
constexpr uint16_t kMixedColours = 0x0200;
constexpr uint16_t kMixedMaterials = 0x0400;

// Edge states.
constexpr int16_t kKept = 0;
constexpr int16_t kFirstPart = 1;  // the edge runs into the region: only its first part stays
constexpr int16_t kBothParts = 2;  // both ends stay, the middle is removed
constexpr int16_t kLastPart = 3;   // the edge comes out of the region: only its last part stays
constexpr int16_t kGone = 4;

Coord3D Sub(Coord3D a, Coord3D b) { return Coord3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D Add(Coord3D a, Coord3D b) { return Coord3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
Coord3D Mul(Coord3D a, double k) { return Coord3D{a.x * k, a.y * k, a.z * k}; }
double Dot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Coord3D Cross(Coord3D a, Coord3D b) {
  return Coord3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Coord3D Unit(Coord3D a) {
  const double l = std::sqrt(Dot(a, a));
  return l > 0 ? Mul(a, 1.0 / l) : a;
}
bool IsZero(Coord3D a) { return a.x == 0 && a.y == 0 && a.z == 0; }

struct EdgeCut {
  int16_t state;
  int32_t enterSide, leaveSide;
  int32_t vEnter, vLeave;  // target offsets of the cut points, -1 none
  int32_t whole;           // the kept edge (state 0)
  int32_t part1, part2;    // first part v1 -> vEnter, last part vLeave -> v2
};

// An edge of the region's surface: on side `side`, or along corner `corner` (between two sides).
struct SurfEdge {
  int32_t edge;  // target offset
  int32_t v1, v2;
  int32_t side;
  int32_t corner;
};

struct Pierce {
  int32_t vert;
  double t;
};

// A point where one polygon's boundary meets the region's surface, or a corner line.
struct BoundaryPt {
  int32_t vert;    // target offset; -1: a corner not pierced yet
  int32_t corner;  // -1 for a cut point
  int32_t side;
  double key;      // position along the outline, turned with the polygon
  bool exit;       // the boundary enters the region here
};

// Boundary points along the outline; at one place an exit comes before an entry, then the lower
// vertex.
bool CompareBoundaryPts(const BoundaryPt& a, const BoundaryPt& b) {
  if (std::fabs(a.key - b.key) > kE) return a.key < b.key;
  if (a.exit != b.exit) return a.exit;
  return a.vert < b.vert;
}

// The points where a corner line pierces the body, along the line; equal places by vertex, so that
// the order is total.
bool ComparePierces(const Pierce& a, const Pierce& b) {
  if (a.t != b.t) return a.t < b.t;
  return a.vert < b.vert;
}

// The points where a fold line of the bounded region pierces the body: ordered as along a prism's
// corner line.
bool ComparePierces2(const Pierce& a, const Pierce& b) { return ComparePierces(a, b); }

// One stretch of a polygon's kept boundary: from a vertex, an edge entry to the next vertex.
struct Stretch {
  int32_t from, entry, to;
  bool done;
};

// The work tables live for one cut; their memory stays from one body to the next.
struct Work {
  std::vector<double> x;  // x_Vj for every vertex V and side j
  std::vector<int32_t> newVert;
  std::vector<uint8_t> allOutside;  // per side: every vertex so far lies outside it
  std::vector<EdgeCut> edges;
  std::vector<SurfEdge> surf;
  std::vector<std::vector<Pierce>> pierces;
  std::vector<int32_t> list;
  std::vector<int32_t> out;
  std::vector<int32_t> vectMap;
  std::vector<PlanEdgeRec> pgEdge;
  std::vector<int32_t> holeVerts;
  // The boundary of the polygon being rebuilt: its kept stretches (walked once each), its points on
  // the region's surface sorted along the outline, the first stretch from each vertex, the boundary
  // point of each cut vertex, and the sides its walk followed.
  std::vector<Stretch> stretches;
  std::vector<BoundaryPt> bpts;
  std::unordered_map<int32_t, int32_t> ivertAt;
  std::unordered_map<int32_t, int32_t> cpHash;
  std::vector<uint8_t> sidesUsed;
  size_t nextIVert = 0;
  // Edges that polygons along the direction made on a corner line, between two of their cut points:
  // the corner's edge between those two pierces is that edge.
  std::vector<SurfEdge> cornerFaceEdges;
  // The bounded region's walk: a mark per list entry, and the path edges over the region's surface
  // held until the concave repair is done.
  std::vector<uint8_t> marks;
  std::vector<BoundedPathEdge> path;
  bool fault = false;
};
Work gW;

template <class T>
bool Assign(std::vector<T>* v, size_t n, const T& value) {
  try {
    v->assign(n, value);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

void CollectColour(BodyCtx* ctx, int16_t colour) {
  if (ctx->color <= 0) {
    ctx->color = colour;
  } else if (colour != ctx->color) {
    ctx->status |= kMixedColours;
  }
}

void CollectMaterial(BodyCtx* ctx, int16_t material) {
  if (ctx->iumat <= 0) {
    ctx->iumat = material;
  } else if (material != ctx->iumat) {
    ctx->status |= kMixedMaterials;
  }
}

// The side between two neighbouring boundary points.
int32_t SideBetween(const CutRegion& r, const BoundaryPt& a, const BoundaryPt& b) {
  if (a.corner < 0) return a.side;
  if (b.corner < 0) return b.side;
  if (b.corner == (a.corner + 1) % r.n) return a.corner;
  if (a.corner == (b.corner + 1) % r.n) return b.corner;
  return std::min(a.corner, b.corner);
}

}  // namespace

double PrismSideDist(const CutRegion& r, Coord3D p, int32_t j) {
  if (r.dist != nullptr) return r.dist(r, p, j);
  const size_t k = static_cast<size_t>(j);
  return IsZero(r.S[k]) ? kFar : Dot(Sub(p, r.P[k]), r.S[k]);
}

bool PrismPointInSide(const CutRegion& r, Coord3D p, int32_t j) {
  if (std::fabs(PrismSideDist(r, p, j)) > kE) return false;
  for (int32_t k = 0; k < r.n; k++) {
    if (k != j && PrismSideDist(r, p, k) < -kE) return false;
  }
  return true;
}

bool PrismVertOnSide(const CutRegion& r, Coord3D v, double x, int32_t j) {
  return std::fabs(x) <= kE && PrismPointInSide(r, v, j);
}

bool PrismEdgeSideHit(const CutRegion& r, Coord3D v1, Coord3D v2, double x1, double x2, bool on1, bool on2,
                      int32_t j, Coord3D* hit) {
  if ((x1 < -kE && x2 < -kE) || (x1 > kE && x2 > kE) || (std::fabs(x1) <= kE && std::fabs(x2) <= kE)) return false;
  if (on1) {
    *hit = v1;
    return true;
  }
  if (on2) {
    *hit = v2;
    return true;
  }
  const double den = std::fabs(x2 - x1);
  if (den <= 0) return false;
  const Coord3D p = Add(v2, Mul(Sub(v1, v2), std::fabs(x2) / den));
  if (!PrismPointInSide(r, p, j)) return false;
  *hit = p;
  return true;
}

PlanFrame PrismPlanFrame(const CutRegion& r) {
  PlanFrame f;
  if (!r.cyclic || r.n < 2 || r.C.size() < 2) return f;
  // The frame's axes are inverted, so that dropping the third coordinate projects along the
  // direction even when the direction is not square to the outline.
  f.origin = r.C[0];
  const Coord3D fy = Unit(Sub(r.C[1], r.C[0]));
  const Coord3D fx = Unit(Cross(Sub(r.C[1], r.C[0]), r.dir));
  const Coord3D fz = Unit(r.dir);
  const double det = Dot(fx, Cross(fy, fz));
  if (std::fabs(det) > 1e-12) {
    f.rx = Mul(Cross(fy, fz), 1.0 / det);
    f.ry = Mul(Cross(fz, fx), 1.0 / det);
    f.usable = true;
  }
  return f;
}

PlanEdgeRec GetPgEdge(const PlanFrame& f, Coord3D a, Coord3D b) {
  const Coord3D A = Sub(a, f.origin), B = Sub(b, f.origin);
  PlanEdgeRec pe{};
  pe.sx = Dot(A, f.rx);
  pe.sy = Dot(A, f.ry);
  pe.dx = Dot(B, f.rx) - pe.sx;
  pe.dy = Dot(B, f.ry) - pe.sy;
  const double l2 = pe.dx * pe.dx + pe.dy * pe.dy;
  pe.invLenSq = std::fabs(pe.dx) < kE && std::fabs(pe.dy) < kE ? 1e99 : 1.0 / l2;
  return pe;
}

int16_t RangeFault(const char* file, const char* table, int64_t index) {
  (void)file;
  (void)table;
  (void)index;
  gW.fault = true;
  return kFail;
}

int16_t HitTestPolygonDefault(const double box[4], int32_t n, const PlanEdgeRec* edges, double x, double y) {
  if (x < box[0] - kE || y < box[1] - kE || x > box[2] + kE || y > box[3] + kE) return 1;
  bool in = false;
  for (int32_t i = 0; i < n; i++) {
    const PlanEdgeRec& e = edges[i];
    // Distance from the edge.
    double t = ((x - e.sx) * e.dx + (y - e.sy) * e.dy) * (e.invLenSq > 1e98 ? 0.0 : e.invLenSq);
    t = std::clamp(t, 0.0, 1.0);
    const double px = e.sx + t * e.dx - x, py = e.sy + t * e.dy - y;
    if (px * px + py * py <= kE * kE) return 2;
    const double y1 = e.sy, y2 = e.sy + e.dy;
    if ((y1 > y) != (y2 > y)) {
      const double xc = e.sx + (y - y1) / (y2 - y1) * e.dx;
      if (x < xc) in = !in;
    }
  }
  return in ? 0 : 1;
}

namespace {

// One body's cut by the region: what the steps share.
struct RegionRun {
  RegionRun(const CutterEnv& e, const CutRegion& r)
      : env(e), R(r), rec(*e.rec), src(e.src), dst(e.dst), W(gW), n(r.n), ns(static_cast<size_t>(r.n)) {}
  const CutterEnv& env;
  const CutRegion& R;
  const CutRec& rec;
  const CutSource& src;
  const CutTarget& dst;
  Work& W;
  int32_t n;
  size_t ns;
  ModelBody body{};
  int32_t nP = 0, nPedg = 0, nE = 0, nV = 0, nVect = 0;
  bool closedBody = false;
  BodyCtx ctx{};
  uint16_t soft = 0x1000;  // status of new edges on the polygon last rebuilt
  bool wallsMade = false;
  bool anyOpen = false;
  int32_t firstAdded = 0;  // offset of the first vertex the cut adds (after the kept and axis vertices)
  // The polygon being rebuilt: its normal (turned as its vector reference says), the first vertex
  // of its first edge in walking direction, and which way its boundary runs along the outline.
  Coord3D nrm{0, 0, 1};
  Coord3D q{};
  int orient = 1;
  bool alongDir = false;  // the polygon runs along the direction: it is never pierced
};

// A step's answer that lets the cut go on to the next step.
constexpr int16_t kGoOn = 0x7FFF;

// Reports error (13, k); the cut ends with kCutFailed and PrismCutFree drops what was added.
int16_t Fail(int32_t k) { return CutError(k); }

// Step 0: the work tables sized for the body (their memory stays from one body to the next).
int16_t PrismCutInit(RegionRun& run) {
  Work& W = run.W;
  const size_t ns = run.ns;
  if (static_cast<uint64_t>(run.nV) * ns > static_cast<uint64_t>(kMaxModelItems) * 8 ||
      !Assign(&W.x, static_cast<size_t>(run.nV) * ns, 0.0) || !Assign(&W.newVert, static_cast<size_t>(run.nV), -1) ||
      !Assign(&W.edges, static_cast<size_t>(run.nE), EdgeCut{}) ||
      !Assign(&W.vectMap, static_cast<size_t>(run.nVect) + 1, 0) ||
      !Assign(&W.allOutside, ns, static_cast<uint8_t>(0)) || !Assign(&W.sidesUsed, ns, static_cast<uint8_t>(0)) ||
      !Assign(&W.holeVerts, ns, -1)) {
    return Fail(305);
  }
  try {
    W.pierces.resize(ns);
  } catch (const std::bad_alloc&) {
    return Fail(305);
  }
  for (std::vector<Pierce>& pl : W.pierces) pl.clear();
  W.surf.clear();
  W.cornerFaceEdges.clear();
  return kGoOn;
}

// Step 1: each vertex's distance from every side; a vertex outside some side is kept. Ends the cut
// when nothing is kept, or when some side has every vertex outside it (the body does not reach into
// the region).
int16_t PrismClassifyVerts(RegionRun& run) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  const int32_t n = run.n;
  for (int32_t j = 0; j < n; j++) W.allOutside[static_cast<size_t>(j)] = IsZero(R.S[static_cast<size_t>(j)]) ? 0 : 1;
  int32_t kept = 0;
  for (int32_t i = 0; i < run.nV; i++) {
    ModelVert* vp;
    const ModelVert v = *run.src.vert(&vp, run.body.vertFirst + i);
    const Coord3D p{v.x, v.y, v.z};
    bool outside = false;
    double* row = &W.x[static_cast<size_t>(i) * run.ns];
    for (int32_t j = 0; j < n; j++) {
      row[j] = PrismSideDist(R, p, j);
      if (row[j] < kE) {
        outside = true;
      } else {
        W.allOutside[static_cast<size_t>(j)] = 0;
      }
    }
    if (outside) {
      W.newVert[static_cast<size_t>(i)] = run.dst.addVert(&run.ctx, v.x, v.y, v.z);
      kept++;
    }
  }
  if ((run.ctx.status & kCtxFailed) != 0) return Fail(315);
  if (kept == 0) return kCutRemoved;
  for (uint8_t a : W.allOutside) {
    if (a != 0) return kCutUnchanged;
  }
  return kGoOn;
}

// Step 2: the texture-axis references of the Bext follow their vertices (removed axis vertices are
// added back when the axes are kept); a body left with nothing but its axis vertices is removed.
int16_t PrismRemapBext(RegionRun& run) {
  BodyCtx& ctx = run.ctx;
  if (MapCutAxes(run.env, &ctx, run.body, run.W.newVert) < 0) return Fail(315);
  int32_t negRefs = 0;
  for (int32_t r : ctx.coorRef) negRefs += r < 0 ? 1 : 0;
  if (RangeCount(ctx.vert) == negRefs) return kCutRemoved;
  SetCutBextType(&ctx, run.env.body, run.env.keepAxes, run.src.bext);
  run.firstAdded = RangeCount(ctx.vert);
  return kGoOn;
}

// Step 3: each edge kept whole, cut where it enters or leaves the region (a new vertex there), or
// dropped.
int16_t PrismCutEdges(RegionRun& run) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  const CutTarget& dst = run.dst;
  BodyCtx& ctx = run.ctx;
  const int32_t n = run.n, nV = run.nV;
  for (int32_t i = 0; i < run.nE; i++) {
    ModelEdge* ep;
    const ModelEdge ed = *run.src.edge(&ep, run.body.edgeFirst + i);
    EdgeCut& c = W.edges[static_cast<size_t>(i)];
    c = EdgeCut{kGone, -1, -1, -1, -1, -1, -1, -1};
    if (ed.v1 < 0 || ed.v1 >= nV || ed.v2 < 0 || ed.v2 >= nV) {
      RangeFault(R.file, "edges", ed.v1 < 0 || ed.v1 >= nV ? ed.v1 : ed.v2);
      return Fail(325);
    }
    const int32_t n1 = W.newVert[static_cast<size_t>(ed.v1)], n2 = W.newVert[static_cast<size_t>(ed.v2)];
    if (n1 < 0 && n2 < 0) continue;
    ModelVert* vp;
    const ModelVert a = *run.src.vert(&vp, run.body.vertFirst + ed.v1);
    const ModelVert b = *run.src.vert(&vp, run.body.vertFirst + ed.v2);
    const Coord3D V1{a.x, a.y, a.z}, V2{b.x, b.y, b.z};
    const double* x1 = &W.x[static_cast<size_t>(ed.v1) * run.ns];
    const double* x2 = &W.x[static_cast<size_t>(ed.v2) * run.ns];
    bool on1 = false, on2 = false;
    int32_t enter = -1, leave = -1;
    Coord3D pEnter{}, pLeave{};
    for (int32_t j = 0; j < n; j++) {
      if (IsZero(R.S[static_cast<size_t>(j)]) || (x1[j] > kE && x2[j] > kE)) continue;
      const bool f1 = PrismVertOnSide(R, V1, x1[j], j);
      const bool f2 = PrismVertOnSide(R, V2, x2[j], j);
      on1 = on1 || f1;
      on2 = on2 || f2;
      Coord3D hit;
      if (!PrismEdgeSideHit(R, V1, V2, x1[j], x2[j], f1, f2, j, &hit)) continue;
      // Entering where v2 lies inside (or on a face when neither end is inside), leaving where v1 does.
      const bool entering = x2[j] > kE || (x1[j] <= kE && f2);
      const bool leaving = !entering && (x1[j] > kE || f1);
      if (entering && enter < 0) {
        enter = j;
        pEnter = hit;
      } else if (leaving && leave < 0) {
        leave = j;
        pLeave = hit;
      }
    }
    if ((on1 && (on2 || n2 < 0)) || (on2 && n1 < 0)) continue;  // on or in the region
    int16_t state;
    if (enter < 0 && leave < 0) {
      state = n1 >= 0 && n2 >= 0 ? kKept : kGone;
    } else if (enter >= 0 && (leave < 0 || on2)) {
      state = kFirstPart;
    } else if (leave >= 0 && (enter < 0 || on1)) {
      state = kLastPart;
    } else {
      state = kBothParts;
    }
    if ((state == kFirstPart && n1 < 0) || (state == kLastPart && n2 < 0)) state = kGone;
    c.state = state;
    c.enterSide = enter;
    c.leaveSide = leave;
    if (state == kKept) {
      c.whole = dst.addEdge(&ctx, ed.color, n1, n2, -2, -2, ed.status);
    }
    if (state == kFirstPart || state == kBothParts) {
      c.vEnter = dst.addVert(&ctx, pEnter.x, pEnter.y, pEnter.z);
      c.part1 = dst.addEdge(&ctx, ed.color, n1, c.vEnter, -2, -2, ed.status);
    }
    if (state == kLastPart || state == kBothParts) {
      c.vLeave = dst.addVert(&ctx, pLeave.x, pLeave.y, pLeave.z);
      c.part2 = dst.addEdge(&ctx, ed.color, c.vLeave, n2, -2, -2, ed.status);
    }
    if (state != kGone) CollectColour(&ctx, ed.color);
    if ((ctx.status & kCtxFailed) != 0) return Fail(325);
  }
  return kGoOn;
}

// A new edge on the region's surface (on side `side`, or along corner `corner`), remembered for the
// walls. Its offset, or -1 (ctx failure set).
int32_t AddSurfEdge(RegionRun& run, int32_t from, int32_t to, int32_t side, int32_t corner, uint16_t status) {
  const int32_t e = run.dst.addEdge(&run.ctx, run.env.colour, from, to, -2, -2, status);
  if (e < 0) return -1;
  if (side >= 0) CollectColour(&run.ctx, run.env.colour);
  try {
    run.W.surf.push_back(SurfEdge{e, from, to, side, corner});
  } catch (const std::bad_alloc&) {
    run.ctx.status |= kCtxFailed;
    return -1;
  }
  return e;
}

// Where corner line j pierces the plane of the polygon being rebuilt: a new vertex of the result,
// remembered for pairing along the line when the body is closed. Its offset, or -1111.
int32_t PrismPierceVert(RegionRun& run, int32_t j) {
  const CutRegion& R = run.R;
  const double m = Dot(run.nrm, R.dir);
  const Coord3D cj = R.C[static_cast<size_t>(j)];
  const double t = std::fabs(m) < 1e-10 ? 0.0 : -Dot(Sub(cj, run.q), run.nrm) / m;
  const Coord3D p = Add(cj, Mul(R.dir, t));
  const int32_t v = run.dst.addVert(&run.ctx, p.x, p.y, p.z);
  if (v >= 0 && run.closedBody) {
    try {
      run.W.pierces[static_cast<size_t>(j)].push_back(Pierce{v, t});
    } catch (const std::bad_alloc&) {
      run.ctx.status |= kCtxFailed;
    }
  }
  return v;
}

// A cut point of the polygon being rebuilt that lies on corner line j is where the line pierces it:
// remembered for pairing along the line when the body is closed.
void PrismNotePierceAt(RegionRun& run, int32_t j, int32_t vert) {
  if (!run.closedBody) return;
  const CutRegion& R = run.R;
  ModelVert* vp;
  const ModelVert v = *run.dst.vert(&vp, run.ctx.vert.first + vert);
  const double dd = Dot(R.dir, R.dir);
  const double t = dd > 0 ? Dot(Sub(Coord3D{v.x, v.y, v.z}, R.C[static_cast<size_t>(j)]), R.dir) / dd : 0.0;
  try {
    run.W.pierces[static_cast<size_t>(j)].push_back(Pierce{vert, t});
  } catch (const std::bad_alloc&) {
    run.ctx.status |= kCtxFailed;
  }
}

// Whether two sort keys name one place of the outline (a closed outline's end is its start).
bool PrismSameKey(const RegionRun& run, double a, double b) {
  const double d = std::fabs(a - b);
  return d <= kE || (run.R.cyclic && std::fabs(d - run.R.outlineLength) <= kE);
}

// The corner whose place along the outline is the sort key `key`; -1 none.
int32_t PrismCornerAtKey(const RegionRun& run, double key) {
  const CutRegion& R = run.R;
  for (int32_t j = 0; j < run.n; j++) {
    const double c = run.orient * R.cornerPos[static_cast<size_t>(j)];
    if (std::fabs(key - c) <= kE) return j;
    if (R.cyclic && std::fabs(key - run.orient * (R.cornerPos[static_cast<size_t>(j)] + R.outlineLength)) <= kE) {
      return j;
    }
  }
  return -1;
}

// The first vertex of the polygon's first edge in walking direction (the source list in W.list).
Coord3D PgonFirstVert(const RegionRun& run) {
  for (int32_t v : run.W.list) {
    if (v == 0) continue;
    ModelEdge* ep;
    const ModelEdge ed = *run.src.edge(&ep, run.body.edgeFirst + std::abs(v) - 1);
    ModelVert* vp;
    const ModelVert qv = *run.src.vert(&vp, run.body.vertFirst + (v > 0 ? ed.v1 : ed.v2));
    return Coord3D{qv.x, qv.y, qv.z};
  }
  return Coord3D{};
}

// A polygon no edge of which the region's surface crosses: after its kept edges (W.out), a hole of
// the outline's section where the region passes through it (status 0x0020).
int16_t PrismKeepPgon(RegionRun& run, uint16_t* status) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  const int32_t n = run.n;
  const double m = Dot(run.nrm, R.dir);
  const PlanFrame frame = PrismPlanFrame(R);
  if (!R.cyclic || n < 3 || std::fabs(m) < kE) return kGoOn;
  // The kept edges in the outline's frame.
  W.pgEdge.clear();
  double box[4] = {kFar, kFar, -kFar, -kFar};
  for (int32_t v : W.out) {
    if (v == 0) continue;
    ModelEdge* ep;
    const ModelEdge ed = *run.dst.edge(&ep, run.ctx.edge.first + std::abs(v) - 1);
    ModelVert* vp;
    const ModelVert a = *run.dst.vert(&vp, run.ctx.vert.first + (v > 0 ? ed.v1 : ed.v2));
    const ModelVert b = *run.dst.vert(&vp, run.ctx.vert.first + (v > 0 ? ed.v2 : ed.v1));
    const PlanEdgeRec pe = GetPgEdge(frame, Coord3D{a.x, a.y, a.z}, Coord3D{b.x, b.y, b.z});
    box[0] = std::min({box[0], pe.sx, pe.sx + pe.dx});
    box[1] = std::min({box[1], pe.sy, pe.sy + pe.dy});
    box[2] = std::max({box[2], pe.sx, pe.sx + pe.dx});
    box[3] = std::max({box[3], pe.sy, pe.sy + pe.dy});
    try {
      W.pgEdge.push_back(pe);
    } catch (const std::bad_alloc&) {
      return Fail(335);
    }
  }
  // The first corner strictly inside makes a hole, the first outside none; corners on the boundary
  // are passed over.
  const auto hook = GetModelStoreHooks().hitTestPolygon;
  bool hole = false;
  for (int32_t j = 0; j < n; j++) {
    const Coord3D c = Sub(R.C[static_cast<size_t>(j)], frame.origin);
    const int32_t nEdges = static_cast<int32_t>(W.pgEdge.size());
    const double cx = Dot(c, frame.rx), cy = Dot(c, frame.ry);
    const int16_t hit = hook != nullptr ? hook(box, nEdges, W.pgEdge.data(), cx, cy)
                                        : HitTestPolygonDefault(box, nEdges, W.pgEdge.data(), cx, cy);
    if (hit == 0) {
      hole = true;
      break;
    }
    if (hit == 1) break;
  }
  if (!hole) return kGoOn;
  for (int32_t j = 0; j < n; j++) W.holeVerts[static_cast<size_t>(j)] = PrismPierceVert(run, j);
  W.out.push_back(0);
  for (int32_t k = 0; k < n; k++) {
    const int32_t a = m > 0 ? n - 1 - k : k;
    const int32_t b = m > 0 ? (a - 1 + n) % n : (a + 1) % n;
    const int32_t side = m > 0 ? b : a;
    const int32_t e =
        AddSurfEdge(run, W.holeVerts[static_cast<size_t>(a)], W.holeVerts[static_cast<size_t>(b)], side, -1, 0);
    if (e < 0) return Fail(345);
    W.out.push_back(e + 1);
  }
  *status |= 0x0020;
  return kGoOn;
}

// The boundary of the polygon being rebuilt is emptied for the next one.
void PrismFreeBoundary(RegionRun& run) {
  Work& W = run.W;
  W.stretches.clear();
  W.bpts.clear();
  W.ivertAt.clear();
  W.cpHash.clear();
  std::fill(W.sidesUsed.begin(), W.sidesUsed.end(), static_cast<uint8_t>(0));
  W.nextIVert = 0;
}

// One stretch of the kept boundary: from vertex `from` the boundary goes on with list entry `entry`
// to vertex `to`.
void PrismSetIVert(RegionRun& run, int32_t from, int32_t entry, int32_t to) {
  run.W.stretches.push_back(Stretch{from, entry, to, false});
}

// The sort key of a point on side `side`: its position along the outline, turned round when the
// polygon's boundary runs the other way about the direction.
double PrismSideParam(const RegionRun& run, Coord3D p, int32_t side) {
  double pos = run.R.perim(run.R, p, side);
  // The end of a closed outline is its start: a point at corner 0 sorts with that corner.
  if (run.R.cyclic && pos >= run.R.outlineLength - kE) pos -= run.R.outlineLength;
  return run.orient * pos;
}

// A point where the boundary meets the region's surface on side `side`: an exit where it enters the
// region, an entry where it comes back out.
void PrismAddBoundaryPt(RegionRun& run, int32_t vert, int32_t side, bool exit) {
  ModelVert* vp;
  const ModelVert v = *run.dst.vert(&vp, run.ctx.vert.first + vert);
  run.W.bpts.push_back(BoundaryPt{vert, -1, side, PrismSideParam(run, Coord3D{v.x, v.y, v.z}, side), exit});
}

// The boundary of the polygon being rebuilt (its source list in W.list): its stretches, its points on
// the region's surface with the corners, sorted along the outline, and the tables that find them.
int16_t PrismBuildBoundary(RegionRun& run) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  PrismFreeBoundary(run);
  // A polygon along the direction holds no point of a corner line but where its boundary meets that
  // line: its walk joins its cut points at one place of the outline and passes no corner.
  run.alongDir = std::fabs(Dot(run.nrm, R.dir)) < kE * std::sqrt(Dot(R.dir, R.dir));
  try {
    for (int32_t j = 0; j < run.n && !run.alongDir; j++) {
      if (!R.cyclic && j == 0) continue;
      W.bpts.push_back(BoundaryPt{-1, j, -1, run.orient * R.cornerPos[static_cast<size_t>(j)], false});
    }
    for (int32_t v : W.list) {
      if (v == 0) continue;
      const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
      ModelEdge* ep;
      const ModelEdge ed = *run.src.edge(&ep, run.body.edgeFirst + std::abs(v) - 1);
      const int32_t n1 = W.newVert[static_cast<size_t>(ed.v1)], n2 = W.newVert[static_cast<size_t>(ed.v2)];
      const bool fwd = v > 0;
      switch (c.state) {
        case kKept:
          fwd ? PrismSetIVert(run, n1, c.whole + 1, n2) : PrismSetIVert(run, n2, -(c.whole + 1), n1);
          break;
        case kFirstPart:
          if (fwd) {
            PrismSetIVert(run, n1, c.part1 + 1, c.vEnter);
          } else {
            PrismSetIVert(run, c.vEnter, -(c.part1 + 1), n1);
          }
          PrismAddBoundaryPt(run, c.vEnter, c.enterSide, fwd);
          break;
        case kLastPart:
          if (fwd) {
            PrismSetIVert(run, c.vLeave, c.part2 + 1, n2);
          } else {
            PrismSetIVert(run, n2, -(c.part2 + 1), c.vLeave);
          }
          PrismAddBoundaryPt(run, c.vLeave, c.leaveSide, !fwd);
          break;
        case kBothParts:
          if (fwd) {
            PrismSetIVert(run, n1, c.part1 + 1, c.vEnter);
            PrismSetIVert(run, c.vLeave, c.part2 + 1, n2);
            PrismAddBoundaryPt(run, c.vEnter, c.enterSide, true);
            PrismAddBoundaryPt(run, c.vLeave, c.leaveSide, false);
          } else {
            PrismSetIVert(run, n2, -(c.part2 + 1), c.vLeave);
            PrismSetIVert(run, c.vEnter, -(c.part1 + 1), n1);
            PrismAddBoundaryPt(run, c.vLeave, c.leaveSide, true);
            PrismAddBoundaryPt(run, c.vEnter, c.enterSide, false);
          }
          break;
        default:
          break;
      }
    }
    // Sorted along the outline; at one place an exit comes before an entry.
    std::sort(W.bpts.begin(), W.bpts.end(), CompareBoundaryPts);
    // Several cut points at one place of the outline lie on one line along the direction: the
    // polygon runs along the direction and the region's surface crosses it more than once there (a
    // face with an opening, cut by a side). Along that line each stretch inside the polygon has its
    // exit and its entry next to each other, so the points go in their order along the line, turned
    // so that an exit comes first.
    for (size_t a = 0; a < W.bpts.size();) {
      size_t b = a + 1;
      while (b < W.bpts.size() && W.bpts[a].corner < 0 && W.bpts[b].corner < 0 &&
             std::fabs(W.bpts[b].key - W.bpts[a].key) <= kE)
        b++;
      if (b - a >= 3) {
        auto along = [&](const BoundaryPt& bp) {
          ModelVert* vp;
          const ModelVert v = *run.dst.vert(&vp, run.ctx.vert.first + bp.vert);
          return Dot(Coord3D{v.x, v.y, v.z}, R.dir);
        };
        const auto first = W.bpts.begin() + static_cast<std::ptrdiff_t>(a);
        const auto last = W.bpts.begin() + static_cast<std::ptrdiff_t>(b);
        std::stable_sort(first, last, [&](const BoundaryPt& x, const BoundaryPt& y) { return along(x) < along(y); });
        if (!first->exit) std::reverse(first, last);
      }
      a = b;
    }
    for (size_t k = W.stretches.size(); k-- > 0;) W.ivertAt[W.stretches[k].from] = static_cast<int32_t>(k);
    for (size_t k = 0; k < W.bpts.size(); k++) {
      if (W.bpts[k].corner < 0) W.cpHash[W.bpts[k].vert] = static_cast<int32_t>(k);
    }
  } catch (const std::bad_alloc&) {
    return Fail(355);
  }
  return kGoOn;
}

// The stretch to walk next from vertex `vert`: the first from it still to walk; -1 none.
int32_t PrismIVertNumber(const RegionRun& run, int32_t vert) {
  const Work& W = run.W;
  const auto it = W.ivertAt.find(vert);
  if (it == W.ivertAt.end()) return -1;
  if (!W.stretches[static_cast<size_t>(it->second)].done) return it->second;
  for (size_t z = static_cast<size_t>(it->second) + 1; z < W.stretches.size(); z++) {
    if (!W.stretches[z].done && W.stretches[z].from == vert) return static_cast<int32_t>(z);
  }
  return -1;
}

// The first stretch not walked yet, where the next contour starts; -1 when all are walked.
int32_t PrismNextIVert(RegionRun& run) {
  Work& W = run.W;
  while (W.nextIVert < W.stretches.size() && W.stretches[W.nextIVert].done) W.nextIVert++;
  return W.nextIVert < W.stretches.size() ? static_cast<int32_t>(W.nextIVert) : -1;
}

// Where the walk of one contour stands.
struct Walk {
  int32_t start;  // the vertex it began at
  int32_t cur;    // the vertex it stands on
  int32_t atBpt;  // the boundary point it stands on when that is an exit or a corner, else -1
};

enum WalkAnswer { kWalkOn, kWalkClosed, kWalkBroken, kWalkFailed };

// One step of the walk: from a vertex, its stretch; from a point where the boundary entered the
// region (or a corner), along the outline to the next corner or point where it comes back out, with a
// new edge on the region's surface. The entry emitted goes to W.out.
WalkAnswer PrismWalkStep(RegionRun& run, Walk* walk) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  if (walk->atBpt < 0) {
    const int32_t k = PrismIVertNumber(run, walk->cur);
    if (k >= 0) {
      Stretch& st = W.stretches[static_cast<size_t>(k)];
      st.done = true;
      W.out.push_back(st.entry);
      walk->cur = st.to;
      return walk->cur == walk->start ? kWalkClosed : kWalkOn;
    }
    const auto bt = W.cpHash.find(walk->cur);
    if (bt == W.cpHash.end() || !W.bpts[static_cast<size_t>(bt->second)].exit) {
      ReportStoreError(13, 355);
      return kWalkBroken;
    }
    walk->atBpt = bt->second;
  }
  const int32_t nb = static_cast<int32_t>(W.bpts.size());
  const int32_t k = walk->atBpt;
  int32_t next = -1;
  for (int32_t z = 1; z < nb; z++) {
    int32_t w = k + z;
    if (w >= nb) {
      if (!R.cyclic) break;
      w -= nb;
    }
    const BoundaryPt& b = W.bpts[static_cast<size_t>(w)];
    if (b.corner >= 0 || !b.exit) {
      next = w;
      break;
    }
  }
  if (next < 0) {
    RangeFault(R.file, "cpCBVert", k);
    return kWalkBroken;
  }
  BoundaryPt& to = W.bpts[static_cast<size_t>(next)];
  const BoundaryPt& from = W.bpts[static_cast<size_t>(k)];
  if (to.vert < 0) {
    // A corner at the place of the cut point the walk stands on, or of the entry right after it, is
    // pierced at that point: no second vertex there.
    const BoundaryPt* after = nullptr;
    const int32_t w = next + 1 < nb ? next + 1 : (R.cyclic ? 0 : -1);
    if (w >= 0 && w != k) after = &W.bpts[static_cast<size_t>(w)];
    if (from.corner < 0 && PrismSameKey(run, from.key, to.key)) {
      to.vert = walk->cur;
      PrismNotePierceAt(run, to.corner, to.vert);
    } else if (after != nullptr && after->corner < 0 && !after->exit && PrismSameKey(run, after->key, to.key)) {
      to.vert = after->vert;
      PrismNotePierceAt(run, to.corner, to.vert);
    } else {
      to.vert = PrismPierceVert(run, to.corner);
    }
  }
  const int32_t side = SideBetween(R, from, to);
  W.sidesUsed[static_cast<size_t>(side)] = 1;
  if (to.vert >= 0 && to.vert == walk->cur) {
    // Nothing to walk between two points at one place.
    walk->atBpt = to.corner >= 0 ? next : -1;
    return walk->cur == walk->start ? kWalkClosed : kWalkOn;
  }
  int32_t e = -1;
  const int32_t cornerHere =
      run.alongDir && from.corner < 0 && to.corner < 0 && PrismSameKey(run, from.key, to.key) ? PrismCornerAtKey(run, to.key)
                                                                                              : -1;
  if (to.vert >= 0 && cornerHere >= 0) {
    // A polygon along the direction walks a corner line between two of its cut points: the edge is
    // the corner's, which pairing the pierces of the line makes into a wall edge.
    e = run.dst.addEdge(&run.ctx, run.env.colour, walk->cur, to.vert, -2, -2, run.soft);
    if (e >= 0) {
      try {
        W.cornerFaceEdges.push_back(SurfEdge{e, walk->cur, to.vert, -1, cornerHere});
      } catch (const std::bad_alloc&) {
        run.ctx.status |= kCtxFailed;
        e = -1;
      }
    }
  } else if (to.vert >= 0) {
    e = AddSurfEdge(run, walk->cur, to.vert, side, -1, run.soft);
  }
  if (e < 0) return kWalkFailed;
  W.out.push_back(e + 1);
  walk->cur = to.vert;
  walk->atBpt = to.corner >= 0 ? next : -1;
  return walk->cur == walk->start ? kWalkClosed : kWalkOn;
}

// A polygon whose boundary the region's surface crosses: its contours walked from its kept
// stretches and along the outline (W.out); the status gets 0x0010 when the walk followed two sides
// or more.
int16_t PrismWalkPgon(RegionRun& run, uint16_t* status) {
  Work& W = run.W;
  const int16_t built = PrismBuildBoundary(run);
  if (built != kGoOn) return built;
  const size_t guard = W.stretches.size() * 2 + W.bpts.size() * 2 + 4;
  bool broken = false;
  for (int32_t s0 = PrismNextIVert(run); s0 >= 0 && !broken; s0 = PrismNextIVert(run)) {
    const int32_t start = W.stretches[static_cast<size_t>(s0)].from;
    Walk walk{start, start, -1};
    WalkAnswer a = kWalkOn;
    for (size_t steps = 0; steps < guard && a == kWalkOn; steps++) a = PrismWalkStep(run, &walk);
    if (a == kWalkFailed) return Fail(365);
    if (a == kWalkOn) ReportStoreError(13, 355);
    broken = a != kWalkClosed;
    W.out.push_back(0);
  }
  if (W.fault || (run.ctx.status & kCtxFailed) != 0) return Fail(365);
  int32_t used = 0;
  for (uint8_t u : W.sidesUsed) used += u;
  if (used >= 2) *status |= 0x0010;
  return kGoOn;
}

// ---- The bounded region's own walk ----

constexpr uint8_t kMarkStarted = 1;
constexpr uint8_t kMarkDone = 2;
constexpr uint8_t kMarkExit = 4;

// The state of list entry v as its walk meets it: an edge walked backwards has its first and last
// parts turned round.
int16_t EffectiveState(const Work& W, int32_t v) {
  if (v == 0) return kGone;
  const int16_t s = W.edges[static_cast<size_t>(std::abs(v) - 1)].state;
  if (v > 0) return s;
  return s == kFirstPart ? kLastPart : (s == kLastPart ? kFirstPart : s);
}

// The kept part through which the walk comes out of the region at entry v: the cut point, its side
// and the part's list entry.
void EntryPart(const Work& W, int32_t v, int32_t* vert, int32_t* side, int32_t* entry) {
  const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
  if (v > 0) {
    *vert = c.vLeave;
    *side = c.leaveSide;
    *entry = c.part2 + 1;
  } else {
    *vert = c.vEnter;
    *side = c.enterSide;
    *entry = -(c.part1 + 1);
  }
}

// The kept part through which the walk goes into the region at entry v.
void ExitPart(const Work& W, int32_t v, int32_t* vert, int32_t* side, int32_t* entry) {
  const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
  if (v > 0) {
    *vert = c.vEnter;
    *side = c.enterSide;
    *entry = c.part1 + 1;
  } else {
    *vert = c.vLeave;
    *side = c.leaveSide;
    *entry = -(c.part2 + 1);
  }
}

// The walk being repaired: its path edges stand behind the list entries above L.
const RegionRun* gPathRun = nullptr;
int32_t gPathL = 0;
ModelEdge gPathEdge{};

ModelEdge* PathEdgeOrTarget(ModelEdge** out, int32_t ind) {
  const RegionRun& run = *gPathRun;
  const int32_t k = ind - run.ctx.edge.first - gPathL;
  if (k < 0) return run.dst.edge(out, ind);
  gPathEdge = ModelEdge{};
  if (k < static_cast<int32_t>(run.W.path.size())) {
    const BoundedPathEdge& pe = run.W.path[static_cast<size_t>(k)];
    gPathEdge = ModelEdge{0, 0, pe.v1, pe.v2, -1, -1};
  }
  *out = &gPathEdge;
  return &gPathEdge;
}

void UnfoldKey(const CutRec* rec, double* x, double* y, double* z) { UnfoldCutPoint(*rec, x, y, z); }

// Closes the stretch that ended at exit point x (side sx) back to its start s (side ss).
int16_t CloseBoundedStretch(RegionRun& run, BoundedRelink* rl, int32_t x, int32_t sx, int32_t s, int32_t ss) {
  int32_t entries[3];
  const int32_t n = MakeBoundedPath(rl, x, sx, s, ss, nullptr, 0, entries);
  if (n < 0) return Fail(365);
  try {
    run.W.out.insert(run.W.out.end(), entries, entries + n);
  } catch (const std::bad_alloc&) {
    return Fail(365);
  }
  return kGoOn;
}

// The contours of the polygon that no cut touched (holes), emitted whole.
void BoundedKeptContours(RegionRun& run, uint16_t status) {
  Work& W = run.W;
  const std::vector<int32_t>& list = W.list;
  const int32_t p = static_cast<int32_t>(list.size());
  for (;;) {
    bool keptLeft = false;
    for (int32_t z = 0; z < p && !keptLeft; z++) {
      keptLeft = list[static_cast<size_t>(z)] != 0 && (W.marks[static_cast<size_t>(z)] & kMarkDone) == 0 &&
                 EffectiveState(W, list[static_cast<size_t>(z)]) == kKept;
    }
    if (!keptLeft) return;
    if ((status & 0x0020) == 0) ReportStoreError(13, 575);
    int32_t i = -1;
    for (int32_t z = 0; z < p; z++) {
      uint8_t& mk = W.marks[static_cast<size_t>(z)];
      if ((mk & (kMarkDone | kMarkStarted | kMarkExit)) != 0) continue;
      const int32_t v = list[static_cast<size_t>(z)];
      if (v == 0 || EffectiveState(W, v) == kGone) {
        mk |= kMarkDone;
        continue;
      }
      i = z;
      break;
    }
    if (i < 0) {
      ReportStoreError(13, 595);
      return;
    }
    if (EffectiveState(W, list[static_cast<size_t>(i)]) != kKept) {
      ReportStoreError(13, 585);
      W.marks[static_cast<size_t>(i)] |= kMarkDone;
      continue;
    }
    int32_t j = i;
    bool closed = false;
    for (int32_t steps = 0; steps < 2 * p; steps++) {
      const int32_t v = list[static_cast<size_t>(j)];
      if (EffectiveState(W, v) != kKept) {
        ReportStoreError(13, 615);
        return;
      }
      const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
      W.out.push_back(v > 0 ? c.whole + 1 : -(c.whole + 1));
      W.marks[static_cast<size_t>(j)] |= kMarkDone;
      j = NextContourStart(list, j);
      if (j == i) {
        closed = true;
        break;
      }
      if ((W.marks[static_cast<size_t>(j)] & kMarkDone) != 0) {
        ReportStoreError(13, 605);
        break;
      }
    }
    W.out.push_back(0);
    if (!closed && j != i) {
      ReportStoreError(13, 625);
      return;
    }
  }
}

// A polygon whose boundary the bounded region's surface crosses: each kept stretch of its boundary,
// from where it comes out of the region to where it goes in again, is closed by a path over the
// region's surface back to its start (through the fold points between the faces); the concave repair
// then re-pairs the paths that overlap, and the path edges left are made. The status gets 0x0010
// when a stretch starts and ends on different faces or the polygon's cuts lie on two faces or more.
int16_t BoundedWalkPgon(RegionRun& run, uint16_t* status) {
  Work& W = run.W;
  const std::vector<int32_t>& list = W.list;
  const int32_t p = static_cast<int32_t>(list.size());
  const int32_t L = RangeCount(run.ctx.edge);
  if (!Assign(&W.marks, static_cast<size_t>(p), static_cast<uint8_t>(0))) return Fail(355);
  W.path.clear();
  BoundedRelink rl;
  rl.L = L;
  rl.path = &W.path;
  uint8_t facesUsed = 0;
  int32_t entryPts = 0;
  for (int32_t v : list) {
    const int16_t s = EffectiveState(W, v);
    entryPts += (s == kLastPart || s == kBothParts) ? 1 : 0;
  }
  try {
    for (int32_t k = 0; k < entryPts; k++) {
      int32_t i = -1;
      for (int32_t z = 0; z < p; z++) {
        uint8_t& mk = W.marks[static_cast<size_t>(z)];
        if ((mk & (kMarkStarted | kMarkDone)) != 0) continue;
        const int16_t s = EffectiveState(W, list[static_cast<size_t>(z)]);
        if (s == kGone) {
          mk |= kMarkDone;
          continue;
        }
        if (s == kLastPart || s == kBothParts) {
          i = z;
          mk |= s == kLastPart ? kMarkDone : kMarkStarted;
          break;
        }
      }
      if (i < 0) {
        ReportStoreError(13, 525);
        break;
      }
      int32_t start, startSide, entry;
      EntryPart(W, list[static_cast<size_t>(i)], &start, &startSide, &entry);
      W.out.push_back(entry);
      facesUsed |= static_cast<uint8_t>(1u << startSide);
      const size_t contourFirst = W.out.size() - 1;
      int32_t exit = -1, exitSide = -1;
      int32_t j = i;
      bool stopped = false;
      for (int32_t steps = 0; steps < 2 * p && exit < 0 && !stopped; steps++) {
        j = NextContourStart(list, j);
        const int32_t v = list[static_cast<size_t>(j)];
        uint8_t& mk = W.marks[static_cast<size_t>(j)];
        const int16_t s = EffectiveState(W, v);
        if ((mk & (kMarkDone | kMarkExit)) != 0) ReportStoreError(13, 535);
        if (s == kGone) {
          ReportStoreError(13, 545);
        } else if (s == kKept) {
          const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
          W.out.push_back(v > 0 ? c.whole + 1 : -(c.whole + 1));
          mk |= kMarkDone;
        } else if (s == kFirstPart || s == kBothParts) {
          int32_t part;
          ExitPart(W, v, &exit, &exitSide, &part);
          W.out.push_back(part);
          mk |= s == kFirstPart ? (kMarkExit | kMarkDone) : kMarkExit;
        } else {
          ReportStoreError(13, 555);
          stopped = true;
        }
      }
      if (exit < 0) {
        // A stretch that never goes into the region again cannot be closed: it is left out.
        if (!stopped) ReportStoreError(13, 565);
        W.out.resize(contourFirst);
        continue;
      }
      facesUsed |= static_cast<uint8_t>(1u << exitSide);
      if (exitSide != startSide || (facesUsed & (facesUsed - 1)) != 0) *status |= 0x0010;
      const int16_t closed = CloseBoundedStretch(run, &rl, exit, exitSide, start, startSide);
      if (closed != kGoOn) return closed;
      W.out.push_back(0);
    }
    BoundedKeptContours(run, *status);
  } catch (const std::bad_alloc&) {
    return Fail(365);
  }
  while (!W.out.empty() && W.out.back() == 0) W.out.pop_back();
  int32_t capCount = 0, separators = 0;
  if ((*status & 0x0030) != 0 && NeedsCapRepair(W.out, status, L, &capCount, &separators)) {
    const bool across = std::fabs(Dot(run.R.dir, run.nrm)) > 0.1;
    CapRepairArgs args{};
    args.L = L;
    args.edgeBase = run.ctx.edge.first;
    args.vertBase = run.ctx.vert.first;
    args.capCount = capCount;
    args.separators = separators;
    args.relink = SwapBoundedCapLinks;
    args.user = &rl;
    args.key = UnfoldKey;
    args.rec = &run.rec;
    args.cmp = across ? CompareUnfolded : CompareUnfoldedAlong;
    args.segLess = across ? CompareUnfoldedSegs : CompareUnfoldedSegsAlong;
    args.getEdge = PathEdgeOrTarget;
    args.getVert = run.dst.vert;
    gPathRun = &run;
    gPathL = L;
    bool repaired = false;
    RepairConcaveCut(&W.out, status, &repaired, args);
    gPathRun = nullptr;
  }
  // The path edges that the contours name are made now, each fold point once.
  int32_t foldVert[3] = {-1, -1, -1};
  for (int32_t& e : W.out) {
    if (std::abs(e) <= L) continue;
    const int32_t k = std::abs(e) - L - 1;
    if (k >= static_cast<int32_t>(W.path.size())) {
      RangeFault(run.R.file, "path", k);
      return Fail(365);
    }
    BoundedPathEdge& pe = W.path[static_cast<size_t>(k)];
    if (pe.made < 0) {
      int32_t ends[2] = {pe.v1, pe.v2};
      for (int32_t& v : ends) {
        if (!IsFoldPointRef(v)) continue;
        const int32_t c = FoldPointCorner(v);
        if (c < 1 || c >= run.n) {
          RangeFault(run.R.file, "fold", c);
          return Fail(365);
        }
        if (foldVert[c] < 0) foldVert[c] = PrismPierceVert(run, c);
        v = foldVert[c];
      }
      if (ends[0] < 0 || ends[1] < 0) return Fail(365);
      pe.made = AddSurfEdge(run, ends[0], ends[1], pe.side, -1, run.soft);
      if (pe.made < 0) return Fail(365);
    }
    e = pe.made + 1;
  }
  if (W.fault || (run.ctx.status & kCtxFailed) != 0) return Fail(365);
  return kGoOn;
}

// Step 4: each polygon rebuilt from its kept edges and, where its boundary crosses the region, the
// walk along the region's surface; a polygon the region passes through gets the hole.
int16_t PrismCutPgons(RegionRun& run) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  const CutTarget& dst = run.dst;
  BodyCtx& ctx = run.ctx;
  const int32_t nE = run.nE, nVect = run.nVect;
  ModelBext* xp;
  const int32_t gpgonOffset = run.src.bext(&xp, run.env.body)->gpgon;
  for (int32_t p = 0; p < run.nP; p++) {
    ModelPgon* pp;
    const ModelPgon pg = *run.src.pgon(&pp, run.body.pgonFirst + p);
    if (pg.pedgFirst < 0 || pg.pedgLast >= run.nPedg || pg.pedgLast < pg.pedgFirst) {
      RangeFault(R.file, "cptp", p);
      return Fail(335);
    }
    W.list.clear();
    bool anyKept = false, anyCut = false;
    for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; j++) {
      int32_t* ip;
      const int32_t v = *run.src.pedg(&ip, run.body.pedgFirst + j);
      if (v != 0 && (v < -nE || v > nE)) {
        RangeFault(R.file, "ipedg", v);
        return Fail(335);
      }
      W.list.push_back(v);
      if (v == 0) continue;
      const int16_t s = W.edges[static_cast<size_t>(std::abs(v) - 1)].state;
      anyKept = anyKept || s == kKept;
      anyCut = anyCut || (s != kKept && s != kGone);
    }
    if (!anyKept && !anyCut) continue;
    run.soft = CutSoftStatus(run.env, pg.status);
    // The normal, added once per source vector.
    const int32_t iv = std::abs(pg.ivect);
    int32_t ivect = 0;
    run.nrm = Coord3D{0, 0, 1};
    if (iv >= 1 && iv <= nVect) {
      ModelVect* vp;
      const ModelVect nv = *run.src.vect(&vp, run.body.vectFirst + iv - 1);
      run.nrm = pg.ivect < 0 ? Coord3D{-nv.x, -nv.y, -nv.z} : Coord3D{nv.x, nv.y, nv.z};
      int32_t& mapped = W.vectMap[static_cast<size_t>(iv)];
      if (mapped == 0) mapped = dst.addVect(&ctx, nv.x, nv.y, nv.z);
      if (mapped > 0) ivect = pg.ivect < 0 ? -mapped : mapped;
    }
    run.q = PgonFirstVert(run);
    run.orient = Dot(run.nrm, R.dir) > 0 ? -1 : 1;
    const int32_t id = pg.gpgonId + gpgonOffset;
    uint16_t status = pg.status;
    W.out.clear();
    if (!anyCut) {
      // Untouched by the region's surface: the kept edges, and a hole where the region passes through.
      for (int32_t v : W.list) {
        if (v == 0) {
          if (!W.out.empty() && W.out.back() != 0) W.out.push_back(0);
          continue;
        }
        const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
        if (c.state == kKept) W.out.push_back(v > 0 ? c.whole + 1 : -(c.whole + 1));
      }
      while (!W.out.empty() && W.out.back() == 0) W.out.pop_back();
      if (W.out.empty()) continue;
      const int16_t kept = PrismKeepPgon(run, &status);
      if (kept != kGoOn) return kept;
      const int32_t made = dst.addPgon(&ctx, pg.iumat, pg.irtxt, ivect, id, status,
                                       static_cast<int32_t>(W.out.size()), W.out.data());
      if (made < 0 || (ctx.status & kCtxFailed) != 0) return Fail(345);
      CollectMaterial(&ctx, pg.iumat);
      continue;
    }
    const int16_t walked = R.cyclic ? PrismWalkPgon(run, &status) : BoundedWalkPgon(run, &status);
    if (walked != kGoOn) return walked;
    while (!W.out.empty() && W.out.back() == 0) W.out.pop_back();
    if (W.out.empty()) continue;
    int32_t first = -1;
    const int32_t made = AddPgonContours(dst, &ctx, pg.iumat, pg.irtxt, ivect, id, status, run.nrm,
                                         static_cast<int32_t>(W.out.size()), W.out.data(), &first);
    if ((ctx.status & kCtxFailed) != 0 || made < 0) return Fail(365);
    CollectMaterial(&ctx, pg.iumat);
  }
  if ((ctx.status & kCtxFailed) != 0) return Fail(375);
  return kGoOn;
}

// Step 5: the points where each corner line pierces the body, paired along the line and joined.
int16_t PrismPairPierces(RegionRun& run) {
  Work& W = run.W;
  for (int32_t j = 0; j < run.n; j++) {
    std::vector<Pierce>& pl = W.pierces[static_cast<size_t>(j)];
    if (pl.empty()) continue;
    // A point met by two polygons (on an edge between them) pierces the body once.
    std::sort(pl.begin(), pl.end(), ComparePierces);
    const double dirLen = std::sqrt(Dot(run.R.dir, run.R.dir));
    pl.erase(std::unique(pl.begin(), pl.end(),
                         [&](const Pierce& x, const Pierce& y) {
                           return x.vert == y.vert || std::fabs(x.t - y.t) * dirLen <= kE;
                         }),
             pl.end());
    if (pl.size() % 2 != 0) {
      ReportStoreError(13, 635);
      continue;
    }
    std::sort(pl.begin(), pl.end(), run.R.cyclic ? ComparePierces : ComparePierces2);
    for (size_t k = 0; k + 1 < pl.size(); k += 2) {
      // The edge a polygon along the direction made between these two points is the corner's edge.
      const int32_t a = pl[k].vert, b = pl[k + 1].vert;
      const auto made = std::find_if(W.cornerFaceEdges.begin(), W.cornerFaceEdges.end(), [&](const SurfEdge& se) {
        return se.corner == j && ((se.v1 == a && se.v2 == b) || (se.v1 == b && se.v2 == a));
      });
      if (made != W.cornerFaceEdges.end()) {
        try {
          W.surf.push_back(*made);
        } catch (const std::bad_alloc&) {
          return Fail(375);
        }
        continue;
      }
      if (AddSurfEdge(run, a, b, -1, j, run.soft) < 0) return Fail(375);
    }
  }
  return kGoOn;
}

// Step 6: on a closed body, one wall per side from its surface edges and the corner edges.
int16_t PrismMakeSideWalls(RegionRun& run) {
  const CutRegion& R = run.R;
  Work& W = run.W;
  const CutTarget& dst = run.dst;
  const CutterEnv& env = run.env;
  BodyCtx& ctx = run.ctx;
  const int32_t n = run.n;
  const size_t ns = run.ns;
  // Walls, one per side that has surface edges.
  const bool wantWalls = env.capRequest != nullptr && *env.capRequest != 0 && run.closedBody && !W.surf.empty();
  bool& wallsMade = run.wallsMade;
  if (wantWalls) {
    struct WallEdge {
      int32_t from, to, entry;
      bool used;
    };
    std::vector<std::vector<WallEdge>> walls(ns);
    bool open = false;
    for (int32_t s = 0; s < n && !open; s++) {
      std::vector<WallEdge>& w = walls[static_cast<size_t>(s)];
      std::unordered_map<int32_t, int32_t> balance;
      for (const SurfEdge& se : W.surf) {
        if (se.corner < 0 && se.side == s) {
          w.push_back(WallEdge{se.v2, se.v1, -(se.edge + 1), false});
          balance[se.v2]++;
          balance[se.v1]--;
        }
      }
      if (w.empty()) continue;
      for (const SurfEdge& se : W.surf) {
        if (se.corner < 0) continue;
        const int32_t before = R.cyclic ? (se.corner - 1 + n) % n : se.corner - 1;
        if (se.corner != s && before != s) continue;
        // The wall goes on from the end that has an edge arriving and none leaving.
        if (balance[se.v1] < 0) {
          w.push_back(WallEdge{se.v1, se.v2, se.edge + 1, false});
          balance[se.v1]++;
          balance[se.v2]--;
        } else {
          w.push_back(WallEdge{se.v2, se.v1, -(se.edge + 1), false});
          balance[se.v2]++;
          balance[se.v1]--;
        }
      }
      for (const auto& b : balance) open = open || b.second != 0;
    }
    if (!open) {
      for (int32_t s = 0; s < n; s++) {
        std::vector<WallEdge>& w = walls[static_cast<size_t>(s)];
        if (w.empty()) continue;
        W.out.clear();
        std::unordered_multimap<int32_t, size_t> from;
        for (size_t k = 0; k < w.size(); k++) from.emplace(w[k].from, k);
        for (size_t k0 = 0; k0 < w.size(); k0++) {
          if (w[k0].used) continue;
          const int32_t start = w[k0].from;
          size_t k = k0;
          for (size_t steps = 0; steps <= w.size(); steps++) {
            w[k].used = true;
            W.out.push_back(w[k].entry);
            if (w[k].to == start) break;
            auto range = from.equal_range(w[k].to);
            size_t nextK = w.size();
            for (auto it = range.first; it != range.second; ++it) {
              if (!w[it->second].used) {
                nextK = it->second;
                break;
              }
            }
            if (nextK == w.size()) {
              ReportStoreError(2, 244);
              break;
            }
            k = nextK;
          }
          W.out.push_back(0);
        }
        while (!W.out.empty() && W.out.back() == 0) W.out.pop_back();
        const Coord3D S = R.S[static_cast<size_t>(s)];
        const int32_t vect = dst.addVect(&ctx, S.x, S.y, S.z);
        if (vect < 0) return Fail(385);
        uint16_t wallStatus = 0x0030;
        if (env.capMark) wallStatus |= 0x1000;
        if (env.capStatus && (run.rec.sectionFlags & kCutNoCapStatus) == 0) wallStatus |= 0x0001;
        int32_t first = -1;
        const int32_t made = AddPgonContours(dst, &ctx, env.material, 0, vect, 0, wallStatus, S,
                                             static_cast<int32_t>(W.out.size()), W.out.data(), &first);
        if ((ctx.status & kCtxFailed) != 0) return Fail(405);
        if (made > 0) {
          wallsMade = true;
          CollectMaterial(&ctx, env.material);
        }
      }
    }
  }
  if (!wallsMade && env.capRequest != nullptr) *env.capRequest = 0;

  return kGoOn;
}

// Step 7: every polygon names itself on the edges it walks (forward as their first polygon,
// backward as their second); an edge left with one side open marks the result open.
int16_t PrismSetEdgePgons(RegionRun& run) {
  const CutRegion& R = run.R;
  const CutTarget& dst = run.dst;
  BodyCtx& ctx = run.ctx;
  // Each polygon names itself on the edges it walks: forward as their first polygon, backward as
  // their second.
  const int32_t nNewPgon = RangeCount(ctx.pgon);
  for (int32_t p = 0; p < nNewPgon; p++) {
    ModelPgon* pp;
    const ModelPgon pg = *dst.pgon(&pp, ctx.pgon.first + p);
    for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; j++) {
      int32_t* ip;
      const int32_t v = *dst.pedg(&ip, ctx.pedg.first + j);
      if (v == 0) continue;
      if (std::abs(v) > RangeCount(ctx.edge)) {
        RangeFault(R.file, "ipedg", v);
        return Fail(415);
      }
      ModelEdge* ep;
      ModelEdge* e = dst.edge(&ep, ctx.edge.first + std::abs(v) - 1);
      (v > 0 ? e->pgon1 : e->pgon2) = p;
    }
  }
  bool& anyOpen = run.anyOpen;
  for (int32_t i = 0; i < RangeCount(ctx.edge); i++) {
    ModelEdge* ep;
    ModelEdge* e = dst.edge(&ep, ctx.edge.first + i);
    if (e->pgon1 < 0) e->pgon1 = -1;
    if (e->pgon2 < 0) e->pgon2 = -1;
    anyOpen = anyOpen || e->pgon1 < 0 || e->pgon2 < 0;
  }

  return kGoOn;
}

// The end of every cut: the tables are emptied (their memory stays for the next body) and, on any
// result but a stored body, everything added for the body is dropped.
CutResult PrismCutFree(RegionRun& run, int16_t result) {
  PrismFreeBoundary(run);
  Work& W = run.W;
  W.surf.clear();
  W.cornerFaceEdges.clear();
  for (std::vector<Pierce>& pl : W.pierces) pl.clear();
  W.list.clear();
  W.out.clear();
  W.pgEdge.clear();
  if (result != kCutStored) run.dst.dropBody(&run.ctx);
  if (result == kCutUnchanged || result == kCutRemoved || result == kCutStored) return static_cast<CutResult>(result);
  return kCutFailed;
}

// Step 8: the body status (closed only while walls closed every cut), the default material, and the
// body stored.
int16_t PrismStoreBody(RegionRun& run) {
  BodyCtx& ctx = run.ctx;
  // Cut points and corner pierces that fall on a vertex already there are merged into it.
  const CutMergeResult merged = MergeCutVertices(run.dst, &ctx, run.firstAdded, kE);
  if (merged == kCutMergeFailed) return Fail(415);
  if (merged == kCutMergeEmpty) return kCutRemoved;
  uint16_t status = run.body.status;
  if ((status & kBodyOpen) != 0 || (!run.W.surf.empty() && !run.wallsMade) || run.anyOpen) {
    status &= static_cast<uint16_t>(~kBodyClosed);
  }
  status |= static_cast<uint16_t>(ctx.status & (kMixedColours | kMixedMaterials));
  if (ctx.iumat <= 0) ctx.iumat = run.env.material;
  ModelBext* xp;
  ModelBext bext = *run.src.bext(&xp, run.env.body);
  bext.gpgon = ctx.gpgon;
  bext.gpedg = ctx.gpedg;
  bext.gedge = ctx.gedge;
  bext.wrap = ctx.wrap;
  for (int i = 0; i < 4; i++) bext.coorRef[i] = ctx.coorRef[i];
  if (run.dst.putBody(&ctx, status, &bext) != 0) return Fail(415);
  return kCutStored;
}

}  // namespace

CutResult CutBodyByRegion(const CutterEnv& env, const CutRegion& R) {
  if ((env.rec->kind & kCutOff) != 0) return kCutUnchanged;
  const size_t ns = static_cast<size_t>(R.n);
  if (R.n < 1 || R.P.size() != ns || R.S.size() != ns || R.C.size() != ns || R.cornerPos.size() != ns ||
      (R.cyclic && R.perim == nullptr)) {
    return kCutFailed;
  }
  gW.fault = false;
  RegionRun run(env, R);
  ModelBody* bp;
  run.body = *env.src.body(&bp, env.body);
  const ModelBody& body = run.body;
  run.nP = Count(body.pgonFirst, body.pgonLast);
  run.nPedg = Count(body.pedgFirst, body.pedgLast);
  run.nE = Count(body.edgeFirst, body.edgeLast);
  run.nV = Count(body.vertFirst, body.vertLast);
  run.nVect = Count(body.vectFirst, body.vectLast);
  if (run.nE == 0) return kCutRemoved;
  run.closedBody = (body.status & kBodyClosed) != 0 && (body.status & kBodyOpen) == 0;
  run.ctx.buildMode = 2;
  InitBodyCtx(&run.ctx);
  run.ctx.type = body.type;
  run.ctx.irtxt = body.irtxt;
  int16_t r = kGoOn;
  for (int16_t (*stepProc)(RegionRun&) : {PrismCutInit, PrismClassifyVerts, PrismRemapBext, PrismCutEdges,
                                          PrismCutPgons, PrismPairPierces, PrismMakeSideWalls, PrismSetEdgePgons,
                                          PrismStoreBody}) {
    r = stepProc(run);
    if (r != kGoOn) break;
  }
  return PrismCutFree(run, r);
}

}  // namespace m3d
