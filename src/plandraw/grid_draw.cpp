#include "plandraw/grid_draw.h"

#include <cmath>
#include <cstring>

#include "windows/view_contexts.h"

namespace {

constexpr double kGridEps = 0.0001;

uint8_t gGridLineMode = 0;

// Walks the lines of a direction over [min, max] and hands each position to line. The position is
// kept as two counters of spacings (position = c1 s1 + c2 s2) with the step counters k1, k2 inside
// the period, so that long walks do not add up rounding errors. The counters are doubles holding
// whole numbers, exact far beyond any reachable count.
template <typename F>
void WalkGridAxis(const GridAxis& a, double min, double max, F&& line) {
  if (!GridAxisHasLines(a)) return;
  const double period = a.n1 * a.s1 + a.n2 * a.s2;
  // Refuse a range that would take more than kMaxGridLines lines (and so any overflow of q below).
  const double periods = (max - min) / period;
  if (!(periods * (a.n1 + a.n2) <= kMaxGridLines)) return;
  const double q = min / period;
  if (!std::isfinite(q)) return;
  const double k0 = q >= 0.0 ? std::trunc(q) : std::trunc(q - 1.0);
  double c1 = k0 * a.n1, c2 = k0 * a.n2;
  int32_t k1 = 0, k2 = 0;
  for (;;) {
    if (k1 < a.n1) {
      c1 += 1.0;
      ++k1;
    } else if (k2 < a.n2) {
      c2 += 1.0;
      ++k2;
    } else if (a.n1 > 0) {
      k2 = 0;
      k1 = 1;
      c1 += 1.0;
    } else {
      k1 = 0;
      k2 = 1;
      c2 += 1.0;
    }
    const double pos = c1 * a.s1 + c2 * a.s2;
    if (pos - max > kGridEps) break;
    if (pos - min > kGridEps) line(pos);
  }
}

}  // namespace

uint8_t& GridLineMode() { return gGridLineMode; }

GridAxis GridAxisX(const ConstrGridRec& grid) { return GridAxis{grid.xN1, grid.xN2, grid.xS1, grid.xS2}; }
GridAxis GridAxisY(const ConstrGridRec& grid) { return GridAxis{grid.yN1, grid.yN2, grid.yS1, grid.yS2}; }

bool GridAxisHasLines(const GridAxis& axis) {
  const bool used = (axis.n1 != 0 && axis.s1 > kGridEps) || (axis.n2 != 0 && axis.s2 > kGridEps);
  if (!used || axis.n1 < 0 || axis.n2 < 0) return false;
  if (!std::isfinite(axis.s1) || !std::isfinite(axis.s2)) return false;
  const double period = axis.n1 * axis.s1 + axis.n2 * axis.s2;
  return period > 0.0;
}

std::vector<double> GridLinePositions(const GridAxis& axis, double min, double max) {
  std::vector<double> out;
  WalkGridAxis(axis, min, max, [&](double pos) { out.push_back(pos); });
  return out;
}

ConstrGridRec GetLiveGridRec() {
  ConstrGridRec rec{};
  std::memcpy(&rec, GetLiveView().grid, sizeof rec);
  return rec;
}
