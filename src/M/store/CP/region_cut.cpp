#include "M/store/CP/region_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_map>

#include "M/store/cut_build_area.h"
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

// One stretch of a polygon's kept boundary: from a vertex, an edge entry to the next vertex.
struct Stretch {
  int32_t from, entry, to;
  bool done;
};

// The work tables live for one cut; their memory stays from one body to the next.
struct Work {
  std::vector<double> x;  // x_Vj for every vertex V and side j
  std::vector<int32_t> newVert;
  std::vector<EdgeCut> edges;
  std::vector<SurfEdge> surf;
  std::vector<std::vector<Pierce>> pierces;
  std::vector<int32_t> list;
  std::vector<int32_t> out;
  std::vector<BoundaryPt> bpts;
  std::vector<Stretch> stretches;
  std::vector<int32_t> vectMap;
  std::vector<PlanEdgeRec> pgEdge;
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

// x for point p against side j; absent sides never bound the region.
double SideDist(const CutRegion& r, Coord3D p, int32_t j) {
  if (r.dist != nullptr) return r.dist(r, p, j);
  return IsZero(r.S[static_cast<size_t>(j)]) ? kFar : Dot(Sub(p, r.P[static_cast<size_t>(j)]), r.S[static_cast<size_t>(j)]);
}

// Whether p, on the plane of side j, lies on the region's face there (inside every other side).
bool PrismPointInSide(const CutRegion& r, Coord3D p, int32_t j) {
  if (std::fabs(SideDist(r, p, j)) > kE) return false;
  for (int32_t k = 0; k < r.n; k++) {
    if (k != j && SideDist(r, p, k) < -kE) return false;
  }
  return true;
}

int16_t Fail(const CutterEnv& env, BodyCtx* ctx, int32_t k) {
  env.dst.dropBody(ctx);
  return ReportStoreError(13, k);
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
  const CutterEnv& env;
  const CutRegion& R;
  ModelBody body;
  int32_t nP, nPedg, nE, nV, nVect;
  bool closedBody;
  BodyCtx ctx;
  uint16_t soft = 0x1000;
  bool wallsMade = false;
  bool anyOpen = false;
};

// A step's answer that lets the cut go on to the next step.
constexpr int16_t kGoOn = 0x7FFF;

// Step 0: the work tables sized for the body (their memory stays from one body to the next).
int16_t PrismCutInit(RegionRun& run) {
  const size_t ns = static_cast<size_t>(run.R.n);
  Work& W = gW;
  if (static_cast<uint64_t>(run.nV) * ns > static_cast<uint64_t>(kMaxModelItems) * 8 ||
      !Assign(&W.x, static_cast<size_t>(run.nV) * ns, 0.0) || !Assign(&W.newVert, static_cast<size_t>(run.nV), -1) ||
      !Assign(&W.edges, static_cast<size_t>(run.nE), EdgeCut{}) ||
      !Assign(&W.vectMap, static_cast<size_t>(run.nVect) + 1, 0) || !Assign(&W.pierces, ns, std::vector<Pierce>{})) {
    return ReportStoreError(13, 305);
  }
  W.surf.clear();
  return kGoOn;
}

// Step 1: each vertex's distance from every side; a vertex outside some side is kept. Ends the cut
// when nothing or everything is kept, or when only texture-axis vertices would be.
int16_t PrismClassifyVerts(RegionRun& run) {
  [[maybe_unused]] const CutterEnv& env = run.env;
  [[maybe_unused]] const CutRegion& R = run.R;
  [[maybe_unused]] const CutRec& rec = *env.rec;
  [[maybe_unused]] const int32_t n = R.n;
  [[maybe_unused]] const size_t ns = static_cast<size_t>(n);
  [[maybe_unused]] const CutSource& src = env.src;
  [[maybe_unused]] const CutTarget& dst = env.dst;
  [[maybe_unused]] Work& W = gW;
  [[maybe_unused]] const ModelBody& body = run.body;
  [[maybe_unused]] const int32_t nP = run.nP, nPedg = run.nPedg, nE = run.nE, nV = run.nV, nVect = run.nVect;
  [[maybe_unused]] const bool closedBody = run.closedBody;
  BodyCtx& ctx = run.ctx;
  // Vertices: kept when outside some side.
  std::vector<uint8_t> allOutside;
  if (!Assign(&allOutside, ns, static_cast<uint8_t>(1))) return ReportStoreError(13, 305);
  for (int32_t j = 0; j < n; j++) allOutside[static_cast<size_t>(j)] = IsZero(R.S[static_cast<size_t>(j)]) ? 0 : 1;
  int32_t kept = 0;
  for (int32_t i = 0; i < nV; i++) {
    ModelVert* vp;
    const ModelVert v = *src.vert(&vp, body.vertFirst + i);
    const Coord3D p{v.x, v.y, v.z};
    bool outside = false;
    double* row = &W.x[static_cast<size_t>(i) * ns];
    for (int32_t j = 0; j < n; j++) {
      row[j] = SideDist(R, p, j);
      if (row[j] < kE) {
        outside = true;
      } else {
        allOutside[static_cast<size_t>(j)] = 0;
      }
    }
    if (outside) {
      W.newVert[static_cast<size_t>(i)] = dst.addVert(&ctx, v.x, v.y, v.z);
      kept++;
    }
  }
  if ((ctx.status & kCtxFailed) != 0) return Fail(env, &ctx, 315);
  if (kept == 0) {
    dst.dropVerts(&ctx);
    return kCutRemoved;
  }
  for (uint8_t a : allOutside) {
    if (a != 0) {
      dst.dropVerts(&ctx);
      return kCutUnchanged;
    }
  }
  if (MapCutAxes(env, &ctx, body, W.newVert) < 0) return Fail(env, &ctx, 315);
  int32_t negRefs = 0;
  for (int32_t r : ctx.coorRef) negRefs += r < 0 ? 1 : 0;
  if (RangeCount(ctx.vert) == negRefs) {
    dst.dropVerts(&ctx);
    return kCutRemoved;
  }
  SetCutBextType(&ctx, env.body, env.keepAxes, src.bext);

  return kGoOn;
}

// Step 2: each edge kept whole, cut where it enters or leaves the region (a new vertex there), or
// dropped.
int16_t PrismCutEdges(RegionRun& run) {
  [[maybe_unused]] const CutterEnv& env = run.env;
  [[maybe_unused]] const CutRegion& R = run.R;
  [[maybe_unused]] const CutRec& rec = *env.rec;
  [[maybe_unused]] const int32_t n = R.n;
  [[maybe_unused]] const size_t ns = static_cast<size_t>(n);
  [[maybe_unused]] const CutSource& src = env.src;
  [[maybe_unused]] const CutTarget& dst = env.dst;
  [[maybe_unused]] Work& W = gW;
  [[maybe_unused]] const ModelBody& body = run.body;
  [[maybe_unused]] const int32_t nP = run.nP, nPedg = run.nPedg, nE = run.nE, nV = run.nV, nVect = run.nVect;
  [[maybe_unused]] const bool closedBody = run.closedBody;
  BodyCtx& ctx = run.ctx;
  // Edges.
  for (int32_t i = 0; i < nE; i++) {
    ModelEdge* ep;
    const ModelEdge ed = *src.edge(&ep, body.edgeFirst + i);
    EdgeCut& c = W.edges[static_cast<size_t>(i)];
    c = EdgeCut{kGone, -1, -1, -1, -1, -1, -1, -1};
    if (ed.v1 < 0 || ed.v1 >= nV || ed.v2 < 0 || ed.v2 >= nV) {
      RangeFault(R.file, "edges", ed.v1 < 0 || ed.v1 >= nV ? ed.v1 : ed.v2);
      return Fail(env, &ctx, 325);
    }
    const int32_t n1 = W.newVert[static_cast<size_t>(ed.v1)], n2 = W.newVert[static_cast<size_t>(ed.v2)];
    if (n1 < 0 && n2 < 0) continue;
    ModelVert* vp;
    const ModelVert a = *src.vert(&vp, body.vertFirst + ed.v1);
    const ModelVert b = *src.vert(&vp, body.vertFirst + ed.v2);
    const Coord3D V1{a.x, a.y, a.z}, V2{b.x, b.y, b.z};
    const double* x1 = &W.x[static_cast<size_t>(ed.v1) * ns];
    const double* x2 = &W.x[static_cast<size_t>(ed.v2) * ns];
    bool on1 = false, on2 = false;
    int32_t enter = -1, leave = -1;
    Coord3D pEnter{}, pLeave{};
    for (int32_t j = 0; j < n; j++) {
      if (IsZero(R.S[static_cast<size_t>(j)]) || (x1[j] > kE && x2[j] > kE)) continue;
      const bool f1 = std::fabs(x1[j]) <= kE && PrismPointInSide(R, V1, j);
      const bool f2 = std::fabs(x2[j]) <= kE && PrismPointInSide(R, V2, j);
      on1 = on1 || f1;
      on2 = on2 || f2;
      if ((x1[j] < -kE && x2[j] < -kE) || (std::fabs(x1[j]) <= kE && std::fabs(x2[j]) <= kE)) continue;
      Coord3D hit;
      if (f1) {
        hit = V1;
      } else if (f2) {
        hit = V2;
      } else {
        const double den = std::fabs(x2[j] - x1[j]);
        if (den <= 0) continue;
        hit = Add(V2, Mul(Sub(V1, V2), std::fabs(x2[j]) / den));
        if (!PrismPointInSide(R, hit, j)) continue;
      }
      bool entering = false, leaving = false;
      if (x2[j] > kE) {
        entering = true;
      } else if (x1[j] > kE) {
        leaving = true;
      } else if (f2) {
        entering = true;
      } else if (f1) {
        leaving = true;
      }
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
    if ((ctx.status & kCtxFailed) != 0) return Fail(env, &ctx, 325);
  }

  return kGoOn;
}

// Where corner line j pierces the plane of the polygon (normal nrm through q): a new vertex of the
// result, remembered for pairing along the line when the body is closed. Its offset, or -1111.
int32_t PrismPierceVert(RegionRun& run, int32_t j, Coord3D nrm, Coord3D q) {
  const CutRegion& R = run.R;
  BodyCtx& ctx = run.ctx;
  const double m = Dot(nrm, R.dir);
  const Coord3D cj = R.C[static_cast<size_t>(j)];
  const double t = std::fabs(m) < 1e-10 ? 0.0 : -Dot(Sub(cj, q), nrm) / m;
  const Coord3D p = Add(cj, Mul(R.dir, t));
  const int32_t v = run.env.dst.addVert(&ctx, p.x, p.y, p.z);
  if (v >= 0 && run.closedBody) {
    try {
      gW.pierces[static_cast<size_t>(j)].push_back(Pierce{v, t});
    } catch (const std::bad_alloc&) {
      ctx.status |= kCtxFailed;
    }
  }
  return v;
}

// Step 3: each polygon rebuilt from its kept edges and, where its boundary crosses the region, the
// walk along the region's surface; a polygon the region passes through gets the hole.
int16_t PrismCutPgons(RegionRun& run) {
  [[maybe_unused]] const CutterEnv& env = run.env;
  [[maybe_unused]] const CutRegion& R = run.R;
  [[maybe_unused]] const CutRec& rec = *env.rec;
  [[maybe_unused]] const int32_t n = R.n;
  [[maybe_unused]] const size_t ns = static_cast<size_t>(n);
  [[maybe_unused]] const CutSource& src = env.src;
  [[maybe_unused]] const CutTarget& dst = env.dst;
  [[maybe_unused]] Work& W = gW;
  [[maybe_unused]] const ModelBody& body = run.body;
  [[maybe_unused]] const int32_t nP = run.nP, nPedg = run.nPedg, nE = run.nE, nV = run.nV, nVect = run.nVect;
  [[maybe_unused]] const bool closedBody = run.closedBody;
  BodyCtx& ctx = run.ctx;
  // The frame of the outline for the hole test: origin C_0, axes across and along side 0, and the
  // direction. Points are mapped into it by the inverse of its axes, so that dropping the third
  // coordinate projects along the direction. rx and ry give the first two coordinates.
  Coord3D rx{}, ry{};
  if (R.cyclic && n >= 2) {
    const Coord3D fy = Unit(Sub(R.C[1], R.C[0]));
    const Coord3D fx = Unit(Cross(Sub(R.C[1], R.C[0]), R.dir));
    const Coord3D fz = Unit(R.dir);
    const double det = Dot(fx, Cross(fy, fz));
    if (std::fabs(det) > 1e-12) {
      rx = Mul(Cross(fy, fz), 1.0 / det);
      ry = Mul(Cross(fz, fx), 1.0 / det);
    }
  }
  auto addSurfEdge = [&](int32_t from, int32_t to, int32_t side, uint16_t soft) -> int32_t {
    const int32_t e = dst.addEdge(&ctx, env.colour, from, to, -2, -2, soft);
    if (e < 0) return -1;
    CollectColour(&ctx, env.colour);
    try {
      W.surf.push_back(SurfEdge{e, from, to, side, -1});
    } catch (const std::bad_alloc&) {
      ctx.status |= kCtxFailed;
      return -1;
    }
    return e;
  };

  // Polygons.
  ModelBext* xp;
  const int32_t gpgonOffset = src.bext(&xp, env.body)->gpgon;
  uint16_t& soft = run.soft;
  for (int32_t p = 0; p < nP; p++) {
    ModelPgon* pp;
    const ModelPgon pg = *src.pgon(&pp, body.pgonFirst + p);
    if (pg.pedgFirst < 0 || pg.pedgLast >= nPedg || pg.pedgLast < pg.pedgFirst) {
      RangeFault(R.file, "cptp", p);
      return Fail(env, &ctx, 335);
    }
    W.list.clear();
    bool anyKept = false, anyCut = false;
    for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; j++) {
      int32_t* ip;
      const int32_t v = *src.pedg(&ip, body.pedgFirst + j);
      if (v != 0 && (v < -nE || v > nE)) {
        RangeFault(R.file, "ipedg", v);
        return Fail(env, &ctx, 335);
      }
      W.list.push_back(v);
      if (v == 0) continue;
      const int16_t s = W.edges[static_cast<size_t>(std::abs(v) - 1)].state;
      anyKept = anyKept || s == kKept;
      anyCut = anyCut || (s != kKept && s != kGone);
    }
    if (!anyKept && !anyCut) continue;
    soft = CutSoftStatus(env, pg.status);
    // The normal, added once per source vector.
    const int32_t iv = std::abs(pg.ivect);
    int32_t ivect = 0;
    Coord3D nrm{0, 0, 1};
    if (iv >= 1 && iv <= nVect) {
      ModelVect* vp;
      const ModelVect nv = *src.vect(&vp, body.vectFirst + iv - 1);
      nrm = pg.ivect < 0 ? Coord3D{-nv.x, -nv.y, -nv.z} : Coord3D{nv.x, nv.y, nv.z};
      int32_t& mapped = W.vectMap[static_cast<size_t>(iv)];
      if (mapped == 0) mapped = dst.addVect(&ctx, nv.x, nv.y, nv.z);
      if (mapped > 0) ivect = pg.ivect < 0 ? -mapped : mapped;
    }
    // The first vertex of the polygon, in walking direction.
    Coord3D q{};
    for (int32_t v : W.list) {
      if (v == 0) continue;
      ModelEdge* ep;
      const ModelEdge ed = *src.edge(&ep, body.edgeFirst + std::abs(v) - 1);
      ModelVert* vp;
      const ModelVert qv = *src.vert(&vp, body.vertFirst + (v > 0 ? ed.v1 : ed.v2));
      q = Coord3D{qv.x, qv.y, qv.z};
      break;
    }
    const double m = Dot(nrm, R.dir);
    const int orient = m > 0 ? -1 : 1;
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
      if (R.cyclic && n >= 3 && std::fabs(m) >= kE) {
        // The kept edges in the outline's frame.
        W.pgEdge.clear();
        double box[4] = {kFar, kFar, -kFar, -kFar};
        for (int32_t v : W.out) {
          if (v == 0) continue;
          ModelEdge* ep;
          const ModelEdge ed = *dst.edge(&ep, ctx.edge.first + std::abs(v) - 1);
          ModelVert* vp;
          const ModelVert a = *dst.vert(&vp, ctx.vert.first + (v > 0 ? ed.v1 : ed.v2));
          const ModelVert b = *dst.vert(&vp, ctx.vert.first + (v > 0 ? ed.v2 : ed.v1));
          const Coord3D A = Sub(Coord3D{a.x, a.y, a.z}, R.C[0]), B = Sub(Coord3D{b.x, b.y, b.z}, R.C[0]);
          PlanEdgeRec pe{};
          pe.sx = Dot(A, rx);
          pe.sy = Dot(A, ry);
          pe.dx = Dot(B, rx) - pe.sx;
          pe.dy = Dot(B, ry) - pe.sy;
          const double l2 = pe.dx * pe.dx + pe.dy * pe.dy;
          pe.invLenSq = std::fabs(pe.dx) < kE && std::fabs(pe.dy) < kE ? 1e99 : 1.0 / l2;
          box[0] = std::min({box[0], pe.sx, pe.sx + pe.dx});
          box[1] = std::min({box[1], pe.sy, pe.sy + pe.dy});
          box[2] = std::max({box[2], pe.sx, pe.sx + pe.dx});
          box[3] = std::max({box[3], pe.sy, pe.sy + pe.dy});
          W.pgEdge.push_back(pe);
        }
        const auto hook = GetModelStoreHooks().hitTestPolygon;
        bool hole = false;
        for (int32_t j = 0; j < n; j++) {
          const Coord3D c = Sub(R.C[static_cast<size_t>(j)], R.C[0]);
          const int32_t nEdges = static_cast<int32_t>(W.pgEdge.size());
          const double cx = Dot(c, rx), cy = Dot(c, ry);
          const int16_t hit = hook != nullptr ? hook(box, nEdges, W.pgEdge.data(), cx, cy)
                                              : HitTestPolygonDefault(box, nEdges, W.pgEdge.data(), cx, cy);
          if (hit == 0) {
            hole = true;
            break;
          }
          if (hit == 1) break;
        }
        if (hole) {
          std::vector<int32_t> pv(ns, -1);
          for (int32_t j = 0; j < n; j++) pv[static_cast<size_t>(j)] = PrismPierceVert(run, j, nrm, q);
          W.out.push_back(0);
          for (int32_t k = 0; k < n; k++) {
            const int32_t a = m > 0 ? n - 1 - k : k;
            const int32_t b = m > 0 ? (a - 1 + n) % n : (a + 1) % n;
            const int32_t side = m > 0 ? b : a;
            const int32_t e = addSurfEdge(pv[static_cast<size_t>(a)], pv[static_cast<size_t>(b)], side, 0);
            if (e < 0) return Fail(env, &ctx, 345);
            W.out.push_back(e + 1);
          }
          status |= 0x0020;
        }
      }
      const int32_t made = dst.addPgon(&ctx, pg.iumat, pg.irtxt, ivect, id, status,
                                       static_cast<int32_t>(W.out.size()), W.out.data());
      if (made < 0 || (ctx.status & kCtxFailed) != 0) return Fail(env, &ctx, 345);
      CollectMaterial(&ctx, pg.iumat);
      continue;
    }
    // The boundary walk.
    W.stretches.clear();
    W.bpts.clear();
    auto keyOf = [&](double pos) { return orient * pos; };
    for (int32_t j = 0; j < n; j++) {
      if (!R.cyclic && j == 0) continue;
      W.bpts.push_back(BoundaryPt{-1, j, -1, keyOf(R.cornerPos[static_cast<size_t>(j)]), false});
    }
    auto addCutPt = [&](int32_t vert, int32_t side, bool exit) {
      ModelVert* vp;
      const ModelVert v = *dst.vert(&vp, ctx.vert.first + vert);
      W.bpts.push_back(BoundaryPt{vert, -1, side, keyOf(R.perim(R, Coord3D{v.x, v.y, v.z}, side)), exit});
    };
    for (int32_t v : W.list) {
      if (v == 0) continue;
      const EdgeCut& c = W.edges[static_cast<size_t>(std::abs(v) - 1)];
      ModelEdge* ep;
      const ModelEdge ed = *src.edge(&ep, body.edgeFirst + std::abs(v) - 1);
      const int32_t n1 = W.newVert[static_cast<size_t>(ed.v1)], n2 = W.newVert[static_cast<size_t>(ed.v2)];
      const bool fwd = v > 0;
      switch (c.state) {
        case kKept:
          W.stretches.push_back(fwd ? Stretch{n1, c.whole + 1, n2, false} : Stretch{n2, -(c.whole + 1), n1, false});
          break;
        case kFirstPart:
          if (fwd) {
            W.stretches.push_back(Stretch{n1, c.part1 + 1, c.vEnter, false});
            addCutPt(c.vEnter, c.enterSide, true);
          } else {
            W.stretches.push_back(Stretch{c.vEnter, -(c.part1 + 1), n1, false});
            addCutPt(c.vEnter, c.enterSide, false);
          }
          break;
        case kLastPart:
          if (fwd) {
            W.stretches.push_back(Stretch{c.vLeave, c.part2 + 1, n2, false});
            addCutPt(c.vLeave, c.leaveSide, false);
          } else {
            W.stretches.push_back(Stretch{n2, -(c.part2 + 1), c.vLeave, false});
            addCutPt(c.vLeave, c.leaveSide, true);
          }
          break;
        case kBothParts:
          if (fwd) {
            W.stretches.push_back(Stretch{n1, c.part1 + 1, c.vEnter, false});
            W.stretches.push_back(Stretch{c.vLeave, c.part2 + 1, n2, false});
            addCutPt(c.vEnter, c.enterSide, true);
            addCutPt(c.vLeave, c.leaveSide, false);
          } else {
            W.stretches.push_back(Stretch{n2, -(c.part2 + 1), c.vLeave, false});
            W.stretches.push_back(Stretch{c.vEnter, -(c.part1 + 1), n1, false});
            addCutPt(c.vLeave, c.leaveSide, true);
            addCutPt(c.vEnter, c.enterSide, false);
          }
          break;
        default:
          break;
      }
    }
    // Sorted along the outline; at one place an exit comes before an entry.
    std::sort(W.bpts.begin(), W.bpts.end(), CompareBoundaryPts);
    // Several cut points at one place of the outline lie on one line along the direction: the polygon
    // runs along the direction and the region's surface crosses it more than once there (a face with
    // an opening, cut by a side). Along that line each stretch inside the polygon has its exit and its
    // entry next to each other, so the points go in their order along the line, turned so that an exit
    // comes first.
    for (size_t a = 0; a < W.bpts.size();) {
      size_t b = a + 1;
      while (b < W.bpts.size() && W.bpts[a].corner < 0 && W.bpts[b].corner < 0 &&
             std::fabs(W.bpts[b].key - W.bpts[a].key) <= kE)
        b++;
      if (b - a >= 3) {
        auto along = [&](const BoundaryPt& bp) {
          ModelVert* vp;
          const ModelVert v = *dst.vert(&vp, ctx.vert.first + bp.vert);
          return Dot(Coord3D{v.x, v.y, v.z}, R.dir);
        };
        const auto first = W.bpts.begin() + static_cast<std::ptrdiff_t>(a);
        const auto last = W.bpts.begin() + static_cast<std::ptrdiff_t>(b);
        std::stable_sort(first, last, [&](const BoundaryPt& x, const BoundaryPt& y) { return along(x) < along(y); });
        if (!first->exit) std::reverse(first, last);
      }
      a = b;
    }
    std::unordered_map<int32_t, int32_t> stretchAt;  // vertex -> first stretch from it
    std::unordered_map<int32_t, int32_t> cpHash;     // cut vertex -> boundary point
    for (size_t k = W.stretches.size(); k-- > 0;) stretchAt[W.stretches[k].from] = static_cast<int32_t>(k);
    for (size_t k = 0; k < W.bpts.size(); k++) {
      if (W.bpts[k].corner < 0) cpHash[W.bpts[k].vert] = static_cast<int32_t>(k);
    }
    const int32_t nb = static_cast<int32_t>(W.bpts.size());
    std::vector<uint8_t> sidesUsed(ns, 0);
    const size_t guard = W.stretches.size() * 2 + static_cast<size_t>(nb) * 2 + 4;
    bool walkFailed = false;
    for (size_t s0 = 0; s0 < W.stretches.size() && !walkFailed; s0++) {
      if (W.stretches[s0].done) continue;
      const int32_t start = W.stretches[s0].from;
      int32_t cur = start;
      int32_t atBpt = -1;  // the corner the walk stands on, when it does
      size_t steps = 0;
      bool closed = false;
      while (steps++ < guard) {
        if (atBpt < 0) {
          auto it = stretchAt.find(cur);
          int32_t k = it != stretchAt.end() ? it->second : -1;
          // The first stretch from this vertex that is still to walk.
          if (k >= 0 && W.stretches[static_cast<size_t>(k)].done) {
            k = -1;
            for (size_t z = 0; z < W.stretches.size(); z++) {
              if (!W.stretches[z].done && W.stretches[z].from == cur) {
                k = static_cast<int32_t>(z);
                break;
              }
            }
          }
          if (k >= 0) {
            Stretch& st = W.stretches[static_cast<size_t>(k)];
            st.done = true;
            W.out.push_back(st.entry);
            cur = st.to;
            if (cur == start) {
              closed = true;
              break;
            }
            continue;
          }
          auto bt = cpHash.find(cur);
          if (bt == cpHash.end() || !W.bpts[static_cast<size_t>(bt->second)].exit) {
            ReportStoreError(13, 355);
            walkFailed = true;
            break;
          }
          atBpt = bt->second;
        }
        // Along the outline to the next corner or entry point.
        int32_t k = atBpt;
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
          walkFailed = true;
          break;
        }
        BoundaryPt& to = W.bpts[static_cast<size_t>(next)];
        if (to.vert < 0) to.vert = PrismPierceVert(run, to.corner, nrm, q);
        const int32_t side = SideBetween(R, W.bpts[static_cast<size_t>(atBpt)], to);
        sidesUsed[static_cast<size_t>(side)] = 1;
        const int32_t e = to.vert >= 0 ? addSurfEdge(cur, to.vert, side, soft) : -1;
        if (e < 0) return Fail(env, &ctx, 365);
        W.out.push_back(e + 1);
        cur = to.vert;
        atBpt = to.corner >= 0 ? next : -1;
        if (cur == start) {
          closed = true;
          break;
        }
      }
      if (!closed && !walkFailed) {
        ReportStoreError(13, 355);
        walkFailed = true;
      }
      W.out.push_back(0);
    }
    if (W.fault || (ctx.status & kCtxFailed) != 0) return Fail(env, &ctx, 365);
    while (!W.out.empty() && W.out.back() == 0) W.out.pop_back();
    if (W.out.empty()) continue;
    int32_t used = 0;
    for (uint8_t u : sidesUsed) used += u;
    if (used >= 2) status |= 0x0010;
    int32_t first = -1;
    const int32_t made = AddPgonContours(dst, &ctx, pg.iumat, pg.irtxt, ivect, id, status, nrm,
                                         static_cast<int32_t>(W.out.size()), W.out.data(), &first);
    if ((ctx.status & kCtxFailed) != 0 || made < 0) return Fail(env, &ctx, 365);
    CollectMaterial(&ctx, pg.iumat);
  }
  if ((ctx.status & kCtxFailed) != 0) return Fail(env, &ctx, 375);

  return kGoOn;
}

// Step 4: the points where each corner line pierces the body, paired along the line and joined.
int16_t PrismPairPierces(RegionRun& run) {
  [[maybe_unused]] const CutterEnv& env = run.env;
  [[maybe_unused]] const CutRegion& R = run.R;
  [[maybe_unused]] const CutRec& rec = *env.rec;
  [[maybe_unused]] const int32_t n = R.n;
  [[maybe_unused]] const size_t ns = static_cast<size_t>(n);
  [[maybe_unused]] const CutSource& src = env.src;
  [[maybe_unused]] const CutTarget& dst = env.dst;
  [[maybe_unused]] Work& W = gW;
  [[maybe_unused]] const ModelBody& body = run.body;
  [[maybe_unused]] const int32_t nP = run.nP, nPedg = run.nPedg, nE = run.nE, nV = run.nV, nVect = run.nVect;
  [[maybe_unused]] const bool closedBody = run.closedBody;
  BodyCtx& ctx = run.ctx;
  const uint16_t soft = run.soft;
  // Corner lines: pair the points where they pierce the body and join each pair.
  for (int32_t j = 0; j < n; j++) {
    std::vector<Pierce>& pl = W.pierces[static_cast<size_t>(j)];
    if (pl.empty()) continue;
    if (pl.size() % 2 != 0) {
      ReportStoreError(13, 635);
      continue;
    }
    std::sort(pl.begin(), pl.end(), ComparePierces);
    for (size_t k = 0; k + 1 < pl.size(); k += 2) {
      const int32_t e = dst.addEdge(&ctx, env.colour, pl[k].vert, pl[k + 1].vert, -2, -2, soft);
      if (e < 0) return Fail(env, &ctx, 375);
      try {
        W.surf.push_back(SurfEdge{e, pl[k].vert, pl[k + 1].vert, -1, j});
      } catch (const std::bad_alloc&) {
        return Fail(env, &ctx, 375);
      }
    }
  }

  return kGoOn;
}

// Step 5: on a closed body, one wall per side from its surface edges and the corner edges.
int16_t PrismMakeSideWalls(RegionRun& run) {
  [[maybe_unused]] const CutterEnv& env = run.env;
  [[maybe_unused]] const CutRegion& R = run.R;
  [[maybe_unused]] const CutRec& rec = *env.rec;
  [[maybe_unused]] const int32_t n = R.n;
  [[maybe_unused]] const size_t ns = static_cast<size_t>(n);
  [[maybe_unused]] const CutSource& src = env.src;
  [[maybe_unused]] const CutTarget& dst = env.dst;
  [[maybe_unused]] Work& W = gW;
  [[maybe_unused]] const ModelBody& body = run.body;
  [[maybe_unused]] const int32_t nP = run.nP, nPedg = run.nPedg, nE = run.nE, nV = run.nV, nVect = run.nVect;
  [[maybe_unused]] const bool closedBody = run.closedBody;
  BodyCtx& ctx = run.ctx;
  // Walls, one per side that has surface edges.
  const bool wantWalls = env.capRequest != nullptr && *env.capRequest != 0 && closedBody && !W.surf.empty();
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
        if (vect < 0) return Fail(env, &ctx, 385);
        uint16_t wallStatus = 0x0030;
        if (env.capMark) wallStatus |= 0x1000;
        if (env.capStatus && (rec.sectionFlags & kCutNoCapStatus) == 0) wallStatus |= 0x0001;
        int32_t first = -1;
        const int32_t made = AddPgonContours(dst, &ctx, env.material, 0, vect, 0, wallStatus, S,
                                             static_cast<int32_t>(W.out.size()), W.out.data(), &first);
        if ((ctx.status & kCtxFailed) != 0) return Fail(env, &ctx, 405);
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

// Step 6: every polygon names itself on the edges it walks (forward as their first polygon,
// backward as their second); an edge left with one side open marks the result open.
int16_t PrismSetEdgePgons(RegionRun& run) {
  [[maybe_unused]] const CutterEnv& env = run.env;
  [[maybe_unused]] const CutRegion& R = run.R;
  [[maybe_unused]] const CutRec& rec = *env.rec;
  [[maybe_unused]] const int32_t n = R.n;
  [[maybe_unused]] const size_t ns = static_cast<size_t>(n);
  [[maybe_unused]] const CutSource& src = env.src;
  [[maybe_unused]] const CutTarget& dst = env.dst;
  [[maybe_unused]] Work& W = gW;
  [[maybe_unused]] const ModelBody& body = run.body;
  [[maybe_unused]] const int32_t nP = run.nP, nPedg = run.nPedg, nE = run.nE, nV = run.nV, nVect = run.nVect;
  [[maybe_unused]] const bool closedBody = run.closedBody;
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
        return Fail(env, &ctx, 415);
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

}  // namespace

int16_t CutBodyByRegion(const CutterEnv& env, const CutRegion& R) {
  const CutRec& rec = *env.rec;
  if ((rec.kind & kCutOff) != 0) return kCutUnchanged;
  const int32_t n = R.n;
  const size_t ns = static_cast<size_t>(n);
  if (n < 1 || R.P.size() != ns || R.S.size() != ns || R.C.size() != ns || R.cornerPos.size() != ns ||
      R.perim == nullptr) {
    return kFail;
  }
  const CutSource& src = env.src;
  const CutTarget& dst = env.dst;
  Work& W = gW;
  W.fault = false;
  ModelBody* bp;
  const ModelBody body = *src.body(&bp, env.body);
  const int32_t nP = Count(body.pgonFirst, body.pgonLast), nPedg = Count(body.pedgFirst, body.pedgLast);
  const int32_t nE = Count(body.edgeFirst, body.edgeLast), nV = Count(body.vertFirst, body.vertLast);
  const int32_t nVect = Count(body.vectFirst, body.vectLast);
  if (nE == 0) return kCutRemoved;
  const bool closedBody = (body.status & kBodyClosed) != 0 && (body.status & kBodyOpen) == 0;

  RegionRun run{env, R, body, nP, nPedg, nE, nV, nVect, closedBody, BodyCtx{}};
  BodyCtx& ctx = run.ctx;
  ctx.buildMode = 2;
  InitBodyCtx(&ctx);
  ctx.type = body.type;
  ctx.irtxt = body.irtxt;
  for (int16_t (*stepProc)(RegionRun&) :
       {PrismCutInit, PrismClassifyVerts, PrismCutEdges, PrismCutPgons, PrismPairPierces, PrismMakeSideWalls, PrismSetEdgePgons}) {
    const int16_t r = stepProc(run);
    if (r != kGoOn) return r;
  }
  const bool wallsMade = run.wallsMade, anyOpen = run.anyOpen;
  ModelBext* xp;
  uint16_t status = body.status;
  if ((status & kBodyOpen) != 0 || (!W.surf.empty() && !wallsMade) || anyOpen) {
    status &= static_cast<uint16_t>(~kBodyClosed);
  }
  status |= static_cast<uint16_t>(ctx.status & (kMixedColours | kMixedMaterials));
  if (ctx.iumat <= 0) ctx.iumat = env.material;
  ModelBext bext = *src.bext(&xp, env.body);
  bext.gpgon = ctx.gpgon;
  bext.gpedg = ctx.gpedg;
  bext.gedge = ctx.gedge;
  bext.wrap = ctx.wrap;
  for (int i = 0; i < 4; i++) bext.coorRef[i] = ctx.coorRef[i];
  if (dst.putBody(&ctx, status, &bext) != 0) return Fail(env, &ctx, 415);
  return kCutStored;
}

}  // namespace m3d
