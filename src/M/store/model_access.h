// Access to the current model beyond the plain getters of model_arrays.h: polygon normals, walking
// polygon edges, access hints and access-mode words of the paged arrays, and the Bext getter of the
// current arrays.
//
// Access hints forward to the big arrays' range service: the range from..to becomes the window the
// array keeps resident, with the access mode (1 read, 2 appending, 3 read and write). Arrays held in
// memory ignore the window. Without a current model every call does nothing.
#pragma once

#include <cstdint>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"

namespace m3d {

ModelBext* GetCurBext(ModelBext** out, int32_t ind);

// Vect vectFirst + |ivect| - 1, negated for a negative ivect. ivect 0 names no vector of the body: it
// is reported (once) and answers (0, 0, 1).
void GetPgonNormal(int32_t vectFirst, int32_t ivect, double* x, double* y, double* z);
void GetCurPgonNormal(int32_t vectFirst, int32_t ivect, double* x, double* y, double* z);
// Number of times GetPgonNormal was given ivect 0 since the store started.
int32_t GetZeroNormalReports();

// The vertex offset that polygon edge pedgIndex (absolute) starts at: -1 for a separator, -1111 for an
// edge past edgeLast.
int32_t GetPedgVert(int32_t edgeFirst, int32_t edgeLast, int32_t pedgIndex);
int32_t GetCurPedgVert(int32_t edgeFirst, int32_t edgeLast, int32_t pedgIndex);
int32_t GetPedgEdgeStart(int32_t edgeFirst, int32_t pedgValue);
int16_t GetPedgEdgeVerts(int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue, int32_t* start, int32_t* end);
int16_t GetCurPedgEdgeVerts(int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue, int32_t* start, int32_t* end);
int16_t GetPedgCorner(int32_t edgeFirst, int32_t pedgA, int32_t pedgB, int32_t vertFirst, int32_t* p, int32_t* q,
                      int32_t* r);
int16_t GetCurPedgCorner(int32_t edgeFirst, int32_t pedgA, int32_t pedgB, int32_t vertFirst, int32_t* p, int32_t* q,
                         int32_t* r);

// ---- Access hints ----

void SetBodyAccess(int32_t from, int32_t to, int16_t mode);
void SetPgonAccess(int32_t from, int32_t to, int16_t mode);
void SetPedgAccess(int32_t from, int32_t to, int16_t mode);
void SetEdgeAccess(int32_t from, int32_t to, int16_t mode);
void SetVertAccess(int32_t from, int32_t to, int16_t mode);
void SetVectAccess(int32_t from, int32_t to, int16_t mode);
void SetBextAccess(int32_t from, int32_t to, int16_t mode);
void SetVocaAccess(int32_t from, int32_t to, int16_t mode);
void SetCurBodyRange(int32_t from, int32_t to, int16_t mode);
void SetCurPgonRange(int32_t from, int32_t to, int16_t mode);
void SetCurPedgRange(int32_t from, int32_t to, int16_t mode);
void SetCurEdgeRange(int32_t from, int32_t to, int16_t mode);
void SetCurVertRange(int32_t from, int32_t to, int16_t mode);
void SetCurVectRange(int32_t from, int32_t to, int16_t mode);
// from..body mark when useMark and shadow bodies follow the model proper, else from..count.
void SetBodyAccessToMark(int32_t from, int16_t mode, bool useMark);
void SetCurBodyAccess(int32_t from, int16_t mode, bool useMark);
void SetBextAccessToMark(int32_t from, int16_t mode, bool useMark);
void SetCurBextAccessToMark(int32_t from, int16_t mode, bool useMark);
void SetVocaAccessToMark(int32_t from, int16_t mode, bool useMark);
void SetPgonAccessToEnd(int32_t from, int16_t mode);
void SetCurPgonAccessToEnd(int32_t from, int16_t mode);
void SetCurPedgAccessToEnd(int32_t from, int16_t mode);
void SetEdgeAccessToEnd(int32_t from, int16_t mode);
void SetCurEdgeAccessToEnd(int32_t from, int16_t mode);
void SetVertAccessToEnd(int32_t from, int16_t mode);
void SetCurVertAccessToEnd(int32_t from, int16_t mode);
void SetCurVectAccessToEnd(int32_t from, int16_t mode);
// Each of the ctx's five ranges whose first index is above 0, read mode.
void SetBodyCtxAccess(const BodyCtx* ctx);
// Windows over the places the next appends will fill, read-write.
void PrepareModelAppend();

// Make the declared window resident; 0, 1 or 2 as the big arrays' load.
int16_t LoadArrRange(ModelArr kind, bool current);
// Clear the window of the array and close its scratch file.
int16_t ResetArrAccess(ModelArr kind, bool current);

// The same per array, with the fixed roles of the renderer's and the builders' callback tables.
int16_t LoadBodyRange();
int16_t LoadCurBodyRange();
int16_t LoadPgonRange();
int16_t LoadCurPgonRange();
int16_t LoadPedgRange();
int16_t LoadCurPedgRange();
int16_t LoadEdgeRange();
int16_t LoadCurEdgeRange();
int16_t LoadVertRange();
int16_t LoadCurVertRange();
int16_t LoadVectRange();
int16_t LoadCurVectRange();
int16_t ResetBodyAccess();
int16_t ResetCurBodyAccess();
int16_t ResetBextAccess();
int16_t ResetCurBextAccess();
int16_t ResetVocaAccess();
int16_t ResetPgonAccess();
int16_t ResetCurPgonAccess();
int16_t ResetPedgAccess();
int16_t ResetCurPedgAccess();
int16_t ResetEdgeAccess();
int16_t ResetCurEdgeAccess();
int16_t ResetVertAccess();
int16_t ResetVectAccess();
int16_t ResetCurVectAccess();

// ---- Access-mode words ----

void SetArrMode(ModelArr kind, bool current, int16_t mode);
void SetBodyMode(int16_t mode);
void SetCurBodyMode(int16_t mode);
void SetPgonMode(int16_t mode);
void SetCurPgonMode(int16_t mode);
void SetPedgMode(int16_t mode);
void SetEdgeMode(int16_t mode);
void SetVertMode(int16_t mode);
void SetVectMode(int16_t mode);
void SetBextMode(int16_t mode);
void SetCurBextMode(int16_t mode);
void SetModelModes(int16_t mode);
int16_t NoAccessMode(int16_t mode);
// The access mode of the model's edge array around a step that writes edge records through an
// accessor (the wall builders linking polygons into their edges): 3 makes it read and write,
// remembering the mode in force; 1 (any other mode) puts the remembered mode back, or sets the mode
// given when nothing is remembered. Putting the earlier mode back rather than leaving the array
// read-only keeps later writes through the accessors marked for a paged array's scratch file.
void SetArrayAccessMode(int16_t mode);

// ---- Arrays made on demand ----

// One record per body for the renderer: (0, -1) when made.
struct RBodyRec {
  int32_t first, last;
};
static_assert(sizeof(RBodyRec) == 8);
// Makes rVect (room for 1200) and rBody (room for the bodies + 1) with all ? the Body count : 1
// records of (0, -1). 0, or -1111 (neither then exists).
int16_t InitRBody(bool all);
void DisposeRArrays();
// Record index (1..count), or the zeroed scratch record for a bad index or arrays not made.
RBodyRec* GetRBody(RBodyRec** out, int32_t ind);
ModelVect* GetRVect(ModelVect** out, int32_t ind);
int32_t GetRVectNum();
// Unless keep, empties rVect first; appends n zeroed records. The first new index, or -1111.
int32_t AddRVects(bool keep, int32_t n);
// The model's colour list (8-byte entries) and the place of its palette handle; nil without a model.
DynArr* GetColourList();
tb::Handle* GetPaletteRef();

}  // namespace m3d
