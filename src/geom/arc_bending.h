// Arcs from bulge values, and straight coordinates bent onto an arc or onto the polygon that stands
// in for the arc in the 3D model, the listings and the script host's bodies.
//
// The bending frame: a straight coordinate (along, across) is wrapped onto the circle of the given
// radius that touches the x axis at the origin, its centre at (0, radius).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The counter-clockwise arc from p1 to p2 of the bulge (tan of a quarter of the sweep, negative for
// a clockwise sweep); false for a tiny bulge or chord.
bool ArcFromBulge(const Coord3D* p1, const Coord3D* p2, double bulge, Coord3D* centre,
                  double* radius, double* begAng, double* endAng);

void BendCoordToArc(double* x, double* y, double along, double across, double radius);

// The edge n of the stand-in polygon that holds along, and the coordinate carried onto that edge
// (onto the arc itself when simple is set).
void CalcArcSegCount(int32_t* n, double* x, double along, double across, double radius,
                     double stepAng, double* y, bool simple);

// Vertex n of the stand-in polygon: the corner between edges n - 1 and n.
void ArcPolyVertex(int32_t n, double* x, double across, double radius, double stepAng, double* y);
