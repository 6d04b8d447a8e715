/*
 * Gives the geometry code typed access to the current model's element arrays, which are untyped
 * storage with 1-based indexes. Every fetch, count and append resolves its array afresh by kind,
 * so a change of current model or of the secondary copy takes effect on the next call. Fetches go
 * through one bounds check and appends through one ceiling check, so callers meet a zeroed record
 * or a failure code instead of a bad address. The last two routines link edges with polygons and
 * reach the arrays only through accessors passed in, so they work on either set.
 */
#include "M/store/model_arrays.h"

#include <cstring>

#include "M/store/body_ops.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

using m3d::CurArr;
using m3d::ModelArr;
using m3d::PrimArr;

namespace {


// A zeroed record handed out for an index outside the array or without a model; refilled with zeros
// on every use so a write through an earlier scratch pointer never shows.
alignas(8) char gScratch[sizeof(ModelBody)];

// The one scratch buffer serves every kind because ModelBody, at 76 bytes, is the largest record
// handed out here; a larger new record type needs a larger buffer. Two failed fetches share it, so
// the second wipes what was written through the first.
char* Elem(BigArray* a, int32_t ind) {
  if (a == nullptr || ind < 1 || ind > a->count) {
    std::memset(gScratch, 0, sizeof gScratch);
    return gScratch;
  }
  return static_cast<char*>(GetBigArrElem(a, ind));
}

char* Prim(ModelArr kind, int32_t ind) { return Elem(PrimArr(kind), ind); }
char* Cur(ModelArr kind, int32_t ind) { return Elem(CurArr(kind), ind); }
// Zero for a missing array makes a loop over 1..count run no times.
int32_t Count(BigArray* a) { return a != nullptr ? a->count : 0; }

// The ceiling is tested before growing, so a refused append leaves the array as it was. The
// array's own element size decides how many bytes are read from rec. rec must not point into the
// same array, since growing it or fetching the new element may replace the block under that
// pointer.
int32_t Append(BigArray* a, const void* rec) {
  if (a == nullptr || a->count >= m3d::GetModelItemCeiling()) return kNilHandleCode;
  int32_t ind = 0;
  if (AddBigArrItems(a, 1, &ind) != 0) return kNilHandleCode;
  std::memcpy(GetBigArrElem(a, ind), rec, static_cast<size_t>(a->elemSize));
  return ind;
}

// With secondary set this is still the primary array when no working copy is in use, so such an
// append then lands in the model itself.
BigArray* Target(bool secondary, ModelArr kind) { return secondary ? CurArr(kind) : PrimArr(kind); }

}  // namespace

// The record type and the array kind must be changed together, as the cast hides a mismatch. The
// signature fits GetBodyProc, so this getter or its current-array twin can be passed as a
// callback.
ModelBody* GetBody(ModelBody** out, int32_t ind) {
  return *out = reinterpret_cast<ModelBody*>(Prim(m3d::kArrBody, ind));
}
ModelPgon* GetPgon(ModelPgon** out, int32_t ind) {
  return *out = reinterpret_cast<ModelPgon*>(Prim(m3d::kArrPgon, ind));
}
int32_t* GetPedg(int32_t** out, int32_t ind) { return *out = reinterpret_cast<int32_t*>(Prim(m3d::kArrPedg, ind)); }
ModelEdge* GetEdge(ModelEdge** out, int32_t ind) {
  return *out = reinterpret_cast<ModelEdge*>(Prim(m3d::kArrEdge, ind));
}
ModelVert* GetVert(ModelVert** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVert*>(Prim(m3d::kArrVert, ind));
}
ModelVect* GetVect(ModelVect** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVect*>(Prim(m3d::kArrVect, ind));
}

ModelBody* GetCurBody(ModelBody** out, int32_t ind) {
  return *out = reinterpret_cast<ModelBody*>(Cur(m3d::kArrBody, ind));
}
ModelPgon* GetCurPgon(ModelPgon** out, int32_t ind) {
  return *out = reinterpret_cast<ModelPgon*>(Cur(m3d::kArrPgon, ind));
}
int32_t* GetCurPedg(int32_t** out, int32_t ind) { return *out = reinterpret_cast<int32_t*>(Cur(m3d::kArrPedg, ind)); }
ModelEdge* GetCurEdge(ModelEdge** out, int32_t ind) {
  return *out = reinterpret_cast<ModelEdge*>(Cur(m3d::kArrEdge, ind));
}
ModelVert* GetCurVert(ModelVert** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVert*>(Cur(m3d::kArrVert, ind));
}
ModelVect* GetCurVect(ModelVect** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVect*>(Cur(m3d::kArrVect, ind));
}

ModelBext* GetBext(ModelBext** out, int32_t ind) {
  return *out = reinterpret_cast<ModelBext*>(Prim(m3d::kArrBext, ind));
}
ModelVoca* GetVoca(ModelVoca** out, int32_t ind) {
  return *out = reinterpret_cast<ModelVoca*>(Prim(m3d::kArrVoca, ind));
}
int32_t GetBextNum() { return Count(PrimArr(m3d::kArrBext)); }
int32_t GetVocaNum() { return Count(PrimArr(m3d::kArrVoca)); }

int32_t GetBodyNum() { return Count(PrimArr(m3d::kArrBody)); }
int32_t GetPgonNum() { return Count(PrimArr(m3d::kArrPgon)); }
int32_t GetPedgNum() { return Count(PrimArr(m3d::kArrPedg)); }
int32_t GetEdgeNum() { return Count(PrimArr(m3d::kArrEdge)); }
int32_t GetVertNum() { return Count(PrimArr(m3d::kArrVert)); }
int32_t GetVectNum() { return Count(PrimArr(m3d::kArrVect)); }
int32_t GetCurBodyNum() { return Count(CurArr(m3d::kArrBody)); }
int32_t GetCurPgonNum() { return Count(CurArr(m3d::kArrPgon)); }
int32_t GetCurPedgNum() { return Count(CurArr(m3d::kArrPedg)); }
int32_t GetCurEdgeNum() { return Count(CurArr(m3d::kArrEdge)); }
int32_t GetCurVertNum() { return Count(CurArr(m3d::kArrVert)); }
int32_t GetCurVectNum() { return Count(CurArr(m3d::kArrVect)); }

void ResetModel3D() { m3d::InitModelStore(nullptr, nullptr, true); }

void SetSecondaryArrays(bool on) {
  if (on) {
    m3d::BeginSecondary();
  } else {
    m3d::DisposeSecondary(false);
  }
}
bool HasSecondaryArrays() { return m3d::HasSecondary(); }

int32_t AddModelBody(bool secondary, const ModelBody* body) { return Append(Target(secondary, m3d::kArrBody), body); }
int32_t AddModelPgon(bool secondary, const ModelPgon* pgon) { return Append(Target(secondary, m3d::kArrPgon), pgon); }
int32_t AddModelPedg(bool secondary, int32_t value) { return Append(Target(secondary, m3d::kArrPedg), &value); }
int32_t AddModelEdge(bool secondary, const ModelEdge* edge) { return Append(Target(secondary, m3d::kArrEdge), edge); }
int32_t AddModelVert(bool secondary, double x, double y, double z) {
  ModelVert v{x, y, z};
  return Append(Target(secondary, m3d::kArrVert), &v);
}
int32_t AddModelVect(bool secondary, double x, double y, double z) {
  ModelVect v{x, y, z};
  return Append(Target(secondary, m3d::kArrVect), &v);
}

int32_t AddModelBext(const ModelBext* bext) { return Append(PrimArr(m3d::kArrBext), bext); }
int32_t AddCurBext(const ModelBext* bext) { return Append(Target(true, m3d::kArrBext), bext); }
// Voca has no secondary array, hence no flag to choose one.
int32_t AddModelVoca(const ModelVoca* voca) { return Append(PrimArr(m3d::kArrVoca), voca); }

namespace {

// Only the count drops. Records in other arrays that refer to the cut elements keep their numbers,
// so dependent arrays have to be cut to matching lengths by the caller.
int16_t CutBack(ModelArr kind, int32_t n) {
  BigArray* a = PrimArr(kind);
  if (a == nullptr || n < 0 || n > a->count) return kNilHandleCode;
  a->count = n;
  m3d::ForgetBodyIndexes();
  return 0;
}

}  // namespace

int16_t SetBodyNum(int32_t n) { return CutBack(m3d::kArrBody, n); }
int16_t SetBextNum(int32_t n) { return CutBack(m3d::kArrBext, n); }
int16_t SetVocaNum(int32_t n) { return CutBack(m3d::kArrVoca, n); }
int16_t SetPgonNum(int32_t n) { return CutBack(m3d::kArrPgon, n); }
int16_t SetPedgNum(int32_t n) { return CutBack(m3d::kArrPedg, n); }
int16_t SetEdgeNum(int32_t n) { return CutBack(m3d::kArrEdge, n); }
int16_t SetVertNum(int32_t n) { return CutBack(m3d::kArrVert, n); }
int16_t SetVectNum(int32_t n) { return CutBack(m3d::kArrVect, n); }

bool ModelHasRoom(int32_t bodies, int32_t pgons, int32_t pedgs, int32_t edges, int32_t verts, int32_t vects) {
  if (m3d::CurModel() == nullptr) return false;
  // The order must follow the ModelArr values from kArrBody to kArrVect, because the loop uses the
  // kind as the index here.
  const int32_t want[] = {bodies, pgons, pedgs, edges, verts, vects};
  const int32_t ceiling = m3d::GetModelItemCeiling();
  for (int k = m3d::kArrBody; k <= m3d::kArrVect; k++) {
    // Subtracting from the ceiling avoids the overflow that count + want could give. With a
    // ceiling of 1000 and 990 items, 10 more fit and 11 do not. If the ceiling was lowered below
    // the count, even a request for 0 fails.
    if (want[k] < 0 || want[k] > ceiling - PrimArr(static_cast<ModelArr>(k))->count) return false;
  }
  return true;
}

uint8_t GetModelStatus() { return m3d::CurModel() != nullptr ? m3d::CurModel()->status : 0; }
void SetModelStatus(uint8_t status) {
  if (m3d::CurModel() != nullptr) m3d::CurModel()->status = status;
}
int16_t GetModelFolderRef() { return m3d::CurModel() != nullptr ? m3d::CurModel()->folderRef : 0; }
void SetModelFolderRef(int16_t folderRef) {
  if (m3d::CurModel() != nullptr) m3d::CurModel()->folderRef = folderRef;
}

// For an edge with sides (-2, -2), polygon 4 gives (4, -2), a repeat of 4 changes nothing, polygon
// 7 gives (4, 7), and polygon 9 then only raises the result. Polygon 0 is valid, being a 0-based
// offset.
int32_t SetEdgePgons(int32_t pgon, int32_t edgeBase, int32_t count, const int32_t* entries,
                     GetEdgeProc getEdge) {
  if (pgon < 0 || count <= 0 || entries == nullptr) return kNilHandleCode;
  int32_t full = 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t e = entries[i];
    if (e == 0) continue;
    ModelEdge* edge;
    // Edge numbers are 1-based, so edgeBase is one less than the body's first edge: with edges
    // from 101 the base is 100, and entry -3 reaches edge 103.
    getEdge(&edge, edgeBase + (e < 0 ? -e : e));
    if (edge->pgon1 == -2) {
      edge->pgon1 = pgon;
    } else if (edge->pgon1 != pgon) {
      if (edge->pgon2 == -2) {
        edge->pgon2 = pgon;
      } else if (edge->pgon2 != pgon) {
        // Counted per entry, so a full edge listed twice adds 2.
        full++;
      }
    }
  }
  return full;
}

int32_t FindPgonOfEdge(int32_t edge, int32_t firstPgon, int32_t count, int32_t skip,
                       GetPgonProc getPgon, GetPedgProc getPedg, int32_t pedgBase) {
  int32_t want = edge < 0 ? -edge : edge;
  for (int32_t k = 0; k < count; k++) {
    // A skip of -1 leaves no polygon out.
    if (k == skip) continue;
    ModelPgon* pg;
    getPgon(&pg, firstPgon + k);
    int32_t first = pg->pedgFirst, last = pg->pedgLast;
    for (int32_t j = first; j <= last; j++) {
      int32_t* pe;
      // Offsets here are 0-based, so pedgBase is the body's first polygon edge itself: base 41
      // with offsets 0 to 3 reads 41 to 44.
      getPedg(&pe, pedgBase + j);
      int32_t v = *pe < 0 ? -*pe : *pe;
      // Zero entries end contours, so without the second test a search for edge 0 would match the
      // first contour end. The result is an offset; the caller adds firstPgon for the absolute
      // index.
      if (v == want && want != 0) return k;
    }
  }
  return -1;
}
