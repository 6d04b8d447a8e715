// The frustum, arm and cone generators of 3D runs: CONE, ARMC and ARME become vertices, normals, edges
// and polygons of the body under construction, built in their local frame and moved by the current
// transformation. They fill the MakeFrustum and MakeCone slots. 0, or -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

// Kinds of MakeFrustum: the command kinds CONE, ARMC and ARME, and the forms CONE takes inside.
enum : int16_t {
  kFrustumCylinder = 200,   // CONE with equal radii
  kFrustumFlat = 1100,      // CONE of height 0: two circles in the plane z = 0
  kFrustumApexBelow = 1200, // CONE with no bottom radius
  kFrustumCone = 1300,      // CONE
  kFrustumArmC = 1400,      // ARMC: arm on a cylinder
  kFrustumArmE = 1500,      // ARME: arm on a half ellipsoid
};

// Shape values p1..p6 by kind (angles in radians):
//   CONE: h, r1 (at z = 0), r2 (at z = h), bottom plane angle, top plane angle, 0
//   ARMC: arm length l, arm radius r, main cylinder radius R, height h, offset d, tilt alpha
//   ARME: cap height top, arm radius r, ellipsoid height H, ellipsoid radius R, offset d, 0
// segments is the count of a full circle (at most 360 are used).
int16_t MakeFrustum(int16_t mode, int16_t pen, int16_t material, double p1, double p2, double p3, double p4,
                    double p5, double p6, int16_t kind, int16_t segments, const Transf* tr, BodyBuildState* st);
// The right cone of height h over the circle of radius r at z = 0.
int16_t MakeCone(int16_t mode, int16_t pen, int16_t material, double h, double r, int16_t segments,
                 const Transf* tr, BodyBuildState* st);
