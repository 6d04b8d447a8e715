/*
 * Holds the shared size-limit rectangle and rounds doubles without ever casting an out-of-range
 * value.
 */
#include "platform/emulation/window_limits.h"

#include <cmath>

namespace emu {

tb::Rect minMaxRect{0, 0, 0, 0};

int32_t DoubleToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  const double r = value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
  // Rounding can itself reach the limit: 2147483646.5 becomes 2147483647.0.
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace emu
