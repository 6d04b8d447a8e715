#include "geom/poly_prim_points.h"

#include <cmath>
#include <new>

#include "geom/angles_arcs.h"
#include "geom/polygon_orient.h"

namespace {

constexpr double kTwoPiLocal = 6.283185307179586;
constexpr double kSoftJointCos = -0.98;  // the outline turns by less than about 11.5 degrees
constexpr double kTangentCos = 0.199;    // an arc leaves the last entry tangentially
constexpr double kJointStep = 0.0005;    // distance of an inserted joint point from its entry
constexpr double kTinyLen = 1e-12;

bool HasSoft(int16_t s) { return (s & kPrimPtSoft) != 0; }

// The unit vector from a to b; false when they coincide.
bool UnitFromTo(double ax, double ay, double bx, double by, double* ux, double* uy) {
  const double dx = bx - ax, dy = by - ay;
  const double len = std::hypot(dx, dy);
  if (!(len > kTinyLen)) return false;
  *ux = dx / len;
  *uy = dy / len;
  return true;
}

class Flattener {
 public:
  Flattener(PrimPoints* out, bool withMap) : out_(out), withMap_(withMap) {}

  void Append(double x, double y, int16_t status) {
    out_->x.push_back(x);
    out_->y.push_back(y);
    out_->status.push_back(status);
  }

  // Inserts an entry at position at; the map entries of this contour at or after it move up.
  void Insert(int32_t at, double x, double y, int16_t status) {
    out_->x.insert(out_->x.begin() + at, x);
    out_->y.insert(out_->y.begin() + at, y);
    out_->status.insert(out_->status.begin() + at, status);
    if (!withMap_) return;
    for (int32_t p = contourFirstPoint_; p < static_cast<int32_t>(out_->map.size()); ++p) {
      if (mapped_[static_cast<size_t>(p)] && out_->map[static_cast<size_t>(p)] >= at) ++out_->map[static_cast<size_t>(p)];
    }
  }

  void Map(int32_t point) {
    if (!withMap_) return;
    out_->map[static_cast<size_t>(point)] = Count();
    mapped_[static_cast<size_t>(point)] = true;
  }

  int32_t Count() const { return out_->Count(); }

  // The soft-joint test at the last entry before the point (px, py) is appended. closing: the point
  // is the contour's closing point, where an insertion needs a soft entry two before the last.
  void JointTest(double px, double py, bool closing) {
    const int32_t j = Count();
    if (j - contourStart_ < 2) return;
    std::vector<int16_t>& st = out_->status;
    const size_t last = static_cast<size_t>(j - 1), prev = static_cast<size_t>(j - 2);
    if (HasSoft(st[last])) return;
    double dx, dy, ex, ey;
    if (!UnitFromTo(out_->x[last], out_->y[last], out_->x[prev], out_->y[prev], &dx, &dy)) return;
    if (!UnitFromTo(out_->x[last], out_->y[last], px, py, &ex, &ey)) return;
    if (!(dx * ex + dy * ey < kSoftJointCos)) return;
    st[last] = static_cast<int16_t>(st[last] | kPrimPtSoft);
    if (HasSoft(st[prev])) return;
    bool insert;
    if (closing) insert = j - contourStart_ >= 3 && HasSoft(st[static_cast<size_t>(j - 3)]);
    else insert = static_cast<int32_t>(prev) == contourStart_ || HasSoft(st[static_cast<size_t>(j - 3)]);
    if (!insert) return;
    InsertAfter(static_cast<int32_t>(prev));
  }

  // A joint point kJointStep from entry e towards entry e + 1, placed between them.
  void InsertAfter(int32_t e) {
    const size_t a = static_cast<size_t>(e), b = a + 1;
    double ux, uy;
    if (!UnitFromTo(out_->x[a], out_->y[a], out_->x[b], out_->y[b], &ux, &uy)) return;
    const int16_t status = static_cast<int16_t>(out_->status[a] & ~2);
    Insert(e + 1, out_->x[a] + ux * kJointStep, out_->y[a] + uy * kJointStep, status);
  }

  void BeginContour(int32_t firstPoint) {
    contourStart_ = Count();
    contourFirstPoint_ = firstPoint;
  }

  void PrepareMap(int32_t nPoints) {
    if (!withMap_) return;
    out_->map.assign(static_cast<size_t>(nPoints) + 1, 0);
    mapped_.assign(static_cast<size_t>(nPoints) + 1, false);
  }

  // The arc from p to q through ang (signed) about its centre: the start point, then the corners
  // of the polygon whose edges touch the arc at every step of the resolution.
  void AppendArc(int32_t point, Coord p, Coord q, double ang) {
    Coord c{};
    const bool hasCentre = CalcArcCenter(&p, &q, ang, &c);
    const double r = hasCentre ? std::hypot(p.x - c.x, p.y - c.y) : 0.0;
    int16_t status = kPrimPtPlain;
    const int32_t j = Count();
    if (hasCentre && r > kTinyLen && j - contourStart_ >= 1) {
      const size_t last = static_cast<size_t>(j - 1);
      double dx, dy, rx, ry;
      if (UnitFromTo(p.x, p.y, out_->x[last], out_->y[last], &dx, &dy) && UnitFromTo(p.x, p.y, c.x, c.y, &rx, &ry) &&
          std::fabs(dx * rx + dy * ry) < kTangentCos) {
        status = static_cast<int16_t>(kPrimPtPlain | kPrimPtSoft);
        const std::vector<int16_t>& st = out_->status;
        if (!HasSoft(st[last]) && (j - 1 == contourStart_ || HasSoft(st[last - 1]))) {
          double ux, uy;
          if (UnitFromTo(out_->x[last], out_->y[last], p.x, p.y, &ux, &uy))
            Append(out_->x[last] + ux * kJointStep, out_->y[last] + uy * kJointStep,
                   static_cast<int16_t>(st[last] & ~2));
        }
      }
    }
    Map(point);
    Append(p.x, p.y, status);
    if (!hasCentre || !(r > kTinyLen)) return;
    const double step = kTwoPiLocal / ArcResolForRadius(r);
    const int32_t n = RoundDbl(std::fabs(ang) / step);
    const double sign = ang < 0.0 ? -1.0 : 1.0;
    const double a0 = std::atan2(p.y - c.y, p.x - c.x);
    const double rc = r / std::cos(step / 2.0);
    for (int32_t k = 1; k <= n; ++k) {
      const double a = a0 + sign * (k - 0.5) * step;
      Append(c.x + rc * std::cos(a), c.y + rc * std::sin(a), static_cast<int16_t>(kPrimPtPlain | kPrimPtSoft));
    }
  }

 private:
  PrimPoints* out_;
  bool withMap_;
  std::vector<bool> mapped_;
  int32_t contourStart_ = 0;
  int32_t contourFirstPoint_ = 1;
};

// Contour ends rising within 1..nPoints, every contour of at least two points (a point and its
// repeat), every arc beginning at a point that has a next point in its contour.
bool PolyArraysFit(int32_t nPoints, const int32_t* ends, int32_t nContours, const PolyArc* arcs, int32_t nArcs) {
  if (nPoints < 2 || nContours < 1 || ends == nullptr || ends[0] != 0) return false;
  for (int32_t c = 1; c <= nContours; ++c) {
    if (ends[c] - ends[c - 1] < 2 || ends[c] > nPoints) return false;
  }
  if (nArcs < 0 || (nArcs > 0 && arcs == nullptr)) return false;
  for (int32_t a = 0; a < nArcs; ++a) {
    const int32_t b = arcs[a].begInd;
    if (b < 1 || b >= ends[nContours]) return false;
    for (int32_t c = 1; c <= nContours; ++c) {
      if (b == ends[c]) return false;  // a contour's closing point begins no edge
    }
    if (!std::isfinite(arcs[a].arcAng)) return false;
  }
  return true;
}

}  // namespace

int32_t ArcResolForRadius(double radius) {
  if (!(radius > 0.0)) return 36;
  if (!std::isfinite(radius)) return 360;
  const double a = std::acos(radius / (radius + 0.02));
  if (!(a > 0.0)) return 360;
  const double n = kTwoPiLocal / a;
  if (!(n < 360.0)) return 360;
  const int32_t r = static_cast<int32_t>(n);
  return r < 36 ? 36 : r;
}

int16_t FlattenPolyPoints(const Coord* coords, int32_t nPoints, const int32_t* ends, int32_t nContours,
                          const PolyArc* arcs, int32_t nArcs, bool withMap, PrimPoints* out) {
  *out = PrimPoints{};
  if (coords == nullptr || !PolyArraysFit(nPoints, ends, nContours, arcs, nArcs)) return kPolyPointsBad;
  try {
    Flattener f(out, withMap);
    f.PrepareMap(nPoints);
    const size_t guess = static_cast<size_t>(nPoints) + 20;
    out->x.reserve(guess);
    out->y.reserve(guess);
    out->status.reserve(guess);
    for (int32_t c = 1; c <= nContours; ++c) {
      const int32_t first = ends[c - 1] + 1, last = ends[c];
      f.BeginContour(first);
      for (int32_t i = first; i < last; ++i) {
        if (nArcs > 0) f.JointTest(coords[i].x, coords[i].y, false);
        const int32_t a = nArcs > 0 ? FindPolyArc(nArcs, arcs, i) : -1;
        if (a >= 0) {
          f.AppendArc(i, coords[i], coords[i + 1], arcs[a].arcAng);
        } else {
          f.Map(i);
          f.Append(coords[i].x, coords[i].y, kPrimPtPlain);
        }
      }
      if (nArcs > 0) f.JointTest(coords[last].x, coords[last].y, true);
      f.Map(last);
      f.Append(coords[last].x, coords[last].y, kPrimPtClose);
    }
  } catch (const std::bad_alloc&) {
    *out = PrimPoints{};
    return kPolyPointsNoMem;
  }
  return kPolyPointsOk;
}
