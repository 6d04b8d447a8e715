/*
 * Rounds x and y independently to grid positions read from the current window's record, then
 * clamps the result. Clamping comes last, so a point at the edge of the view may end up off the
 * grid.
 */
#include "tools/grid_snap.h"

#include <cmath>

#include "base/number_texts.h"
#include "tools/input_globals.h"
#include "windows/view_contexts.h"

namespace {

void ClampIntoView(Coord* pt) {
  const int16_t kind = GetInputKind();
  if (kind >= 1 && kind <= 5) return;
  const Box& v = ShownRect();
  if (pt->x < v.xMin) pt->x = v.xMin;
  if (pt->x > v.xMax) pt->x = v.xMax;
  if (pt->y < v.yMin) pt->y = v.yMin;
  if (pt->y > v.yMax) pt->y = v.yMax;
}

double SnapPatternAxis(double p, const PatternGridAxis& a) {
  const double period = a.nMain * a.sMain + a.nSmall * a.sSmall;
  if (a.nMain == 0 || std::fabs(period) <= 1e-12) return p;
  // A period holds its small steps first, then its main steps. With 4 small steps of 1 and 2 main
  // steps of 3 the period is 10; p = 18 gives k = 1, r = 8, one main step past the small ones, and
  // the result 17.
  const double k = std::floor(p / period);
  const double r = p - k * period;
  double nMain = k * a.nMain;
  double nSmall = k * a.nSmall;
  if (a.nSmall > 0 && a.sSmall >= 0.0001) {
    const int32_t j = RoundL(r / a.sSmall);
    if (j < a.nSmall) {
      nSmall += j;
    } else {
      nSmall += a.nSmall;
      if (a.nSmall * a.sSmall < r) nMain += RoundL((r - a.nSmall * a.sSmall) / a.sMain);
    }
  } else {
    nMain += RoundL(r / a.sMain);
  }
  return nMain * a.sMain + nSmall * a.sSmall;
}

}  // namespace

void SnapToGrid(Coord* pt) {
  const SnapGridRec* g = GetSnapGrid();
  // A zero step leaves this axis unsnapped and avoids the division.
  if (std::fabs(g->stepX) > 1e-12) {
    pt->x = RoundL((pt->x - g->origin.x - g->offset.x) / g->stepX) * g->stepX + g->origin.x + g->offset.x;
  }
  if (std::fabs(g->stepY) > 1e-12) {
    pt->y = RoundL((pt->y - g->origin.y - g->offset.y) / g->stepY) * g->stepY + g->origin.y + g->offset.y;
  }
  ClampIntoView(pt);
}

void SnapToPatternGrid(Coord* pt) {
  const SnapGridRec* g = GetSnapGrid();
  pt->x = SnapPatternAxis(pt->x, g->patX);
  pt->y = SnapPatternAxis(pt->y, g->patY);
  ClampIntoView(pt);
}
