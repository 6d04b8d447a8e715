#include "walls/wall_poly_corners.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "attributes/attr_layouts.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "plandraw/draw_target.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

// Corners 1..4 and two points per skin separator of the largest composite (index 0 unused).
constexpr int32_t kOutlinePoints = 5 + 2 * (kMaxSkins - 1);

}  // namespace

void GetWallPolyCorner(int32_t wallInd, int16_t corner, Coord* out) {
  Wall wall;
  if (out == nullptr || corner < 1 || corner >= kOutlinePoints || !ReadWallRec(wallInd, &wall)) return;
  // The user's numbering of corners 1..4 starts on the other face for these reference sides.
  const bool mirrored = (wall.skinOrder == 0 || wall.skinOrder == 3) && corner < 5;
  const int16_t c = mirrored ? static_cast<int16_t>(5 - corner) : corner;

  constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
  std::array<Coord, kOutlinePoints> points;
  points.fill(Coord{kUnset, kUnset});
  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  target = kTargetWallOutline;
  CalcWallPoly(wallInd, points.data(), nullptr, nullptr, 1, kOutlinePoints);
  target = savedTarget;

  const Coord& p = points[static_cast<size_t>(c)];
  if (!std::isnan(p.x)) *out = p;
  else if (c <= 4) *out = wall.polyCorners[c - 1];
}
