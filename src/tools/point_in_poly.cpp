/*
 * Decides whether points lie in, on or outside polygons with straight and arc edges, by counting
 * the boundary crossings of a ray from the point towards +x. PtInPolyArcs walks the contours and
 * hands one running Ray to StraightEdge or ArcEdge, together with the last vertical direction,
 * which settles whether a vertex at the ray's height counts. The other polygon tests prepare its
 * input: a stored polygon is read from the locked memo heap, buffered points and shape outlines
 * are copied into temporary 1-based blocks.
 */
#include "tools/point_in_poly.h"

#include <algorithm>
#include <cmath>

#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/angles_arcs.h"
#include "geom/polygon_orient.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr double kEps = 0.0001;
constexpr int16_t kUp = 1;
constexpr int16_t kDown = 2;
constexpr int16_t kLevel = 0;

// The ray from the point towards +x and its running crossing count.
struct Ray {
  Coord p;
  // Runs on from contour to contour without a reset; the hole test in PtInPolyArcs depends on
  // that.
  int32_t count = 0;
  bool onEdge = false;
  // A crossing at x: on the point (within the tolerance) puts the point on the edge; right of it counts.
  void Cross(double x) {
    if (std::fabs(x - p.x) <= kEps) onEdge = true;
    else if (x > p.x + kEps) ++count;
  }
};

int16_t StraightDir(const Coord& a, const Coord& b) {
  if (b.y > a.y + kEps) return kUp;
  if (b.y < a.y - kEps) return kDown;
  return kLevel;
}

bool AtHeight(const Coord& a, double y) { return std::fabs(a.y - y) <= kEps; }
bool AtPoint(const Coord& a, const Coord& p) { return std::fabs(a.x - p.x) <= kEps && std::fabs(a.y - p.y) <= kEps; }

// Whether the counter-clockwise angle from a0 reaches a within the sweep (either sense).
bool ArcPasses(double a0, double sweep, double a) {
  // Measured in the sense of the sweep, so one comparison serves both senses: from a0 = pi/2 with
  // sweep -pi, the angle 0 gives d = pi/2 and is passed.
  double d = sweep >= 0 ? a - a0 : a0 - a;
  d = std::fmod(d, kTwoPi);
  if (d < 0) d += kTwoPi;
  return d <= std::fabs(sweep);
}

// The vertical sense in which a circle about c is run through at q (counter-clockwise when ccw).
int16_t ArcDirAt(const Coord& c, const Coord& q, bool ccw, int16_t fallback) {
  // Counter-clockwise, the right half of a circle runs up and the left half down. The value is
  // zero straight above or below the centre, where the fallback decides.
  const double vy = ccw ? q.x - c.x : c.x - q.x;
  if (vy > 0) return kUp;
  if (vy < 0) return kDown;
  return fallback;
}

// One straight edge a -> b; prevDir is the last non-level direction before it (0: none yet).
void StraightEdge(Ray& ray, const Coord& a, const Coord& b, int16_t dir, int16_t prevDir) {
  const Coord& p = ray.p;
  if ((a.y > p.y + kEps && b.y > p.y + kEps) || (a.y < p.y - kEps && b.y < p.y - kEps)) return;
  if (dir == kLevel) {
    if (AtHeight(a, p.y) && p.x >= std::min(a.x, b.x) - kEps && p.x <= std::max(a.x, b.x) + kEps) ray.onEdge = true;
    return;
  }
  const bool aAt = AtHeight(a, p.y);
  // The end vertex is only compared with the point. Counting it is left to the edge that starts
  // there, or to the closing step of PtInPolyArcs; otherwise one vertex would count twice.
  const bool bAt = AtHeight(b, p.y);
  if (aAt) {
    if (AtPoint(a, p)) ray.onEdge = true;
    // A vertex counts only where the boundary passes straight through the ray's height.
    else if (prevDir == dir && a.x > p.x + kEps) ++ray.count;
  }
  if (bAt && AtPoint(b, p)) ray.onEdge = true;
  // The ends are on opposite sides of the ray here, so the divisor is not zero. From (0,0) to
  // (4,8) at height 2 the crossing is at x = 4 * 2 / 8 = 1.
  if (!aAt && !bAt) ray.Cross(a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y));
}

// One arc edge a -> b about c; returns the direction in which it reaches b.
int16_t ArcEdge(Ray& ray, const Coord& a, const Coord& b, const Coord& c, double sweep, int16_t prevDir, int16_t* begDirOut) {
  const Coord& p = ray.p;
  const double r = std::hypot(a.x - c.x, a.y - c.y);
  double yMin = 0, yMax = 0, xMin = 0, xMax = 0;
  int16_t begDir = kDown, endDir = kDown;
  CalcArcExtent(c, a, b, sweep, r, &yMin, &yMax, &xMin, &xMax, &begDir, &endDir);
  if (begDirOut != nullptr) *begDirOut = begDir;
  if (p.y < yMin - kEps || p.y > yMax + kEps || xMax < p.x - kEps) return endDir;
  const double dy = p.y - c.y;
  // Half the chord at the ray's height: radius 5 and dy 3 give 4. The height may lie up to kEps
  // beyond the circle, which would make the root's argument negative.
  const double w = std::sqrt(std::max(0.0, r * r - dy * dy));
  const bool aAt = AtHeight(a, p.y);
  const bool bAt = AtHeight(b, p.y);
  if (!aAt && !bAt) {
    // Ends on opposite sides mean one crossing, on the right half when the arc climbs
    // counter-clockwise or falls clockwise. About (0,0) from (3,-4) to (3,4) counter-clockwise,
    // height 0 is crossed at x = 5.
    if ((a.y - p.y) * (b.y - p.y) < 0) {
      const bool aBelow = a.y < b.y;
      ray.Cross((aBelow && sweep > 0) || (!aBelow && sweep <= 0) ? c.x + w : c.x - w);
    } else {
      // Both ends are on one side but the height is within the arc's extent, so the arc passes it
      // and comes back.
      ray.Cross(c.x + w);
      ray.Cross(c.x - w);
    }
  } else if (aAt) {
    if (AtPoint(a, p)) {
      ray.onEdge = true;
    } else {
      if (prevDir == begDir && a.x > p.x + kEps) ++ray.count;
      // An arc that leaves a downwards yet ends above it, or the reverse, passes a's height again
      // at a's mirror image about the centre.
      if ((begDir == kDown && b.y > a.y) || (begDir == kUp && b.y < a.y)) ray.Cross(2 * c.x - a.x);
    }
  } else {
    if (AtPoint(b, p)) ray.onEdge = true;
    else if ((endDir == kDown && !(a.y > b.y)) || (endDir == kUp && !(b.y > a.y))) ray.Cross(2 * c.x - b.x);
  }
  return endDir;
}

}  // namespace

void CalcArcExtent(Coord centre, Coord begin, Coord end, double sweep, double radius, double* yMin, double* yMax,
                   double* xMin, double* xMax, int16_t* begDir, int16_t* endDir) {
  double y0 = std::min(begin.y, end.y), y1 = std::max(begin.y, end.y);
  double x0 = std::min(begin.x, end.x), x1 = std::max(begin.x, end.x);
  const double a0 = std::atan2(begin.y - centre.y, begin.x - centre.x);
  // The box of the two ends grows only where the arc passes an extreme of the circle: a
  // counter-clockwise half circle from (5,0) to (-5,0) raises yMax to 5.
  if (ArcPasses(a0, sweep, 0.0)) x1 = std::max(x1, centre.x + radius);
  if (ArcPasses(a0, sweep, kTwoPi / 4)) y1 = std::max(y1, centre.y + radius);
  if (ArcPasses(a0, sweep, kTwoPi / 2)) x0 = std::min(x0, centre.x - radius);
  if (ArcPasses(a0, sweep, 3 * kTwoPi / 4)) y0 = std::min(y0, centre.y - radius);
  *yMin = y0;
  *yMax = y1;
  *xMin = x0;
  *xMax = x1;
  const int16_t initial = begin.y >= end.y ? kDown : kUp;
  *begDir = ArcDirAt(centre, begin, sweep > 0, initial);
  *endDir = ArcDirAt(centre, end, sweep > 0, initial);
}

// Contour k takes coords[ends[k - 1] + 1] to coords[ends[k]], and its last point must repeat its
// first. The edge index is written only for kPtOnEdge.
int16_t PtInPolyArcs(int32_t nContours, int32_t nArcs, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                     Coord pt, int32_t* edge) {
  if (nContours <= 0) return kPtInside;
  if (coords == nullptr || ends == nullptr) return kPtOutside;
  Ray ray{pt};
  for (int32_t k = 1; k <= nContours; ++k) {
    const int32_t first = ends[k - 1] + 1;
    const int32_t last = ends[k];
    int16_t prevDir = kLevel;   // last non-level direction so far
    int16_t firstDir = kLevel;  // first non-level direction of the contour
    for (int32_t i = first; i < last; ++i) {
      const Coord& a = coords[i];
      const Coord& b = coords[i + 1];
      const int32_t arc = arcs != nullptr ? FindPolyArc(nArcs, arcs, i) : -1;
      Coord c{};
      int16_t begDir = kLevel, endDir = kLevel;
      if (arc >= 0 && CalcArcCenter(&a, &b, arcs[arc].arcAng, &c)) {
        endDir = ArcEdge(ray, a, b, c, arcs[arc].arcAng, prevDir, &begDir);
      } else {
        begDir = endDir = StraightDir(a, b);
        StraightEdge(ray, a, b, begDir, prevDir);
      }
      if (ray.onEdge) {
        if (edge != nullptr) *edge = i;
        return kPtOnEdge;
      }
      if (firstDir == kLevel) firstDir = begDir != kLevel ? begDir : endDir;
      // Level edges leave prevDir alone, so up, level, up counts once at the end of the level run,
      // and up, level, down not at all.
      if (endDir != kLevel) prevDir = endDir;
    }
    // The closing vertex (the contour's first point) counts when the boundary passes straight through it.
    if (last > first && AtHeight(coords[last], pt.y) && coords[last].x > pt.x + kEps && prevDir != kLevel &&
        prevDir == firstDir) {
      ++ray.count;
    }
    // Outside the first contour the count is even. Inside it the count is odd, and a hole around
    // the point adds an odd number, making it even again.
    if (ray.count % 2 == 0) return kPtOutside;
  }
  return kPtInside;
}

int16_t PtInPolyRef(const PolySubRec* ref, Coord pt, int32_t* edge) {
  if (ref == nullptr || ref->poly <= 0) return kPtOutside;
  tb::Handle heap = MemoHeapHdl();
  if (heap == nullptr) return kPtOutside;
  // The earlier state is put back at the end, so a lock the caller already holds survives.
  const tb::SignedByte state = tb::HGetState(heap);
  tb::HLock(heap);
  int16_t result = kPtOutside;
  const Coord* coords = GetPolyCoords(ref->poly);
  const int32_t* ends = GetPolyEnds(ref->poly);
  const int32_t nPoints = GetPolyPointCount(ref->poly);
  const int32_t nContours = GetPolyContourCount(ref->poly);
  const int32_t nArcs = GetPolyArcCount(ref->poly);
  // Contour ends that run backwards or past the points would lead the test out of the block.
  bool sound = coords != nullptr && ends != nullptr && nContours > 0 && nArcs >= 0 && ends[0] == 0;
  for (int32_t k = 1; sound && k <= nContours; ++k) sound = ends[k] > ends[k - 1] && ends[k] <= nPoints;
  if (sound) result = PtInPolyArcs(nContours, nArcs, coords, ends, nArcs > 0 ? GetPolyArcs(ref->poly) : nullptr, pt, edge);
  tb::HSetState(heap, state);
  return result;
}

bool PtInInputPoly(Coord pt) {
  const int32_t n = CoordBufCount();
  if (CoordBuf() == nullptr || *CoordBuf() == nullptr || n < 5) return false;
  // Slot 0 stays unused because contours start at index 1. No closing point is added, so the
  // buffer must already end with its first point.
  auto* coords = reinterpret_cast<Coord*>(tb::NewPtr(static_cast<tb::Size>((n + 1) * sizeof(Coord))));
  if (coords == nullptr || tb::MemError() != 0) return false;
  const auto* buf = reinterpret_cast<const Coord*>(*CoordBuf());
  std::copy(buf, buf + n, coords + 1);
  const int32_t ends[2] = {0, n};
  const int16_t r = PtInPolyArcs(1, 0, coords, ends, nullptr, pt, nullptr);
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(coords));
  return r != kPtOutside;
}

namespace {

// The shape's outline as a closed 1-based polygon in a new pointer block (nullptr when there is no
// outline or no memory); *n gets its last index.
Coord* ClosedShapeCopy(const AreaShape* shape, int32_t* n) {
  if (shape == nullptr) return nullptr;
  int32_t count = 4;
  if (shape->kind == 0) {
    if (shape->points == nullptr || *shape->points == nullptr) return nullptr;
    count = std::min(shape->count, tb::GetHandleSize(shape->points) / static_cast<int32_t>(sizeof(Coord)));
  } else if (shape->kind > 2) {
    return nullptr;
  }
  if (count < 1) return nullptr;
  // Room for the unused slot 0 and the closing point: four corners take six slots, and *n becomes
  // 5. The caller disposes of the block.
  auto* coords = reinterpret_cast<Coord*>(tb::NewPtr(static_cast<tb::Size>((count + 2) * sizeof(Coord))));
  if (coords == nullptr || tb::MemError() != 0) return nullptr;
  GetAreaShapeCoords(coords + 1, shape);
  coords[count + 1] = coords[1];
  *n = count + 1;
  return coords;
}

}  // namespace

// With strict, a point on the outline does not count. The answer is false when no outline could be
// built.
bool AnyPtInShape(int32_t n, const Coord* points, const AreaShape* shape, bool strict) {
  int32_t last = 0;
  Coord* poly = ClosedShapeCopy(shape, &last);
  if (poly == nullptr) return false;
  const int32_t ends[2] = {0, last};
  bool found = false;
  for (int32_t i = 0; i < n && points != nullptr && !found; ++i) {
    const int16_t r = PtInPolyArcs(1, 0, poly, ends, nullptr, points[i], nullptr);
    found = strict ? r == kPtInside : r != kPtOutside;
  }
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(poly));
  return found;
}

// A point on the outline counts as not inside. False also covers a missing outline or missing
// points, so it does not prove that the points are inside.
bool NotAllPtsInShape(int32_t n, const Coord* points, const AreaShape* shape) {
  int32_t last = 0;
  Coord* poly = ClosedShapeCopy(shape, &last);
  if (poly == nullptr) return false;
  const int32_t ends[2] = {0, last};
  bool found = false;
  for (int32_t i = 0; i < n && points != nullptr && !found; ++i) {
    found = PtInPolyArcs(1, 0, poly, ends, nullptr, points[i], nullptr) != kPtInside;
  }
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(poly));
  return found;
}
