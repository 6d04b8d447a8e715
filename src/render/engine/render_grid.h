// The photo-renderer's sample grid: the picture's pixels times the oversample factor in each
// direction, and the mapping between projected coordinates (the 3D views' image plane) and grid
// columns, rows and depths. The mapping is the 3D views' mapping of their image pane into a target
// of the grid's size, so that the rendering shows what the 3D window shows.
#pragma once

#include <cstdint>

struct RenderGrid {
  int32_t gridWidth = 0;  // samples per row: picture width x oversample
  int32_t scanCount = 0;  // sample rows: picture height x oversample
  double xScale = 1, yScale = 1, zScale = 1, xOffset = 0, yOffset = 0;
  bool cylindrical = false;  // the panorama's quarter-turned mapping
};
RenderGrid& CurRenderGrid();

// The mapping for a target of width x height (the grid, or the picture for the horizon line).
void SetRenderPixelMapping(double width, double height);
// Projected (x, y, z) to grid column, row and depth, and back.
void GridPoint(double x, double y, double z, double* column, double* row, double* depth);
void GridToProj(double column, double row, double depth, double* x, double* y, double* z);
