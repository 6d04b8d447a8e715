/*
 * Keeps one shared grid whose scales and offsets convert points between projected coordinates and
 * grid samples; SetRenderPixelMapping must run before either conversion gives useful results.
 */
#include "render/engine/render_grid.h"

#include "views3d/view_xforms.h"

namespace {

RenderGrid gGrid;

}  // namespace

RenderGrid& CurRenderGrid() { return gGrid; }

void SetRenderPixelMapping(double width, double height) {
  double sx = 1, sy = 1, s = 1, ox = 0, oy = 0;
  FitPaneToSize(width, height, &sx, &sy, &s, &ox, &oy);
  gGrid.xScale = sx;
  gGrid.yScale = sy;
  gGrid.zScale = s;
  gGrid.xOffset = ox;
  gGrid.yOffset = oy;
}

void GridPoint(double x, double y, double z, double* column, double* row, double* depth) {
  // The axes swap and turn round: with scales 2 and offsets 100, the point x 10, y 20 lands at
  // column 60, row 80.
  if (gGrid.cylindrical) {
    *column = gGrid.xOffset - gGrid.xScale * y;
    *row = gGrid.yOffset - gGrid.yScale * x;
  } else {
    *column = x * gGrid.xScale + gGrid.xOffset;
    *row = y * gGrid.yScale + gGrid.yOffset;
  }
  *depth = z * gGrid.zScale;
}

void GridToProj(double column, double row, double depth, double* x, double* y, double* z) {
  // A zero scale counts as 1, so the division stays defined.
  const double xs = gGrid.xScale != 0 ? gGrid.xScale : 1, ys = gGrid.yScale != 0 ? gGrid.yScale : 1;
  if (gGrid.cylindrical) {
    *y = (gGrid.xOffset - column) / xs;
    *x = (gGrid.yOffset - row) / ys;
  } else {
    *x = (column - gGrid.xOffset) / xs;
    *y = (row - gGrid.yOffset) / ys;
  }
  *z = depth / (gGrid.zScale != 0 ? gGrid.zScale : 1);
}
