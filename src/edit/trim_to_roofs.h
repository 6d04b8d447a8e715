// Trimming walls, Wall2s and columns to roofs of the new kind. The cut is kept as a chain of Gable
// records on the element, each a plane cx x + cy y + cz z <= d in the element's own frame (x along its
// axis from the frame origin, y across it to the left, z up from its bottom): the element's body keeps
// the part on the inner side of every plane. A trim adds one plane per selected roof, drops the planes
// that cut nothing, orders them, and replaces the element by a copy that carries the new chain; a
// straight wall or Wall2 whose begin or end part is cut away whole gets that end moved, and an element
// of which nothing remains is removed.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

// One element (exactly one index non-zero) against every NewRoof whose selected flag is set, inside
// the caller's undo step. test: roofs that do not overlap the element or whose plane misses it are
// skipped. keepBelow: the part below the roof plane is kept, else the part above the plane raised by
// the roof's thickness.
void TrimElemToRoofs(int32_t wall, int32_t wall2, int32_t column, bool test, bool keepBelow);

// ---- The plane arithmetic, exposed for its tests ----

struct TrimPlane {
  double cx, cy, cz, d;
  uint8_t kept;
};

// The element's frame: origin, unit axis, bottom elevation and height; its local x and y extent;
// the x of the four outline corners, two on the face at yMin and two on the face at yMax.
struct TrimFrame {
  int16_t kind;  // 0 straight wall, 1 curved wall, 2 column, 3 straight Wall2, 4 curved Wall2
  double ox, oy;
  double ax, ay;
  double bottom, height;
  double xMin, xMax, yMin, yMax;
  double cornerX[4];
  double faceR0, faceR1;  // curved elements: the radii of the inner and outer face
};

// The roof's plane in the frame (pivot line, slope in degrees, side +1/-1, pivot height and thickness
// as the record keeps them, roof story level).
TrimPlane RoofPlaneInFrame(const TrimFrame& f, double pbx, double pby, double pex, double pey, double slopeDeg,
                           int16_t side, double pivotAbs, double thick, bool keepBelow);
// Whether the plane passes at or below the element's bottom, or at or above its top, at all four
// outline corners (the roof is then not used when the test flag is set).
bool PlaneMissesElem(const TrimFrame& f, const TrimPlane& p);
// Classifies the planes (kept flags), orders them (most cutting first) and gives the remaining x
// range: 0 when no plane cuts, 100 when nothing remains, else the number of kept planes. For curved
// elements and columns *sectionsOut (when given) receives what remains of the plan section at the
// bottom and at the top, in frame coordinates (x along the axis, y across).
int32_t CalcTrimPlanes(const TrimFrame& f, std::vector<TrimPlane>* planes, double* xMinOut, double* xMaxOut,
                       std::vector<std::vector<Coord>>* sectionsOut = nullptr);
