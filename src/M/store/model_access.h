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

// ---- Access-mode words ----

void SetArrMode(ModelArr kind, bool current, int16_t mode);
void SetModelModes(int16_t mode);
int16_t NoAccessMode(int16_t mode);

}  // namespace m3d
