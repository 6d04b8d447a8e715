// The surface and volume of a body of the primary arrays: the area of all its polygons and, for a
// closed body, the volume it encloses. Library parts' properties runs add these up per part for the
// quantity listings.
//
// The volume comes from the divergence theorem with the field (0, 0, z): each face adds its area
// times the z component of its normal times the height of its centroid. A face is measured contour by
// contour, each across the axis its normal points along most; a face with holes or a concave outline
// is first split into pieces without holes (the polygon sweep), and the list of pieces is kept in the
// polygon's extra data for the next measurement.
#pragma once

#include <cstdint>
#include <vector>

namespace m3d {

// 0, or -1111 when a contour cannot be measured (a contour list naming a vertex outside the body, no
// memory for a contour's pieces); both outputs then hold what was summed so far, and callers that
// total several bodies treat the whole total as unknown. A deleted body measures 0 and 0, an open
// body has no volume. Both outputs start at 0.
int16_t BodySurfaceVolume(int32_t body, double* area, double* volume);

// The axis word of ContourAreaVolume: the dominant axis of the normal (0 x, 1 y, 2 z) in its low
// bits, and kAxisUseY when |n.y| < |n.x| (the centroid is then taken in the y-z plane).
constexpr uint16_t kAxisUseY = 0x0100;

// Adds one contour's area and volume share. verts are absolute vertex numbers of the primary arrays
// (the caller checked them), m the normal's component along the dominant axis, a the normal's z
// component for a closed body (0 otherwise). Fewer than 3 corners add nothing.
void ContourAreaVolume(int32_t n, const int32_t* verts, uint16_t axis, double m, double a, double* area,
                       double* volume);

// The cut contours of polygon pgon (an absolute index) of body: the pieces without holes that the
// polygon sweep cuts it into, each a list of absolute vertex numbers of the body, made once and kept
// in the polygon's extra data (the list a polygon already keeps is used). 0 (no pieces for a polygon
// the sweep leaves whole), -108 when memory is short, -1111 when the kept list does not fit the body.
int16_t GetPgonCutContours(int32_t body, int32_t pgon, std::vector<std::vector<int32_t>>* pieces);

// The centroid of a closed contour in a plane of coordinates (u, z). 0, or 2 (nothing set) when the
// contour's area is below 1e-10.
int16_t PolyCentroid2D(int32_t n, const double* u, const double* z, double* cu, double* cz);

}  // namespace m3d
