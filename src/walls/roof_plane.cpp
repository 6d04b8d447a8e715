/*
 * Works out the top plane of a pivot-line roof and the tilt of the faces along its edges. The
 * table lookup copies a roof record, adds its story's level and leaves the arithmetic to the
 * record version. The edge angle keeps no state but the caller's degenerate flag, which it sets
 * and reads but does not clear.
 */
#include "walls/roof_plane.h"

#include <cmath>
#include <cstring>

#include "base/story_lookups.h"
#include "database/element_tables.h"

namespace {

constexpr double kMinLen = 0.0001;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

}  // namespace

bool GetRoofPlaneOf(const NewRoof& roof, double storyLevel, double plane[4]) {
  const double dx = roof.pivotEnd.x - roof.pivotBeg.x, dy = roof.pivotEnd.y - roof.pivotBeg.y;
  const double len = std::hypot(dx, dy);
  if (!(len >= kMinLen)) return false;
  // Either way the sine is cos(slope); side only flips the sign of the cosine. A pivot line from
  // (0,0) to (2,0) with slope 30 and side 1 gives phi 60 and the unit normal (0, -0.5, 0.866), so
  // the height grows with y.
  const double phi = (roof.side < 1 ? roof.slopeAngle + 90.0 : 90.0 - roof.slopeAngle) * kDegToRad;
  const double f = std::cos(phi) / len;
  const double a = f * dy, b = -f * dx, c = std::sin(phi);
  plane[0] = a;
  plane[1] = b;
  plane[2] = c;
  plane[3] = (storyLevel + roof.thick + roof.pivotHeight) * c + b * roof.pivotBeg.y + a * roof.pivotBeg.x;
  return true;
}

bool GetRoofPlane(int32_t roofIndex, double plane[4]) {
  if (roofIndex < 1 || roofIndex > GetElemCount(kNewRoofType, nullptr, false)) return false;
  const void* rec = GetElemRec(kNewRoofType, roofIndex);
  if (rec == nullptr) return false;
  NewRoof roof;
  std::memcpy(&roof, rec, sizeof roof);
  return GetRoofPlaneOf(roof, GetStoryLevel(roof.head.story), plane);
}

double RoofEdgeAngle(Coord3D edge, Coord3D normal, double customAngle, int16_t kind, bool orient, bool hole,
                     bool* degenerate) {
  const double len = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
  if (!(len >= kMinLen)) {
    *degenerate = true;
    return 0.0;
  }
  edge = Coord3D{edge.x / len, edge.y / len, edge.z / len};
  // The kind-0 angle: the face through the edge square to the roof plane, from the vertical.
  auto squareAngle = [&](double* out) {
    // Normal cross edge: the direction in the roof plane square to the edge, zero when the two are
    // parallel.
    Coord3D v{normal.y * edge.z - normal.z * edge.y, normal.z * edge.x - normal.x * edge.z,
              normal.x * edge.y - normal.y * edge.x};
    const double vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(vl >= kMinLen)) return false;
    const double theta = std::atan2(normal.z, v.z / vl) * kRadToDeg;
    *out = orient ? theta - 90.0 : 90.0 - theta;
    return true;
  };
  double deg = 0.0;
  switch (kind) {
    case kRoofEdgeSquare:
      if (!squareAngle(&deg)) {
        *degenerate = true;
        return 0.0;
      }
      break;
    case kRoofEdgeVertical: return 0.0;
    case kRoofEdgeLevel: {
      double h = 0.0;
      if (!(std::fabs(edge.z) < kMinLen) || *degenerate || !squareAngle(&h)) {
        *degenerate = true;
        return 0.0;
      }
      // Shifts by 90 degrees across zero: -30 becomes 60, and 30 becomes -60.
      deg = h <= 0.0 ? h + 90.0 : h - 90.0;
      break;
    }
    // A custom angle of 90 is vertical; 60 gives -30 on an outer contour and 30 on a hole.
    default: deg = hole ? 90.0 - customAngle : customAngle - 90.0; break;
  }
  return deg * kDegToRad;
}
