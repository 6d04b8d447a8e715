// Tests on the polygons of the 3D model (convexity, orientation, planarity, containment of contours)
// and the splitting of a polygon with several outlines into polygons with their own holes.
//
// A model polygon is a list of signed edge entries: +k walks edge edgeBase + k from its v1 to its v2,
// -k backwards, 0 ends a contour; the first contour is the outline, the others holes. An edge's
// vertices are read as vertBase + v, and a polygon's normal as normalBase + |normalInd|, negated when
// normalInd is 0 or negative. The model is read through the accessor callbacks, so the same routines
// serve the primary and the current arrays and edge lists still being built.
//
// The plane frame of a normal looks at the polygon from the normal's tip: a counter-clockwise contour
// there has a negative trapezoid sum.
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "geom/geom_types.h"

// Polygon status bits.
constexpr int16_t kPgonSmoothEdge = 0x02;   // an outline edge is a smooth edge
constexpr int16_t kPgonConcave = 0x10;      // the outline is not convex
constexpr int16_t kPgonHasHoles = 0x20;     // more than one contour
constexpr int16_t kPgonKeepHoles = 0x40;    // split request: keep the list whole

// Sign of ((Vb - Vc) x (Vd - Vc)) . N for the normal numbered plane (signed as above, base 0): 1
// positive, -1 not positive, 0 when its absolute value is below 1e-10.
int16_t PlaneTurnSign(int32_t plane, int32_t b, int32_t c, int32_t d, GetVertProc getVert,
                      GetVectProc getPlane);

// 1 when a and b are the same vertex, 2 when they coincide within 0.00001 on each axis, else 0.
int16_t SameModelVertex(int32_t a, int32_t b, GetVertProc getVert);

// The plane frame of the normal (nx, ny, nz): u = (x cos a + y sin a) cos b - z sin b,
// v = y cos a - x sin a.
void PlaneFrameOfNormal(double nx, double ny, double nz, double* cosA, double* sinA, double* cosB,
                        double* sinB);
void GetPgonPlaneFrame(int32_t normalBase, int32_t normalInd, double* cosA, double* sinA, double* cosB,
                       double* sinB, GetVectProc getNormal);

// 0 correct; 1 the outline is clockwise seen from the normal; 2 a hole is counter-clockwise; 3 a
// contour without edges; 4 a contour of (almost) no area. Without strict, sums within 0.00001 of 0
// pass; with all clear only the outline is tested.
int16_t CheckPgonOrient(int32_t normalBase, int32_t normalInd, int32_t edgeBase, int32_t vertBase,
                        int32_t count, const int32_t* entries, bool all, bool strict,
                        GetEdgeProc getEdge, GetVertProc getVert, GetVectProc getNormal);

// Status bits of a polygon: kPgonHasHoles, kPgonConcave from the interior angles of the outline, and
// kPgonSmoothEdge; a triangle (fewer than four entries) gets only kPgonSmoothEdge.
int16_t ClassifyPgon(int32_t count, const int32_t* entries, int32_t edgeBase, int32_t vertBase,
                     GetEdgeProc getEdge, GetVertProc getVert);

// 0 when the four current vertices firstVert .. firstVert + 3 make a flat convex quadrilateral (their
// interior angles add up to 2 pi within 0.00001), else 16.
int16_t IsFlatConvexQuad(int32_t firstVert);

// 1 when the contour, seen from the normal, is clockwise; 0 otherwise; -1111 for fewer than three
// entries or a 0 entry.
int16_t ContourSignedArea(int32_t count, const int32_t* entries, int32_t normalBase, int32_t normalInd,
                          int32_t edgeBase, int32_t vertBase, GetEdgeProc getEdge, GetVertProc getVert,
                          GetVectProc getNormal);

// Whether contour A lies inside contour B, by the winding angle of B about A's vertices, signed by
// the normal. Vertices on B's boundary defer to the next; when none decides, true.
bool ModelContourInside(int32_t countA, const int32_t* entriesA, int32_t countB,
                        const int32_t* entriesB, int32_t normalBase, int32_t normalInd,
                        int32_t edgeBase, int32_t vertBase, GetEdgeProc getEdge, GetVertProc getVert,
                        GetVectProc getNormal);

// The same for plan contours given as lists of 1-based point numbers into coords.
bool PlanContourInside(int32_t countA, const int32_t* contourA, int32_t countB,
                       const int32_t* contourB, const Coord* coords);

// The caller's store of one polygon (count entries, a 0 between contours) with its status bits;
// returns the polygon's number (0-based within the body) or a negative code.
using StorePgonProc = int32_t (*)(int32_t count, const int32_t* entries, int16_t status, void* model);
// Called by StoreSplitPgon around the edge assignment (step 3 before, 1 after).
using FinishPgonProc = void (*)(int16_t step, void* model);

// The accessors and bases with which a polygon is read.
struct PgonReader {
  int32_t normalBase;
  int32_t normalInd;
  int32_t edgeBase;
  int32_t vertBase;
  GetEdgeProc getEdge;
  GetVertProc getVert;
  GetVectProc getNormal;
};

// Stores a polygon of one or more contours as one or more polygons with their holes, each with the
// status bits of its outline. Returns the number of polygons stored, or -1111 (fewer than three
// entries, an empty first contour, memory short, or a store that failed).
int32_t SplitModelPgon(const PgonReader* rd, int32_t count, const int32_t* entries, int16_t flags,
                       void* model, bool direct, StorePgonProc store);

// Splits and stores a polygon (polygons of more than four entries through SplitModelPgon with flags
// 0x32, others in one store with status 2), then tells each edge its new polygons (SetEdgePgons)
// between finish(3) and finish(1). Returns the number of polygons stored, or -1111 when splitting
// failed or the model's status shows a failed store.
int32_t StoreSplitPgon(const PgonReader* rd, int32_t count, const int32_t* entries, void* model,
                       FinishPgonProc finish, StorePgonProc store);

// Groups plan contours (a 1-based list of point numbers, count entries, 0 after each contour) into
// polygons: outList receives the contours reordered, polygon by polygon (outline first, then its
// holes), and polyEnds (entry 0 is 0) the number of each polygon's last contour. mode below 2 puts all
// contours into one polygon and returns the number of contours; otherwise the number of polygons.
// -1111 for an empty list or memory short.
int32_t GroupPlanContours(int16_t mode, int32_t count, const int32_t* list, const Coord* coords,
                          int32_t* outList, int32_t* polyEnds);
