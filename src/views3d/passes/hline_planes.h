// The plane records of the polygons the hidden-line and shaded passes draw (hePgo), their triangles
// (heTri), and the per-body ranges of plane records.
//
// View space: x to the right, y up, z towards the viewer (a larger z is nearer). A plane record holds
// the polygon's plane as depth z = F x + G y + H, the polygon's index in the current Pgon array and
// the range of its triangles in heTri ((0, -1) until triangulated, (1, 0) when it has none).
#pragma once

#include <cstdint>

namespace hline {

struct PlaneRec {
  int32_t firstTri, lastTri;
  double f, g, h;
  int32_t pgon;
};

// A triangle with apex a = (x0, y0), previous vertex b and current vertex c: N twice the signed area,
// and the coefficients of the weights w1 = (L x + S y + N - P - Q) / N (apex), w2 = (R x + J y + P) / N
// (previous vertex), w3 = 1 - w1 - w2.
struct TriRec {
  double n, l, s, p, r, j, q;
};

PlaneRec GetPlaneRec(int32_t index);
void PutPlaneRec(int32_t index, const PlaneRec& rec);
TriRec GetTriRec(int32_t index);
// The triangle record of a, b, c.
TriRec MakeTriRec(double x0, double y0, double xb, double yb, double xc, double yc);

// Plane records (and, with triangulate, triangles) for every polygon that faces the viewer, of every
// body that takes part (withShadows admits the shadow bodies); each body's range of records in the
// body range list (InitBodyRanges must have made it). Polygons hidden, seen edge-on, facing away in a
// solid body, without polygon edges or (with display flag 0x800) translucent get none. 0, or -1111 on
// a failure or user break (the records are emptied).
// With near (min x, y, z, max x, y, z in view space) only the bodies whose uBox meets it in x and y
// and reaches at least its lowest z get records: those that can hide anything inside it.
int16_t PrepPgonPlanes(bool triangulate, bool withShadows, const double* near = nullptr);
// The triangles of polygon pgon (current arrays) of body into heTri; the plane record's range is set.
// minSize: |N| below it drops a triangle. 0 or -1111.
int16_t TriangulatePgon(int32_t body, int32_t pgon, int32_t planeIndex, double minSize);

// The polygon's first polygon-edge vertex in view space; false when it has none.
bool PgonFirstViewPoint(int32_t body, int32_t pgon, double p[3]);

}  // namespace hline
