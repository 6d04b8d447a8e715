// Body building operations shared by the body generators: polygon normals, shared normal vectors,
// the links between edges and the (at most two) polygons that use them, triangles and edge chains,
// consistent polygon orientation, the body's status bits and empty ranges, and reversing polygons.
//
// They work on the body under construction (BodyCtx) in the primary arrays. Edge polygon references:
// -2 not known yet (a new edge of a builder), -1 no polygon on this side, 0 and above a polygon of the
// body (0-based). The body's build mode 0 makes it a wireframe: the triangle and chain adders then
// make edges only.
//
// Equal normals and edges between the same two vertices are found through hash tables over the body's
// vectors and edges, built as the body grows, so that a body of many triangles costs the same per
// triangle however large it is; a hit is always checked against the stored element and the first
// match in index order wins, as a scan would find it.
#pragma once

#include <cstdint>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"

namespace m3d {

// With b as the corner, the unit vector of (c - b) x (a - b) for absolute vertices a, b, c; -1111 for
// a degenerate corner.
int16_t CalcCornerNormal(int32_t a, int32_t b, int32_t c, double* x, double* y, double* z);
// The unit normal of the first contour of the values (signed edge numbers of the body whose first
// vertex and edge are vertFirst and edgeFirst), turning with the contour; (0, 0, 1) and -1111 when the
// contour spans no plane or names an edge outside the body.
int16_t CalcPolyNormal(int32_t vertFirst, int32_t edgeFirst, int32_t edgeCount, int32_t count, const int32_t* values,
                       double* x, double* y, double* z);
// The first vector of start..last equal to (x, y, z) within 1e-6 per coordinate (index - first + 1) or
// opposite to it (first - index - 1); 0 when none.
int32_t FindVect3D(int32_t first, int32_t start, int32_t last, double x, double y, double z, bool current);
// The same for equal vectors only.
int32_t FindEqualVect3D(int32_t first, int32_t start, int32_t last, double x, double y, double z, bool current);
// For each non-zero value, edge edgeBase + |value|: a first polygon of -2 becomes pgon; otherwise,
// when the first is not pgon, a second of -2 becomes pgon and a second other than pgon is a conflict.
// The number of conflicts; -1111 for a negative pgon or a count below 1.
int32_t SetEdgePgons(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* values, GetEdgeProc getEdge);
int32_t SetEdgePgonsPrimary(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* values);
// Every -2 reference of the body's edges becomes -1.
void ResetEdgePgons(GetEdgeProc getEdge, const BodyCtx* ctx);
// The first polygon of the body, other than excluded, whose polygon-edge list names edge e (0-based)
// in either direction; -1 when none.
int32_t FindOtherEdgePgon(const BodyCtx* ctx, int32_t excluded, int32_t e);
// Gives every edge whose reference is -2 its polygon; true when every edge then has two.
bool LinkEdgePgons(const BodyCtx* ctx);
// A triangle on the body's vertices a, b, c (0-based), reusing edges of the body between the same
// vertices whose second side is free; the numbers of edges and vectors made go out. 0 or -1111.
int16_t AddTriangle3V(int16_t material, int32_t a, int32_t b, int32_t c, int32_t* newEdges, int32_t* newVects,
                      BodyCtx* ctx);
// Edge-less polygons along the chain of the body's edges first..last (0-based), each carrying the
// normal of its edge and the previous point. 0 or -1111.
int16_t MakeEdgeChainPgons(int32_t first, int32_t last, BodyCtx* ctx);
// Turns polygons so that each edge shared by two polygons is walked once each way; nothing for a body
// taken as closed (status 0x0001) or with fewer than 6 edges or 2 polygons. 0 or -1111.
int16_t OrientBodyPgons(BodyCtx* ctx);
uint16_t CalcBodyStatus(const BodyCtx* ctx);
void FixEmptyRanges(BodyCtx* ctx);

// Reverses polygons from..to (absolute) of the primary arrays: normal negated, each contour of their
// polygon edges reversed. Nothing when to is -1111.
void ReverseBodyPgons(int32_t from, int32_t to, int32_t pedgBase);
// Each contour v1 .. vk of the values becomes -vk .. -v1 in place; the zero separators stay.
void ReversePedgContours(int32_t first, int32_t last);
void ReverseContours(int32_t n, int32_t* values);

// Forgets the hash tables (the arrays were cut back or replaced).
void ForgetBodyIndexes();

}  // namespace m3d
