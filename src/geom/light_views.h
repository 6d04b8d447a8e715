// The planes that bound what a light's shadows may reach: the six faces of the model box, each with
// its unit normal pointing out of the box, so that a point lies outside the box exactly when some
// plane has n . p > d.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// box: xmin, xmax, ymin, ymax, zmin, zmax (the model box's order). The planes in the order x min,
// x max, y min, y max, z min, z max. A box whose minimum lies above its maximum on an axis gives
// planes that no point lies inside.
void LightViewBox(const double box[6], Plane3D planes[6]);

// The six planes that enclose a light's beam between nearDist and farDist along its unit axis from
// position: a cap across the axis at each distance and four sides, each radius from the axis at
// position and leaning out by tangent (the slope of a spot's cone, 0 for a parallel light's beam),
// so that the square they make holds the beam's circle at every distance. *count and *value 6, or
// 0 (no planes) for an axis without length or a number that is not finite.
void LightConePlanes(const double axis[3], const double position[3], double nearDist, double farDist, double radius,
                     int16_t* count, int16_t* value, Plane3D planes[6], double tangent = 0);

// The six planes that bound what a light sees from the current view, which must be a perspective
// (the light's own view: its eye the light point, its axis the light's direction): the light's cone
// of the cone value (the tangent of its half angle) about the view's axis from the view's eye,
// radius wide there, between the two distances, as LightConePlanes makes them. *count and *value 6,
// or 0 (no planes) for any other view or values LightConePlanes refuses.
void LightViewPlanes(int16_t* count, int16_t* value, double cone, double nearDist, double farDist, double radius,
                     Plane3D planes[6]);
