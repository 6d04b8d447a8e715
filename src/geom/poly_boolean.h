// The polygon boolean engine of the 3D views' output sinks, in the form the plan drawing uses it:
// the difference of a polygon A (any simple polygon) and a convex polygon B, handed out as convex or
// simple pieces point by point. Both polygons are read through callbacks by index; the result goes
// out through callbacks too, so that the caller can put it where it fills from.
//
// The engine keeps global state between Reset and Release (its tolerances and work lists): one run
// at a time.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Result codes of RunPolyDifference.
constexpr int16_t kBoolCut = 0;           // pieces of A outside B were emitted
constexpr int16_t kBoolApart = 4;         // the polygons do not overlap (nothing emitted)
constexpr int16_t kBoolBInsideA = 5;      // B lies inside A (pieces emitted around it)
constexpr int16_t kBoolAInsideB = 6;      // A lies inside B: nothing is left
constexpr int16_t kBoolBadInput = -1;     // fewer than three points, or a point that is not finite

struct BoolPolyHdr {
  int16_t kind;    // 1 polygon
  int32_t count;   // points
  Box box;
};

struct BoolCallbacks {
  void* ctx;
  // Point index (0-based) of polygon A / B; false ends the polygon early.
  bool (*pointA)(void* ctx, int32_t index, Coord* out);
  bool (*pointB)(void* ctx, int32_t index, Coord* out);
  // One result point; endOfContour is set on the last point of a contour.
  void (*emitPoint)(void* ctx, const Coord& vertex, bool endOfContour);
  // A result polygon is complete.
  void (*endPoly)(void* ctx, int16_t pen);
};

// Sets the tolerances: distTol for coinciding points, areaTol below which a piece is dropped; the
// other two values are kept for the caller's protocol.
void ResetPolyBoolean(double distTol, double tol2, double tol3, int32_t value);
// A minus B. Points beyond 4096 per polygon are not read.
int16_t RunPolyDifference(const BoolPolyHdr& a, const BoolPolyHdr& b, const BoolCallbacks& cb, int16_t pen);
// Frees the work lists.
void ReleasePolyBoolean();
