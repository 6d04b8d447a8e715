// The prism generator of 3D runs: a contour of one or more loops (an outline and holes), flat or
// moved along a vector, becomes vertices, side and cap normals, edges, side faces and cap polygons of
// the body under construction, with a texture reference for the body. It serves PLANE, POLY, PRISM,
// SLAB and their variants, EXTRUDE and CROOF_ (kinds below) and fills the MakePrism slot.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

enum : int16_t {
  kPrismExtrude = 5200,
  kPrismPlain = 5410,     // PRISM; 5415 PRISM_, 5416 CPRISM_
  kPrismSlab = 5420,      // SLAB; 5425 SLAB_, 5426 CSLAB_
  kPrismPoly = 5430,      // POLY; 5435 POLY_
  kPrismPlane = 5440,     // PLANE; 5445 PLANE_
  kPrismRoof = 5456,      // CROOF_
};

// Arguments: kind, the engine's mode, pen, top, bottom and side materials, four spare words, the n
// entries x, y, a third array (z; for CROOF_ the side angle in radians of the edge starting at each
// point) or nil, EXTRUDE's point flags or nil, the point statuses or nil, one material per side face
// or nil, EXTRUDE's mask (63 otherwise), and h, o, t, u, v: for CROOF_ the thickness h and the roof
// plane o x + t y + u z = v, else the move (o, t, u). 0, or -1111.
int16_t MakePrism(int16_t kind, int16_t mode, int16_t pen, int16_t topMat, int16_t bottomMat, int16_t sideMat,
                  int16_t one, int16_t zero1, int16_t zero2, int16_t zero3, int32_t n, double* x, double* y,
                  double* third, int16_t* pointFlags, int16_t* status, const int16_t* edgeMats, int16_t mask,
                  double h, double o, double t, double u, double v, const Transf* tr, BodyBuildState* st);
