/*
 * Keeps one shared set of cutting lines and hands the model cutter a unit plane for each line that
 * yields one. The planes are made from the set afresh at each build, so a change to it counts from
 * the next build on. Section markers take a separate path: their points alone give a base line and
 * its sideways steps, without touching the set.
 */
#include "M/cutting_planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "M/model_facades.h"
#include "database/record_layouts.h"

namespace {

constexpr double kMinNormalSq = 0.0001;
CuttingPlaneSet gSet{};

}  // namespace

CuttingPlaneSet& CutPlanes() { return gSet; }
void ResetCutPlanes() { gSet = CuttingPlaneSet{}; }

int16_t CuttingLinesToPlanes(ModelCutPlane* out, int16_t room) {
  const int16_t count = gSet.count >= 0 && gSet.count <= kMaxCuttingLines ? gSet.count : 0;
  int16_t n = 0;
  for (int16_t i = 0; i < count && n < room; ++i) {
    const CuttingLine& l = gSet.lines[i];
    const auto first = static_cast<uint8_t>(l.kind & 0xFF);
    if ((first & 32) != 0) continue;
    ModelCutPlane& p = out[n];
    std::memset(&p, 0, sizeof p);
    p.flags = (first & 16) != 0 ? 16 : 0;
    p.pen = l.pen;
    p.material = l.material;
    double nx = 0, ny = 0, nz = 0, d = 0;
    // The normal is the line's direction turned a quarter turn to the left: it points to the side
    // that is cut away.
    switch (l.kind & 7) {
      // Kind 0 holds no end points: its four numbers already are the normal and the distance.
      case 0: nx = l.a1; ny = l.b1; nz = l.a2; d = l.b2; break;
      case 1: ny = l.b1 - l.b2; nz = l.a2 - l.a1; d = nz * l.b1 + ny * l.a1; break;
      case 2: nx = l.b1 - l.b2; nz = l.a2 - l.a1; d = nz * l.b1 + nx * l.a1; break;
      case 3: nx = l.b1 - l.b2; ny = l.a2 - l.a1; d = nx * l.a1 + ny * l.b1; break;
      case 4: nx = l.b1 - l.b2; d = nx * l.a1; break;
      case 5: ny = l.a2 - l.a1; d = ny * l.b1; break;
      // Only b matters here: a line from (0, 3) to (5, 3) gives nz 5 and d 15, after scaling the
      // plane z = 3.
      case 6: nz = l.a2 - l.a1; d = nz * l.b1; break;
      default: break;
    }
    const double sq = nx * nx + ny * ny + nz * nz;
    // The negated test also drops NaN; n stays, so the next line reuses this slot.
    if (!(sq > kMinNormalSq) || !std::isfinite(sq) || !std::isfinite(d)) continue;
    const double len = std::sqrt(sq);
    p.nx = nx / len;
    p.ny = ny / len;
    p.nz = nz / len;
    p.d = d / len;
    ++n;
  }
  return n;
}

void AddCuttingPlanesToBuild() {
  if (gSet.count < 1) return;
  std::vector<ModelCutPlane> planes(kMaxCuttingLines);
  const int16_t n = CuttingLinesToPlanes(planes.data(), kMaxCuttingLines);
  CutModelByPlanes(n, planes.data(), 1);
}

MarkerCutLine SectionMarkerCutLine(const CutPlane& marker) {
  MarkerCutLine c{};
  c.depth = -1;
  const int n = std::clamp<int>(marker.pointCount, 0, 10);
  if (n < 2) return c;
  const bool reversed = marker.bytes60[2] != 0;
  // Point k (from 1) of the marker, counted from its far end when it is reversed.
  auto pt = [&](int k) { return marker.pts[reversed ? n - k : k - 1]; };
  const Coord a = pt(1), b = pt(2);
  c.ox = a.x;
  c.oy = a.y;
  double dx = b.x - a.x, dy = b.y - a.y;
  c.angle = std::atan2(dx, -dy);
  if (c.angle < 0) c.angle += 2 * M_PI;
  const double len = std::hypot(dx, dy);
  if (len < 0.0001) return c;
  dx /= len;
  dy /= len;
  c.dx = dx;
  c.dy = dy;
  c.lengths[0] = len;
  c.offsets[0] = 0;
  c.count = 1;
  // Points after the base go in twos; an odd last one is ignored.
  const int pairs = n >= 4 ? (n - 2) / 2 : 0;
  for (int i = 0; i < pairs && c.count < kMaxMarkerCutEntries; ++i) {
    const Coord p = pt(3 + 2 * i), q = pt(4 + 2 * i);
    const double step = std::hypot(q.x - p.x, q.y - p.y);
    if (step < 0.0001) continue;
    c.lengths[c.count] = c.lengths[c.count - 1] + step;
    // Points (0,0), (4,0), (4,2), (7,2) give lengths 4, 7 and offsets 0, 2.
    c.offsets[c.count] = dx * (p.y - c.oy) - dy * (p.x - c.ox);
    ++c.count;
  }
  // A reversed base starts at the marker's other end, so the last step's offset comes off the
  // depth.
  if (marker.bytes60[1] != 0) c.depth = reversed ? marker.depth - c.offsets[c.count - 1] : marker.depth;
  return c;
}
