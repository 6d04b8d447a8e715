/*
 * Works out a vector's direction and the distances of a wall's faces from its reference line, as
 * plain calculations that share no state.
 */
#include "base/wall_side_offsets.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kVecEps = 0.0001;

}  // namespace

double CalcVecAngle(double dx, double dy) {
  const double pi = std::numbers::pi;
  const bool noX = std::fabs(dx) < kVecEps;
  const bool noY = std::fabs(dy) < kVecEps;
  if (noX && noY) return 0.0;
  // dy / |dy| is 1 or -1, so the factor is |1 - 0.5| = 0.5 or |-1 - 0.5| = 1.5.
  if (noX) return std::fabs(dy / std::fabs(dy) - 0.5) * pi;  // pi/2 up, 3 pi/2 down
  if (noY) return (1.0 - dx / std::fabs(dx)) * pi / 2.0;      // 0 right, pi left
  const double a = std::atan(dy / dx);
  // atan covers only the right half-plane: (-1, -1) gives pi/4 + pi.
  return dx < 0.0 ? a + pi : a;
}

double GetWallSideOffs(uint8_t sideKind, double thickness, double offset) {
  double r = 0.0;
  if (sideKind == 0) {
    r = offset + thickness;
  } else if (sideKind == 1) {
    r = -offset;
  }
  if (r < 0.0) return 0.0;
  if (r > thickness) return thickness;
  return r;
}

double GetWallSideOffsNeg(uint8_t sideKind, double thickness, double offset) {
  double r = 0.0;
  if (sideKind == 0) {
    r = offset - thickness;
  } else if (sideKind == 1) {
    r = -offset;
  } else if (sideKind == 2 || sideKind == 3) {
    r = -thickness / 2.0;
  }
  if (r > 0.0) return 0.0;
  if (r < -thickness) return -thickness;
  return r;
}
