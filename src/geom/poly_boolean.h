// The polygon engine (geom/poly_ops.h) in the form the plan drawing uses it: the difference of a
// polygon A and a polygon B, both read point by point through callbacks, the result handed out
// point by point with contour ends and polygon ends, so that the caller can put it where it fills
// from.
//
// The engine keeps global state between Reset and Release (its tolerances and working arrays): one
// run at a time.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Result codes of RunPolyDifference.
constexpr int16_t kBoolCut = 0;           // the outlines cross: the pieces of A outside B were emitted
constexpr int16_t kBoolApart = 4;         // B does not reach into A (apart or touching): nothing emitted
constexpr int16_t kBoolBInsideA = 5;      // B lies inside A: nothing emitted
constexpr int16_t kBoolAInsideB = 6;      // A lies inside B (or covers the same area): nothing is left
constexpr int16_t kBoolBadInput = -1;     // fewer than three points, or a point that is not finite
constexpr int16_t kBoolFailed = -2;       // the engine failed (memory, or an outline it could not link)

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

// Starts the engine with its tolerances: distTol for coinciding points, minLen for the shortest
// edge, fineEps for polygons with short edges, shortInv the inverse length below which an edge is
// short. Values the engine refuses leave its defaults.
void ResetPolyBoolean(double distTol, double minLen, double fineEps, int32_t shortInv);
// A minus B. The counts in the headers bound the points read.
int16_t RunPolyDifference(const BoolPolyHdr& a, const BoolPolyHdr& b, const BoolCallbacks& cb, int16_t pen);
// Frees the engine's working arrays.
void ReleasePolyBoolean();
