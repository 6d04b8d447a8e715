// Body building: the body under construction (`BodyCtx`), the current attribute set, the build mode,
// reserving room, appending vertices, vectors, edges and polygons to the primary arrays of the current
// model, storing a body (sharing the polygon, polygon-edge and edge ranges of an identical previous
// body), the body and model boxes, the automatic texture-axis vertices, smooth edges and the
// bookkeeping at the end of a build.
//
// Ranges are (first, last) absolute indexes; an empty range is (0, -1). Inside a body every reference
// is relative (model_arrays.h), which is what lets an identical later body share the earlier one's
// polygons, polygon edges and edges.
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"

namespace m3d {

// BodyCtx status bit of a failed body: every appender sets it, and StoreBody refuses the body.
constexpr uint16_t kCtxFailed = 0x8000;

struct BodyRange {
  int32_t first, last;
};

struct BodyCtx {
  uint16_t status;
  int16_t buildMode;
  int16_t type;
  int32_t cutCount;  // cutting records waiting for the body: a body with any is never shared
  int32_t irtxt;
  int16_t color;
  int16_t iumat;
  BodyRange pgon, pedg, edge, vert, vect;
  int32_t gpgon, gpedg, gedge;
  int32_t coorRef[4];
  int16_t wrap;  // 0 or 99: automatic texture axes
  uint8_t options[10];
  // A copy of a deleted body: its deleted mark (0x8000) is the failure bit's, so a copy carries it
  // here and the stored record gets it back.
  bool deleted;
};

int32_t RangeCount(const BodyRange& r);

// ---- The current attribute set ----

void SetBodyAttrs(int16_t source, int16_t attrWord, int16_t story, int16_t elemType, int32_t valueA, int32_t valueB,
                  int32_t elemKey);
int32_t GetBodyElemKey();
// Reads Voca record index; changed is false only when index is not 1 and all seven values equal those
// of the previous call. -1111 without readable attribute sets (slot 17) or for a bad index.
int16_t ReadBodyAttrs(int32_t index, int16_t* attrWord, int16_t* elemType, int16_t* story, int16_t* source,
                      int32_t* valueA, int32_t* valueB, int32_t* elemKey, bool* changed);
// ReadBodyAttrs without the source word (the renderer's reading).
int16_t GetBodyAttrs(int32_t index, int16_t* attrWord, int16_t* elemType, int16_t* story, int32_t* valueA,
                     int32_t* valueB, int32_t* elemKey, bool* changed);
int16_t GetBodyElem(int32_t index, int16_t* elemType, int32_t* elemKey);
int16_t SetBodyAttrValues(int32_t index, int32_t valueA, int32_t valueB);
int16_t SetBodyElemKey(int32_t index, int32_t key);
int16_t SetBodyElemType(int32_t index, int16_t type);
int16_t SetBodyAttrFlags(int32_t from, int32_t to, uint16_t flags);
int32_t AddBodyAttrs(int32_t expected);
int32_t AddBodyAttrsN(int32_t n);
int32_t CopyBodyAttrs(int32_t from, int32_t expected);

// ---- Build mode and reservation ----

// 0 edges only (no polygons, polygon edges or vectors; edges without polygon references), 1 bodies
// with status 0x0004, 2 everything.
void SetBuildMode(int16_t mode);
int16_t GetBuildMode();
// Room for one more body: 1 Body, Bext and Voca, the polygons, polygon edges, edges, vertices (and
// four spare for texture axes) and vectors; in build mode 0 no polygons, polygon edges or vectors.
// -1111 when any array cannot take them or the model would pass the item ceiling.
int16_t ReserveModelSpace(int32_t nVert, int32_t nVect, int32_t nEdge, int32_t nPedg, int32_t nPgon);
int16_t ReserveModelSpaceExact(int32_t nVert, int32_t nVect, int32_t nEdge, int32_t nPedg, int32_t nPgon);

// ---- Appenders to the primary arrays: the new absolute index, or -1111 ----

int32_t AddModelVert(double x, double y, double z);
// A squared length below 0.00001 is refused (the appended element stays); outside 0.99999..1.00001
// the vector is normalised.
int32_t AddModelVect(double x, double y, double z);
int32_t AddModelEdgeRaw(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status);
int32_t AddModelEdge(int16_t color, int32_t vertBase, int32_t v1, int32_t v2, int32_t pgonBase, int32_t pgon1,
                     int32_t pgon2, int16_t status);
int32_t AddModelPedgs(int32_t n, const int32_t* values);
int32_t AddModelPgonRec(int16_t iumat, int32_t irtxt, int32_t ivect, int32_t firstPedg, int32_t nPedg, int16_t status);
int32_t AddModelPgon(int16_t iumat, int32_t irtxt, int32_t ivect, int32_t nPedg, const int32_t* values, int16_t status,
                     int32_t* bodyFirstPedg, int32_t* bodyLastPedg, int32_t* bodyFirstPgon, int32_t* newPgon);
int16_t SetPgonTexture(int32_t index, int32_t irtxt);

// ---- BuildOps appenders to the primary arrays: the 0-based offset within the body, or -1111 ----

int32_t AddPrimVert(BodyCtx* ctx, double x, double y, double z);
int32_t AddPrimVect(BodyCtx* ctx, double x, double y, double z);
int32_t AddPrimEdge(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status, BodyCtx* ctx);
int32_t AddPrimPgon(int16_t iumat, int32_t irtxt, int32_t id, int32_t ivect, int32_t nPedg, const int32_t* values,
                    int16_t status, BodyCtx* ctx);
void DropPrimBody(BodyCtx* ctx);
void DropPrimVerts(BodyCtx* ctx);
void DropPrimLastVect(BodyCtx* ctx);

// ---- Storing and finishing ----

void InitBodyCtx(BodyCtx* ctx);
// Stores a body built in the primary arrays; its index or -1111. box is min x, y, z, max x, y, z
// (nil: computed from the vertices).
int32_t StoreBody(BodyCtx* ctx, const double* box);
// Hands a body just stored, with its ctx, to the copy callback installed with the store: its result,
// or 0 when none is installed.
int16_t CallCopyProc(int32_t index, BodyCtx* ctx);
void CalcBodyBox(BodyCtx* ctx, double box[6], bool autoAxes);
void CalcBodyBoxBy(GetBodyProc getBody, int32_t index, GetVertProc getVert);
int16_t AddCoorVerts(BodyCtx* ctx, const double box[6]);
void ResetCoorVerts(BodyCtx* ctx);
void ResetCoorVert(BodyCtx* ctx, int k);
int16_t GetBodyCoor(int32_t index, int16_t* wrap, int16_t* mapping, int32_t refs[4]);
void SetBodyBox(int32_t body, const double box[6]);
void RecalcBodyBox(int32_t index);
void RecalcModelBox();
// The type of primary body b (at index body): the real type in its Bext for a body of type 30200.
int16_t ResolvedType(int32_t body, const ModelBody& b);
void CalcVertexBox(double box[6]);
void MarkSmoothEdges(const BodyCtx* ctx);
void MergeBodyOffsets();
void TrimModelArrays();

// The sharing steps.
bool ShareWithPrevBody(BodyCtx* ctx);
void RememberBody(int32_t index, const BodyCtx* ctx, int32_t nPgon, int32_t nPedg, int32_t nEdge);
void DropSharedTail(int32_t nPgon, int32_t nPedg, int32_t nEdge, bool shrink);
void ShiftBodyDown(int32_t index, int32_t nPgon, int32_t nPedg, int32_t nEdge);
// Forgets the previous body (nothing is shared with the next one) and zeroes the totals.
void ResetBuildCounters();
// Zeroes the running totals of polygons, polygon edges and edges only (the previous body is kept).
void ClearBuildTotals();
// Counts a body appended outside StoreBody (one that shares another's items) into the running totals.
void CountBodyItems(int32_t nPgon, int32_t nPedg, int32_t nEdge);
// The static body toggle back to 0.
void ResetBuildToggle();
// The previous stored body of the sharing, 0 none.
int32_t GetPrevBody();
void ForgetPrevBody(int32_t index);

}  // namespace m3d
