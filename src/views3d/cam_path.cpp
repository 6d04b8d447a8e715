/*
 * Turns the cameras of the current camera set into the table of frames that a movie along them
 * needs. CalcCamPath walks the set's chain of cameras into a list of keys, sizes the table, and
 * fills it segment by segment. Each segment gets its plan curve from BezierCoefs and its heights
 * from HermiteSlopes once, and then its frames are evaluated at t = i / s. The table lives in the
 * animation settings, whose frames per segment and closed mark are updated in the same call so
 * that frame numbers match the table.
 */
#include "views3d/cam_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/elem_ref_points.h"

namespace {

constexpr double kCamPathTwoPi = 6.283185307179586;
constexpr double kCamPathDegPerRad = 57.29577951308232;
constexpr double kCamPathRadPerDeg = 0.017453292519943295;
// The set's path settings as the camera path dialog stores them.
constexpr int kCamPathFramesAt = 80, kCamPathClosedAt = 96, kCamPathStraightTargetAt = 97, kCamPathCurvedAt = 98;
constexpr int32_t kCamPathMaxPerSegment = 10000;


// Copies the bytes out with memcpy, so the setting may lie at any offset of the record whatever
// its alignment.
template <typename T>
T CamPathRead(const CamSet* set, int offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const char*>(set) + offset, sizeof v);
  return v;
}

// Plan direction in radians from 0 up to 2 pi, so two such angles differ by less than one full
// turn.
double PlanAngle(Coord from, Coord to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  if (a < 0) a += kCamPathTwoPi;
  return a;
}

// Sets the table to count frames; false (and the table empty) when it cannot be had.
bool SizeCamPathTable(int64_t count) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(CamPathFrame));
  tb::Handle& table = CamPathFrames();
  if (table == nullptr) {
    table = tb::NewHandle(static_cast<tb::Size>(bytes));
    return table != nullptr;
  }
  tb::SetHandleSize(table, static_cast<tb::Size>(bytes));
  // The size is read back because SetHandleSize itself returns nothing; a table that did not reach
  // the wanted size is emptied rather than left half grown.
  if (tb::GetHandleSize(table) != bytes) {
    tb::SetHandleSize(table, 0);
    return false;
  }
  return true;
}

struct CamPathKey {
  Coord3D pos, target;
  Coord in, out;
  double azimuth, altitude, viewCone, rollAngle;
};

}  // namespace

// The table is the animation settings' handle itself, which the path drawing and the movie read.
tb::Handle& CamPathFrames() { return CamAnim().pathFrames; }

void FreeCamPathFrames() {
  tb::Handle& frames = CamPathFrames();
  if (frames != nullptr) tb::DisposeHandle(frames);
  // Back to nil, so that the next SizeCamPathTable allocates a new handle instead of resizing a
  // disposed one.
  frames = nullptr;
}

double LerpAngleDeg(double a, double b, double t) {
  // Shifting the larger angle down a turn makes the straight interpolation cross 0. From 350 to 10
  // the difference is -340, so a becomes -10 and t = 0.25 gives -5, returned as 355. The
  // difference is truncated first, so 180.9 still goes the direct way.
  if (std::fabs(std::trunc(b - a)) > 180.0) {
    if (b >= a) {
      b -= 360.0;
    } else {
      a -= 360.0;
    }
  }
  double r = a + (b - a) * t;
  if (r < 0) r += 360.0;
  return r;
}

double LerpAngleRad(double a, double b, double t) {
  return LerpAngleDeg(a * kCamPathDegPerRad, b * kCamPathDegPerRad, t) * kCamPathRadPerDeg;
}

void Lerp3D(const Coord3D* p0, const Coord3D* p1, Coord3D* out, double t) {
  out->x = p0->x + (p1->x - p0->x) * t;
  out->y = p0->y + (p1->y - p0->y) * t;
  out->z = p0->z + (p1->z - p0->z) * t;
}

// p1 and p2 are the control points. The constant term is p0 itself, which the caller passes to
// EvalCubic2D as dx and dy.
void BezierCoefs(const Coord* p0, const Coord* p1, const Coord* p2, const Coord* p3, double* ax, double* bx,
                 double* cx, double* ay, double* by, double* cy) {
  *ax = 3 * (p1->x - p2->x) - p0->x + p3->x;
  *bx = 3 * (p0->x + p2->x - 2 * p1->x);
  *cx = 3 * (p1->x - p0->x);
  *ay = 3 * (p1->y - p2->y) - p0->y + p3->y;
  *by = 3 * (p0->y + p2->y - 2 * p1->y);
  *cy = 3 * (p1->y - p0->y);
}

void EvalCubic2D(Coord* out, double ax, double bx, double cx, double dx, double ay, double by, double cy, double dy,
                 double t) {
  out->x = ((ax * t + bx) * t + cx) * t + dx;
  out->y = ((ay * t + by) * t + cy) * t + dy;
}

// The heading is the same for every t of a segment (from its first-order coefficients): the view
// direction then turns evenly the shorter way from the first camera's direction to the second's.
double PathHeading(double ax, double bx, double cx, double ay, double by, double cy, double t) {
  const double dx = (3 * ax * t + 2 * bx) * t + cx;
  const double dy = (3 * ay * t + 2 * by) * t + cy;
  // t serves only this test for a vanishing tangent; the angle below does not depend on it.
  if (std::fabs(dx) + std::fabs(dy) < 0.0001) return 0;
  double h = std::atan2(cx, cy);
  if (h < 0) h += kCamPathTwoPi;
  return h;
}

// The slope along the segment is c + b t + a t², which is slopeA at t = 0 and slopeB at t = 1; its
// integral gives the height. For heights 0, 2, 6, 6 the slopes are 3 and 0, so a = -15, b = 12, c
// = 3, and the rise at t = 1 is 3 + 6 - 5 = 4, from 2 to 6.
void HermiteSlopes(double* a, double* b, double previous, double zA, double zB, double next, double* c) {
  if (std::fabs(zA - zB) < 0.0001) {
    *a = *b = *c = 0;
    return;
  }
  // Each end slope is half the height difference of the two cameras around it. Where the neighbour
  // is level with the end the slope is 0, so the path leaves a level stretch without dipping below
  // or rising above it there.
  const double slopeA = std::fabs(previous - zA) < 0.0001 ? 0 : (zB - previous) / 2;
  const double slopeB = std::fabs(next - zB) < 0.0001 ? 0 : (next - zA) / 2;
  *c = slopeA;
  *a = 3 * (slopeA + slopeB) - 6 * (zB - zA);
  *b = slopeB - *a - slopeA;
}

void CalcCamPath() {
  const int32_t n = CountSetChainCameras();
  const int32_t setIndex = GetCurCamSet();
  if (n < 1 || setIndex < 1 || setIndex > GetElemCount(kCamSetType, nullptr, false)) {
    SizeCamPathTable(0);
    return;
  }
  const CamSet* set = reinterpret_cast<const CamSet*>(GetCamSetRec(setIndex));
  // Frames per segment come from the plan: at least 1 (0 frames would divide by 0), at most 10,000.
  const int32_t s = std::clamp<int32_t>(CamPathRead<int16_t>(set, kCamPathFramesAt), 1, kCamPathMaxPerSegment);
  const bool closed = CamPathRead<uint8_t>(set, kCamPathClosedAt) != 0;
  const bool straightTarget = CamPathRead<uint8_t>(set, kCamPathStraightTargetAt) != 0;
  const bool curved = CamPathRead<int16_t>(set, kCamPathCurvedAt) != 0;
  // The frame numbering of the animation (GetCamOfFrame, GetAnimFrameRange) and the path drawing's
  // range follow the path as computed here.
  CamAnim().inBetween = static_cast<int16_t>(s);
  CamAnim().pathClosed = closed ? 1 : 0;

  std::vector<CamPathKey> keys;
  keys.reserve(static_cast<size_t>(n) + 1);
  const int32_t cameras = GetElemCount(kCameraType, nullptr, false);
  int32_t cam = set->firstCam;
  // The count n bounds the walk as well as the index range, so a chain that loops back on itself
  // still ends.
  while (cam >= 1 && cam <= cameras && static_cast<int32_t>(keys.size()) < n) {
    const Camera* rec = reinterpret_cast<const Camera*>(GetCameraRec(cam));
    CamPathKey k{};
    k.pos = rec->pos;
    k.target = rec->target;
    CalcCamLineEnds(rec, &k.in, &k.out, true);
    const CameraViewValues values = ReadCameraViewValues(rec);
    k.azimuth = values.sunAzimuth;
    k.altitude = values.sunAltitude;
    k.viewCone = values.viewCone;
    k.rollAngle = values.rollAngle;
    keys.push_back(k);
    cam = rec->nextCam;
  }
  // Counts the cameras really read, which can be fewer than n when the chain breaks off. It is
  // taken before the closing key is added and keeps meaning cameras below.
  const int64_t k = static_cast<int64_t>(keys.size());
  if (k < 2) {
    SizeCamPathTable(0);
    return;
  }
  // The first camera again as the end of the last segment, so every segment is simply keys j - 1
  // and j.
  if (closed) keys.push_back(keys[0]);
  // With 3 cameras and s = 10 an open path has 2 * 10 + 1 = 21 frames, a closed one 30: its last
  // frame stops one step short of the first camera, which frame 0 already shows.
  const int64_t count = closed ? int64_t{s} * k : (k - 1) * s + 1;
  // The second call empties the table also when the path is too long, so frames of an earlier path
  // do not remain.
  if (count > kMaxCamPathFrames || !SizeCamPathTable(count)) {
    SizeCamPathTable(0);
    return;
  }
  // Taken after the resizing, which may move the block; nothing in the loops below allocates, so
  // the pointer stays good.
  auto* frames = reinterpret_cast<CamPathFrame*>(*CamPathFrames());
  const int64_t m = closed ? k : k - 1;
  for (int64_t j = 1; j <= m; ++j) {
    const CamPathKey& A = keys[static_cast<size_t>(j - 1)];
    const CamPathKey& B = keys[static_cast<size_t>(j)];
    // Plan distances from camera to target, used when the target swings along with a curved path.
    const double dA = std::hypot(A.target.x - A.pos.x, A.target.y - A.pos.y);
    const double dB = std::hypot(B.target.x - B.pos.x, B.target.y - B.pos.y);
    double ha = 0, hb = 0, hc = 0;
    if (curved) {
      const double zA = A.pos.z, zB = B.pos.z;
      // At an open end the missing neighbour is mirrored, which makes the end slope zB - zA, that
      // of the straight line. A closed path takes the camera across the seam instead.
      double prevZ = zA - (zB - zA), nextZ = zB + (zB - zA);
      if (j > 1) {
        prevZ = keys[static_cast<size_t>(j - 2)].pos.z;
      } else if (closed) {
        prevZ = keys[static_cast<size_t>(k - 1)].pos.z;
      }
      if (j < m) {
        nextZ = keys[static_cast<size_t>(j + 1)].pos.z;
      } else if (closed) {
        // keys[0] and keys[k] are the same camera, so the one after the seam is keys[1].
        nextZ = keys[1].pos.z;
      }
      HermiteSlopes(&ha, &hb, prevZ, zA, zB, nextZ, &hc);
    }
    const Coord p0{A.pos.x, A.pos.y}, p3{B.pos.x, B.pos.y};
    double ax, bx, cx, ay, by, cy;
    BezierCoefs(&p0, &A.out, &B.in, &p3, &ax, &bx, &cx, &ay, &by, &cy);
    // The target's direction at each end, measured from the path's heading. Adding the heading
    // back for a frame gives exactly A's direction at t = 0 and B's at t = 1.
    const double phiA = PlanAngle(p0, {A.target.x, A.target.y}) - PathHeading(ax, bx, cx, ay, by, cy, 0);
    const double phiB = PlanAngle(p3, {B.target.x, B.target.y}) - PathHeading(ax, bx, cx, ay, by, cy, 1);
    // Frame s of a segment is frame 0 of the next one, so only the last segment of an open path
    // writes it.
    const int64_t last = (!closed && j == m) ? s : s - 1;
    for (int64_t i = 0; i <= last; ++i) {
      const double t = static_cast<double>(i) / s;
      CamPathFrame& f = frames[(j - 1) * s + i];
      // The azimuth goes round the compass and needs the wrapping form; the other three values are
      // interpolated plainly.
      f.azimuth = LerpAngleDeg(A.azimuth, B.azimuth, t);
      f.altitude = A.altitude + (B.altitude - A.altitude) * t;
      f.viewCone = A.viewCone + (B.viewCone - A.viewCone) * t;
      f.rollAngle = A.rollAngle + (B.rollAngle - A.rollAngle) * t;
      Coord3D pos{};
      if (curved) {
        Coord xy{};
        EvalCubic2D(&xy, ax, bx, cx, p0.x, ay, by, cy, p0.y, t);
        pos = {xy.x, xy.y, A.pos.z + t * (hc + t * (hb / 2 + t * ha / 3))};
      } else {
        Lerp3D(&A.pos, &B.pos, &pos, t);
      }
      f.x = pos.x;
      f.y = pos.y;
      f.z = pos.z;
      if (!curved || straightTarget) {
        Coord3D target{};
        Lerp3D(&A.target, &B.target, &target, t);
        f.tx = target.x;
        f.ty = target.y;
        f.tz = target.z;
      } else {
        // The target circles the moving camera: distance and direction are interpolated instead of
        // the point itself, while its height still runs linearly.
        const double dist = dA + (dB - dA) * t;
        const double dir = PathHeading(ax, bx, cx, ay, by, cy, t) + LerpAngleRad(phiA, phiB, t);
        f.tx = pos.x + std::cos(dir) * dist;
        f.ty = pos.y + std::sin(dir) * dist;
        f.tz = A.target.z + (B.target.z - A.target.z) * t;
      }
    }
  }
}
