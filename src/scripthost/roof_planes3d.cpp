#include "scripthost/roof_planes3d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "geom/roof_gen.h"
#include "geom/roof_pieces.h"
#include "scripthost/contour_emitter.h"
#include "scripthost/model_builder.h"

namespace {

constexpr double kSame = 0.00001;
// The body's piece arrays grow by many at once; the scale's power of ten stays within this.
constexpr int32_t kBodyGrowStep = 1000;
constexpr double kMaxScalePower = 8.0;

// The roof generation's model output: one contour edge at a time into the body being built, the
// flat tops' upward normal registered with the body. A point's tag is its level (the eave's points
// the level below, -1 for the lowest eave); the emitter's keys are the given point's number for the
// lowest eave, so that it meets the caller's faces, and the point count plus the tag above it.
struct KeyPoint {
  double x, y;
  int32_t index;
};
std::vector<KeyPoint> gKeyPoints;  // the given points, by x
int32_t gKeyBase = 0;
int32_t gFlatNormal = 0;

int32_t RoofKey(const Coord3D* p, int32_t tag) {
  if (tag >= 0) return gKeyBase + tag;
  constexpr double kNear = 1e-9;
  auto it = std::lower_bound(gKeyPoints.begin(), gKeyPoints.end(), p->x - kNear,
                             [](const KeyPoint& k, double v) { return k.x < v; });
  for (; it != gKeyPoints.end() && it->x <= p->x + kNear; ++it)
    if (std::fabs(it->y - p->y) <= kNear) return it->index;
  return gKeyBase - 1;
}

int16_t EmitRoofEdge(void* body, int16_t code, bool flat, const Coord3D* a, const Coord3D* b, int32_t tagA,
                     int32_t tagB) {
  ContourEdgeRec r{a->x, a->y, a->z, b->x, b->y, b->z, RoofKey(a, tagA), RoofKey(b, tagB),
                   flat && code == kEmitLastPgon ? gFlatNormal : 0, static_cast<BodyBuildState*>(body)};
  return EmitContourEdge(code, flat, &r);
}
int32_t AddRoofNormal(void* body, double x, double y, double z) {
  BodyBuildState* st = static_cast<BodyBuildState*>(body);
  if (st->modelKind == 0) return 0;  // a wire model has no polygons and no normals
  const int32_t rel = AddStateVect(st, x, y, z);
  return rel < 0 ? kFail : rel + 1;
}
void SetRoofNormal(void*, int32_t vect) { gFlatNormal = vect; }

bool Coincide(const double* x, const double* y, int32_t i, int32_t j) {
  return std::fabs(x[i] - x[j]) < kSame && std::fabs(y[i] - y[j]) < kSame;
}

struct Level {
  std::vector<double> x, y;  // the points of every contour at this level, by point number
};

// Inset directions: at each point the mitre vector whose dot product with both neighbouring edges'
// inward normals is 1, so that a set-in of d moves every edge inwards by d.
// With anyTurn, a contour turning the other way has its material on the right and its vectors are
// turned round; without it such a contour fails.
bool MitreVectors(const double* x, const double* y, const std::vector<PlanContour>& cs, std::vector<double>* mx,
                  std::vector<double>* my, bool anyTurn = false) {
  for (size_t c = 0; c < cs.size(); c++) {
    const PlanContour& k = cs[c];
    const double area = PlanContourArea2(x, y, k);
    // The outline turns counter-clockwise and the holes clockwise: the material lies on the left.
    const bool left = c == 0 ? area > 0 : area < 0;
    if (!left && !(anyTurn && area != 0)) return false;
    const double side = left ? 1.0 : -1.0;
    for (int32_t t = 0; t < k.count; t++) {
      const int32_t p = k.first + (t + k.count - 1) % k.count, i = k.first + t, q = k.first + (t + 1) % k.count;
      double ax = x[i] - x[p], ay = y[i] - y[p], bx = x[q] - x[i], by = y[q] - y[i];
      const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
      if (!(la >= kSame) || !(lb >= kSame)) return false;
      ax /= la, ay /= la, bx /= lb, by /= lb;
      const double n1x = -ay, n1y = ax, n2x = -by, n2y = bx;
      const double den = 1 + n1x * n2x + n1y * n2y;
      if (!(den > 1e-6)) return false;  // the contour turns back on itself here
      (*mx)[static_cast<size_t>(i)] = side * (n1x + n2x) / den;
      (*my)[static_cast<size_t>(i)] = side * (n1y + n2y) / den;
    }
  }
  return true;
}

// The first point of the first edge that turns round or shrinks to nothing when every edge is set in
// by d; -1 when none does.
int32_t FoldingEdge(const double* x, const double* y, const std::vector<PlanContour>& cs, const std::vector<double>& mx,
                    const std::vector<double>& my, double d) {
  for (const PlanContour& k : cs) {
    for (int32_t t = 0; t < k.count; t++) {
      const size_t i = static_cast<size_t>(k.first + t), j = static_cast<size_t>(k.first + (t + 1) % k.count);
      const double ex = x[j] - x[i], ey = y[j] - y[i];
      const double fx = ex + d * (mx[j] - mx[i]), fy = ey + d * (my[j] - my[i]);
      if (!((fx * ex + fy * ey) / std::hypot(ex, ey) >= kSame)) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

struct Seg {
  double ax, ay, bx, by;
  int32_t i, j;  // point numbers of the ends
};

double Orient(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether two segments that are not neighbours meet: cross, touch or overlap.
bool Cross(const Seg& p, const Seg& q) {
  if (p.i == q.i || p.i == q.j || p.j == q.i || p.j == q.j) return false;  // neighbours meet at a point
  const double o1 = Orient(p.ax, p.ay, p.bx, p.by, q.ax, q.ay), o2 = Orient(p.ax, p.ay, p.bx, p.by, q.bx, q.by);
  const double o3 = Orient(q.ax, q.ay, q.bx, q.by, p.ax, p.ay), o4 = Orient(q.ax, q.ay, q.bx, q.by, p.bx, p.by);
  if ((o1 > 0 && o2 > 0) || (o1 < 0 && o2 < 0) || (o3 > 0 && o4 > 0) || (o3 < 0 && o4 < 0)) return false;
  if (o1 != 0 || o2 != 0 || o3 != 0 || o4 != 0) return true;
  // On one line: they meet when their extents overlap.
  return std::max(std::min(p.ax, p.bx), std::min(q.ax, q.bx)) <= std::min(std::max(p.ax, p.bx), std::max(q.ax, q.bx)) &&
         std::max(std::min(p.ay, p.by), std::min(q.ay, q.by)) <= std::min(std::max(p.ay, p.by), std::max(q.ay, q.by));
}

// Whether two of the segments cross, found through a grid of about one cell per segment so that only
// near segments are paired. A grid that would hold far more entries than segments (segments much
// longer than the cells) is searched no further, as are cells with very many pairs: the answer is
// then "no crossing found".
bool AnyCrossing(const std::vector<Seg>& segs) {
  const size_t n = segs.size();
  if (n < 4) return false;
  double x0 = segs[0].ax, x1 = x0, y0 = segs[0].ay, y1 = y0;
  for (const Seg& s : segs) {
    x0 = std::min({x0, s.ax, s.bx}), x1 = std::max({x1, s.ax, s.bx});
    y0 = std::min({y0, s.ay, s.by}), y1 = std::max({y1, s.ay, s.by});
  }
  const int64_t side = std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(static_cast<double>(n))));
  const double cw = std::max((x1 - x0) / side, 1e-9), ch = std::max((y1 - y0) / side, 1e-9);
  auto cell = [&](double v, double lo, double size) {
    return std::clamp<int64_t>(static_cast<int64_t>((v - lo) / size), 0, side - 1);
  };
  std::vector<std::vector<int32_t>> grid;
  try {
    grid.resize(static_cast<size_t>(side * side));
    size_t entries = 0;
    for (size_t k = 0; k < n; k++) {
      const Seg& s = segs[k];
      const int64_t cx0 = cell(std::min(s.ax, s.bx), x0, cw), cx1 = cell(std::max(s.ax, s.bx), x0, cw);
      const int64_t cy0 = cell(std::min(s.ay, s.by), y0, ch), cy1 = cell(std::max(s.ay, s.by), y0, ch);
      entries += static_cast<size_t>((cx1 - cx0 + 1) * (cy1 - cy0 + 1));
      if (entries > 16 * n) return false;
      for (int64_t cy = cy0; cy <= cy1; cy++) {
        for (int64_t cx = cx0; cx <= cx1; cx++) grid[static_cast<size_t>(cy * side + cx)].push_back(static_cast<int32_t>(k));
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t pairs = 0;
  for (const std::vector<int32_t>& c : grid) {
    for (size_t a = 0; a < c.size(); a++) {
      for (size_t b = a + 1; b < c.size(); b++) {
        if (++pairs > 64 * n) return false;
        if (Cross(segs[static_cast<size_t>(c[a])], segs[static_cast<size_t>(c[b])])) return true;
      }
    }
  }
  return false;
}

struct Plan {
  std::vector<PlanContour> contours;
  std::vector<double> inset;  // total set-in of each level
  std::vector<double> mx, my;
};

int16_t MakePlan(int32_t n, const double* x, const double* y, const int16_t* status, int32_t nLevels,
                 const double* heights, const double* slopes, Plan* plan) {
  if (n < 3 || n > kMaxModelItems || x == nullptr || y == nullptr || nLevels < 2 || heights == nullptr ||
      slopes == nullptr || static_cast<int64_t>(n) * nLevels > INT32_MAX / 2)
    return kFail;
  for (int32_t i = 0; i < n; i++) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return kFail;
  }
  try {
    plan->inset.assign(static_cast<size_t>(nLevels), 0.0);
    plan->mx.assign(static_cast<size_t>(n), 0.0);
    plan->my.assign(static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  for (int32_t k = 0; k + 1 < nLevels; k++) {
    const double dh = heights[k + 1] - heights[k];
    if (!std::isfinite(dh) || !(dh >= 0) || !(slopes[k] > 0) || !(slopes[k] <= 90)) return kFail;
    const double step = slopes[k] >= 90 ? 0 : dh / std::tan(slopes[k] * M_PI / 180);
    plan->inset[static_cast<size_t>(k + 1)] = plan->inset[static_cast<size_t>(k)] + step;
    if (!std::isfinite(plan->inset[static_cast<size_t>(k + 1)])) return kFail;
  }
  if (SplitPlanContours(n, x, y, status, &plan->contours) != 0) return kFail;
  if (!MitreVectors(x, y, plan->contours, &plan->mx, &plan->my)) return kFail;
  // Every edge keeps its direction and a length at the deepest set-in (the set-in grows with the
  // level, so the deepest level decides).
  const double d = plan->inset.back();
  if (FoldingEdge(x, y, plan->contours, plan->mx, plan->my, d) >= 0) return kFail;
  // Nor do the set-in contours cross each other or themselves (a narrow neck or a hole near the
  // outline would fold the faces through one another).
  std::vector<Seg> segs;
  try {
    for (const PlanContour& k : plan->contours) {
      for (int32_t t = 0; t < k.count; t++) {
        const int32_t i = k.first + t, j = k.first + (t + 1) % k.count;
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(j);
        segs.push_back(Seg{x[a] + d * plan->mx[a], y[a] + d * plan->my[a], x[b] + d * plan->mx[b],
                           y[b] + d * plan->my[b], i, j});
      }
    }
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  return AnyCrossing(segs) ? kFail : 0;
}

}  // namespace

int16_t SplitPlanContours(int32_t n, const double* x, const double* y, const int16_t* status,
                          std::vector<PlanContour>* out) {
  out->clear();
  try {
    int32_t s = 0;
    for (int32_t i = 0; i < n; i++) {
      const bool end = status != nullptr && status[i] == -1;
      if (!end && i + 1 < n) continue;
      int32_t count = i - s + 1;
      if (i > s && Coincide(x, y, s, i)) count--;
      if (count < 3) return kFail;
      out->push_back(PlanContour{s, count});
      s = i + 1;
    }
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  return out->empty() ? kFail : 0;
}

double PlanContourArea2(const double* x, const double* y, const PlanContour& k) {
  double area = 0;
  for (int32_t t = 0; t < k.count; t++) {
    const int32_t i = k.first + t, j = k.first + (t + 1) % k.count;
    area += x[i] * y[j] - x[j] * y[i];
  }
  return area;
}

int16_t CheckRoofPlanes3D(int32_t nPoints, const double* x, const double* y, const int16_t* status,
                          int32_t nLevels, const double* heights, const double* slopes) {
  Plan plan;
  return MakePlan(nPoints, x, y, status, nLevels, heights, slopes, &plan);
}

namespace {

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

int32_t EaseFoldingEdges(std::vector<double>* x, std::vector<double>* y, std::vector<int16_t>* status, double inset,
                         double maxDeviation) {
  if (x == nullptr || y == nullptr || status == nullptr || x->size() != y->size() || x->size() != status->size() ||
      x->size() > static_cast<size_t>(kMaxModelItems) || !std::isfinite(inset) || !(inset > 0) ||
      !std::isfinite(maxDeviation))
    return 0;
  const size_t given = x->size();
  int32_t removed = 0;
  std::vector<PlanContour> cs;
  std::vector<double> mx, my;
  for (size_t round = 0; round < given; round++) {
    const int32_t n = static_cast<int32_t>(x->size());
    if (SplitPlanContours(n, x->data(), y->data(), status->data(), &cs) != 0) return removed;
    try {
      mx.assign(x->size(), 0.0);
      my.assign(x->size(), 0.0);
    } catch (const std::bad_alloc&) {
      return removed;
    }
    if (!MitreVectors(x->data(), y->data(), cs, &mx, &my, true)) return removed;
    const int32_t i = FoldingEdge(x->data(), y->data(), cs, mx, my, inset);
    if (i < 0) return removed;
    size_t c = 0;
    while (c + 1 < cs.size() && cs[c + 1].first <= i) c++;
    const PlanContour k = cs[c];
    if (k.count <= 3) return removed;
    const int32_t rawEnd = c + 1 < cs.size() ? cs[c + 1].first - 1 : n - 1;
    const bool repeats = rawEnd > k.first + k.count - 1;
    auto at = [&](int32_t t) { return k.first + (t % k.count + k.count) % k.count; };
    auto deviation = [&](int32_t t) {
      const size_t p = static_cast<size_t>(at(t)), a = static_cast<size_t>(at(t - 1)), b = static_cast<size_t>(at(t + 1));
      return DistanceToSegment((*x)[p], (*y)[p], (*x)[a], (*y)[a], (*x)[b], (*y)[b]);
    };
    const int32_t ti = i - k.first, tj = (ti + 1) % k.count;
    const int32_t t = deviation(ti) <= deviation(tj) ? ti : tj;
    if (!(deviation(t) <= maxDeviation)) return removed;
    const size_t p = static_cast<size_t>(at(t));
    if (t == 0 && repeats) {
      // The contour's closing repeat follows its new first point.
      (*x)[static_cast<size_t>(rawEnd)] = (*x)[p + 1];
      (*y)[static_cast<size_t>(rawEnd)] = (*y)[p + 1];
    }
    if (t == k.count - 1 && !repeats && p > 0) (*status)[p - 1] = (*status)[p];
    x->erase(x->begin() + static_cast<ptrdiff_t>(p));
    y->erase(y->begin() + static_cast<ptrdiff_t>(p));
    status->erase(status->begin() + static_cast<ptrdiff_t>(p));
    removed++;
  }
  return removed;
}

int16_t GenRoofPlanes3D(int32_t nPoints, const double* x, const double* y, const int16_t* status,
                        int32_t nLevels, const double* heights, const double* slopes, double top,
                        BodyBuildState* state) {
  if (state == nullptr || !std::isfinite(top)) return kFail;
  Plan plan;
  if (MakePlan(nPoints, x, y, status, nLevels, heights, slopes, &plan) != 0) return kFail;
  InstallRoofBodyOutput();
  // The generation's tolerances are fixed: the polygon is scaled by a power of ten from its smaller
  // extent (a flat or non-finite one is refused before its logarithm is taken).
  double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
  for (int32_t i = 0; i < nPoints; i++) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return kFail;
    minX = std::min(minX, x[i]), maxX = std::max(maxX, x[i]);
    minY = std::min(minY, y[i]), maxY = std::max(maxY, y[i]);
  }
  const double extent = std::min(maxX - minX, maxY - minY);
  if (!(extent >= 1e-9)) return kFail;
  const double n = std::min(std::ceil(std::fabs(std::log10(extent)) + 1.0), kMaxScalePower);
  const double scale = n > 0 ? std::pow(10.0, n + 1.0) : 10.0;
  std::vector<Coord> coords{Coord{0.0, 0.0}};
  std::vector<int32_t> ends{0};
  std::vector<double> hs, ss;
  RoofGenResult res{};
  try {
    for (const PlanContour& k : plan.contours) {
      for (int32_t t = 0; t < k.count; t++) coords.push_back(Coord{x[k.first + t] * scale, y[k.first + t] * scale});
      coords.push_back(Coord{x[k.first] * scale, y[k.first] * scale});
      ends.push_back(static_cast<int32_t>(coords.size()) - 1);
    }
    gKeyPoints.clear();
    for (int32_t i = 0; i < nPoints; i++) gKeyPoints.push_back(KeyPoint{x[i], y[i], i});
    std::sort(gKeyPoints.begin(), gKeyPoints.end(), [](const KeyPoint& a, const KeyPoint& b) { return a.x < b.x; });
    gKeyBase = nPoints + 1;
    // The profile's levels: the last one is the flat top at the top height.
    for (int32_t l = 0; l < nLevels; l++) {
      hs.push_back((l == nLevels - 1 ? top : heights[l]) * scale);
      ss.push_back(l == nLevels - 1 ? 0.0 : slopes[l]);
    }
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (InitDynArr(&res.pieces, kBodyGrowStep, static_cast<int32_t>(sizeof(RoofPiece))) != 0) return kFail;
  if (InitDynArr(&res.flats, kBodyGrowStep, static_cast<int32_t>(sizeof(RoofFlatPiece))) != 0) {
    FreeDynArr(&res.pieces);
    return kFail;
  }
  int16_t err = RunRoofGen(coords.data(), ends.data(), static_cast<int32_t>(coords.size()) - 1,
                           static_cast<int32_t>(ends.size()) - 1, nLevels, hs.data(), ss.data(), 0.0, -1, &res);
  if (err == 0) err = MakeRoofBodies(&res.pieces, state, kSame, hs[0], scale);
  if (err == 0) err = MakeFlatRoofBodies(&res.flats, state, hs[0], scale);
  FreeFlatPieces(&res.flats);
  FreeDynArr(&res.flats);
  FreeDynArr(&res.pieces);
  return err == 0 ? 0 : kFail;
}

void InstallRoofBodyOutput() {
  RoofOutputHooks& h = RoofOutput();
  h.emitModelPolygon = EmitRoofEdge;
  h.addModelNormal = AddRoofNormal;
  h.setBodyNormal = SetRoofNormal;
}
