// The contour emitter of bevelled prisms and roof-plane bodies: faces arrive edge by edge as pairs of
// points and become polygons of the body, with vertices and edges shared between the faces through
// two tables sorted by a caller's key (coordinates equal within 1e-10 under one key are one vertex;
// an edge already made in the other direction is used reversed).
//
// The tables live between the begin and end operations. Vertex numbers are 0-based within the body,
// edge references 1-based and negative for an edge used against its stored direction, 0 between the
// contours of one polygon.
#pragma once

#include <cstdint>

#include "script/body_build_state.h"

struct ContourEdgeRec {
  double ax, ay, az;   // point A
  double bx, by, bz;   // point B
  int32_t keyA, keyB;  // sort keys of the points (begin: keyA is the polygon capacity)
  int32_t vect;        // signed 1-based body vector of the polygon that op 4 makes, 0 to compute it
  BodyBuildState* st;
};

enum : int16_t {
  kEmitBegin = 0,       // capacity of the polygon array in keyA; empties the tables
  kEmitEnd = 1,         // releases the polygon array and the tables
  kEmitFirst = 2,       // first edge of a new polygon
  kEmitEdge = 3,        // edge A to B (A is the previous end point when there is one)
  kEmitLastPgon = 4,    // last edge of the polygon: the polygon is made
  kEmitLastContour = 5, // last edge of a contour: a separator follows
};

// 0, or -1111: memory short, a refused model item (the state's bit 0x8000), a polygon longer than the
// capacity given at begin, or an operation outside begin and end.
int16_t EmitContourEdge(int16_t op, bool useTop, const ContourEdgeRec* rec);
// The pen of the edges and the materials of the polygons made with useTop on and off.
void SetContourEmitterAttrs(int16_t pen, int16_t topMat, int16_t otherMat);
