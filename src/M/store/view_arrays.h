// The view-space arrays of the current model: for a 3D view every body gets a uBody record, every
// polygon a uPgon record, every edge a uEdge word and every vertex a uVert record, and every light of
// the model's light list (LGHT) a ULGHT record, in the light list's order.
//
// The view records of one body lie in one run of each array: the uPgon index of the body's polygon p
// (an index into the current Pgon array) is p plus the body's polygon offset, and likewise for edges
// and vertices; the uBody index is the body index. All indices are 1-based.
//
// Element pointers stay valid until the next access to the same array (a paged array may replace its
// resident page). Without a current model the counts are 0, the getters give a zeroed scratch record
// and the routines that change something answer -1111.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M/store/model_store.h"

namespace m3d {

// uBody status: the body has no view data.
constexpr uint16_t kUBodyNoView = 0x2000;
// uPgon status: the polygon faces away from the eye.
constexpr uint16_t kUPgonBackFace = 0x0200;
// uEdge: a soft edge that is no contour in this view.
constexpr int16_t kUEdgeSoftHidden = 2;

struct UBodyRec {
  uint16_t status;
  int16_t reserved;
  float box[6];  // min x, y, z, max x, y, z in projection space; (0, 0, 0) (1, 1, 1) without vertices
  int32_t pgonOffset, edgeOffset, vertOffset;
  int32_t furtherFirst, furtherLast;  // empty: (-1, -2)
  int32_t hEdgeFirst, hEdgeLast;      // the body's hidden-line edges; empty: (-1, -2)
  int32_t hVertFirst, hVertLast;      // the body's hidden-line vertices
};
static_assert(sizeof(UBodyRec) == 64);
static_assert(offsetof(UBodyRec, box) == 4 && offsetof(UBodyRec, pgonOffset) == 28 &&
              offsetof(UBodyRec, furtherFirst) == 40 && offsetof(UBodyRec, hEdgeFirst) == 48 &&
              offsetof(UBodyRec, hVertLast) == 60);

struct UPgonRec {
  uint16_t status;  // the polygon's status word, plus kUPgonBackFace
  int16_t reserved;
  float box[6];     // min x, y, z, max x, y, z in projection space; all 0 without vertices
  double view[3];   // unit view vector; (0, 0, 1) when none can be formed
};
static_assert(sizeof(UPgonRec) == 56);
static_assert(offsetof(UPgonRec, box) == 4 && offsetof(UPgonRec, view) == 32);

struct UVertRec {
  double x, y, z;
};
static_assert(sizeof(UVertRec) == 24);

struct ULghtRec {
  float red, green, blue;  // the light's colour components / 65535
  float pos[3];            // in projection space
  float dir[3];            // unit length, in projection space
  int32_t reserved;        // 0
};
static_assert(sizeof(ULghtRec) == 40);
static_assert(offsetof(ULghtRec, pos) == 12 && offsetof(ULghtRec, dir) == 24 && offsetof(ULghtRec, reserved) == 36);

// How far the view arrays were filled for the first bodies: body count, last uPgon, 0, last uEdge,
// last uVert, 0.
struct ViewArrMark {
  int32_t bodies;
  int32_t lastPgon;
  int32_t unused1;
  int32_t lastEdge;
  int32_t lastVert;
  int32_t unused2;
};
static_assert(sizeof(ViewArrMark) == 24);

// ---- Creation (with the model) ----

// Creates uBody, uPgon, uEdge, uVert, hEdge, hVert, ohPgon, ohPver, chPgon, chPver, hePgo and heTri
// of the current model in this order, then the ULGHT list; 0, or -1111 at the first failure (what
// was made stays for DisposeViewArrays).
int16_t NewViewArrays();
// Disposes everything NewViewArrays made (and the per-body range list).
void DisposeViewArrays();

// ---- Accessors ----

UBodyRec* GetUBody(UBodyRec** out, int32_t index);
UPgonRec* GetUPgon(UPgonRec** out, int32_t index);
int16_t* GetUEdge(int16_t** out, int32_t index);
UVertRec* GetUVert(UVertRec** out, int32_t index);
// Indexes the list's block directly; the zeroed scratch record outside 1..count.
ULghtRec* GetULGHT(ULghtRec** out, int32_t index);

int32_t GetUBodyNum();
int32_t GetUPgonNum();
int32_t GetUEdgeNum();
int32_t GetUVertNum();
int32_t GetULGHTNum();

// The access mode word (kept even for arrays held in memory).
void SetUBodyMode(int16_t mode);
void SetUPgonMode(int16_t mode);
void SetUEdgeMode(int16_t mode);
void SetUVertMode(int16_t mode);
// The access range [first, last] with the mode (ignored for arrays held in memory).
void SetUBodyRange(int32_t first, int32_t last, int16_t mode);
void SetUPgonRange(int32_t first, int32_t last, int16_t mode);
void SetUEdgeRange(int32_t first, int32_t last, int16_t mode);
void SetUVertRange(int32_t first, int32_t last, int16_t mode);
// The range from first to the end: for uBody the body mark when limit is set and the model is
// building (status slot 12 or 15 in a building state), else the last uBody.
void SetUBodyAccess(int32_t first, int16_t mode, bool limit);
void SetUPgonRangeToEnd(int32_t first, int16_t mode);
void SetUEdgeRangeToEnd(int32_t first, int16_t mode);
void SetUVertRangeToEnd(int32_t first, int16_t mode);
// Make the access range resident: 0, 1 or 2 as the big arrays' load.
int16_t LoadUBodyRange();
int16_t LoadUPgonRange();
int16_t LoadUEdgeRange();
int16_t LoadUVertRange();
// Clear the access range and close the idle scratch file.
void ResetUBodyAccess();
void ResetUPgonAccess();
void ResetUEdgeAccess();
void ResetUVertAccess();

// ---- Filling and sizing ----

// uBody index: no view data (status kUBodyNoView, offsets 0, empty ranges, the empty box).
void InitUBody(int32_t index);
// Appends that many uPgon, uEdge and uVert records (in this order) and gives the first new index of
// each (-1 until set); -1111 at the first failure or an index that is not positive.
int16_t AddViewItems(int32_t pgons, int32_t* firstPgon, int32_t edges, int32_t* firstEdge, int32_t verts,
                     int32_t* firstVert);
// The ULGHT count becomes the number of lights.
int16_t SetULGHTNum();
// Removes view light index (1..count, the later ones moving down); nothing outside.
void DeleteULGHT(int32_t index);
// Sums the lengths of the polygon, edge and vertex ranges of the bodies (all with all, else those up
// to the body mark).
void GetStepTotals(bool all, int32_t* pgons, int32_t* edges, int32_t* verts);
// Before a processing pass: uBody sized to the bodies (the capacity of the body array); for a step
// that starts after body 1 the ULGHT room made for the lights, its count kept; else uPgon, uEdge and
// uVert emptied with room for the step's totals and ULGHT emptied with room for the lights. The first
// failing resize's code, or 0.
int16_t PrepareViewArrays(bool all);
// For a pass that adds to earlier results: uBody count and room set to bodies, room for that many
// more uPgon, uEdge and uVert records behind their counts.
int16_t ReserveViewArrays(int32_t bodies, int32_t pgons, int32_t edges, int32_t verts);
// The mark of the first n bodies (n lowered to the uBody count): 0, or -1111 (mark untouched) for n
// outside 0..bodies.
int16_t MarkViewArrays(int32_t n, ViewArrMark* mark);
// Fills the mark's last polygon, edge and vertex from the bodies last down to first: each from the
// first body with view data, not deleted, that has such elements.
void FindViewMarks(ViewArrMark* mark, int32_t first, int32_t last);
// Cuts the four arrays back to the mark (count and room), and with withLights the ULGHT list to the
// number of lights. -1111 (nothing changed) for a mark beyond the bodies or the present counts.
int16_t TruncViewArrays(const ViewArrMark* mark, bool withLights);
// A pass cut short: the step's working arrays dropped; with keep (and bodies) uBody holds a record
// without view data for every body, else it is emptied; every other view and hidden-line array is
// emptied, the current polygon pair is the projected one and ULGHT is emptied with room for 10.
int16_t AbandonModelPass(bool keep);
// AbandonModelPass(true), then the model's processing state reset: status slot 3 to 0, its request
// to 2, the status words of slots 7 to 11 cleared, flag kModelProjFailed set, the pass counter 0.
void ResetModelPass();
// Empties every view and hidden-line array (page windows released), the projected polygon pair made
// current and ULGHT emptied with room for 10: for a stored model read back.
void EmptyViewArrays();
// Element size x count over uBody, uPgon, ohPgon, chPver, hVert, uVert, chPgon, hEdge, uEdge and
// ohPver, plus 40 bytes per light of the light list.
int32_t GetViewArrBytes();
// Element size x resident elements of those arrays that hold a block, plus 40 bytes per light.
int32_t GetViewArrResidentBytes();

}  // namespace m3d
