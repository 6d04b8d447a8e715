#include "geom/light_views.h"

void LightViewBox(const double box[6], Plane3D planes[6]) {
  for (int axis = 0; axis < 3; ++axis) {
    const double lo = box[2 * axis], hi = box[2 * axis + 1];
    Plane3D minPlane{0, 0, 0, -lo}, maxPlane{0, 0, 0, hi};
    double* minN[3] = {&minPlane.nx, &minPlane.ny, &minPlane.nz};
    double* maxN[3] = {&maxPlane.nx, &maxPlane.ny, &maxPlane.nz};
    *minN[axis] = -1;
    *maxN[axis] = 1;
    planes[2 * axis] = minPlane;
    planes[2 * axis + 1] = maxPlane;
  }
}
