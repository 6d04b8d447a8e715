// The planes that bound what a light's shadows may reach: the six faces of the model box, each with
// its unit normal pointing out of the box, so that a point lies outside the box exactly when some
// plane has n . p > d.
#pragma once

#include "geom/geom_types.h"

// box: xmin, xmax, ymin, ymax, zmin, zmax (the model box's order). The planes in the order x min,
// x max, y min, y max, z min, z max. A box whose minimum lies above its maximum on an axis gives
// planes that no point lies inside.
void LightViewBox(const double box[6], Plane3D planes[6]);
