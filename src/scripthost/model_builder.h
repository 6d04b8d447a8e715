// The model builder: appends the items of the body under construction to the 3D model's arrays and
// keeps their ranges in the body builder state, and the passes that complete, orient, store, discard
// and delete a body.
//
// Numbering inside a body follows the model arrays: vertex and polygon references of edges are 0-based
// offsets from the body's first vertex and polygon (-1 none, -2 still to be found), polygon-edge
// entries are signed 1-based edge numbers (0 between contours), a polygon's normal is a signed 1-based
// vector number and its polygon-edge range is 0-based within the body's range. A state range with
// first index 0 is empty.
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "geom/transformations.h"
#include "script/body_build_state.h"

// The builder's switch from the MODEL kind: 0 makes edges only (no polygons, no vectors).
void SetMakePolygons(int16_t modelKind);
bool GetMakePolygons();

// Room for one more body with the given numbers of items; 0, or -1111 when the model cannot take them.
int16_t ReserveBodyItems(int32_t verts, int32_t vects, int32_t edges, int32_t pedgs, int32_t pgons);

// Appends a vertex; its absolute index or -1111.
int32_t AddVert(double x, double y, double z);
// Appends a unit vector (normalised unless already unit within 0.99999..1.00001); its absolute index,
// or -1111 for a squared length below 0.00001 or when memory is short.
int32_t AddModelVect(double x, double y, double z);
// Appends an edge with the references as given; its absolute index, -1111 for a negative vertex
// reference or when memory is short.
int32_t AddEdge(int16_t pen, int32_t vertFrom, int32_t vertTo, int32_t pgon1, int32_t pgon2, uint16_t status);

// The same, keeping the state's ranges; each gives the new item's 0-based number within the body, or
// sets status bit 0x8000 and gives -1111.
int32_t AddStateVert(BodyBuildState* st, double x, double y, double z);
int32_t AddStateVect(BodyBuildState* st, double x, double y, double z);
int32_t AddStateEdge(int16_t pen, int32_t vertA, int32_t vertB, int32_t pgonA, int32_t pgonB, uint16_t status,
                     BodyBuildState* st);
// Appends n polygon-edge entries and one polygon (0-based number within the body returned through
// pgonRel when given); 0, or -1111 with status bit 0x8000.
int32_t AddStatePgon(BodyBuildState* st, int16_t material, int32_t texture, int32_t vect, int32_t n,
                     const int32_t* refs, uint16_t status, int32_t* pgonRel);

// Appends n polygon-edge entries and one polygon record (normal vect, entries relative to the body's
// polygon-edge range) and keeps the body's polygon-edge and polygon ranges given by the four pointers
// (first set when it was 0, last always). The polygon's absolute index, or -1111.
int32_t AddPgonRel(int16_t material, int32_t texture, int32_t vect, int32_t n, const int32_t* refs, uint16_t status,
                   int32_t* pedgFirst, int32_t* pedgLast, int32_t* pgonFirst, int32_t* pgonLast);
// AddPgonRel for three references made absolute within the body, as AddQuadPgonRel does.
int32_t AddTriPgonRel(int16_t material, int32_t edgeBase, int32_t e1, int32_t e2, int32_t e3, int32_t vect,
                      uint16_t status, int32_t* pedgFirst, int32_t* pedgLast, int32_t* pgonFirst, int32_t* pgonLast);
// The access hint of the paged model arrays for the body's five ranges under construction: each range
// whose first index is positive stays resident (read mode).
void SetBodyRangesAccess(const BodyBuildState* st);
// AddPgonRel for four references made absolute within the body: e > 0 becomes edgeBase + e, e < 0
// becomes e - edgeBase. The polygon's absolute index, or -1111.
int32_t AddQuadPgonRel(int16_t material, int32_t edgeBase, int32_t e1, int32_t e2, int32_t e3, int32_t e4,
                       int32_t vect, uint16_t status, int32_t* pedgFirst, int32_t* pedgLast, int32_t* pgonFirst,
                       int32_t* pgonLast);
// An edge from vertBase + i1 to vertBase + i2 with the polygons pgonBase + p (a negative p passed on
// unchanged); its absolute index, or -1111.
int32_t AddEdgeRel(int16_t pen, int32_t vertBase, int32_t i1, int32_t i2, int32_t pgonBase, int32_t p1, int32_t p2,
                   uint16_t status);
// Appends the n signed edge references (0 between contours) and one polygon with both words and the
// normal vect, keeping the state's ranges; the polygon's 0-based number within the body, or -1111
// with status bit 0x8000.
int32_t AddStatePgonRefs(int16_t material, int32_t word1, int32_t word2, int32_t vect, int32_t n, const int32_t* refs,
                         uint16_t status, BodyBuildState* st);
// Moves the vertices firstVert..lastVert (absolute) by tr as points and, unless tr only translates, the
// vectors firstVect..lastVect as normals (the cofactor image, renormalised), so that they stay square
// to the moved faces. Nothing for a null or identity tr. Returns lastVert.
int32_t TransformBodyItems(int32_t firstVert, int32_t lastVert, int32_t firstVect, int32_t lastVect, const Transf* tr);
// Removes the body's last vector.
void DropLastStateVect(BodyBuildState* st);
// Reverses and negates each 0-separated contour of a signed edge-reference list in place.
void ReverseRefContours(int32_t n, int32_t* refs);

// Writes polygon pgonRel into each listed edge of the body (the store's SetEdgePgons): into its first
// polygon reference while that is still to be found, else into its second while that is still to be
// found and the first is another polygon; references past the body's edges are skipped.
void LinkPgonEdges(const BodyBuildState* st, int32_t pgonRel, int32_t n, const int32_t* refs);
// The same through an edge accessor, for a body whose first edge is edgeBase + 1 and which holds
// edgeCount edges (references beyond them are skipped).
void LinkPgonEdgesVia(int32_t pgonRel, int32_t edgeBase, int32_t edgeCount, int32_t n, const int32_t* refs,
                      GetEdgeProc getEdge);
// Every polygon reference of the body's edges still below -1 becomes -1.
void ClearUnlinkedEdgeRefs(BodyBuildState* st, GetEdgeProc getEdge);
// Start and end vertex (0-based within the body) of signed 1-based edge ref as used; -1111 when the
// edge is not one of the body's or its vertices are not the body's.
int16_t GetEdgeRefVerts(const BodyBuildState* st, int32_t ref, int32_t* from, int32_t* to);
// The unit normal of the first contour of a polygon (the contour runs counter-clockwise around it);
// -1111 when the outline spans no plane or names an edge that is not the body's.
int16_t CalcPgonNormal(const BodyBuildState* st, int32_t n, const int32_t* refs, double* x, double* y, double* z);
// The body's vector equal to (x, y, z) within 0.000001 per axis as a 1-based number, its negation for
// an opposite one when allowOpposite, 0 when none.
int32_t FindBodyVect(const BodyBuildState* st, double x, double y, double z, bool allowOpposite);
// Reverses each polygon firstPgon..lastPgon (absolute): normal negated, entries reversed and negated.
void FlipPgons(int32_t firstPgon, int32_t lastPgon, int32_t pedgBase);

// A triangle on three vertices of the body (0-based), reusing edges of the body that join the same
// vertices and adding the others; its normal reuses an equal vector of the body. The numbers of edges
// and vectors added go out; a negative result with the error bit set on failure.
int16_t AddTriangle(int16_t pen, int16_t material, int32_t v1, int32_t v2, int32_t v3, int32_t* edgesMade,
                    int32_t* vectsMade, BodyBuildState* st);

// Surface-line chain over the body's edges firstEdge..lastEdge (0-based within the body): ORs 6 into
// the first edge's status, 10 into the last's, 2 into the others'; gives each edge a normal from the
// plane of the edge and its neighbour and an empty polygon carrying it, which the edge takes as its
// first polygon and the previous edge as its second. Nothing in wire models. 0 or -1111.
int16_t MakeChainPgons(int32_t firstEdge, int32_t lastEdge, BodyBuildState* st);

// The user-break poll of a flush. A flush of a large body runs long, so its loops poll the break
// as the statement loop does (every 1024 items, through the interruptible bracket's poll). Only a
// break that comes during the flush counts: one raised before it leaves the flush to run whole.
void BeginFlushBreakPoll();
void EndFlushBreakPoll();
// True once a break was polled during the current flush (the loops then stop early).
bool PollFlushBreak();
bool FlushBroken();

// Each edge reference below -1 gets a polygon of the body that uses the edge (-1 when none does);
// true when every edge then has two polygons.
bool ResolveEdgePgons(BodyBuildState* st);
void FillEmptyRanges(BodyBuildState* st);
// Bounding box (min x, y, z, max x, y, z) of the body's vertices (0, 0, 0, 1, 1, 1 without any); with
// findCorners also the texture coordinate corners among them (a negative reference is first moved
// onto the first vertex). The store's CalcBodyBox over the state's ranges.
void CalcBodyBox(BodyBuildState* st, double box[6], bool findCorners);
// Adds a vertex at every missing coordinate corner, inside the body's vertex range, and sets coorKind
// 99; -1111 with status bit 0x8000 on failure. The store's AddCoorVerts over the state's ranges.
int16_t AddDefaultCoor(BodyBuildState* st, const double box[6]);
uint16_t CalcBodyStatus(const BodyBuildState* st);
// Flips polygons so that every shared edge is used once in each direction.
void OrientBodyPgons(BodyBuildState* st);
// The store's MarkSmoothEdges over the state's ranges.
void MarkCoplanarEdges(BodyBuildState* st);

// Appends the Body, Bext and Voca records of the state; a body repeating the previous one shares its
// items (status 0x2000). The body index, or -1111 with the state's error bit.
int32_t StoreBody(BodyBuildState* st, const double box[6]);
// Cuts the model arrays back to before the first items of the unfinished body.
void DiscardBody(BodyBuildState* st);
// Marks a stored body deleted: status 0x8000, empty ranges, type 30100.
void DeleteBody(int32_t body);
// Forgets the previous body of the repeat detection and the running totals.
void ResetRepeatCheck();
// The attribute record stored with the following bodies.
void SetVocaRecord(int32_t a, int32_t b, int32_t c, int16_t d, int16_t e, int16_t f, int16_t g);
// The model material number of a script material index (the model store's ResolveCutMaterial):
// negative gives its absolute value, positive the model material made from that material attribute,
// 0 the pen-coloured material of the default pen. 0 or -1111.
int16_t ResolveMaterial(int16_t defaultPen, int16_t material, int16_t* out);
