// Shadow polygons on a plane: the plane that receives shadows, the casting of a model polygon along
// the sun's rays onto it as a 2D polygon, the clipping of the cast polygons to the receiving polygon,
// their merging, and the turning of each merged polygon into the vertices, edges and polygon of a
// shadow body (type 30600).
//
// All 2D work happens in the plane's own coordinates: its dominant axis is dropped. Polygons go to
// the polygon engine (geom/poly_ops.h) as descriptions and vertices kept in the model store's
// temporary arrays (M/store/temp_arrays.h): 1 the normalised pieces of the polygon being cast
// (descriptions), 2 the vertices of the receiving outline, of the cast polygon and of its pieces,
// 3 the shadow polygons of the plane (descriptions), 4 their vertices. A pass sets the arrays up with
// the record sizes below; a call finds them checked (count and record sizes) and answers -1111 when
// they are not set up so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M/store/body_build.h"
#include "geom/poly_types.h"

// A shadow polygon's description as the temporary arrays keep it: the head of the polygon engine's
// description up to its first four box values.
struct ShadowDesc {
  int16_t flags;  // in the merge list bit 0x8000: merged into another
  int16_t spare;
  int32_t value;
  int32_t first;  // vertex indexes
  int32_t last;
  double uMin, vMin, uMax, vMax;
};
static_assert(sizeof(ShadowDesc) == 48 && offsetof(ShadowDesc, first) == 8 && offsetof(ShadowDesc, uMin) == 16);
constexpr int32_t kShadowDescSize = 48;
// A vertex: the head of the polygon engine's vertex (flags, value, u, v, inverse edge length).
constexpr int32_t kShadowVertSize = static_cast<int32_t>(kPolyVertexHeadSize);
constexpr int16_t kShadowMerged = static_cast<int16_t>(0x8000);
// Vertex flag bit 2: the edge that starts at the vertex is not drawn.
constexpr int16_t kShadowVertHidden = 0x4;

// ---- The plane ----

// The plane a x + b y + c z = d for rays along ray; 0, or 1 when the rays run parallel to it
// (|ray . (a, b, c)| < 1e-5), the plane then unchanged.
int16_t SetShadowPlane(const double ray[3], double a, double b, double c, double d);
void PlaneTo2D(double* u, double* v, double x, double y, double z);
void PlaneTo3D(double* x, double* y, double u, double v, double* z);
// The plane as set: a, b, c, d, its dominant axis (1 x, 2 y, 3 z) and t = ray . (a, b, c).
void GetShadowPlane(double plane[4], int16_t* axis, double* t);

// ---- Outlines ----

// The receiving polygon (its run of polygon edges pedgFirst + runFirst .. runLast of a body whose first
// polygon edge, edge, vertex and normal are given): arrays 1 to 4 emptied, its plane set, its outline
// normalised into array 2 and kept as the receiver. box receives its 3D box (min x, y, z, max x, y, z).
// 0, 1 (it receives nothing: rays along it, or no usable outline) or the polygon engine's error.
int16_t ReceiverOutline(int32_t pedgFirst, int32_t edgeFirst, int32_t vertFirst, int32_t vectFirst, int32_t runFirst,
                        int32_t runLast, int32_t ivect, const double ray[3], double box[6]);
// Casts the polygon's run along the rays onto the plane into array 2, described by desc. 0, 1 (no
// shadow: nothing lies in front of the plane, or the polygon lies in it) or -108.
int16_t CastOutline(int32_t pedgFirst, int32_t edgeFirst, int32_t vertFirst, int32_t runFirst, int32_t runLast,
                    const double ray[3], ShadowDesc* desc);
// Plane mode: the cast polygon normalised into arrays 3 and 4. Model mode: its pieces clipped to the
// receiver into arrays 3 and 4. 0, 1 (nothing), 2 (the receiver is wholly covered) or an error.
int16_t ClipShadowPgon(const ShadowDesc& desc, bool planeMode);

// ---- Merging and shadow bodies ----

using ShadowPgonProc = int16_t (*)(const ShadowDesc& desc);
// Unites the shadow polygons of array 3 that overlap and hands each result to proc; with base 0 or
// more the progress value runs from base to base + 100. proc's first non-zero result, -2222 on a user
// break, or an error of the polygon engine.
int16_t MergeShadowPgons(ShadowPgonProc proc, int32_t base);

// The shadow body being made: its build record, the material and key of its next polygons.
void InitShadowBody(int16_t material, int32_t key);
// The material and key of the body's next polygons (those on another receiving polygon).
void SetShadowPgonAttrs(int16_t material, int32_t key);
// Turns one merged polygon (vertices of array 4) into vertices, edges and a polygon of the body. 0,
// -1111 (the model cannot take it) or -108.
int16_t ShadowPgonToBody(const ShadowDesc& desc);
// Stores the body (nothing when it has no edge); first receives its index when still 0, last always.
// 0 or -1111.
int16_t FinishShadowBody(int32_t* first, int32_t* last);
// The body record being made (tests read its status and ranges).
const m3d::BodyCtx& ShadowBodyState();

// ---- The temporary arrays ----

// Arrays 1 to 4 (and 5 with casters, records of casterSize bytes) set up for a pass; 0 or the store's
// code.
int16_t InitShadowArrays(bool casters, int32_t casterSize);
// Whether the temporary arrays are set up as the shadow code reads them (at least four, record sizes).
bool ShadowArraysReady();
void EmptyShadowArray(int16_t n);
// Description of index n of array 1 or 3 (a zeroed one outside).
ShadowDesc GetShadowDesc(int16_t array, int32_t index);
// Vertex index of array 2 or 4 (a zeroed one outside).
PolyVertex GetShadowVert(int16_t array, int32_t index);
// The polygon engine's form of a description.
PolyDesc ShadowToPolyDesc(const ShadowDesc& d);
