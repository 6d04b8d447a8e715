#include "M/cutting_planes.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "M/model_build_seams.h"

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
      case 0: nx = l.a1; ny = l.b1; nz = l.a2; d = l.b2; break;
      case 1: ny = l.b1 - l.b2; nz = l.a2 - l.a1; d = nz * l.b1 + ny * l.a1; break;
      case 2: nx = l.b1 - l.b2; nz = l.a2 - l.a1; d = nz * l.b1 + nx * l.a1; break;
      case 3: nx = l.b1 - l.b2; ny = l.a2 - l.a1; d = nx * l.a1 + ny * l.b1; break;
      case 4: nx = l.b1 - l.b2; d = nx * l.a1; break;
      case 5: ny = l.a2 - l.a1; d = ny * l.b1; break;
      case 6: nz = l.a2 - l.a1; d = nz * l.b1; break;
      default: break;
    }
    const double sq = nx * nx + ny * ny + nz * nz;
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
  CutModelWithPlanes(planes.data(), n, true);
}
