// Where the cutters write: the static build area that holds the intermediate results of a list of
// cutting records, and the current arrays that receive a body's final result; the copies between
// them and the primary arrays; and the two polygon helpers every cutter shares (splitting a rebuilt
// edge list into polygons, finding the polygon that holds an edge).
//
// The static build area is a set of arrays of its own, numbered like the model's (1-based, relative
// references inside a body). Each body a cutter stores there is appended after the previous ones, so
// a cutter can read one body of the area while it writes the next; the area lives from
// InitBuildArea to FreeBuildArea.
#pragma once

#include <cstdint>

#include "M/store/body_build.h"
#include "M/store/cut_records.h"
#include "M/store/model_arrays.h"

namespace m3d {

// ---- The static build area ----

// Begins an empty area (any earlier one is freed). 0, or -1111 when memory is short.
int16_t InitBuildArea();
void FreeBuildArea();
bool HasBuildArea();
int32_t GetStaticBodyNum();

ModelBody* GetStaticBody(ModelBody** out, int32_t ind);
ModelPgon* GetStaticPgon(ModelPgon** out, int32_t ind);
int32_t* GetStaticPedg(int32_t** out, int32_t ind);
ModelEdge* GetStaticEdge(ModelEdge** out, int32_t ind);
ModelVert* GetStaticVert(ModelVert** out, int32_t ind);
ModelVect* GetStaticVect(ModelVect** out, int32_t ind);
ModelBext* GetStaticBext(ModelBext** out, int32_t ind);

// The source of the area's bodies, and the writers into it.
const CutSource& StaticCutSource();
const CutTarget& StaticCutTarget();

// ---- Appenders of the static area and the current arrays ----
//
// The same arguments as the primary family (body_build.h): each appends one item, widens the ctx's
// range of that kind and answers the item's 0-based offset within the body, or -1111 with the ctx
// marked failed. A polygon of no polygon edges gets the range (1, 0); an edge naming a negative vertex
// is refused (only the static one then marks the ctx); a vector below a squared length of 0.00001 is
// refused without marking the ctx, one whose length is off 1 is normalised.
int32_t AddStaticPgon(int16_t iumat, int32_t irtxt, int32_t id, int32_t ivect, int32_t nPedg, const int32_t* values,
                      int16_t status, BodyCtx* ctx);
int32_t AddCurPgon(int16_t iumat, int32_t irtxt, int32_t id, int32_t ivect, int32_t nPedg, const int32_t* values,
                   int16_t status, BodyCtx* ctx);
// A polygon without polygon edges (range 0, -1), no texture and no normal.
int32_t AddStaticEmptyPgon(int16_t iumat, int16_t status, BodyCtx* ctx);
int32_t AddStaticEdge(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status,
                      BodyCtx* ctx);
int32_t AddCurEdge(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status, BodyCtx* ctx);
int32_t AddStaticVert(BodyCtx* ctx, double x, double y, double z);
int32_t AddCurVert(BodyCtx* ctx, double x, double y, double z);
int32_t AddStaticVect(BodyCtx* ctx, double x, double y, double z);
int32_t AddCurVect(BodyCtx* ctx, double x, double y, double z);
// Cut every array (the vertices alone) back to before the ctx's body; its ranges become empty.
void DropStaticBody(BodyCtx* ctx);
void DropCurBody(BodyCtx* ctx);
void DropStaticVerts(BodyCtx* ctx);
void DropCurVerts(BodyCtx* ctx);

// Stores the ctx's body: its Body record (status without the sharing bits, type, texture, colour,
// material, ranges, the box of its vertices) and its Bext (number offsets, wrapping, texture axes). A
// body with vertices names its empty vector, edge and polygon ranges (1, 0). FinishStaticBody appends
// it to the area; FinishCurBody writes current body index. 0, or -1111 for a failed ctx.
int16_t FinishStaticBody(BodyCtx* ctx);
int16_t FinishCurBody(BodyCtx* ctx, int32_t index);
// Writes the ctx as the area's last body (the first when the area holds none) without computing a
// box: status with 0x4000 (temporary), key as its texture word. Its index, or -1111 when any range
// word is -1111.
int32_t StoreStaticBody(int32_t key, const BodyCtx* ctx);
// Appends copies of the area's own polygons, polygon edges, edges and vertices from..from + n - 1, in
// that order, stopping at the first range outside its array (-1111). 0 when all were copied.
int16_t DuplicateBuildRanges(int32_t pgonFrom, int32_t nPgon, int32_t pedgFrom, int32_t nPedg, int32_t edgeFrom,
                             int32_t nEdge, int32_t vertFrom, int32_t nVert);
// Appends the primary polygon edges from..from + n - 1 to the area: the first new index, or -1111.
int32_t CopyPedgsToStatic(int32_t from, int32_t n);
// ReverseBodyPgons and ReversePedgContours (body_ops.h) on the area's arrays.
void ReverseStaticPgons(int32_t from, int32_t to, int32_t pedgBase);
void ReverseStaticContours(int32_t first, int32_t last);

// ---- The current arrays ----
//
// The working copy keeps one Body and Bext record per body of the model (copied when it began); the
// result for a body replaces its record there, and its elements are appended to the working copy's
// arrays. A body beyond the working copy's records is appended.

// The current body the current target's next stored body replaces (0: append).
void SetCurrentBodySlot(int32_t body);

// ---- Copies ----

// The array sets a body is copied into: the primary arrays or the current (working copy) ones.
enum class BodyDest : int16_t { kPrimary, kCurrent };

// Appends the elements of primary body index (fromStatic: of the area's body index) to the ends of
// dst's arrays and fills ctx with the body's header (status without the sharing bits, type, texture,
// colour, material, the Bext's number offsets, texture axes and wrapping) and the appended ranges.
// Copied polygons carry absolute polygon numbers (the source's gpgon added to their ids) and a copy
// of any extra data. 0, or -1111 with nothing appended.
int16_t CopyBodyRanges(BodyDest dst, int32_t index, bool fromStatic, BodyCtx* ctx);
// Writes ctx as Body and Bext record index of dst (index 0 or less, or a current body beyond the
// working copy's records: a new pair, whose indexes must agree). The Bext gets number offsets 0; the
// box of an existing record stays. The body's index or -1111.
int32_t StoreBodyRecord(int32_t index, const BodyCtx* ctx, BodyDest dst);
// The six box values of primary body srcIndex (fromStatic: of the area's body) into body dstIndex
// of dst.
void CopyBodyBox(BodyDest dst, int32_t dstIndex, int32_t srcIndex, bool fromStatic);

// Body (primary) unchanged into the current arrays, with its Bext: CopyBodyRanges, StoreBodyRecord
// and CopyBodyBox. ctx (may be nil) receives the copy. 0 or -1111.
int16_t CopyBodyToCurrent(int32_t body, BodyCtx* ctx = nullptr);
// The area's last body into the current arrays as body. 0 or -1111.
int16_t CopyStaticToCurrent(int32_t body, BodyCtx* ctx = nullptr);
// Appends the area's last body to the primary arrays with the given type. 0 or -1111.
int16_t CopyStaticToPrimary(int16_t type);
// Its two steps: the element copy (CopyBodyRanges from the area's last body into the primary arrays)
// and the record appended from the ctx (StoreBodyRecord with index 0).
int16_t CopyStaticRanges(BodyCtx* ctx);
int32_t StorePrimaryRecord(const BodyCtx* ctx);
// Copies primary body index whole into the working copy (its elements into the current arrays, its
// record with ranges into them, its box and Bext type), where it must land at index: the working copy
// holds the bodies before it and none after (otherwise nothing stays). 0 or -1111.
int16_t CopyBodyToCurrentSlot(int32_t index);
// Appends n zeroed Bext records to the primary arrays. 0 or -1111.
int16_t AddBexts(int32_t n);
// An empty current body (status 0, the given type, no texture, colour or material, a zero box, every
// range empty) with a zeroed current Bext; while the working copy is in use the primary body is set
// the same. index -1 appends one: a record to the current Body and Bext arrays (and, with the working
// copy, to the primary ones), and a copy of the current attribute set whose element type becomes
// elemType, all at the same index. The body's index, or -1111 (for -1: nothing appended).
int32_t NewCurBody(int32_t index, int16_t type, int16_t elemType);
// Body becomes a deleted placeholder in the current arrays (status 0x8000, empty ranges, type 30100).
// 0 or -1111.
int16_t ClearCurBody(int32_t body);

// ---- Polygon helpers ----

// Adds the rebuilt edge list of one polygon (signed 1-based edge numbers of the body under
// construction, 0 between contours) as one or more polygons: every contour that turns with the
// normal is an outer contour, every other one a hole of the outer contour that holds it. The number
// of polygons made (first: the offset of the first), or -1111.
int32_t AddPgonContours(const CutTarget& dst, BodyCtx* ctx, int16_t iumat, int32_t irtxt, int32_t ivect, int32_t id,
                        uint16_t status, Coord3D normal, int32_t n, const int32_t* list, int32_t* first);
// The offset from firstPgon of the first of count polygons of the body under construction, other than
// the one at offset skip, whose edge list names the relative edge number edge; -1 when none.
int32_t FindPgonWithEdge(const CutTarget& dst, const BodyCtx& ctx, int32_t edge, int32_t firstPgon, int32_t count,
                         int32_t skip);

}  // namespace m3d
