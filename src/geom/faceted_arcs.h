// Faceted arcs: the polygon that stands in for a circular arc in 3D bodies. The arc runs from the
// origin towards +x about its centre (0, R); s is the arc length along the reference circle of
// radius R, offset the distance across it towards the centre (a point at offset y lies on the
// circle of radius R - y). A full circle is split into facets of the step angle; facet n is the line
// tangent to the circle at angle n * step, and corner k lies between facets k - 1 and k.
#pragma once

#include <cstdint>

// The exact point of arc length s at the offset: x = (R - offset) sin(s/R), y = R - (R - offset) cos(s/R).
void ArcPoint(double* x, double* y, double s, double offset, double radius);

// The facet of arc length s: s / (step R) to the nearest integer, halves away from zero (0 for a
// value that is not finite or beyond 1e15). With exact, (x, y) is the exact arc point; otherwise the
// point of that facet on the radial line through the exact point.
int64_t CalcArcSegCount(double* x, double* y, double s, double offset, double radius, double step, bool exact);

// The plan point of polygon corner k (between facets k - 1 and k) at the offset:
// W = (0, R) + (R - offset) (sin th - T cos th, -(cos th + T sin th)), th = k step, T = tan(step / 2).
void FacetCorner(int64_t k, double* x, double* y, double offset, double radius, double step);
