// The hidden-line work arrays of the current model: projected edges (hEdge) and their end points
// (hVert), the projected polygons with their vertices (ohPgon, ohPver), the clipped ones (chPgon,
// chPver), the shading passes' polygon and triangle records (hePgo, heTri) and, during one pass, a
// polygon range per body.
//
// The hidden-line and shaded views size these lists before a pass, fill them, read them under access
// ranges and close their scratch files. One of the two polygon sets is the current one: the
// operations on "HPgon"/"HPver" follow it. All lists are 1-based except the body range list, which is
// indexed by body number from 0.
//
// Element pointers stay valid until the next fetch from the same list. Without a current model the
// counts are 0, fetches give a zeroed scratch record and appends answer -1111.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/dyn_arrays.h"
#include "M/store/model_store.h"

namespace m3d {

// Edge status bits the hidden-line passes use.
constexpr uint16_t kHEdgeHidden = 0x0001;
constexpr uint16_t kHEdgeSectionRule = 0x1000;
// Pen word bit: a shadow contour.
constexpr int16_t kHEdgeShadowPen = 0x2000;

struct HEdge {
  int16_t pen;
  uint16_t status;
  int32_t v1, v2;  // hVert indices
  int32_t tag;     // the caller's tag of the edge
};
static_assert(sizeof(HEdge) == 16 && offsetof(HEdge, v1) == 4 && offsetof(HEdge, tag) == 12);

struct HVert {
  double x, y, z;  // projected coordinates
  int32_t from;    // the polygon, edge or body the vertex came from, as the caller gives it
  int32_t reserved;
};
static_assert(sizeof(HVert) == 32 && offsetof(HVert, from) == 24);

// A projected (or clipped) polygon and its vertices: what they hold is the passes' own.
struct HPgonRec {
  uint8_t bytes[88];
};
struct HPverRec {
  double x, y, z;
};
struct HeTriRec {
  uint8_t bytes[56];
};
static_assert(sizeof(HPgonRec) == 88 && sizeof(HPverRec) == 24 && sizeof(HeTriRec) == 56);

struct HePgoRec {
  int32_t f[10];
};
static_assert(sizeof(HePgoRec) == 40);

// The polygon indices of one body; empty as (0, -1).
struct HBodyRange {
  int32_t first, last;
};
static_assert(sizeof(HBodyRange) == 8);

// ---- Set-up and selection ----

// Empties hEdge and hVert with room for the given numbers (1200 for a number below 1); 0 or -1111.
int16_t SizeHEdges(int32_t edges, int32_t verts);
// Empties hePgo with room for half the uPgon count (useSecondary) or 600.
int16_t SizeHePgos(bool useSecondary);
// Empties heTri with room for 1000 (its page window always goes with the emptying).
int16_t SizeHeTris(bool release);
void EmptyOHPgons();
// With write set both lists get access mode 3.
void EmptyCHPgons(bool write);
void UseOHPgons();
void UseCHPgons();
// 0 the projected pair is current, 1 the clipped one, -1 neither.
int16_t GetHPgonSet();
// The body range list, an entry per body number 0..bodies; 0, or -1111 when memory is short.
int16_t InitBodyRanges();
void FreeBodyRanges();
// Entry body (0..bodies); a zeroed scratch entry outside, or without the list.
HBodyRange* GetBodyRange(HBodyRange** out, int32_t body);

// ---- Appending (an index, or -1111) ----

int32_t NewOHPgon();
int32_t NewCHPgon();
int32_t AddOHPvers(int32_t n);
int32_t AddCHPvers(int32_t n);
int32_t AddHeTris(int32_t n);
// The record gets v2..v9 and then v1 in its first nine fields; the tenth is left as it was.
int32_t AddHePgo(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6, int32_t v7, int32_t v8,
                 int32_t v9);
// Two new vertices (begin, end; both tagged from) and an edge between them with status 0; 0 or -1111.
int16_t AddHEdge(int16_t pen, int32_t from, double bx, double by, double bz, double ex, double ey, double ez,
                 int32_t tag, int32_t* firstVert, int32_t* edgeIndex);
// Appends a caller's lists, numbered 1..m locally (elements 1..count of DynArrs of HEdge and HVert),
// the edges' vertex numbers rebased to the new vertices. 0 or the first failure code; nothing of the
// edges is appended when the vertices failed; -1111 for a count outside the list or a list of
// another element size.
int16_t AppendHEdges(int32_t edgeCount, const DynArr* edgeList, int32_t* firstEdge, int32_t vertCount,
                     const DynArr* vertList, int32_t* firstVert);

// ---- Fetching ----

HEdge* GetHEdge(HEdge** out, int32_t index);
HVert* GetHVert(HVert** out, int32_t index);
HPgonRec* GetOHPgon(HPgonRec** out, int32_t index);
HPverRec* GetOHPver(HPverRec** out, int32_t index);
HPgonRec* GetCHPgon(HPgonRec** out, int32_t index);
HPverRec* GetCHPver(HPverRec** out, int32_t index);
HPgonRec* GetHPgon(HPgonRec** out, int32_t index);
HPverRec* GetHPver(HPverRec** out, int32_t index);
HePgoRec* GetHePgo(HePgoRec** out, int32_t index);
HeTriRec* GetHeTri(HeTriRec** out, int32_t index);

int32_t GetHEdgeNum();
int32_t GetHVertNum();
int32_t GetOHPgonNum();
int32_t GetOHPverNum();
int32_t GetCHPgonNum();
int32_t GetCHPverNum();
int32_t GetHPgonNum();
int32_t GetHPverNum();
int32_t GetHePgoNum();
int32_t GetHeTriNum();
// Lowers the heTri count by n; -1111 (nothing changed) for n below 0 or above the count.
int16_t DropHeTris(int32_t n);
// Lowers the projected (clipped) polygon count by n, their vertices left as they are; -1111
// (nothing changed) for n below 0 or above the count.
int16_t DropOHPgons(int32_t n);
int16_t DropCHPgons(int32_t n);

// ---- Paging control ----

void SetHEdgeMode(int16_t mode);
void SetHVertMode(int16_t mode);
void SetOHPgonMode(int16_t mode);
void SetOHPverMode(int16_t mode);
void SetCHPgonMode(int16_t mode);
void SetCHPverMode(int16_t mode);
void SetHEdgeRange(int32_t first, int32_t last, int16_t mode);
void SetHVertRange(int32_t first, int32_t last, int16_t mode);
void SetHPgonRange(int32_t first, int32_t last, int16_t mode);
void SetCHPgonRange(int32_t first, int32_t last, int16_t mode);
void SetHPverRange(int32_t first, int32_t last, int16_t mode);
void SetOHPverRange(int32_t first, int32_t last, int16_t mode);
void SetHePgoRange(int32_t first, int32_t last, int16_t mode);
void SetHeTriRange(int32_t first, int32_t last, int16_t mode);
void SetHEdgeRangeToEnd(int32_t first, int16_t mode);
void SetHVertRangeToEnd(int32_t first, int16_t mode);
void SetHPgonRangeToEnd(int32_t first, int16_t mode);
void SetOHPgonRangeToEnd(int32_t first, int16_t mode);
void SetHPverRangeToEnd(int32_t first, int16_t mode);
void SetHePgoRangeToEnd(int32_t first, int16_t mode);
void SetHeTriRangeToEnd(int32_t first, int16_t mode);
int16_t LoadHePgoRange();
int16_t LoadHeTriRange();
void CloseHEdgeFile();
void CloseHVertFile();
void CloseHPgonFile();
void CloseOHPgonFile();
void CloseCHPgonFile();
void CloseHPverFile();

// Reverses the order of the clipped polygons in place.
void ReverseCHPgons();

}  // namespace m3d
