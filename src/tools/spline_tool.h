// The spline tool (tool 23): the spline's points are entered through the free polygon input (with the
// tracing key: the outline of the clicked element). With automatic smoothing the directions at the
// points are computed from the points; without it the user drags a direction handle after every
// point, and a point without a handle is a corner. The points and directions go into a BEZI block of
// the new Spline, which is drawn and logged as one undo step; the settings' ID text is counted up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "geom/splines.h"

// The spline tool's own settings; its smoothing is SplineInputSmooth() (tools/poly_input.h), its
// closed flag ToolDefaults().closedSplineOpt and its arrows ToolDefaults().splineArrow.
struct SplineSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t layer;
  int16_t value;       // kept in the spline's 16-bit field at 106
  int16_t rsv6;
  char idText[16];
};
SplineSettings& SplineToolSets();
void ResetSplineToolSets();

// The directions of n spline points: smoothed (false when the work memory fails), or from the
// direction handles, one per point in entry order (both handle lengths the distance from the point to
// its handle, the angle from the point to it); with fewer handles than points every point is a corner.
// The first and last entries start zeroed.
bool SplineDirsFromInput(const std::vector<Coord>& points, const std::vector<Coord>& handles, bool smooth,
                         bool closed, std::vector<SplineDir>* dirs);

// The spline tool's routine: click is the first point.
void InputSpline(Coord click);

// Hands the spline tool's routine to the tool dispatcher.
void InstallSplineTool();
