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
// SetEdgePgons (model_arrays.h) on the primary arrays.
int32_t SetEdgePgonsPrimary(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* values);
// Every reference of the body's edges below -1 (-2: not found) becomes -1.
void ResetEdgePgons(GetEdgeProc getEdge, const BodyCtx* ctx);
// The first polygon of the body, other than excluded, whose polygon-edge list names edge e (0-based)
// in either direction; -1 when none.
int32_t FindOtherEdgePgon(const BodyCtx* ctx, int32_t excluded, int32_t e);
// Gives every edge side whose reference is below -1 (-2: still to be found) the first polygon of the
// body that names the edge, other than the one on its other side; true when every edge then has two.
bool LinkEdgePgons(const BodyCtx* ctx);
// A polygon of three or four signed edge numbers of the body, each moved away from zero by
// edgeOffset (positive numbers plus it, negative ones minus it), with normal ivect and status; the
// four range values are those of AddModelPgon. The new polygon's absolute index, or -1111.
int32_t AddTriPgon(int16_t iumat, int32_t edgeOffset, int32_t e1, int32_t e2, int32_t e3, int32_t ivect,
                   int16_t status, int32_t* bodyFirstPedg, int32_t* bodyLastPedg, int32_t* bodyFirstPgon,
                   int32_t* newPgon);
int32_t AddQuadPgon(int16_t iumat, int32_t edgeOffset, int32_t e1, int32_t e2, int32_t e3, int32_t e4, int32_t ivect,
                    int16_t status, int32_t* bodyFirstPedg, int32_t* bodyLastPedg, int32_t* bodyFirstPgon,
                    int32_t* newPgon);
// A polygon of the body's signed edge numbers (at least 3) whose normal is always appended as a new
// vector of the body; with test and more than three values, an outline that runs the wrong way round
// (or a reversed hole or an empty contour) takes the normal reversed. Its edges are linked to it. The
// polygon's 0-based number within the body, 0 for fewer than 3 values, or -1111 (body failed).
int32_t AddPgonNewVect(int16_t iumat, int32_t n, const int32_t* values, bool test, int16_t pgonStatus,
                       BodyCtx* ctx);
// A polygon of the body's signed edge numbers whose normal, with share, reuses an equal (or opposite)
// vector of the body, else is appended. Its edges are linked to it. 0, also when no normal can be
// made (nothing added); -1111 when the polygon or its vector cannot be added.
int16_t AddPgonSharedVect(int16_t iumat, int32_t n, const int32_t* values, bool share, int16_t pgonStatus,
                          BodyCtx* ctx);
// One polygon of the body, or planar pieces of it: a planar contour (or a triangle) becomes one
// polygon whose normal is the hint (a signed vector number of the body, kept when it agrees with the
// plane), else a shared or new vector; a contour that is not planar is split into a fan of triangles
// from its first vertex over new diagonal edges (status 2), each triangle with status 2 added, and the
// body's status gets bit 0x0002. The number of polygons added, 0 when the polygon is dropped (fewer
// than 3 values, no plane, or a non-planar polygon with holes), -1111 on failure (body failed).
int32_t AddGeneralPgon(int16_t iumat, int32_t n, const int32_t* values, int32_t hint, int16_t pgonStatus, bool share,
                       BodyCtx* ctx);
// The edges that the values name, as triples (signed edge number, first vertex, second vertex) in the
// walking direction, 0-based vertices within the body; (0, 0, 0) for a contour separator. -1111 for a
// value that names no edge of the body.
struct EdgeTriple {
  int32_t edge, from, to;
};
int16_t ListPgonEdges(const BodyCtx* ctx, int32_t n, const int32_t* values, EdgeTriple* out);
// The signed edge number of a triple from first to second (its number) or from second to first (its
// number negated); 0 when none.
int32_t FindEdgeInList(int32_t first, int32_t second, const EdgeTriple* list, int32_t n);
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

// The break poll of the long walks over a body (linking, orienting, status): the caller that builds
// a large body installs it for the time of its flush; it is asked now and then and, once it says
// stop, the walks end early. Nil (the default): no poll.
using BodyWalkPoll = bool (*)();
void SetBodyWalkPoll(BodyWalkPoll poll);

// Forgets the hash tables (the arrays were cut back or replaced).
void ForgetBodyIndexes();

}  // namespace m3d
