/*
 * Checks an outline with optional holes, held in parallel arrays where a negative status ends a
 * contour, and tidies it in place: near-equal neighbours can be merged and contours turned to the
 * wanted direction. The check handles the first contour, calls itself on the points after it, and
 * tests the whole for crossings last. The arrays and the point count can therefore have changed
 * even when a problem is reported.
 */
#include "scripthost/polygon_check.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "geom/geom_types.h"
#include "geom/polygon_decomp.h"

namespace {

constexpr double kSame = 0.00001;   // coincident points
constexpr double kClose = 0.0001;   // a contour's end against its start

bool gDecompSkip = false;

// A view of the caller's arrays: copies share the same memory, so edits through one reach the
// caller. Any array but x and y may be null.
struct Arrays {
  double* x;
  double* y;
  double* z;
  double* extra;
  double* seg;
  int16_t* s1;
  int16_t* s2;
  int16_t* s3;

  Arrays From(int32_t k) const {
    // A null array has to stay null, since the other methods take null to mean not given.
    auto at = [k](auto* p) { return p == nullptr ? p : p + k; };
    return Arrays{at(x), at(y), at(z), at(extra), at(seg), at(s1), at(s2), at(s3)};
  }
  bool Marker(int32_t i) const { return (s1 != nullptr && s1[i] < 0) || (s2 != nullptr && s2[i] < 0); }
  // Sum of the absolute differences of x and y, and of z when given.
  double Dist(int32_t i, int32_t j) const {
    double d = std::fabs(x[i] - x[j]) + std::fabs(y[i] - y[j]);
    if (z != nullptr) d += std::fabs(z[i] - z[j]);
    return d;
  }
  double DistXY(int32_t i, int32_t j) const { return std::fabs(x[i] - x[j]) + std::fabs(y[i] - y[j]); }

  void RemoveAt(int32_t i, int32_t* n) {
    auto shift = [&](auto* p) {
      if (p == nullptr) return;
      for (int32_t k = i; k + 1 < *n; k++) p[k] = p[k + 1];
    };
    shift(x), shift(y), shift(z), shift(extra), shift(seg), shift(s1), shift(s2), shift(s3);
    (*n)--;
  }
};

template <typename T>
void ReverseRange(T* p, int32_t from, int32_t to) {  // [from, to)
  if (p == nullptr) return;
  for (int32_t i = from, j = to - 1; i < j; i++, j--) std::swap(p[i], p[j]);
}

// Turns the first contour (m points) round. A contour that ends with a marker keeps its marker (and
// its first point's per-point values) in place; the edge values of the other arrays go with their
// edges, and of the second status the edge bits (0x0D) stay with the edge while the point bits (0x72)
// move on to the point that now starts it.
void Reverse(Arrays& a, int32_t m, bool marked) {
  ReverseRange(a.x, 0, m), ReverseRange(a.y, 0, m), ReverseRange(a.z, 0, m), ReverseRange(a.extra, 0, m);
  // m points in a row have m - 1 edges, each stored at its starting point. With m = 5 the edge
  // from 0 to 1 lands at index 3, between the new points 3 and 4.
  ReverseRange(a.seg, 0, m - 1), ReverseRange(a.s2, 0, m - 1);
  if (marked) {
    ReverseRange(a.s1, 1, m - 1), ReverseRange(a.s3, 1, m - 1);
  } else {
    ReverseRange(a.s1, 0, m), ReverseRange(a.s3, 0, m);
  }
  if (a.s2 == nullptr) return;
  const int32_t len = marked ? m - 1 : m;
  if (len < 1) return;
  std::vector<int16_t> old(a.s2, a.s2 + len);
  for (int32_t i = 0; i < len; i++) {
    // With 5 points, the last marked, new point 1 is old point 3: its point bits come from the
    // reversed entry 0, which was old entry 3, and its edge bits from reversed entry 1, old entry
    // 2. Point 0 wraps round to entry 3, which was old entry 0.
    const int16_t before = old[static_cast<size_t>((i - 1 + len) % len)];
    a.s2[i] = static_cast<int16_t>((old[static_cast<size_t>(i)] & 0x0D) | (before & 0x72));
  }
}

// Whether the contours (split at the markers of the second status, else of the first) can be
// decomposed, in the projection given by axes (0 x-y, 1 y-z, 2 z-x).
bool Decomposable(const Arrays& a, int32_t n, int axes) {
  const int16_t* marks = a.s2 != nullptr ? a.s2 : a.s1;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  try {
    coords.reserve(static_cast<size_t>(n) * 2 + 1);
    // Entry 0 is a filler, as the contours handed to DecomposePoly are 1-based. A square of 4
    // distinct points fills entries 1..5, its first point repeated, and gives the ends 0 and 5.
    coords.push_back(Coord{0, 0});
    ends.push_back(0);
    auto point = [&](int32_t i) {
      if (axes == 1) return Coord{a.y[i], a.z[i]};
      if (axes == 2) return Coord{a.z[i], a.x[i]};
      return Coord{a.x[i], a.y[i]};
    };
    int32_t start = 0;
    for (int32_t i = 0; i < n; i++) {
      if (i < n - 1 && (marks == nullptr || marks[i] >= 0)) continue;
      for (int32_t k = start; k <= i; k++) coords.push_back(point(k));
      const Coord first = point(start), last = point(i);
      if (std::fabs(first.x - last.x) + std::fabs(first.y - last.y) >= kSame) coords.push_back(first);
      ends.push_back(static_cast<int32_t>(coords.size()) - 1);
      start = i + 1;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t contours = static_cast<int32_t>(ends.size()) - 1;
  return DecomposePoly(contours, ends.data(), static_cast<int32_t>(coords.size()) - 1, coords.data()) == 0;
}

int16_t Check(Arrays a, int32_t* pn, int32_t minPoints, bool revolve, bool closed, bool merge, bool outline,
              uint8_t* reversed) {
  int32_t n = *pn;
  // Writes the current number of points back on every return, so that the caller learns of merged
  // points after a failure too.
  struct Keep {
    int32_t* out;
    int32_t& n;
    ~Keep() { *out = n; }
  } keep{pn, n};
  if (n < 1 || n < minPoints) return kPolyTooFewPoints;
  if (revolve && a.y[0] < 0) return kPolyNegativeY;
  double axy = 0, ayz = 0, azx = 0;
  const bool withZ = a.z != nullptr;
  auto addTerms = [&](int32_t i, int32_t j) {  // the segment from j to i
    // Sums to twice the area, positive when clockwise. The square (0,0), (1,0), (1,1), (0,1) gives
    // 0 + 0 - 2 + 0 = -2, so it runs counterclockwise.
    axy += (a.x[i] - a.x[j]) * (a.y[i] + a.y[j]);
    if (withZ) {
      ayz += (a.y[i] - a.y[j]) * (a.z[i] + a.z[j]);
      azx += (a.x[i] + a.x[j]) * (a.z[i] - a.z[j]);
    }
  };
  int32_t end = a.Marker(0) ? 0 : -1;
  for (int32_t i = 1; end < 0 && i < n;) {
    if (merge && a.Dist(i, i - 1) < kSame) {
      const bool marked = a.Marker(i);
      // The markers are saved before the removal overwrites them, as they must pass to the point
      // kept or the contour would run on into the next.
      const int16_t m1 = a.s1 != nullptr ? a.s1[i] : 0, m2 = a.s2 != nullptr ? a.s2[i] : 0;
      a.RemoveAt(i, &n);
      if (marked) {
        // The contour ends at the point kept before.
        if (a.DistXY(0, i - 1) > kClose) return kPolyNotClosed;
        if (m1 < 0) a.s1[i - 1] = m1;
        if (m2 < 0) a.s2[i - 1] = m2;
        end = i - 1;
      }
      // i stays, because the next point has moved into this place and must be compared with the
      // same kept point.
      continue;
    }
    if (revolve) {
      if (a.y[i] < 0) return kPolyNegativeY;
      if (a.y[i] < kSame && a.y[i - 1] < kSame) return kPolyOnAxis;
    }
    addTerms(i, i - 1);
    if (a.Marker(i)) {
      if (a.DistXY(i, 0) > kClose) return kPolyNotClosed;
      end = i;
    }
    i++;
  }
  if (end < 0) end = n - 1;
  const int32_t count = end + 1;
  const bool more = end < n - 1;
  if (count < minPoints) return kPolyTooFewPoints;
  if (revolve && more) return kPolyRevolveHoles;
  if (more && !a.Marker(n - 1)) return kPolyLastUnmarked;
  if (count == 3 && a.Dist(end, 0) < kSame) return kPolyTwoPoints;
  // Adds the closing segment. A revolved profile needs none: its sum already measures the area
  // down to the axis y = 0.
  if (!revolve && (closed || more)) addTerms(0, end);
  const bool open = !closed && !more && a.Dist(0, end) >= kSame;
  if (revolve || !open) {
    // Outlines end up counterclockwise and holes, which are checked with outline false, clockwise.
    if (outline ? axy > 0 : axy < 0) {
      Reverse(a, count, a.Marker(end));
      *reversed = 1;
    }
  }
  // Runs over all remaining points, so a bad status in a hole is reported by its own code and not
  // as a bad hole.
  for (int32_t i = 0; i < n; i++) {
    if (a.s2 != nullptr && (a.s2[i] < -2 || a.s2[i] > 99)) return kPolyBadStatus2;
  }
  if (a.s2 != nullptr && a.s2[0] < 0) return kPolyFirstEnds;
  for (int32_t i = 0; i < n; i++) {
    if (a.s1 != nullptr && (a.s1[i] < -1 || a.s1[i] > 2)) return kPolyBadStatus1;
  }
  if (more) {
    int32_t rest = n - count;
    uint8_t holeTurned = 0;
    // The nested call takes the next contour as its first and calls itself again for those after
    // it. It can remove points, so n is rebuilt from what it leaves, before its result is looked
    // at.
    const int16_t r = Check(a.From(count), &rest, 3, false, false, merge, false, &holeTurned);
    n = count + rest;
    if (r != 0) return kPolyBadHole;
  }
  // Holes return here; the crossing test runs once, in the outermost call, over all contours
  // together.
  if (!outline || open) return 0;
  int axes = 0;
  if (withZ) {
    const double fxy = std::fabs(axy), fyz = std::fabs(ayz), fzx = std::fabs(azx);
    // Takes the projection with the largest area, since a polygon standing upright on the x-y
    // plane would collapse to a line there. Equal areas stay with x-y.
    if (fyz > fxy && fyz >= fzx) axes = 1;
    else if (fzx > fxy && fzx > fyz) axes = 2;
  }
  if (revolve && a.Dist(0, end) >= kSame) return 0;
  if (!gDecompSkip && n >= 4 && !Decomposable(a, n, axes)) return kPolySelfCrossing;
  return 0;
}

}  // namespace

int16_t CheckPolygon(int32_t* n, double* x, double* y, double* z, double* extra, double* segmentItems,
                     int16_t* status1, int16_t* status2, int16_t* status3, int32_t minPoints, uint8_t revolve,
                     uint8_t closed, uint8_t merge, uint8_t outline, uint8_t* reversed, int16_t* problem) {
  uint8_t turned = 0;
  int16_t code = 0;
  // Without outline the two results are not cleared first: they are written only when a contour
  // was turned or a problem found.
  if (outline != 0) {
    if (reversed != nullptr) *reversed = 0;
    if (problem != nullptr) *problem = 0;
  }
  if (n == nullptr || x == nullptr || y == nullptr) {
    code = kPolyTooFewPoints;
  } else {
    const Arrays a{x, y, z, extra, segmentItems, status1, status2, status3};
    code = Check(a, n, minPoints, revolve != 0, closed != 0, merge != 0, outline != 0, &turned);
  }
  if (turned != 0 && reversed != nullptr) *reversed = 1;
  if (code == 0) return 0;
  if (problem != nullptr) *problem = code;
  return kFail;
}

void SetPolyDecompSkip(bool skip) { gDecompSkip = skip; }
bool GetPolyDecompSkip() { return gDecompSkip; }
