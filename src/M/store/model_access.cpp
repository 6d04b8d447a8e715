/*
 * Reads and walks the records of the model through two parallel sets of paged arrays, the primary
 * one and the current one, and steers how those arrays are paged. Small helpers taking an array or
 * a current flag do the work, and the public functions mostly fix which array and which set they
 * act on. Polygon edges lead by signed, body-relative numbers to edge records and from there to
 * vertex offsets. Callers declare a window and mode, may load it, fetch records, and then reset
 * the access. The render arrays at the end are made on demand and must exist before vectors can be
 * appended to them.
 */
#include "M/store/model_access.h"

#include <cstring>

#include "M/store/model_store.h"
#include "base/fail_code.h"

namespace m3d {

namespace {


// Shared by the primary and the current lookups, so the count covers both sets.
int32_t gZeroNormals = 0;

// The result is null when the chosen set has no such array; callers test for that before touching
// it.
BigArray* Arr(ModelArr kind, bool current) { return current ? CurArr(kind) : PrimArr(kind); }

void Hint(BigArray* a, int32_t from, int32_t to, int16_t mode) {
  if (a != nullptr) SetBigArrRange(a, from, to, mode);
}

// Gives the last index of a body-parallel window. The body mark replaces the count only when the
// caller asks for it and slot 12 or slot 15 is present. A null array gives 0, which Hint then
// never uses because it drops null arrays too.
int32_t MarkOrCount(BigArray* a, bool useMark) {
  if (a == nullptr) return 0;
  if (useMark && (IsSlotPresent(12) || IsSlotPresent(15))) return GetBodyMark();
  return a->count;
}

// The size of ivect selects the vector, counted from 1 within the body, and its sign selects the
// direction. With vectFirst 101, ivect -3 reads vector 103 and returns it negated.
void Normal(bool current, int32_t vectFirst, int32_t ivect, double* x, double* y, double* z) {
  if (ivect == 0) {
    // 0 names no vector: the vector before the body's range would be read.
    gZeroNormals++;
    *x = 0;
    *y = 0;
    *z = 1;
    return;
  }
  ModelVect* v;
  // The -1 is there because both vectFirst and the local number start at 1: local number 1 is
  // vectFirst itself.
  const int32_t ind = vectFirst + (ivect < 0 ? -ivect : ivect) - 1;
  current ? GetCurVect(&v, ind) : GetVect(&v, ind);
  const double s = ivect < 0 ? -1.0 : 1.0;
  *x = s * v->x;
  *y = s * v->y;
  *z = s * v->z;
}

// Returns the record by value, so callers hold no element pointer across later fetches.
ModelEdge EdgeAt(bool current, int32_t ind) {
  ModelEdge* e;
  current ? GetCurEdge(&e, ind) : GetEdge(&e, ind);
  return *e;
}

// Resolves a signed local edge number to its end points in the direction of travel. With edgeFirst
// 51, value -4 means edge 54 walked backwards, so start is its v2 and end its v1. On failure start
// and end are left unwritten, so the result must be checked before they are used.
int16_t EdgeVerts(bool current, int32_t edgeFirst, int32_t edgeLast, int32_t value, int32_t* start, int32_t* end) {
  if (value == 0) return kFail;
  const int32_t ind = edgeFirst + (value < 0 ? -value : value) - 1;
  // Only the upper end is tested; the lower end follows from edgeFirst, since the local number is
  // at least 1 here.
  if (ind > edgeLast) return kFail;
  const ModelEdge e = EdgeAt(current, ind);
  *start = value > 0 ? e.v1 : e.v2;
  *end = value > 0 ? e.v2 : e.v1;
  return 0;
}

// Takes the index of a polygon edge entry, not its value. Two negative answers must be told apart:
// -1 is a separator between contours, kFail an edge beyond edgeLast. Any other answer is an offset
// still relative to the body's first vertex.
int32_t PedgVert(bool current, int32_t edgeFirst, int32_t edgeLast, int32_t pedgIndex) {
  int32_t* pe;
  current ? GetCurPedg(&pe, pedgIndex) : GetPedg(&pe, pedgIndex);
  const int32_t v = *pe;
  if (v == 0) return -1;
  int32_t s, e;
  if (EdgeVerts(current, edgeFirst, edgeLast, v, &s, &e) != 0) return kFail;
  return s;
}

// Joins two consecutive polygon edges into three absolute vertex indices. If A runs 4 to 7 and B
// runs 7 to 9, vertFirst 100 gives 104, 107 and 109. Edges that don't meet end to start give kFail
// and leave p, q and r unwritten.
int16_t Corner(bool current, int32_t edgeFirst, int32_t pedgA, int32_t pedgB, int32_t vertFirst, int32_t* p,
               int32_t* q, int32_t* r) {
  // Zero is the one value EdgeVerts can refuse when edgeLast is INT32_MAX, so with this test done
  // its two results below need no check.
  if (pedgA == 0 || pedgB == 0) return kFail;
  int32_t a0, a1, b0, b1;
  EdgeVerts(current, edgeFirst, INT32_MAX, pedgA, &a0, &a1);
  EdgeVerts(current, edgeFirst, INT32_MAX, pedgB, &b0, &b1);
  if (b0 != a1) return kFail;
  *p = a0 + vertFirst;
  *q = a1 + vertFirst;
  *r = b1 + vertFirst;
  return 0;
}

}  // namespace

// Valid indices are 1 to count; the bound is tested here before the element is fetched.
ModelBext* GetCurBext(ModelBext** out, int32_t ind) {
  BigArray* a = CurArr(kArrBext);
  if (a == nullptr || ind < 1 || ind > a->count) {
    // The scratch record of the plain getters: GetBext past the count gives it.
    return GetBext(out, 0);
  }
  return *out = static_cast<ModelBext*>(GetBigArrElem(a, ind));
}

void GetPgonNormal(int32_t vectFirst, int32_t ivect, double* x, double* y, double* z) {
  Normal(false, vectFirst, ivect, x, y, z);
}
void GetCurPgonNormal(int32_t vectFirst, int32_t ivect, double* x, double* y, double* z) {
  Normal(true, vectFirst, ivect, x, y, z);
}
int32_t GetZeroNormalReports() { return gZeroNormals; }

int32_t GetPedgVert(int32_t edgeFirst, int32_t edgeLast, int32_t pedgIndex) {
  return PedgVert(false, edgeFirst, edgeLast, pedgIndex);
}
int32_t GetCurPedgVert(int32_t edgeFirst, int32_t edgeLast, int32_t pedgIndex) {
  return PedgVert(true, edgeFirst, edgeLast, pedgIndex);
}

// Takes the entry's value rather than its index, and has no upper edge limit. A separator
// therefore gives kFail here, not the -1 that GetPedgVert gives.
int32_t GetPedgEdgeStart(int32_t edgeFirst, int32_t pedgValue) {
  int32_t s, e;
  if (EdgeVerts(false, edgeFirst, INT32_MAX, pedgValue, &s, &e) != 0) return kFail;
  return s;
}

int16_t GetPedgEdgeVerts(int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue, int32_t* start, int32_t* end) {
  return EdgeVerts(false, edgeFirst, edgeLast, pedgValue, start, end);
}
int16_t GetCurPedgEdgeVerts(int32_t edgeFirst, int32_t edgeLast, int32_t pedgValue, int32_t* start, int32_t* end) {
  return EdgeVerts(true, edgeFirst, edgeLast, pedgValue, start, end);
}

int16_t GetPedgCorner(int32_t edgeFirst, int32_t pedgA, int32_t pedgB, int32_t vertFirst, int32_t* p, int32_t* q,
                      int32_t* r) {
  return Corner(false, edgeFirst, pedgA, pedgB, vertFirst, p, q, r);
}
int16_t GetCurPedgCorner(int32_t edgeFirst, int32_t pedgA, int32_t pedgB, int32_t vertFirst, int32_t* p, int32_t* q,
                         int32_t* r) {
  return Corner(true, edgeFirst, pedgA, pedgB, vertFirst, p, q, r);
}

// ---- Access hints ----

void SetBodyAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrBody), from, to, mode); }
// These calls address the primary arrays; the SetCur...Range ones below do the same for the
// current set. Bounds are passed on as given.
void SetPgonAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrPgon), from, to, mode); }
void SetPedgAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrPedg), from, to, mode); }
void SetEdgeAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrEdge), from, to, mode); }
void SetVertAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrVert), from, to, mode); }
void SetVectAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrVect), from, to, mode); }
void SetBextAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrBext), from, to, mode); }
void SetVocaAccess(int32_t from, int32_t to, int16_t mode) { Hint(PrimArr(kArrVoca), from, to, mode); }
void SetCurBodyRange(int32_t from, int32_t to, int16_t mode) { Hint(CurArr(kArrBody), from, to, mode); }
void SetCurPgonRange(int32_t from, int32_t to, int16_t mode) { Hint(CurArr(kArrPgon), from, to, mode); }
void SetCurPedgRange(int32_t from, int32_t to, int16_t mode) { Hint(CurArr(kArrPedg), from, to, mode); }
void SetCurEdgeRange(int32_t from, int32_t to, int16_t mode) { Hint(CurArr(kArrEdge), from, to, mode); }
void SetCurVertRange(int32_t from, int32_t to, int16_t mode) { Hint(CurArr(kArrVert), from, to, mode); }
void SetCurVectRange(int32_t from, int32_t to, int16_t mode) { Hint(CurArr(kArrVect), from, to, mode); }

// The mark or count is read at the time of the call, so the window must be set again after bodies
// are added.
void SetBodyAccessToMark(int32_t from, int16_t mode, bool useMark) {
  Hint(PrimArr(kArrBody), from, MarkOrCount(PrimArr(kArrBody), useMark), mode);
}
void SetCurBodyAccess(int32_t from, int16_t mode, bool useMark) {
  Hint(CurArr(kArrBody), from, MarkOrCount(CurArr(kArrBody), useMark), mode);
}
void SetBextAccessToMark(int32_t from, int16_t mode, bool useMark) {
  Hint(PrimArr(kArrBext), from, MarkOrCount(PrimArr(kArrBext), useMark), mode);
}
void SetCurBextAccessToMark(int32_t from, int16_t mode, bool useMark) {
  Hint(CurArr(kArrBext), from, MarkOrCount(CurArr(kArrBext), useMark), mode);
}
void SetVocaAccessToMark(int32_t from, int16_t mode, bool useMark) {
  Hint(PrimArr(kArrVoca), from, MarkOrCount(PrimArr(kArrVoca), useMark), mode);
}

namespace {
// The end is the count at this moment; records appended later lie outside the window.
void ToEnd(BigArray* a, int32_t from, int16_t mode) {
  if (a != nullptr) SetBigArrRange(a, from, a->count, mode);
}
}  // namespace

void SetPgonAccessToEnd(int32_t from, int16_t mode) { ToEnd(PrimArr(kArrPgon), from, mode); }
void SetCurPgonAccessToEnd(int32_t from, int16_t mode) { ToEnd(CurArr(kArrPgon), from, mode); }
void SetCurPedgAccessToEnd(int32_t from, int16_t mode) { ToEnd(CurArr(kArrPedg), from, mode); }
void SetEdgeAccessToEnd(int32_t from, int16_t mode) { ToEnd(PrimArr(kArrEdge), from, mode); }
void SetCurEdgeAccessToEnd(int32_t from, int16_t mode) { ToEnd(CurArr(kArrEdge), from, mode); }
void SetVertAccessToEnd(int32_t from, int16_t mode) { ToEnd(PrimArr(kArrVert), from, mode); }
void SetCurVertAccessToEnd(int32_t from, int16_t mode) { ToEnd(CurArr(kArrVert), from, mode); }
void SetCurVectAccessToEnd(int32_t from, int16_t mode) { ToEnd(CurArr(kArrVect), from, mode); }

void SetBodyCtxAccess(const BodyCtx* ctx) {
  const BodyRange* r[5] = {&ctx->pgon, &ctx->pedg, &ctx->edge, &ctx->vert, &ctx->vect};
  const ModelArr k[5] = {kArrPgon, kArrPedg, kArrEdge, kArrVert, kArrVect};
  for (int i = 0; i < 5; i++) {
    // A range whose first index is not above 0 is skipped, which leaves that array's earlier
    // window in force.
    if (r[i]->first > 0) Hint(PrimArr(k[i]), r[i]->first, r[i]->last, kBigArrRead);
  }
}

// The window starts one past the last record. With 10 bodies it covers 11 to 31, which is 21
// places. Call it again once appends have moved the count past the window.
void PrepareModelAppend() {
  // Indexed directly by the array kind, so the kinds from kArrBody to kArrVect must stay within 0
  // to 5, and a reordering there needs the same reordering here.
  const int32_t ahead[6] = {21, 601, 2401, 1201, 1201, 401};
  for (int k = kArrBody; k <= kArrVect; k++) {
    BigArray* a = PrimArr(static_cast<ModelArr>(k));
    if (a != nullptr) SetBigArrRange(a, a->count + 1, a->count + ahead[k], kBigArrReadWrite);
  }
}

// A missing array counts as loaded and gives 0.
int16_t LoadArrRange(ModelArr kind, bool current) {
  BigArray* a = Arr(kind, current);
  return a != nullptr ? LoadBigArrRange(a) : 0;
}

int16_t ResetArrAccess(ModelArr kind, bool current) {
  BigArray* a = Arr(kind, current);
  if (a == nullptr) return 0;
  // The range is cleared with the read-write mode, so that a writer that fetches without a hint
  // still has its changes written back.
  SetBigArrRange(a, -1, -2, kBigArrReadWrite);
  return FlushBigArrFile(a, true);
}

// Fixed-argument forms of LoadArrRange and ResetArrAccess, with plain signatures that can serve as
// callbacks.
int16_t LoadBodyRange() { return LoadArrRange(kArrBody, false); }
int16_t LoadCurBodyRange() { return LoadArrRange(kArrBody, true); }
int16_t LoadPgonRange() { return LoadArrRange(kArrPgon, false); }
int16_t LoadCurPgonRange() { return LoadArrRange(kArrPgon, true); }
int16_t LoadPedgRange() { return LoadArrRange(kArrPedg, false); }
int16_t LoadCurPedgRange() { return LoadArrRange(kArrPedg, true); }
int16_t LoadEdgeRange() { return LoadArrRange(kArrEdge, false); }
int16_t LoadCurEdgeRange() { return LoadArrRange(kArrEdge, true); }
int16_t LoadVertRange() { return LoadArrRange(kArrVert, false); }
int16_t LoadCurVertRange() { return LoadArrRange(kArrVert, true); }
int16_t LoadVectRange() { return LoadArrRange(kArrVect, false); }
int16_t LoadCurVectRange() { return LoadArrRange(kArrVect, true); }
int16_t ResetBodyAccess() { return ResetArrAccess(kArrBody, false); }
int16_t ResetCurBodyAccess() { return ResetArrAccess(kArrBody, true); }
int16_t ResetBextAccess() { return ResetArrAccess(kArrBext, false); }
int16_t ResetCurBextAccess() { return ResetArrAccess(kArrBext, true); }
int16_t ResetVocaAccess() { return ResetArrAccess(kArrVoca, false); }
int16_t ResetPgonAccess() { return ResetArrAccess(kArrPgon, false); }
int16_t ResetCurPgonAccess() { return ResetArrAccess(kArrPgon, true); }
int16_t ResetPedgAccess() { return ResetArrAccess(kArrPedg, false); }
int16_t ResetCurPedgAccess() { return ResetArrAccess(kArrPedg, true); }
int16_t ResetEdgeAccess() { return ResetArrAccess(kArrEdge, false); }
int16_t ResetCurEdgeAccess() { return ResetArrAccess(kArrEdge, true); }
int16_t ResetVertAccess() { return ResetArrAccess(kArrVert, false); }
int16_t ResetVectAccess() { return ResetArrAccess(kArrVect, false); }
int16_t ResetCurVectAccess() { return ResetArrAccess(kArrVect, true); }

// ---- Access-mode words ----

void SetArrMode(ModelArr kind, bool current, int16_t mode) {
  BigArray* a = Arr(kind, current);
  // Changes the mode word alone and keeps the window. A mode outside kBigArrRead to
  // kBigArrReadWrite is ignored without notice.
  if (a != nullptr && mode >= kBigArrRead && mode <= kBigArrReadWrite) a->accMode = mode;
}

void SetBodyMode(int16_t mode) { SetArrMode(kArrBody, false, mode); }
void SetCurBodyMode(int16_t mode) { SetArrMode(kArrBody, true, mode); }
void SetPgonMode(int16_t mode) { SetArrMode(kArrPgon, false, mode); }
void SetCurPgonMode(int16_t mode) { SetArrMode(kArrPgon, true, mode); }
void SetPedgMode(int16_t mode) { SetArrMode(kArrPedg, false, mode); }
void SetEdgeMode(int16_t mode) { SetArrMode(kArrEdge, false, mode); }
void SetVertMode(int16_t mode) { SetArrMode(kArrVert, false, mode); }
void SetVectMode(int16_t mode) { SetArrMode(kArrVect, false, mode); }
void SetBextMode(int16_t mode) { SetArrMode(kArrBext, false, mode); }
void SetCurBextMode(int16_t mode) { SetArrMode(kArrBext, true, mode); }

// Covers the primary arrays only; the current set keeps its modes.
void SetModelModes(int16_t mode) {
  for (int k = 0; k < kPrimaryArrs; k++) SetArrMode(static_cast<ModelArr>(k), false, mode);
}

// Touches no array and hands the mode back unchanged.
int16_t NoAccessMode(int16_t mode) { return mode; }

namespace {
// The edge array's mode before SetArrayAccessMode(3); 0 none remembered.
int16_t gEdgeModeBefore = 0;
}  // namespace

// Calls come in pairs, with the same model current for both, since a single remembered mode serves
// the whole program.
void SetArrayAccessMode(int16_t mode) {
  BigArray* a = Arr(kArrEdge, false);
  if (a == nullptr) return;
  if (mode == kBigArrReadWrite) {
    // Only the first of several read-write calls remembers. From mode 2, the calls 3, 3, 1 end in
    // mode 2 again; without this test the second call would remember 3.
    if (gEdgeModeBefore == 0) gEdgeModeBefore = a->accMode;
    SetArrMode(kArrEdge, false, kBigArrReadWrite);
    return;
  }
  SetArrMode(kArrEdge, false, gEdgeModeBefore != 0 ? gEdgeModeBefore : mode);
  // Forgetting the mode lets the next read-write call remember afresh.
  gEdgeModeBefore = 0;
}

// ---- Arrays made on demand ----

namespace {

// An element size of 0 marks an array that does not exist, so a zeroed descriptor is the "not
// made" state.
bool Made(const BigArray& a) { return a.elemSize != 0; }

// Zeroing after disposal returns the descriptor to the "not made" state, so a repeated call does
// nothing more.
void DisposeR(BigArray* a) {
  if (Made(*a)) DisposeBigArr(a);
  std::memset(a, 0, sizeof *a);
}

// The zeroed record a bad index answers (never a nil pointer).
template <typename T>
T* Scratch() {
  // There is one record per type, wiped at each call: what a caller writes into it is lost, and
  // two failed fetches of one type share the same address.
  static T rec;
  std::memset(&rec, 0, sizeof rec);
  return &rec;
}

}  // namespace

void DisposeRArrays() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  DisposeR(&m->rBody);
  DisposeR(&m->rVect);
}

// Any earlier render arrays, including their vectors, are discarded first, so pointers and indices
// into them end here.
int16_t InitRBody(bool all) {
  Model3D* m = CurModel();
  if (m == nullptr) return kFail;
  DisposeRArrays();
  const int32_t n = all ? GetBodyNum() : 1;
  int32_t first = 0;
  // The records are added only if the arrays could be made; a failure of either step leads to the
  // disposal below.
  bool ok = NewRenderArrays(n) == 0 && AddBigArrItems(&m->rBody, n, &first) == 0;
  if (ok) {
    SetBigArrRange(&m->rBody, 1, n, kBigArrReadWrite);
    // With last below first, a loop from first to last runs zero times until a real range is
    // stored.
    for (int32_t i = 1; i <= n; i++) *static_cast<RBodyRec*>(GetBigArrElem(&m->rBody, i)) = RBodyRec{0, -1};
    SetBigArrRange(&m->rBody, -1, -2, kBigArrReadWrite);
  }
  // Both arrays go even if only the adding failed, so that Made is never true for a half-finished
  // pair.
  if (!ok) DisposeRArrays();
  return ok ? 0 : kFail;
}

// The scratch answer reads (0, 0), unlike the (0, -1) of a record that was made but not yet
// filled.
RBodyRec* GetRBody(RBodyRec** out, int32_t ind) {
  Model3D* m = CurModel();
  const bool good = m != nullptr && Made(m->rBody) && ind >= 1 && ind <= m->rBody.count;
  *out = good ? static_cast<RBodyRec*>(GetBigArrElem(&m->rBody, ind)) : Scratch<RBodyRec>();
  return *out;
}

ModelVect* GetRVect(ModelVect** out, int32_t ind) {
  Model3D* m = CurModel();
  const bool good = m != nullptr && Made(m->rVect) && ind >= 1 && ind <= m->rVect.count;
  *out = good ? static_cast<ModelVect*>(GetBigArrElem(&m->rVect, ind)) : Scratch<ModelVect>();
  return *out;
}

int32_t GetRVectNum() {
  Model3D* m = CurModel();
  return m != nullptr && Made(m->rVect) ? m->rVect.count : 0;
}

// The new records have consecutive indices, from the returned one to that plus n - 1.
int32_t AddRVects(bool keep, int32_t n) {
  Model3D* m = CurModel();
  // Comparing n with the room left avoids adding n to the count, which could overflow. If the
  // ceiling were 1000 with 900 vectors held, keep would allow 100 more and emptying 1000. A
  // refusal here comes before the count is cleared, so the held vectors remain.
  if (m == nullptr || !Made(m->rVect) || n < 0 || n > GetModelItemCeiling() - (keep ? m->rVect.count : 0)) {
    return kFail;
  }
  if (!keep) m->rVect.count = 0;
  // This value stands when n is 0, because nothing is added then: with 5 vectors kept, the answer
  // is 6.
  int32_t first = m->rVect.count + 1;
  if (n > 0 && AddBigArrItems(&m->rVect, n, &first) != 0) return kFail;
  const ModelVect zero{};
  SetBigArrRange(&m->rVect, first, first + n - 1, kBigArrReadWrite);
  // Each record is cleared explicitly, so the result doesn't depend on values left by vectors that
  // used the same places before the emptying.
  for (int32_t i = first; i < first + n; i++) *static_cast<ModelVect*>(GetBigArrElem(&m->rVect, i)) = zero;
  SetBigArrRange(&m->rVect, -1, -2, kBigArrReadWrite);
  return first;
}

// The pointer leads into the model record itself, so it must not be kept once that model is gone.
DynArr* GetColourList() {
  Model3D* m = CurModel();
  return m != nullptr ? &m->colours : nullptr;
}

tb::Handle* GetPaletteRef() {
  Model3D* m = CurModel();
  return m != nullptr ? &m->palette : nullptr;
}

}  // namespace m3d
