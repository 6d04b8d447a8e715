/*
 * Reads point lists, meshes and spline data from a command's arguments and turns coded point lists
 * into plain ones. Each reader takes its counts and checks the exact number of arguments before it
 * sizes and fills its arrays, so nothing is allocated for a wrong count. When a list without z has
 * a status value of 100 or more, StatusInterp walks its points in order, carrying the last point,
 * direction, centre and figure start from step to step. Arcs come out as chords or, for
 * ReadPolyArgsArcs, as end points with a sweep angle. Failures are negative codes and 0 is
 * success.
 */
#include "script/poly_args.h"

#include <cmath>
#include <new>

#include "geom/angles_arcs.h"
#include "script/run_block.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTiny = 1e-10;
constexpr double kMinLen = 0.00001;

// Allocation failures of the work arrays become -1.
template <typename T>
bool Resize(std::vector<T>* v, size_t n) {
  try {
    v->assign(n, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The interpretation of one list. Points are written at index w into the output arrays, which are
// the input arrays themselves when no arc can make more points than were read.
class StatusInterp {
 public:
  StatusInterp(PointList* in, bool keepArcs) : in_(in), keepArcs_(keepArcs) {}

  int16_t Run() {
    const int32_t n = in_->n;
    int32_t arcs = 0, circles = 0;
    for (int32_t i = 0; i < n; i++) {
      if (in_->status[i] >= 1000) arcs++;
      if (in_->status[i] >= 4000) circles++;
    }
    // Without arcs a step writes at most one point, so writing into the input arrays never passes
    // the point being read.
    const bool fresh = keepArcs_ || arcs > 0;
    if (fresh) {
      // With arcs kept, only a circle writes more than one point: three, so two extra each. Then
      // 10 entries with 1 circle reserve 12 places; as chords, 10 entries with 2 arcs reserve 730.
      const size_t cap = static_cast<size_t>(n) + (keepArcs_ ? 2 * static_cast<size_t>(circles)
                                                             : 360 * static_cast<size_t>(arcs));
      try {
        ox_.reserve(cap);
        oy_.reserve(cap);
        os_.reserve(cap);
        if (keepArcs_) oa_.reserve(cap);
      } catch (const std::bad_alloc&) {
        return -1;
      }
    }
    fresh_ = fresh;
    bool error = false;
    for (int32_t i = 0; i < n && !error; i++) error = !Step(in_->x[i], in_->y[i], in_->status[i]);
    if (keepArcs_ && error) return -59;  // the input arrays stay as read
    if (fresh) {
      in_->x.swap(ox_);
      in_->y.swap(oy_);
      in_->status.swap(os_);
      if (keepArcs_) in_->arcAngle.swap(oa_);
    }
    if (error) {
      // The arrays as far as they were written; the caller drops them.
      in_->n = fresh ? static_cast<int32_t>(in_->x.size()) : w_;
      return -59;
    }
    in_->n = fresh ? static_cast<int32_t>(in_->x.size()) : w_;
    if (!fresh) {
      in_->x.resize(static_cast<size_t>(w_));
      in_->y.resize(static_cast<size_t>(w_));
      in_->status.resize(static_cast<size_t>(w_));
    }
    return 0;
  }

 private:
  int32_t Count() const { return fresh_ ? static_cast<int32_t>(ox_.size()) : w_; }
  double LastX() const { return fresh_ ? ox_.back() : in_->x[w_ - 1]; }
  double LastY() const { return fresh_ ? oy_.back() : in_->y[w_ - 1]; }
  void SetLastStatus(int16_t s) {
    if (fresh_) os_.back() = s;
    else in_->status[w_ - 1] = s;
  }

  void Write(double x, double y, int16_t s) {
    if (fresh_) {
      ox_.push_back(x);
      oy_.push_back(y);
      os_.push_back(s);
      if (keepArcs_) oa_.push_back(0.0);
    } else {
      in_->x[w_] = x;
      in_->y[w_] = y;
      in_->status[w_] = s;
      w_++;
    }
  }

  // The arc around (cx, cy) from the last point with radius r, start angle a0 and sweep sigma; the
  // end point is given for the kept form (chord points are computed on the circle).
  void Arc(double cx, double cy, double r, double a0, double sigma, double ex, double ey, int16_t f,
           int16_t inter) {
    if (keepArcs_) {
      // The sweep belongs to the arc's start point, which is already the last one written; the end
      // point gets 0 from Write.
      oa_.back() = sigma;
      Write(ex, ey, f);
    } else {
      // The chord count is the sweep's share of a full circle's segments, rounded: if ArcSegments
      // gives 72, a quarter turn takes 18 chords. A very small sweep still gets one chord, so the
      // end point is written.
      int32_t m = static_cast<int32_t>(std::fabs(sigma) * ArcSegments(r) / (2 * M_PI) + 0.5);
      if (m < 1) m = 1;
      for (int32_t j = 1; j <= m; j++) {
        const double t = a0 + j * sigma / m;
        Write(cx + r * std::cos(t), cy + r * std::sin(t), j < m ? inter : f);
      }
    }
    // The tangent at the end, turning the way of the arc.
    const double x = LastX(), y = LastY();
    // This is the radius at the end point turned by a quarter: around (0, 0) and ending at (1, 0),
    // a positive sweep gives (0, 1) and a negative one (0, -1).
    dx_ = sigma > 0 ? cy - y : y - cy;
    dy_ = sigma > 0 ? x - cx : cx - x;
    if (keepArcs_) {
      const double len = std::hypot(dx_, dy_);
      if (len >= kTiny) dx_ /= len, dy_ /= len;
    }
    dSet_ = true;
  }

  bool DirUsable() const { return dSet_ && std::hypot(dx_, dy_) >= kTiny; }

  // One input point; false when its requirement is not met.
  bool Step(double u, double v, int16_t s) {
    if (s < 0) {
      if (!open_) return false;
      Write(sx_, sy_, -1);
      open_ = false;
      dSet_ = false;
      return true;
    }
    // The last two digits are the flag for the written point and the rest is the operation: 1003
    // is operation 1000 with flag 3.
    const int16_t f = static_cast<int16_t>(s % 100);
    const int32_t op = s - f;
    const int16_t inter = prevSet_ ? prevFlag_ : f;
    bool ok = true;
    switch (op) {
      case 0:
        if (open_) {
          dx_ = u - LastX(), dy_ = v - LastY(), dSet_ = true;
        } else {
          sx_ = u, sy_ = v, open_ = true;
        }
        Write(u, v, f);
        break;
      case 100:
      case 200:
        if (!open_) return false;
        // 100 gives an offset, 200 a length and an angle in degrees: 10 and 90 give the offset (0,
        // 10).
        if (op == 100) dx_ = u, dy_ = v;
        else dx_ = u * std::cos(v * kDegToRad), dy_ = u * std::sin(v * kDegToRad);
        dSet_ = true;
        Write(LastX() + dx_, LastY() + dy_, f);
        break;
      case 300: {
        if (!open_ || !DirUsable()) return false;
        const double len = std::hypot(dx_, dy_);
        Write(LastX() + std::fabs(u) * dx_ / len, LastY() + std::fabs(u) * dy_ / len, f);
        break;
      }
      case 600:
        if (open_) return false;
        Write(u, v, f);
        sx_ = u, sy_ = v, open_ = true;
        break;
      case 700:
        if (!open_) return false;
        if (LastX() != sx_ || LastY() != sy_) Write(sx_, sy_, -1);
        else SetLastStatus(-1);
        open_ = false;
        break;
      case 800:
        dx_ = u, dy_ = v, dSet_ = true;
        break;
      case 900:
        cx_ = u, cy_ = v, cSet_ = true;
        break;
      case 1000: ok = TangentArc(u, v, f, inter); break;
      case 2000: ok = RadiusArc(u, v, f, inter); break;
      case 3000: ok = CentreArcTo(u, v, f, inter); break;
      case 4000: ok = CentreArcBy(u, v, f, inter); break;
      default:
        break;  // skipped
    }
    if (!ok) return false;
    if (op != 600 && op != 800 && op != 900) prevFlag_ = f, prevSet_ = true;
    return true;
  }

  // Finds the circle that leaves the last point along the current direction and passes through
  // (qx, qy). From (0, 0) with direction (1, 0) to (1, 1), l2 is 2 and cross 1, so h is 1, the
  // centre (0, 1), the radius 1 and the sweep a quarter turn.
  bool TangentArc(double qx, double qy, int16_t f, int16_t inter) {
    if (!open_ || !DirUsable()) return false;
    const double px = LastX(), py = LastY();
    const double l2 = (qx - px) * (qx - px) + (qy - py) * (qy - py);
    const double cross = (qy - py) * dx_ - (qx - px) * dy_;
    // A target on the last point or on the tangent line has no finite circle.
    if (l2 < kTiny || std::fabs(cross) < kTiny) return false;
    const double h = l2 / cross / 2;
    const double cx = px - dy_ * h, cy = py + dx_ * h;
    const double r = std::fabs(h) * std::hypot(dx_, dy_);
    const double a0 = SafeArcTan2(py - cy, px - cx);
    double sigma = SafeArcTan2(qy - cy, qx - cx) - a0;
    // The sign of h tells the side of the centre and so the turning way; a full turn is added or
    // taken off when the sweep came out the other way.
    if (h < 0 && sigma > 0) sigma -= 2 * M_PI;
    if (h >= 0 && sigma < 0) sigma += 2 * M_PI;
    Arc(cx, cy, r, a0, sigma, qx, qy, f, inter);
    return true;
  }

  // The centre lies at r to the left of the direction for a positive angle, to the right
  // otherwise. From (0, 0) with direction (1, 0), r 5 and 90 degrees give centre (0, 5) and end
  // (5, 5).
  bool RadiusArc(double r, double deg, int16_t f, int16_t inter) {
    if (!open_ || !dSet_) return false;
    const double sigma = deg * kDegToRad;
    if (!(std::fabs(sigma) <= kMaxSweep)) return false;
    const double px = LastX(), py = LastY();
    const double th = SafeArcTan2(dy_, dx_);
    double cx, cy, a0;
    if (sigma > 0) {
      cx = px - r * std::sin(th), cy = py + r * std::cos(th), a0 = th - M_PI / 2;
    } else {
      cx = px + r * std::sin(th), cy = py - r * std::cos(th), a0 = th + M_PI / 2;
    }
    Arc(cx, cy, r, a0, sigma, cx + r * std::cos(a0 + sigma), cy + r * std::sin(a0 + sigma), f, inter);
    return true;
  }

  bool CentreArcTo(double u, double v, int16_t f, int16_t inter) {
    if (!open_ || !cSet_) return false;
    const double px = LastX(), py = LastY();
    const double r = std::hypot(px - cx_, py - cy_);
    const double d = std::hypot(u - cx_, v - cy_);
    if (d < kTiny) return false;
    // (u, v) only gives the direction of the end: around (0, 0) from (2, 0), a target of (0, 5)
    // ends at (0, 2).
    const double ex = cx_ + r * (u - cx_) / d, ey = cy_ + r * (v - cy_) / d;
    const double a0 = SafeArcTan2(py - cy_, px - cx_);
    double sigma = SafeArcTan2(ey - cy_, ex - cx_) - a0;
    // Brings the sweep into half a turn either way, so the shorter arc is drawn: -340 degrees
    // becomes 20.
    if (sigma > M_PI) sigma -= 2 * M_PI;
    if (sigma < -M_PI) sigma += 2 * M_PI;
    Arc(cx_, cy_, r, a0, sigma, ex, ey, f, inter);
    return true;
  }

  // With an open figure the radius comes from the last point and u is not used; without one, u is
  // the radius and the sweep must exceed kMaxSweep.
  bool CentreArcBy(double u, double deg, int16_t f, int16_t inter) {
    if (!cSet_) return false;
    const double sigma = deg * kDegToRad;
    if (open_) {
      if (!(std::fabs(sigma) <= kMaxSweep)) return false;
      const double px = LastX(), py = LastY();
      const double r = std::hypot(px - cx_, py - cy_);
      const double a0 = SafeArcTan2(py - cy_, px - cx_);
      Arc(cx_, cy_, r, a0, sigma, cx_ + r * std::cos(a0 + sigma), cy_ + r * std::sin(a0 + sigma), f, inter);
      return true;
    }
    // A full circle of its own.
    if (!(std::fabs(sigma) > kMaxSweep) || !(u > kMinLen)) return false;
    if (keepArcs_) {
      Write(cx_ + u, cy_, f);
      oa_.back() = M_PI;
      Write(cx_ - u, cy_, f);
      oa_.back() = M_PI;
      Write(cx_ + u, cy_, -1);
    } else {
      const int32_t m = ArcSegments(u);
      for (int32_t j = 0; j < m; j++) {
        const double t = 2 * M_PI * j / m;
        Write(cx_ + u * std::cos(t), cy_ + u * std::sin(t), j < m - 1 ? inter : f);
      }
      Write(cx_ + u, cy_, -1);
    }
    sx_ = cx_ + u, sy_ = cy_;
    dSet_ = false;
    return true;
  }

  PointList* in_;
  bool keepArcs_;
  bool fresh_ = false;
  std::vector<double> ox_, oy_, oa_;
  std::vector<int16_t> os_;
  int32_t w_ = 0;
  bool open_ = false, dSet_ = false, cSet_ = false, prevSet_ = false;
  // dx_ and dy_ count only while dSet_ is true, cx_ and cy_ only once cSet_ is; a centre stays for
  // later figures.
  double dx_ = 0, dy_ = 0, cx_ = 0, cy_ = 0, sx_ = 0, sy_ = 0;
  int16_t prevFlag_ = 0;
};

// n from the count argument and the count rule: exactly k values per point from firstArg on.
int16_t ReadCount(const CmdFrame& f, int32_t countArg, int32_t firstArg, int32_t k, int32_t* n) {
  *n = f.Integer(countArg);
  if (*n < 0) return -26;
  // The product is made in 64 bits so that a huge count cannot overflow. With k 3, 4 points and
  // firstArg 2, exactly 13 arguments are needed.
  return ExactArgCount(f, static_cast<int64_t>(k) * *n + firstArg - 1);
}

int16_t ReadPoints(const CmdFrame& f, int32_t countArg, int32_t firstArg, bool withZ, bool withStatus,
                   PointList* out) {
  const int32_t k = 2 + (withZ ? 1 : 0) + (withStatus ? 1 : 0);
  int32_t n = 0;
  if (int16_t r = ReadCount(f, countArg, firstArg, k, &n); r != 0) return r;
  const size_t un = static_cast<size_t>(n);
  if (!Resize(&out->x, un) || !Resize(&out->y, un) || (withZ && !Resize(&out->z, un)) ||
      (withStatus && !Resize(&out->status, un)))
    return -1;
  out->n = n;
  for (int32_t i = 0; i < n; i++) {
    int32_t a = firstArg + k * i;
    out->x[i] = f.Number(a++);
    out->y[i] = f.Number(a++);
    if (withZ) out->z[i] = f.Number(a++);
    if (withStatus) out->status[i] = f.Short(a);
  }
  return 0;
}

bool HasCodes(const PointList& l) {
  for (int32_t i = 0; i < l.n; i++) {
    if (l.status[i] >= 100) return true;
  }
  return false;
}

}  // namespace

int16_t InterpretPolyStatus(PointList* list, bool keepArcs) { return StatusInterp(list, keepArcs).Run(); }

int16_t ReadPolyArgs(const CmdFrame& f, int32_t countArg, int32_t firstArg, bool withZ, bool withStatus,
                     PointList* out) {
  if (int16_t r = ReadPoints(f, countArg, firstArg, withZ, withStatus, out); r != 0) return r;
  // Lists with z keep their status values as read, and so do lists whose values are all below 100.
  if (!withStatus || withZ || !HasCodes(*out)) return 0;
  return InterpretPolyStatus(out, false);
}

int16_t ReadPolyArgsArcs(const CmdFrame& f, int32_t countArg, int32_t firstArg, PointList* out) {
  if (int16_t r = ReadPoints(f, countArg, firstArg, false, true, out); r != 0) return r;
  if (!HasCodes(*out)) return 0;
  return InterpretPolyStatus(out, true);
}

int16_t ReadMeshArgs(const CmdFrame& f, int32_t dimArg, int32_t firstArg, int32_t* nx, int32_t* ny,
                     std::vector<double>* z) {
  *nx = f.Integer(dimArg);
  *ny = f.Integer(dimArg + 1);
  if (*nx < 0 || *ny < 0) return -26;
  // 64 bits hold any product of the two counts; 3 by 2 with firstArg 3 needs 8 arguments.
  const int64_t cells = static_cast<int64_t>(*nx) * *ny;
  if (int16_t r = ExactArgCount(f, firstArg + cells - 1); r != 0) return r;
  if (!Resize(z, static_cast<size_t>(cells))) return -1;
  for (int64_t i = 0; i < cells; i++) (*z)[static_cast<size_t>(i)] = f.Number(static_cast<int32_t>(firstArg + i));
  return 0;
}

int16_t ReadSpline2AArgs(const CmdFrame& f, int32_t* n, std::vector<double> values[5]) {
  *n = f.Integer(1);
  if (*n < 0) return -26;
  if (int16_t r = ExactArgCount(f, 5 * static_cast<int64_t>(*n) + 2); r != 0) return r;
  for (int k = 0; k < 5; k++) {
    if (!Resize(&values[k], static_cast<size_t>(*n))) return -1;
  }
  for (int32_t i = 0; i < *n; i++) {
    // Five values per point from argument 3 on: the second point starts at 8, and two points need
    // 12 arguments.
    for (int k = 0; k < 5; k++) values[k][i] = f.Number(3 + 5 * i + k);
  }
  return 0;
}
