/*
 * Computes the base perimeter and the sloped surface area of a roof stored as a net of vertices
 * grouped in levels. The net's arrays are first copied out of their memo; the perimeter comes from
 * the first level's vertices alone. The area needs the whole net, so its counts and indices are
 * checked before the walk that adds up triangles between neighbouring levels and the flat top
 * face. The level functions turn a vertex number into a level and a height, which is what makes
 * the triangles three-dimensional.
 */
#include "listing/old_roof_quantities.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "plandraw/constr_draw.h"

namespace {

constexpr int32_t kNetLevelSlots = 6;  // level ends 0..5; the level count follows them
constexpr int32_t kNetMaxLevels = 5;

struct RoofNetArrays {
  std::vector<Coord> points;   // 1-based
  std::vector<int16_t> ends;   // the neighbours of v: conns[ends[v - 1] + 1 .. ends[v]]
  std::vector<int16_t> conns;  // 1-based
  std::vector<int16_t> pairs;  // excluded connections, two vertices each
};

// Copies whole elements only, dropping leftover bytes at the end. A nil handle counts as an empty
// array and succeeds, so a net may come without excluded pairs.
template <typename T>
bool NetArray(tb::Handle h, std::vector<T>* out) {
  out->clear();
  if (h == nullptr) return true;
  const int32_t size = GetHdlSize(h);
  if (size < 0) return false;
  out->resize(static_cast<size_t>(size) / sizeof(T));
  if (!out->empty()) std::memcpy(out->data(), *h, out->size() * sizeof(T));
  return true;
}

bool ReadRoofNet(int32_t memo, RoofNetArrays* net) {
  tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!GetNetMemo(memo, &h[0], &h[1], &h[2], &h[3])) return false;
  bool ok = false;
  // An allocation failure is caught here so that the handles below are still disposed; the caller
  // works on the copies alone.
  try {
    ok = NetArray(h[0], &net->points) && NetArray(h[1], &net->ends) && NetArray(h[2], &net->conns) &&
         NetArray(h[3], &net->pairs);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  for (tb::Handle& x : h) {
    if (x != nullptr) DisposeHdl(x);
  }
  return ok;
}

// The level ends of the roof, entry 0 taken as 0.
int32_t NetLevelEnd(const OldRoof& roof, int32_t j) { return j <= 0 ? 0 : roof.rsv176[j]; }
int32_t NetLevelCount(const OldRoof& roof) { return roof.rsv176[kNetLevelSlots]; }

// Level 1 lies at height 0 and each higher level adds its own step: level 3 is levelHeights[1] +
// levelHeights[2].
double NetLevelHeight(const OldRoof& roof, int32_t level) {
  double z = 0.0;
  for (int32_t k = 2; k <= level && k <= kNetMaxLevels; ++k) z += roof.levelHeights[k - 1];
  return z;
}

// Check must have succeeded before Area is called: it sets the level and vertex counts, and Area
// indexes the arrays without testing again.
class RoofNetWalk {
 public:
  RoofNetWalk(const OldRoof& roof, const RoofNetArrays& net) : roof_(roof), net_(net) {}

  // Whether the net holds together: every count and index in range.
  bool Check() {
    levels_ = NetLevelCount(roof_);
    n_ = roof_.pointCount;
    if (levels_ < 1 || levels_ > kNetMaxLevels || n_ < 1) return false;
    // Entry 0 precedes the first vertex in both arrays, so n vertices need n + 1 entries.
    if (net_.points.size() < static_cast<size_t>(n_) + 1 || net_.ends.size() < static_cast<size_t>(n_) + 1) return false;
    for (int32_t j = 1; j <= levels_; ++j) {
      // Each level must hold at least one vertex, and the levels must follow each other in vertex
      // order.
      if (NetLevelEnd(roof_, j) <= NetLevelEnd(roof_, j - 1) || NetLevelEnd(roof_, j) > n_) return false;
    }
    // Last valid index of conns. An empty array gives -1, which the tests below reject for any
    // vertex.
    const int32_t listEnd = static_cast<int32_t>(net_.conns.size()) - 1;
    if (net_.ends[0] < 0) return false;
    for (int32_t v = 1; v <= n_; ++v) {
      if (net_.ends[v] < net_.ends[v - 1] || net_.ends[v] > listEnd) return false;
    }
    for (int32_t i = net_.ends[0] + 1; i <= net_.ends[n_]; ++i) {
      if (net_.conns[i] < 1 || net_.conns[i] > n_) return false;
    }
    for (int16_t p : net_.pairs) {
      if (p < 1 || p > n_) return false;
    }
    for (const Coord& c : net_.points) {
      if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    }
    return true;
  }

  double Area() {
    double area = 0.0;
    for (int32_t o = 1; o <= n_; ++o) {
      for (int32_t i = First(o); i <= Last(o); ++i) {
        const int32_t v = net_.conns[i];
        // A connection listed at both its ends is taken once, from the lower vertex number. An
        // excluded one carries no triangles of its own.
        if (o >= v || Excluded(o, v)) continue;
        const int32_t b = GetNetVertLevel(o, &roof_);
        if (GetNetVertLevel(v, &roof_) != b) continue;
        // Downward triangles: a neighbour of both on the level below.
        for (int32_t k = First(o); k <= Last(o); ++k) {
          const int32_t B = net_.conns[k];
          if (GetNetVertLevel(B, &roof_) == b - 1 && Connects(v, B)) AddNetTriArea(o, v, B, &roof_, net_.points.data(), &area);
        }
        // The top level has nothing above it; its flat face is added after the loop.
        if (b >= levels_) continue;
        // Upward: a common upper neighbour, or the first upper neighbour of o joined to one of v.
        std::vector<int32_t> uo = Upper(o, b + 1), uv = Upper(v, b + 1);
        // Vertex numbers start at 1, so 0 can mean that none was found.
        int32_t common = 0;
        for (int32_t m : uo) {
          if (Contains(uv, m)) {
            common = m;
            break;
          }
        }
        if (common != 0) {
          AddNetTriArea(o, v, common, &roof_, net_.points.data(), &area);
          continue;
        }
        // Without a shared upper neighbour the face is the quadrilateral o, v, nb, m. It is split
        // along v to m into two triangles, and only the first such face found is added.
        bool done = false;
        for (int32_t m : uo) {
          for (int32_t k = First(m); k <= Last(m) && !done; ++k) {
            const int32_t nb = net_.conns[k];
            if (!Contains(uv, nb)) continue;
            AddNetTriArea(o, v, m, &roof_, net_.points.data(), &area);
            AddNetTriArea(v, m, nb, &roof_, net_.points.data(), &area);
            done = true;
          }
          if (done) break;
        }
      }
    }
    // The top level's flat face, when it is closed.
    const int32_t f = NetLevelEnd(roof_, levels_ - 1) + 1, l = NetLevelEnd(roof_, levels_);
    // A top level of two joined vertices, a ridge, also passes, but its two terms cancel and add
    // 0.
    if (Connects(l, f)) {
      double sum = 0.0;
      for (int32_t s = f; s <= l; ++s) {
        bool stop = false;
        for (int32_t k = First(s); k <= Last(s); ++k) {
          const int32_t w = net_.conns[k];
          if (w > s && Excluded(s, w)) stop = true;
        }
        if (stop) break;
        const int32_t next = s == l ? f : s + 1;
        const Coord& a = net_.points[s];
        const Coord& c = net_.points[next];
        // Signed trapezoid under one edge. For the square (0,0), (1,0), (1,1), (0,1) the terms are
        // 0, 0, -1 and 0; the sign depends on the direction of travel, hence the absolute value
        // below.
        sum += (c.y + a.y) * (c.x - a.x) / 2;
      }
      area += std::fabs(sum);
    }
    return area;
  }

 private:
  // With ends 0, 3, 5 vertex 2 owns conns[4] and conns[5]. A vertex without neighbours gets First
  // above Last, so the loops skip it.
  int32_t First(int32_t v) const { return net_.ends[v - 1] + 1; }
  int32_t Last(int32_t v) const { return net_.ends[v]; }
  bool Connects(int32_t p, int32_t q) const {
    for (int32_t i = First(p); i <= Last(p); ++i) {
      if (net_.conns[i] == q) return true;
    }
    return false;
  }
  bool Excluded(int32_t p, int32_t q) const {
    // The pairs array holds two vertices per entry, so the count passed is half its size.
    return !IsNewEdge(static_cast<int16_t>(p), static_cast<int16_t>(q), net_.pairs.empty() ? nullptr : net_.pairs.data(),
                      static_cast<int32_t>(net_.pairs.size() / 2));
  }
  std::vector<int32_t> Upper(int32_t p, int32_t level) const {
    std::vector<int32_t> out;
    for (int32_t i = First(p); i <= Last(p); ++i) {
      if (GetNetVertLevel(net_.conns[i], &roof_) == level) out.push_back(net_.conns[i]);
    }
    return out;
  }
  static bool Contains(const std::vector<int32_t>& list, int32_t v) {
    for (int32_t x : list) {
      if (x == v) return true;
    }
    return false;
  }

  const OldRoof& roof_;
  const RoofNetArrays& net_;
  int32_t levels_ = 0, n_ = 0;
};

}  // namespace

// With level ends 4 and 6, vertex 5 is on level 2. A vertex outside all the ranges answers 1.
int16_t GetNetVertLevel(int32_t vertex, const OldRoof* roof) {
  const int32_t levels = NetLevelCount(*roof);
  for (int32_t j = 1; j <= levels && j <= kNetMaxLevels; ++j) {
    if (vertex > NetLevelEnd(*roof, j - 1) && vertex <= NetLevelEnd(*roof, j)) return static_cast<int16_t>(j);
  }
  return 1;
}

// Adds to *area, which the caller must have set. The sides are measured in space, so a sloping
// triangle gives its true surface and not its plan area.
void AddNetTriArea(int32_t i, int32_t j, int32_t k, const OldRoof* roof, const Coord* points, double* area) {
  auto at = [&](int32_t v) {
    return Coord3D{points[v].x, points[v].y, NetLevelHeight(*roof, GetNetVertLevel(v, roof))};
  };
  const Coord3D p = at(i), q = at(j), r = at(k);
  auto dist = [](const Coord3D& u, const Coord3D& w) {
    return std::sqrt((u.x - w.x) * (u.x - w.x) + (u.y - w.y) * (u.y - w.y) + (u.z - w.z) * (u.z - w.z));
  };
  const double a = dist(p, q), b = dist(q, r), c = dist(r, p);
  const double s = (a + b + c) / 2;
  // Heron's formula: sides 3, 4 and 5 give s = 6 and h = 6 * 3 * 2 * 1 = 36, so an area of 6.
  const double h = s * (s - a) * (s - b) * (s - c);
  if (h > 0.0) *area += std::sqrt(h);  // rounding can leave a flat triangle slightly below 0
}

void CalcOldRoofNet(const OldRoof* roof, double* perimeter, double* area) {
  if (roof == nullptr || perimeter == nullptr || area == nullptr) return;
  *perimeter = 0.0;
  *area = 0.0;
  RoofNetArrays net;
  if (!ReadRoofNet(roof->pointBlock, &net)) return;
  // The base contour: vertices 1 .. the first level's end, the last back to the first.
  const int32_t base = NetLevelEnd(*roof, 1);
  // This runs before the net is checked, so it tests for itself that the contour's vertices exist.
  if (base >= 1 && base <= roof->pointCount && net.points.size() > static_cast<size_t>(base)) {
    for (int32_t k = 1; k <= base; ++k) {
      const Coord& a = net.points[k];
      const Coord& b = net.points[k == base ? 1 : k + 1];
      *perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
  }
  RoofNetWalk walk(*roof, net);
  // A net that fails the check keeps the perimeter found above and leaves the area at 0.
  if (!walk.Check()) return;
  // The walk builds neighbour lists and can run out of memory.
  try {
    *area = walk.Area();
  } catch (const std::bad_alloc&) {
    *area = 0.0;
  }
}
