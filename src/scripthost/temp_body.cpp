/*
 * Collects one body's vertices, vectors, edges, polygon-edge entries and polygons in five growing
 * arrays shared through file-level state. BeginTempBody has to succeed before anything is added,
 * and EndTempBody releases the arrays. Each append also widens the matching range in the caller's
 * BodyBuildState, which turns absolute array indexes into body-relative numbers. StoreTempBody
 * finally condenses that state into the single body record that GetTempBodyRec returns.
 */
#include "scripthost/temp_body.h"

#include <cmath>
#include <cstring>

#include "base/dyn_arrays.h"
#include "base/fail_code.h"

namespace {

enum { kPgon, kPedg, kEdge, kVert, kVect, kKinds };
DynArr gArr[kKinds];
TempBodyRec gBody{};

// Shared by all kinds and zeroed again on each bad index, so a value written here does not last.
alignas(8) char gScratch[sizeof(ModelPgon)];

template <class T>
T* Elem(int kind, int32_t ind) {
  const DynArr& a = gArr[kind];
  if (ind < 1 || ind > a.count || a.hdl == nullptr) {
    std::memset(gScratch, 0, sizeof gScratch);
    return reinterpret_cast<T*>(gScratch);
  }
  return reinterpret_cast<T*>(DynArrItemPtr(&a, ind));
}

template <class T>
int32_t Append(int kind, T v) {
  const int32_t i = NewDynArrItem(&gArr[kind]);
  if (i < 0) return kFail;
  *Elem<T>(kind, i) = v;
  return i;
}

// Indexes start at 1, so a first of 0 can mark a range that is still empty.
void Extend(int32_t* first, int32_t* last, int32_t ind) {
  if (*first == 0) *first = ind;
  *last = ind;
}

int32_t Fail(BodyBuildState* st) {
  st->status |= kBodyAddFailed;
  return kFail;
}

}  // namespace

int16_t BeginTempBody() {
  const int32_t steps[kKinds] = {600, 2400, 1200, 1200, 400};
  const int32_t sizes[kKinds] = {sizeof(ModelPgon), sizeof(int32_t), sizeof(ModelEdge), sizeof(ModelVert),
                                 sizeof(ModelVect)};
  for (int k = 0; k < kKinds; k++) {
    // A failure part way frees all five arrays, so FreeDynArr must also accept one this loop has
    // not reached.
    if (InitDynArr(&gArr[k], steps[k], sizes[k]) != 0) {
      EndTempBody();
      return kFail;
    }
  }
  gBody = TempBodyRec{};
  return 0;
}

// gBody is left alone, so the stored record can still be read after the release.
void EndTempBody() {
  for (DynArr& a : gArr) FreeDynArr(&a);
}

int32_t AddTempVert(BodyBuildState* st, double x, double y, double z) {
  const int32_t i = Append(kVert, ModelVert{x, y, z});
  if (i < 0) return Fail(st);
  Extend(&st->vertFirst, &st->vertLast, i);
  return i - st->vertFirst;
}

int32_t AddTempVect(BodyBuildState* st, double x, double y, double z) {
  const double q = x * x + y * y + z * z;
  // The negated test refuses NaN as well as vectors that are too short to have a direction.
  if (!(q >= 0.00001)) return Fail(st);
  // Nearly unit vectors are kept unchanged; (0, 0, 2) has q = 4 and is stored as (0, 0, 1).
  if (q < 0.99999 || q > 1.00001) {
    const double l = std::sqrt(q);
    x /= l;
    y /= l;
    z /= l;
  }
  const int32_t i = Append(kVect, ModelVect{x, y, z});
  if (i < 0) return Fail(st);
  Extend(&st->vectFirst, &st->vectLast, i);
  return i - st->vectFirst;
}

int32_t AddTempEdge(int16_t pen, int32_t vertA, int32_t vertB, int32_t pgonA, int32_t pgonB, uint16_t status,
                    BodyBuildState* st) {
  if (vertA < 0 || vertB < 0) return kFail;
  const int32_t i = Append(kEdge, ModelEdge{status, pen, vertA, vertB, pgonA, pgonB});
  if (i < 0) return Fail(st);
  Extend(&st->edgeFirst, &st->edgeLast, i);
  return i - st->edgeFirst;
}

int32_t AddTempPgonRefs(int16_t material, int32_t word1, int32_t word2, int32_t vect, int32_t n, const int32_t* refs,
                        uint16_t status, BodyBuildState* st) {
  if (n < 0 || (n > 0 && refs == nullptr)) return Fail(st);
  // Taken before the loop, because appending the entries moves the count.
  const int32_t firstPedg = gArr[kPedg].count + 1;
  for (int32_t k = 0; k < n; k++) {
    const int32_t i = Append(kPedg, refs[k]);
    if (i < 0) return Fail(st);
    Extend(&st->pedgFirst, &st->pedgLast, i);
  }
  // With pedgFirst 11 and 14 entries stored, four new refs start at 15 and give the polygon the
  // range 4..7. If the body has no entries and n is 0, the range becomes 0..-1.
  const int32_t base = st->pedgFirst == 0 ? firstPedg : st->pedgFirst;
  ModelPgon pg{};
  pg.status = status;
  pg.iumat = material;
  pg.irtxt = word1;
  pg.ivect = vect;
  pg.pedgFirst = firstPedg - base;
  pg.pedgLast = pg.pedgFirst + n - 1;
  pg.gpgonId = word2;
  const int32_t i = Append(kPgon, pg);
  if (i < 0) return Fail(st);
  Extend(&st->pgonFirst, &st->pgonLast, i);
  return i - st->pgonFirst;
}

// These getters take absolute indexes: number 3 from AddTempVert with vertFirst 1 is read at index
// 4.
ModelPgon* GetTempPgon(ModelPgon** out, int32_t ind) { return *out = Elem<ModelPgon>(kPgon, ind); }
int32_t* GetTempPedg(int32_t** out, int32_t ind) { return *out = Elem<int32_t>(kPedg, ind); }
ModelEdge* GetTempEdge(ModelEdge** out, int32_t ind) { return *out = Elem<ModelEdge>(kEdge, ind); }
ModelVert* GetTempVert(ModelVert** out, int32_t ind) { return *out = Elem<ModelVert>(kVert, ind); }
ModelVect* GetTempVect(ModelVect** out, int32_t ind) { return *out = Elem<ModelVect>(kVect, ind); }

void StoreTempBody(const BodyBuildState* st) {
  TempBodyRec b{};
  b.status = static_cast<uint16_t>(st->status & ~0x3000);
  b.type = st->bodyType;
  b.pen = st->bodyPen;
  b.material = st->bodyMat;
  const int32_t* ranges[5][2] = {{&st->pgonFirst, &st->pgonLast}, {&st->pedgFirst, &st->pedgLast},
                                 {&st->edgeFirst, &st->edgeLast}, {&st->vertFirst, &st->vertLast},
                                 {&st->vectFirst, &st->vectLast}};
  int32_t* out[5][2] = {{&b.pgonFirst, &b.pgonLast}, {&b.pedgFirst, &b.pedgLast}, {&b.edgeFirst, &b.edgeLast},
                        {&b.vertFirst, &b.vertLast}, {&b.vectFirst, &b.vectLast}};
  for (int k = 0; k < 5; k++) {
    // An empty range becomes 1..0, so a loop from first to last runs zero times.
    const bool empty = *ranges[k][0] == 0;
    *out[k][0] = empty ? 1 : *ranges[k][0];
    *out[k][1] = empty ? 0 : *ranges[k][1];
  }
  b.coorKind = st->coorKind;
  std::memcpy(b.coorRef, st->coorRef, sizeof b.coorRef);
  gBody = b;
}

TempBodyRec GetTempBodyRec() { return gBody; }
