/*
 * Turns a closed contour and a list of levels into a roof of several planes through the roof plane
 * generator. Level heights rest relative to the base, are absolute for the dialog and the
 * generator, and become relative again afterwards. The contour's memo block belongs to this run,
 * so each exit after a successful entry disposes of it.
 */
#include "tools/roof_multi.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/cursors.h"
#include "base/user_break.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "dialogs/roof_dialogs.h"
#include "geom/roof_gen.h"
#include "settings/default_settings.h"
#include "tools/poly_input.h"
#include "windows/prompt_stack.h"

namespace {

constexpr double kRoofDeg = 0.017453292519943295;
constexpr int16_t kCurvePrompts = 545;
constexpr int16_t kContourPrompt = 11;
constexpr int16_t kMultiPlaneMethod = 4;

// Undoes the shift made before the dialog, with the base as the dialog left it: base 3 and level
// 2.5 show 5.5, and if the base is changed to 4 the level is stored as 1.5.
void LevelsRelative(RoofGenSettings& gen) {
  for (double& h : gen.levelHeights) h -= gen.baseHeight;
  gen.baseHeight = 0.0;
}

}  // namespace

void RoofTopHeights(const double* h, const double* a, int32_t n, double t, double* p) {
  if (n < 1) return;
  p[0] = h[0] + t / std::cos(a[0] * kRoofDeg);
  // Height of the corner where the two offset top planes meet. With t 0.2 and slopes of 60 and 0
  // it is 0.2 * cos 30 / cos 30 = 0.2 above the boundary, while a first level at 60 degrees gets
  // 0.4.
  for (int32_t k = 1; k + 1 < n; ++k)
    p[k] = h[k] + t * std::cos((a[k - 1] + a[k]) * kRoofDeg / 2.0) / std::cos((a[k - 1] - a[k]) * kRoofDeg / 2.0);
  if (n > 1) p[n - 1] = h[n - 1] + t / std::cos(a[n - 1] * kRoofDeg);
}

int16_t InputMultiPlaneRoof(Coord click) {
  PolySubRec ref{};
  PushPrompt(kCurvePrompts, kContourPrompt, 1);
  Coord start = click;
  const bool entered = AppendPolyContour(&start, &ref, false, kMultiPlaneMethod);
  PopPrompt();
  if (!entered) return 0;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  if (ref.poly <= 0 || !ReadPolyMemo(ref.poly, &coords, &ends, &arcs) || ends.size() < 2 ||
      ends.front() != 0 || ends.back() != static_cast<int32_t>(coords.size()) - 1) {
    if (ref.poly > 0) DisposePolyMemo(ref.poly);
    return -1;
  }

  NewRoofSettings& set = ToolDefaults().newRoof;
  RoofGenSettings& gen = RoofGen();
  const double cosSlope = std::cos(set.slope * kRoofDeg);
  double t = set.thick * cosSlope;
  // Taken before the heights become absolute, so a cancel undoes both the shift and the dialog's
  // changes.
  const RoofGenSettings atRest = gen;
  gen.baseHeight = set.pivotHeight;
  for (double& h : gen.levelHeights) h += gen.baseHeight;
  if (!RoofLevelsDlg(&gen, &t)) {
    // Exactly as before: the heights relative again, the base 0.
    gen = atRest;
    gen.baseHeight = 0.0;
    DisposePolyMemo(ref.poly);
    return -1;
  }
  gen.slopedLevels = std::clamp<int32_t>(gen.slopedLevels, 1, kRoofMaxSlopedLevels);
  const int32_t n = gen.slopedLevels + 1;
  set.pivotHeight = gen.baseHeight;
  set.thick = t;

  double h[kRoofMaxSlopedLevels + 1];
  h[0] = gen.baseHeight;
  for (int k = 0; k < kRoofMaxSlopedLevels; ++k) h[k + 1] = gen.levelHeights[k];
  double p[kRoofMaxSlopedLevels + 1] = {};
  RoofTopHeights(h, gen.slopes, n, t, p);

  const int32_t nPoints = static_cast<int32_t>(coords.size()) - 1;
  const int32_t nContours = static_cast<int32_t>(ends.size()) - 1;
  NormContourOrient(coords.data(), ends.data(), nPoints, nContours);
  BeginInterruptible(false);
  const int16_t result = GenRoofPlanes(coords.data(), ends.data(), nPoints, nContours, n, p, gen.slopes, t,
                                       gen.overhang, gen.eaveCut);
  EndInterruptible(true);

  LevelsRelative(gen);
  gen.slopedLevels = n - 1;
  DisposePolyMemo(ref.poly);
  set.thick = t / cosSlope;
  if (result < 0) Beep(1);
  return 0;
}
