/*
 * Judges the current view projection alone; any determinant below the threshold counts, negative
 * ones included.
 */
#include "geom/sky_view.h"

#include "geom/view_projections.h"

bool IsSkyView() {
  const ViewProj* p = CurViewProj();
  if (p->kind == kProjPersp || p->kind == 20 || p->kind == 21) return p->b2.lens.projDist * p->b2.lens.viewDir.z > 0.0;
  const double* m = p->b1.matrix;
  return m[0] * m[4] - m[1] * m[3] < 1e-10;
}
