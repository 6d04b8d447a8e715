/*
 * Builds bodies at the tail of the current model's primary arrays. A BodyCtx set up by InitBodyCtx
 * collects the array ranges while the AddPrim functions append vertices, vectors, edges and
 * polygons and answer with offsets inside the body; StoreBody then writes the body, extent and
 * attribute records from it. A body whose polygons and edges repeat those of the remembered body
 * gives up its own copies and points at the earlier ones, so the running totals and the remembered
 * body must follow what happens to the arrays. A failed append marks the ctx, and StoreBody
 * refuses a marked one. Array indices count from 1, and an empty range is 0, -1.
 */
#include "M/store/body_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/body_ops.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

namespace m3d {

namespace {

// Two coordinates closer than this count as equal when CalcBodyBox looks for box corners.
constexpr double kBoxTol = 0.00001;

// 0 builds edges without polygons: ReserveModelSpace asks for no polygons, polygon edges or
// vectors, and AddModelEdgeRaw writes -1 for both polygons. 1 makes StoreBody set kBodyMode1. The
// initial 2 does neither.
int16_t gBuildMode = 2;
// Copied into each attribute record that StoreBody, AddBodyAttrs and AddBodyAttrsN append, so a
// change affects later records and not stored ones.
ModelVoca gAttrs{};
int16_t gToggle = 0;

// The previous stored body, for sharing, and the running totals that become gpgon, gpedg, gedge.
int32_t gPrevIndex = 0;
BodyCtx gPrev{};
int32_t gSumPgon = 0, gSumPedg = 0, gSumEdge = 0;

// The values of the previous ReadBodyAttrs call.
struct AttrValues {
  int16_t attrWord, elemType, story, source;
  int32_t valueA, valueB, elemKey;
  bool operator==(const AttrValues&) const = default;
};
// Shared by ReadBodyAttrs and GetBodyAttrs, so two interleaved walks over the records disturb each
// other's changed result.
AttrValues gLastRead{};

BigArray* Prim(ModelArr k) { return PrimArr(k); }

// T must be the record type that array k holds, as the cast checks nothing; ind counts from 1.
template <typename T>
T* ElemOf(ModelArr k, int32_t ind) {
  return static_cast<T*>(GetBigArrElem(Prim(k), ind));
}

// Only the end moves once the range has begun, so a body's items must be appended without another
// body's items in between.
void Widen(BodyRange* r, int32_t ind) {
  if (r->first <= 0) r->first = ind;
  r->last = ind;
}

// The mark stays in the ctx, so a builder may go on after a failed append and still have the body
// refused by StoreBody.
int32_t Fail(BodyCtx* ctx) {
  ctx->status |= kCtxFailed;
  return kFail;
}

// Copies elemSize bytes, so rec must point to a whole record of array k. The answer is the new
// item's index from 1, or kFail when the array is missing, is at the item ceiling or cannot grow.
int32_t Append(ModelArr k, const void* rec) {
  BigArray* a = Prim(k);
  if (a == nullptr || a->count >= GetModelItemCeiling()) return kFail;
  int32_t ind = 0;
  if (AddBigArrItems(a, 1, &ind) != 0) return kFail;
  std::memcpy(GetBigArrElem(a, ind), rec, static_cast<size_t>(a->elemSize));
  return ind;
}

bool AttrsReadable() { return CurModel() != nullptr && IsSlotPresent(17); }

// Counts reservations refused by the ceiling check in Reserve; single appends refused at the
// ceiling are not counted.
int32_t gCeilingRefusals = 0;

void ReportTooLarge() { ++gCeilingRefusals; }

// Cuts array k back to n items and gives it room for n plus one grow step.
void CutTo(ModelArr k, int32_t n, int32_t step) {
  BigArray* a = Prim(k);
  // Only ever shortens: a length above the present count is ignored, so a stale range cannot bring
  // uninitialised items into the array.
  if (a == nullptr || n < 0 || n > a->count) return;
  SetBigArrSize(a, n, n + step);
  ForgetBodyIndexes();
}

}  // namespace

// Both ends belong to the range: 3..5 counts 3, while 0, -1 or a last before first counts 0.
int32_t RangeCount(const BodyRange& r) { return r.first > 0 && r.last >= r.first ? r.last - r.first + 1 : 0; }

// ---- The current attribute set ----

void SetBodyAttrs(int16_t source, int16_t attrWord, int16_t story, int16_t elemType, int32_t valueA, int32_t valueB,
                  int32_t elemKey) {
  gAttrs = ModelVoca{0, source, attrWord, elemType, story, 0, elemKey, valueA, valueB};
}

int32_t GetBodyElemKey() { return gAttrs.elemKey; }

// Answers kFail without touching the outputs or the remembered values when the index is outside 1
// .. GetVocaNum(). Record 1 reports a change whatever was read before, so a walk that begins there
// starts a new run even after an earlier walk ended on equal values.
int16_t ReadBodyAttrs(int32_t index, int16_t* attrWord, int16_t* elemType, int16_t* story, int16_t* source,
                      int32_t* valueA, int32_t* valueB, int32_t* elemKey, bool* changed) {
  if (!AttrsReadable() || index < 1 || index > GetVocaNum()) return kFail;
  const ModelVoca v = *ElemOf<ModelVoca>(kArrVoca, index);
  const AttrValues now{v.attrWord, v.elemType, v.story, v.source, v.valueA, v.valueB, v.elemKey};
  *changed = index == 1 || !(now == gLastRead);
  gLastRead = now;
  *attrWord = v.attrWord;
  *elemType = v.elemType;
  *story = v.story;
  *source = v.source;
  *valueA = v.valueA;
  *valueB = v.valueB;
  *elemKey = v.elemKey;
  return 0;
}

int16_t GetBodyAttrs(int32_t index, int16_t* attrWord, int16_t* elemType, int16_t* story, int32_t* valueA,
                     int32_t* valueB, int32_t* elemKey, bool* changed) {
  // The source is dropped here but still takes part in the comparison, so changed can be true
  // although every returned value equals the previous one.
  int16_t source = 0;
  return ReadBodyAttrs(index, attrWord, elemType, story, &source, valueA, valueB, elemKey, changed);
}

int16_t GetBodyElem(int32_t index, int16_t* elemType, int32_t* elemKey) {
  if (!AttrsReadable() || index < 1 || index > GetVocaNum()) return kFail;
  const ModelVoca v = *ElemOf<ModelVoca>(kArrVoca, index);
  *elemType = v.elemType;
  *elemKey = v.elemKey;
  return 0;
}

int16_t SetBodyAttrValues(int32_t index, int32_t valueA, int32_t valueB) {
  if (!AttrsReadable() || index < 1 || index > GetVocaNum()) return kFail;
  ModelVoca* v = ElemOf<ModelVoca>(kArrVoca, index);
  v->valueA = valueA;
  v->valueB = valueB;
  return 0;
}

int16_t SetBodyElemKey(int32_t index, int32_t key) {
  if (CurModel() == nullptr || index < 1 || index > GetVocaNum()) return kFail;
  ElemOf<ModelVoca>(kArrVoca, index)->elemKey = key;
  return 0;
}

int16_t SetBodyElemType(int32_t index, int16_t type) {
  if (CurModel() == nullptr || index < 1 || index > GetVocaNum()) return kFail;
  ElemOf<ModelVoca>(kArrVoca, index)->elemType = type;
  return 0;
}

// The range is cut at its lower end only: from 0 starts at record 1, but a to above the count
// refuses the call before any record is written. An empty range succeeds and writes nothing.
int16_t SetBodyAttrFlags(int32_t from, int32_t to, uint16_t flags) {
  if (CurModel() == nullptr || to > GetVocaNum()) return kFail;
  for (int32_t i = std::max(from, 1); i <= to; i++) ElemOf<ModelVoca>(kArrVoca, i)->flags = flags;
  return 0;
}

// The caller names the index it needs the record to get. If the list was out of step, the new
// record is taken off again, so a refused call leaves the count as it was.
int32_t AddBodyAttrs(int32_t expected) {
  int32_t ind = Append(kArrVoca, &gAttrs);
  if (ind < 0) return kFail;
  if (ind != expected) {
    SetVocaNum(ind - 1);
    return kFail;
  }
  return ind;
}

int32_t AddBodyAttrsN(int32_t n) {
  if (n <= 0) return kFail;
  int32_t first = 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t ind = Append(kArrVoca, &gAttrs);
    if (ind < 0) return kFail;
    if (i == 0) first = ind;
  }
  return first;
}

// The copy differs from its source only in the element type, raised by 100: type 4 is stored as
// 104. It must land on the expected index or it is removed again, as in AddBodyAttrs.
int32_t CopyBodyAttrs(int32_t from, int32_t expected) {
  if (CurModel() == nullptr || from < 1 || from > GetVocaNum()) return kFail;
  ModelVoca v = *ElemOf<ModelVoca>(kArrVoca, from);
  v.elemType = static_cast<int16_t>(v.elemType + 100);
  int32_t ind = Append(kArrVoca, &v);
  if (ind < 0) return kFail;
  if (ind != expected) {
    SetVocaNum(ind - 1);
    return kFail;
  }
  return ind;
}

// ---- Build mode and reservation ----

void SetBuildMode(int16_t mode) { gBuildMode = mode; }
int16_t GetBuildMode() { return gBuildMode; }

int32_t GetCeilingRefusals() { return gCeilingRefusals; }

namespace {

// All ceiling checks run before the first array grows, so a refusal for size changes no array. A
// failure in the second loop leaves the arrays before it with their reservation.
int16_t Reserve(const int32_t want[kPrimaryArrs], bool startRange) {
  if (CurModel() == nullptr) return kFail;
  const int32_t ceiling = GetModelItemCeiling();
  for (int k = 0; k < kPrimaryArrs; k++) {
    // Subtracting the count from the ceiling keeps the test from overflowing, which count + want
    // could do for a large request.
    if (want[k] > 0 && want[k] > ceiling - Prim(static_cast<ModelArr>(k))->count) {
      ReportTooLarge();
      return kFail;
    }
  }
  for (int k = 0; k < kPrimaryArrs; k++) {
    if (want[k] > 0 && ReserveBigArr(Prim(static_cast<ModelArr>(k)), want[k], startRange) != 0) return kFail;
  }
  return 0;
}

}  // namespace

// One slot each goes to the body, extent and attribute records. Four vertices are added to a
// nonzero request because AddCoorVerts may append up to four texture reference points: 8 vertices
// reserve 12.
int16_t ReserveModelSpace(int32_t nVert, int32_t nVect, int32_t nEdge, int32_t nPedg, int32_t nPgon) {
  if (gBuildMode == 0) nPgon = nPedg = nVect = 0;
  const int32_t want[kPrimaryArrs] = {1,     std::max(nPgon, 0),
                                      std::max(nPedg, 0), std::max(nEdge, 0),
                                      nVert > 0 ? nVert + 4 : 0, std::max(nVect, 0),
                                      1,     1};
  return Reserve(want, true);
}

// Takes the counts as given, without the four spare vertices and whatever the build mode; counts
// of zero or less are skipped by Reserve.
int16_t ReserveModelSpaceExact(int32_t nVert, int32_t nVect, int32_t nEdge, int32_t nPedg, int32_t nPgon) {
  const int32_t want[kPrimaryArrs] = {1, nPgon, nPedg, nEdge, nVert, nVect, 1, 1};
  return Reserve(want, false);
}

// ---- Appenders ----

int32_t AddModelVert(double x, double y, double z) {
  ModelVert v{x, y, z};
  return Append(kArrVert, &v);
}

// Stores a unit vector. The record is appended before its length is tested, so a vector that is
// too short answers kFail but stays in the array; AddPrimVect relies on this to keep the body's
// range right.
int32_t AddModelVect(double x, double y, double z) {
  ModelVect v{x, y, z};
  int32_t ind = Append(kArrVect, &v);
  if (ind < 0) return kFail;
  double q = x * x + y * y + z * z;
  // Written as a negation so that a NaN component is refused too, as every comparison with NaN is
  // false.
  if (!(q >= 0.00001)) return kFail;
  // Vectors already of unit length within the tolerance keep their exact components. Otherwise (0,
  // 3, 4) has q = 25 and l = 5 and becomes (0, 0.6, 0.8).
  if (q < 0.99999 || q > 1.00001) {
    double l = std::sqrt(q);
    *ElemOf<ModelVect>(kArrVect, ind) = ModelVect{x / l, y / l, z / l};
  }
  return ind;
}

int32_t AddModelEdgeRaw(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status) {
  if (v1 < 0 || v2 < 0) return kFail;
  if (gBuildMode == 0) pgon1 = pgon2 = -1;
  ModelEdge e{static_cast<uint16_t>(status), color, v1, v2, pgon1, pgon2};
  return Append(kArrEdge, &e);
}

// Turns references relative to a base into stored ones. A negative polygon means none and must not
// be shifted: with pgonBase 10, polygon 3 becomes 13 while -1 stays -1.
int32_t AddModelEdge(int16_t color, int32_t vertBase, int32_t v1, int32_t v2, int32_t pgonBase, int32_t pgon1,
                     int32_t pgon2, int16_t status) {
  return AddModelEdgeRaw(color, vertBase + v1, vertBase + v2, pgon1 < 0 ? pgon1 : pgonBase + pgon1,
                         pgon2 < 0 ? pgon2 : pgonBase + pgon2, status);
}

// The values go in as one block, so first and n describe them fully. If the copy fails, the count
// returns to its old value and no unfilled items remain.
int32_t AddModelPedgs(int32_t n, const int32_t* values) {
  if (n <= 0 || values == nullptr) return kFail;
  BigArray* a = Prim(kArrPedg);
  if (a == nullptr || n > GetModelItemCeiling() - a->count) return kFail;
  int32_t first = 0;
  if (AddBigArrItems(a, n, &first) != 0) return kFail;
  if (PutBigArrItems(a, first, values, n) != 0) {
    a->count = first - 1;
    return kFail;
  }
  return first;
}

// firstPedg is an offset from the body's first polygon edge, not an array index. With nPedg 0 the
// last offset is firstPedg - 1, an empty range.
int32_t AddModelPgonRec(int16_t iumat, int32_t irtxt, int32_t ivect, int32_t firstPedg, int32_t nPedg, int16_t status) {
  if (firstPedg < 0) return kFail;
  ModelPgon pg{static_cast<uint16_t>(status), iumat, irtxt, ivect, firstPedg, firstPedg + nPedg - 1, 0, 0};
  return Append(kArrPgon, &pg);
}

// Serves callers that keep their own body ranges instead of a BodyCtx. The three body counters
// must be 0 before the body's first polygon, as 0 is what makes this call set them.
int32_t AddModelPgon(int16_t iumat, int32_t irtxt, int32_t ivect, int32_t nPedg, const int32_t* values, int16_t status,
                     int32_t* bodyFirstPedg, int32_t* bodyLastPedg, int32_t* bodyFirstPgon, int32_t* newPgon) {
  if (nPedg < 0 || (nPedg > 0 && values == nullptr)) return kFail;
  int32_t first = GetPedgNum() + 1;
  if (nPedg > 0) {
    first = AddModelPedgs(nPedg, values);
    if (first < 0) return kFail;
    if (*bodyFirstPedg == 0) *bodyFirstPedg = first;
    *bodyLastPedg = first + nPedg - 1;
  }
  // The offset is counted from the body's first polygon edge: with that at 101 and a new block of
  // 4 at 109, the polygon gets the range 8..11.
  int32_t base = *bodyFirstPedg == 0 ? first : *bodyFirstPedg;
  int32_t ind = AddModelPgonRec(iumat, irtxt, ivect, first - base, nPedg, status);
  if (ind < 0) return kFail;
  *newPgon = ind;
  if (*bodyFirstPgon == 0) *bodyFirstPgon = ind;
  return ind;
}

int16_t SetPgonTexture(int32_t index, int32_t irtxt) {
  if (index < 1 || index > GetPgonNum() || irtxt > GetRTXTNum()) return kFail;
  ElemOf<ModelPgon>(kArrPgon, index)->irtxt = irtxt;
  return 0;
}

// ---- BuildOps appenders to the primary arrays ----

int32_t AddPrimVert(BodyCtx* ctx, double x, double y, double z) {
  int32_t ind = AddModelVert(x, y, z);
  if (ind < 0) return Fail(ctx);
  Widen(&ctx->vert, ind);
  return ind - ctx->vert.first;
}

int32_t AddPrimVect(BodyCtx* ctx, double x, double y, double z) {
  int32_t before = GetVectNum();
  int32_t ind = AddModelVect(x, y, z);
  if (ind < 0) {
    // A refused vector stays appended; the body keeps it in its range so a drop removes it.
    if (GetVectNum() > before) Widen(&ctx->vect, GetVectNum());
    return Fail(ctx);
  }
  Widen(&ctx->vect, ind);
  return ind - ctx->vect.first;
}

int32_t AddPrimEdge(int16_t color, int32_t v1, int32_t v2, int32_t pgon1, int32_t pgon2, int16_t status,
                    BodyCtx* ctx) {
  // A negative vertex refuses just this edge and leaves the ctx unmarked, unlike a failed append,
  // which fails the whole body.
  if (v1 < 0 || v2 < 0) return kFail;
  int32_t ind = AddModelEdgeRaw(color, v1, v2, pgon1, pgon2, status);
  if (ind < 0) return Fail(ctx);
  Widen(&ctx->edge, ind);
  return ind - ctx->edge.first;
}

int32_t AddPrimPgon(int16_t iumat, int32_t irtxt, int32_t id, int32_t ivect, int32_t nPedg, const int32_t* values,
                    int16_t status, BodyCtx* ctx) {
  if (nPedg < 0) return Fail(ctx);
  // 1, 0 is the empty range of a polygon without edges.
  int32_t rel0 = 1, rel1 = 0;
  if (nPedg > 0) {
    int32_t first = AddModelPedgs(nPedg, values);
    if (first < 0) return Fail(ctx);
    // Widen takes in only the block's first item, so the end is set by hand on the next line. With
    // the body's polygon edges starting at 201 and a block of 4 at 206, the polygon gets offsets
    // 5..8.
    Widen(&ctx->pedg, first);
    ctx->pedg.last = first + nPedg - 1;
    rel0 = first - ctx->pedg.first;
    rel1 = rel0 + nPedg - 1;
  }
  ModelPgon pg{static_cast<uint16_t>(status), iumat, irtxt, ivect, rel0, rel1, id, 0};
  int32_t ind = Append(kArrPgon, &pg);
  if (ind < 0) return Fail(ctx);
  Widen(&ctx->pgon, ind);
  return ind - ctx->pgon.first;
}

// Cuts each array back to just before the body's first item, so it also removes whatever was
// appended after the body. Use it only while the body is the last one in the arrays; the ctx keeps
// its old ranges and needs InitBodyCtx before it is used again.
void DropPrimBody(BodyCtx* ctx) {
  const BodyRange* r[5] = {&ctx->pgon, &ctx->pedg, &ctx->edge, &ctx->vert, &ctx->vect};
  const ModelArr k[5] = {kArrPgon, kArrPedg, kArrEdge, kArrVert, kArrVect};
  const int32_t step[5] = {600, 2400, 1200, 1200, 400};
  for (int i = 0; i < 5; i++) {
    if (r[i]->first > 0) CutTo(k[i], r[i]->first - 1, step[i]);
  }
}

void DropPrimVerts(BodyCtx* ctx) {
  if (ctx->vert.first > 0) CutTo(kArrVert, ctx->vert.first - 1, 1200);
}

void DropPrimLastVect(BodyCtx* ctx) {
  // Everything above the last vector is cut as well, so this vector has to be the tail of the
  // array.
  if (ctx->vect.last < 1 || ctx->vect.last > GetVectNum()) return;
  CutTo(kArrVect, ctx->vect.last - 1, 1200);
  ctx->vect.last--;
  // Once its only vector is gone the range must be the empty one again, or the next Widen would
  // keep the old first index.
  if (ctx->vect.last < ctx->vect.first) ctx->vect = BodyRange{0, -1};
}

// ---- Storing and finishing ----

// Keeps the ctx's cutCount and buildMode, which the caller may have set before: a ctx must be
// value-initialised (BodyCtx ctx{}) before its first call, or a stray cutCount keeps the body from
// sharing an identical earlier body's ranges.
void InitBodyCtx(BodyCtx* ctx) {
  int32_t cuts = ctx->cutCount;
  int16_t mode = ctx->buildMode;
  std::memset(ctx, 0, sizeof *ctx);
  ctx->cutCount = cuts;
  ctx->buildMode = mode;
  // The mode comes from the ctx here; StoreBody sets the same bit again when the global build mode
  // is 1.
  ctx->status = mode == 1 ? kBodyMode1 : 0;
  ctx->type = kTypeUnset;
  ctx->pgon = ctx->pedg = ctx->edge = ctx->vert = ctx->vect = BodyRange{0, -1};
}

// Compares the new body with the remembered one and, when they agree, points the ctx at the
// earlier ranges. Polygons, polygon edges and edges hold offsets inside the body, so a moved copy
// compares equal. Vertices and vectors need only match in number and remain the body's own. The
// duplicate items are still in the arrays afterwards; StoreBody removes them with DropSharedTail.
bool ShareWithPrevBody(BodyCtx* ctx) {
  bool shared = false;
  const int32_t nPgon = RangeCount(ctx->pgon), nPedg = RangeCount(ctx->pedg), nEdge = RangeCount(ctx->edge);
  // Bodies that have been cut never share, and neither do bodies with no polygon and no edge.
  if (gPrevIndex > 0 && gPrevIndex <= GetBodyNum() && ctx->type == gPrev.type && ctx->cutCount == 0 &&
      gPrev.cutCount == 0 && nPgon == RangeCount(gPrev.pgon) && nPedg == RangeCount(gPrev.pedg) &&
      nEdge == RangeCount(gPrev.edge) && RangeCount(ctx->vert) == RangeCount(gPrev.vert) &&
      RangeCount(ctx->vect) == RangeCount(gPrev.vect) && nPgon + nEdge > 0) {
    shared = true;
    for (int32_t i = 0; i < nPgon && shared; i++) {
      const ModelPgon a = *ElemOf<ModelPgon>(kArrPgon, gPrev.pgon.first + i);
      // A comparison of whole records, so a difference in status, material or texture also
      // prevents sharing.
      shared = std::memcmp(&a, ElemOf<ModelPgon>(kArrPgon, ctx->pgon.first + i), sizeof a) == 0;
    }
    for (int32_t i = 0; i < nPedg && shared; i++) {
      const int32_t a = *ElemOf<int32_t>(kArrPedg, gPrev.pedg.first + i);
      shared = a == *ElemOf<int32_t>(kArrPedg, ctx->pedg.first + i);
    }
    for (int32_t i = 0; i < nEdge && shared; i++) {
      const ModelEdge a = *ElemOf<ModelEdge>(kArrEdge, gPrev.edge.first + i);
      shared = std::memcmp(&a, ElemOf<ModelEdge>(kArrEdge, ctx->edge.first + i), sizeof a) == 0;
    }
  }
  if (shared) {
    ctx->pgon = gPrev.pgon;
    ctx->pedg = gPrev.pedg;
    ctx->edge = gPrev.edge;
    // The owner of the ranges is marked once, in the array and in the remembered copy, so a third
    // equal body does not write it again.
    if ((gPrev.status & kBodyRangesShared) == 0) {
      ModelBody* prev = ElemOf<ModelBody>(kArrBody, gPrevIndex);
      prev->status |= kBodySharesRanges | kBodyRangesShared;
      gPrev.status |= kBodySharesRanges | kBodyRangesShared;
    }
    // The totals count items saved by sharing. If bodies 1 and 2 both use polygons 1..6, body 2
    // gets gpgon 6, and stored index plus gpgon gives 7..12, the numbers it would have had with
    // polygons of its own.
    gSumPgon += nPgon;
    gSumPedg += nPedg;
    gSumEdge += nEdge;
  }
  ctx->gpgon = gSumPgon;
  ctx->gpedg = gSumPedg;
  ctx->gedge = gSumEdge;
  return shared;
}

// Makes the ctx's body the one that later bodies are compared with. The counts say how far its
// items move down in the arrays: the remembered ranges drop by them, so 13..18 with 6 becomes
// 7..12, and the totals grow by them. The ctx itself is not changed.
void RememberBody(int32_t index, const BodyCtx* ctx, int32_t nPgon, int32_t nPedg, int32_t nEdge) {
  gPrevIndex = index;
  gPrev = *ctx;
  auto lower = [](BodyRange* r, int32_t n) {
    if (r->first > 0) {
      r->first -= n;
      r->last -= n;
    }
  };
  lower(&gPrev.pgon, nPgon);
  lower(&gPrev.pedg, nPedg);
  lower(&gPrev.edge, nEdge);
  gSumPgon += nPgon;
  gSumPedg += nPedg;
  gSumEdge += nEdge;
}

// Takes n items off the end of each array, so the duplicates must be the last items there. Without
// shrink only the counts fall and the next body reuses the room; with shrink the arrays are
// resized to keep one spare page.
void DropSharedTail(int32_t nPgon, int32_t nPedg, int32_t nEdge, bool shrink) {
  const ModelArr k[3] = {kArrPgon, kArrPedg, kArrEdge};
  const int32_t n[3] = {nPgon, nPedg, nEdge};
  for (int i = 0; i < 3; i++) {
    BigArray* a = Prim(k[i]);
    if (a == nullptr || n[i] <= 0 || n[i] > a->count) continue;
    if (shrink) {
      SetBigArrSize(a, a->count - n[i], a->count - n[i] + a->pageElems);
    } else {
      a->count -= n[i];
    }
  }
  ForgetBodyIndexes();
}

// Closes a gap below the body by moving its polygons, polygon edges and edges down: 13..18 shifted
// by 6 becomes 7..12. The records need no correction because their references are offsets inside
// the body. Array counts stay as they are, so cutting the freed tail is a separate step.
void ShiftBodyDown(int32_t index, int32_t nPgon, int32_t nPedg, int32_t nEdge) {
  if (index < 1 || index > GetBodyNum()) return;
  ModelBody b = *ElemOf<ModelBody>(kArrBody, index);
  struct Step {
    ModelArr k;
    int32_t* first;
    int32_t* last;
    int32_t by;
  };
  Step steps[3] = {{kArrPgon, &b.pgonFirst, &b.pgonLast, nPgon},
                   {kArrPedg, &b.pedgFirst, &b.pedgLast, nPedg},
                   {kArrEdge, &b.edgeFirst, &b.edgeLast, nEdge}};
  for (Step& s : steps) {
    // Skips empty ranges and any move that would put the first item below index 1.
    if (s.by <= 0 || *s.first <= s.by || *s.last < *s.first) continue;
    // The body's range changes only after its items have moved, so a failed move leaves it
    // pointing at the right data.
    if (ShiftBigArrItems(Prim(s.k), *s.first, -s.by, *s.last - *s.first + 1) != 0) continue;
    *s.first -= s.by;
    *s.last -= s.by;
  }
  *ElemOf<ModelBody>(kArrBody, index) = b;
}

void ResetBuildCounters() {
  gPrevIndex = 0;
  gPrev = BodyCtx{};
  ClearBuildTotals();
}

// Clears the totals but keeps the remembered body, so sharing can go on; ResetBuildCounters clears
// both.
void ClearBuildTotals() { gSumPgon = gSumPedg = gSumEdge = 0; }

void CountBodyItems(int32_t nPgon, int32_t nPedg, int32_t nEdge) {
  gSumPgon += std::max(nPgon, 0);
  gSumPedg += std::max(nPedg, 0);
  gSumEdge += std::max(nEdge, 0);
}

void ResetBuildToggle() { gToggle = 0; }

int32_t GetPrevBody() { return gPrevIndex; }
// With index 0 remembered, ShareWithPrevBody finds nothing to compare, so the next body keeps its
// own ranges.
void ForgetPrevBody(int32_t index) {
  if (gPrevIndex == index) gPrevIndex = 0;
}

int16_t CallCopyProc(int32_t index, BodyCtx* ctx) {
  const ModelCopyProc proc = GetModelCopyProc();
  return proc != nullptr ? proc(index, ctx) : 0;
}

// Writes the collected body and answers its index. The three records are appended blank first, so
// a shortage is found and undone before the sharing state or an earlier body changes. On failure
// the geometry stays in the arrays for DropPrimBody to remove. A null box means one computed from
// the body's vertices.
int32_t StoreBody(BodyCtx* ctx, const double* box) {
  if ((ctx->status & kCtxFailed) != 0 || CurModel() == nullptr) return kFail;
  const int32_t nBody = GetBodyNum(), nBext = GetBextNum(), nVoca = GetVocaNum();
  ModelBody blank{};
  ModelBext blankExt{};
  int32_t ind = Append(kArrBody, &blank);
  int32_t ext = ind < 0 ? kFail : Append(kArrBext, &blankExt);
  int32_t voca = ext < 0 ? kFail : Append(kArrVoca, &gAttrs);
  // The body and its extent must get the same index, as other code here looks up the extent by
  // body number.
  if (ind < 0 || ext != ind || voca < 0) {
    SetBodyNum(nBody);
    SetBextNum(std::min(nBext, GetBextNum()));
    SetVocaNum(std::min(nVoca, GetVocaNum()));
    return Fail(ctx);
  }
  if (gBuildMode == 1) ctx->status |= kBodyMode1;
  const int32_t nPgon = RangeCount(ctx->pgon), nPedg = RangeCount(ctx->pedg), nEdge = RangeCount(ctx->edge);
  // On a match the remembered body stays the first of the run, so a whole series of equal bodies
  // shares one set of ranges.
  if (ShareWithPrevBody(ctx)) {
    ctx->status |= kBodySharesRanges;
    DropSharedTail(nPgon, nPedg, nEdge, false);
  } else {
    RememberBody(ind, ctx, 0, 0, 0);
  }
  ModelBody b{};
  b.status = ctx->status;
  b.type = ctx->type;
  b.irtxt = ctx->irtxt;
  b.color = ctx->color;
  b.iumat = ctx->iumat;
  b.pgonFirst = ctx->pgon.first;
  b.pgonLast = ctx->pgon.last;
  b.pedgFirst = ctx->pedg.first;
  b.pedgLast = ctx->pedg.last;
  b.edgeFirst = ctx->edge.first;
  b.edgeLast = ctx->edge.last;
  b.vertFirst = ctx->vert.first;
  b.vertLast = ctx->vert.last;
  b.vectFirst = ctx->vect.first;
  b.vectLast = ctx->vect.last;
  *ElemOf<ModelBody>(kArrBody, ind) = b;
  double own[6];
  if (box == nullptr) {
    CalcBodyBox(ctx, own, false);
    box = own;
  }
  // Has to follow the copy of b into the array, which would otherwise overwrite the box with
  // zeros.
  SetBodyBox(ind, box);
  ModelBext x{};
  x.gpgon = ctx->gpgon;
  x.gpedg = ctx->gpedg;
  x.gedge = ctx->gedge;
  x.wrap = ctx->wrap;
  std::memcpy(x.coorRef, ctx->coorRef, sizeof x.coorRef);
  *ElemOf<ModelBext>(kArrBext, ind) = x;
  return ind;
}

// Retires an auxiliary vertex without removing it, as removal would shift the offsets of other
// vertices. It is moved onto the body's first vertex, where it cannot widen the box, and its
// reference becomes 0.
void ResetCoorVert(BodyCtx* ctx, int k) {
  if (k < 0 || k > 3 || ctx->coorRef[k] >= 0) return;
  if (ctx->vert.first > 0) {
    const ModelVert first = *ElemOf<ModelVert>(kArrVert, ctx->vert.first);
    // A reference of -9 means offset 8: with the first vertex at 101, 101 + 9 - 1 = 109.
    int32_t ind = ctx->vert.first - ctx->coorRef[k] - 1;
    if (ind >= ctx->vert.first && ind <= ctx->vert.last && ind <= GetVertNum()) {
      *ElemOf<ModelVert>(kArrVert, ind) = first;
    }
  }
  ctx->coorRef[k] = 0;
}

void ResetCoorVerts(BodyCtx* ctx) {
  for (int k = 0; k < 4; k++) ResetCoorVert(ctx, k);
}

namespace {

// A contour's texture frame (kinds 20 and 30) is the box of the contour in a frame turned along its
// longest edge: when that edge runs askew, the frame's corners lie off the body. Its auxiliary
// vertices (the negative references) then carry only the texture axes and stay out of the box. The
// curved generators' reference points lie on the surface their facets stand for and count.
bool FrameOffBody(int32_t wrap) { return wrap == 20 || wrap == 30; }

// The box of the body's vertices, with the auxiliary vertices of a contour's texture frame left out
// (all vertices count when there is nothing else).
void OwnVertexBox(const BodyCtx* ctx, int32_t n, double box[6]) {
  bool aux[4] = {};
  int32_t at[4] = {};
  for (int k = 0; k < 4 && FrameOffBody(ctx->wrap); k++) {
    const int32_t r = ctx->coorRef[k];
    // Accepts references from -1 to -n and turns them into offsets from 0; anything beyond the
    // body's vertices is ignored.
    if (r < 0 && r > -n - 1) aux[k] = true, at[k] = -r - 1;
  }
  auto skipped = [&](int32_t i) {
    for (int k = 0; k < 4; k++) {
      if (aux[k] && at[k] == i) return true;
    }
    return false;
  };
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  // The second pass runs only when the first left out every vertex, so the box never stays unset
  // for a body that has vertices.
  for (int pass = 0; pass < 2 && !any; pass++) {
    for (int32_t i = 0; i < n; i++) {
      if (pass == 0 && skipped(i)) continue;
      const ModelVert v = *ElemOf<ModelVert>(kArrVert, ctx->vert.first + i);
      const double c[3] = {v.x, v.y, v.z};
      for (int a = 0; a < 3; a++) {
        lo[a] = any ? std::min(lo[a], c[a]) : c[a];
        hi[a] = any ? std::max(hi[a], c[a]) : c[a];
      }
      any = true;
    }
  }
  for (int a = 0; a < 3; a++) box[a] = lo[a], box[3 + a] = hi[a];
}

}  // namespace

// With autoAxes the function also looks for vertices at the box's minimum corner and at its x, y
// and z ends, and stores them in coorRef as positive offsets from 1. Auxiliary vertices are
// collapsed first so they cannot be found as corners. Without it, coorRef is only read. A body
// without vertices gets the box from 0 to 1.
void CalcBodyBox(BodyCtx* ctx, double box[6], bool autoAxes) {
  if (autoAxes) ResetCoorVerts(ctx);
  const int32_t n = RangeCount(ctx->vert);
  if (n == 0) {
    const double empty[6] = {0, 0, 0, 1, 1, 1};
    std::memcpy(box, empty, sizeof empty);
    return;
  }
  SetBigArrRange(Prim(kArrVert), ctx->vert.first, ctx->vert.last, kBigArrReadWrite);
  if (!autoAxes) {
    OwnVertexBox(ctx, n, box);
    return;
  }
  const ModelVert v0 = *ElemOf<ModelVert>(kArrVert, ctx->vert.first);
  double lo[3] = {v0.x, v0.y, v0.z}, hi[3] = {v0.x, v0.y, v0.z};
  // Candidates: min corner, x-end, y-end, z-end (1-based offsets within the body, 0 none).
  int32_t cand[4] = {1, 1, 1, 1};
  for (int32_t i = 1; i < n; i++) {
    const ModelVert v = *ElemOf<ModelVert>(kArrVert, ctx->vert.first + i);
    const double c[3] = {v.x, v.y, v.z};
    if (autoAxes) {
      // Each axis has two bits, minimum and maximum: 32 and 16 for x, 8 and 4 for y, 2 and 1 for
      // z. An axis that is still flat counts as minimum.
      int code = 0;
      for (int a = 0; a < 3; a++) {
        // At the minimum, or else at the maximum: one of the two per axis.
        if (c[a] < lo[a] + kBoxTol) {
          code |= 32 >> (2 * a);
        } else if (c[a] > hi[a] - kBoxTol) {
          code |= 16 >> (2 * a);
        }
      }
      // Strictly past the minimum on one axis clears the candidates that need that minimum; past the
      // maximum clears that axis's end.
      static const int kClearLow[3][3] = {{0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
      for (int a = 0; a < 3; a++) {
        if (c[a] < lo[a] - kBoxTol) {
          for (int j : kClearLow[a]) cand[j] = 0;
        }
        if (c[a] > hi[a] + kBoxTol) cand[1 + a] = 0;
      }
      // 42 = 32 + 8 + 2 is the minimum on all axes; 26, 38 and 41 have x, y or z at the maximum
      // instead. After (0,0,0), the vertex (1,0,0) gives 16 + 8 + 2 = 26 and becomes the x end.
      // The test uses the box of the vertices so far, and a later vertex that widens the box
      // clears candidates it outdates.
      if (code == 42) cand[0] = i + 1;
      if (code == 26) cand[1] = i + 1;
      if (code == 38) cand[2] = i + 1;
      if (code == 41) cand[3] = i + 1;
    }
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  box[0] = lo[0];
  box[1] = lo[1];
  box[2] = lo[2];
  box[3] = hi[0];
  box[4] = hi[1];
  box[5] = hi[2];
  if (!autoAxes) return;
  for (int k = 0; k < 4; k++) {
    if (cand[k] > 0) {
      ctx->coorRef[k] = cand[k];
    } else {
      ResetCoorVert(ctx, k);
    }
  }
}

// Works through the given access functions instead of the current model's arrays. It counts every
// vertex, auxiliary ones included, and writes only the body's box, leaving the model box alone. A
// body without vertices keeps its box.
void CalcBodyBoxBy(GetBodyProc getBody, int32_t index, GetVertProc getVert) {
  ModelBody* b;
  getBody(&b, index);
  const ModelBody body = *b;
  if (body.vertFirst < 1 || body.vertLast < body.vertFirst) return;
  ModelVert* v;
  getVert(&v, body.vertFirst);
  float box[6] = {static_cast<float>(v->x), static_cast<float>(v->y), static_cast<float>(v->z),
                  static_cast<float>(v->x), static_cast<float>(v->y), static_cast<float>(v->z)};
  double lo[3] = {v->x, v->y, v->z}, hi[3] = {v->x, v->y, v->z};
  for (int32_t i = body.vertFirst + 1; i <= body.vertLast; i++) {
    getVert(&v, i);
    const double c[3] = {v->x, v->y, v->z};
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  for (int a = 0; a < 3; a++) {
    box[a] = static_cast<float>(lo[a]);
    box[a + 3] = static_cast<float>(hi[a]);
  }
  // The body is fetched again, so the write does not depend on a pointer obtained before the
  // vertex calls.
  getBody(&b, index);
  std::memcpy(b->box, box, sizeof box);
}

// Appends box corners for the references CalcBodyBox could not find, those still 0. The wrap kind
// stays 0 until all are in place, so a failure halfway does not leave it at 99.
int16_t AddCoorVerts(BodyCtx* ctx, const double box[6]) {
  ctx->wrap = 0;
  const double at[4][3] = {{box[0], box[1], box[2]},
                           {box[3], box[1], box[2]},
                           {box[0], box[4], box[2]},
                           {box[0], box[1], box[5]}};
  for (int k = 0; k < 4; k++) {
    if (ctx->coorRef[k] != 0) continue;
    int32_t ind = AddPrimVert(ctx, at[k][0], at[k][1], at[k][2]);
    if (ind < 0) return kFail;
    // Negative marks a vertex added for the texture axes: after 8 real vertices the offset is 8
    // and the reference -9. A positive reference names a vertex the body already had.
    ctx->coorRef[k] = -(ind + 1);
  }
  ctx->wrap = 99;
  return 0;
}

// Returns references as offsets from 0 whichever sign they were stored with: 9 and -9 both give 8,
// and 0 (none) gives -1. The low byte of wrap is the kind; the 0x7F00 bits go to mapping, which
// may be null.
int16_t GetBodyCoor(int32_t index, int16_t* wrap, int16_t* mapping, int32_t refs[4]) {
  if (CurModel() == nullptr || index < 1 || index > GetBextNum()) return kFail;
  const ModelBext x = *ElemOf<ModelBext>(kArrBext, index);
  *wrap = static_cast<int16_t>(x.wrap & 0xFF);
  if (mapping != nullptr) *mapping = static_cast<int16_t>(x.wrap & 0x7F00);
  for (int k = 0; k < 4; k++) {
    int32_t r = x.coorRef[k];
    refs[k] = r < 0 ? -r - 1 : r - 1;
  }
  return 0;
}

// Also widens the model box, except for shadow and boxless types. It can only grow there: a body
// that shrinks leaves the model box too large until RecalcModelBox runs. The first body replaces
// the model box instead of joining it.
void SetBodyBox(int32_t body, const double box[6]) {
  Model3D* m = CurModel();
  if (m == nullptr || body < 1 || body > GetBodyNum()) return;
  ModelBody* b = ElemOf<ModelBody>(kArrBody, body);
  for (int k = 0; k < 6; k++) b->box[k] = static_cast<float>(box[k]);
  if (b->type == kTypeShadow || b->type == kTypeNoBox) return;
  // The model box is kept per axis (min, max); the body box is min x, y, z then max x, y, z.
  for (int a = 0; a < 3; a++) {
    if (GetBodyNum() == 1) {
      m->box[2 * a] = box[a];
      m->box[2 * a + 1] = box[a + 3];
    } else {
      m->box[2 * a] = std::min(m->box[2 * a], box[a]);
      m->box[2 * a + 1] = std::max(m->box[2 * a + 1], box[a + 3]);
    }
  }
}

void RecalcBodyBox(int32_t index) {
  if (index < 1 || index > GetBodyNum()) return;
  const ModelBody b = *ElemOf<ModelBody>(kArrBody, index);
  if (b.vertFirst < 1 || b.vertLast < b.vertFirst) return;
  // A temporary ctx carries just what OwnVertexBox needs: the vertex range, the references and the
  // wrap kind, masked to its low byte so that it compares with 20 and 30.
  BodyCtx ctx{};
  ctx.vert = BodyRange{b.vertFirst, b.vertLast};
  if (index <= GetBextNum()) {
    const ModelBext x = *ElemOf<ModelBext>(kArrBext, index);
    std::memcpy(ctx.coorRef, x.coorRef, sizeof ctx.coorRef);
    ctx.wrap = static_cast<int16_t>(x.wrap & 0xFF);
  }
  double box[6];
  CalcBodyBox(&ctx, box, false);
  SetBodyBox(index, box);
}

// With bodyStart below 2 the box is rebuilt from the bodies alone; above that the present box is
// taken to cover the earlier bodies and is only widened by those from bodyStart on. Deleted,
// temporary and boxless bodies do not count, and a rebuild that finds no body gives 0 to 1 per
// axis.
void RecalcModelBox() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  int32_t start = std::max(m->bodyStart, 1);
  bool empty = start < 2;
  double box[6];
  std::memcpy(box, m->box, sizeof box);
  bool widened = false;
  for (int32_t i = start; i <= GetBodyNum(); i++) {
    const ModelBody b = *ElemOf<ModelBody>(kArrBody, i);
    if ((b.status & (kBodyDeleted | kBodyTemporary)) != 0 || b.type == kTypeNoBox) continue;
    for (int a = 0; a < 3; a++) {
      if (empty && !widened) {
        box[2 * a] = b.box[a];
        box[2 * a + 1] = b.box[a + 3];
      } else {
        box[2 * a] = std::min(box[2 * a], static_cast<double>(b.box[a]));
        box[2 * a + 1] = std::max(box[2 * a + 1], static_cast<double>(b.box[a + 3]));
      }
    }
    widened = true;
  }
  if (empty && !widened) {
    const double unit[6] = {0, 1, 0, 1, 0, 1};
    std::memcpy(box, unit, sizeof box);
  }
  std::memcpy(m->box, box, sizeof box);
}

// kTypeInBext is a placeholder value: the real type is then in the extent record. Without an
// extent the stored type is returned as it is.
int16_t ResolvedType(int32_t body, const ModelBody& b) {
  if (b.type != kTypeInBext || body < 1 || body > GetBextNum()) return b.type;
  return ElemOf<ModelBext>(kArrBext, body)->realType;
}

// Measures the vertices themselves instead of the stored body boxes and changes nothing in the
// model. Unlike CalcBodyBox it leaves out auxiliary vertices for every wrap kind. With nothing to
// measure the box is 0 to 1.
void CalcVertexBox(double box[6]) {
  double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  bool any = false;
  for (int32_t i = 1; i <= GetBodyNum(); i++) {
    const ModelBody b = *ElemOf<ModelBody>(kArrBody, i);
    if ((b.status & (kBodyDeleted | kBodyTemporary)) != 0) continue;
    int16_t t = ResolvedType(i, b);
    if (t == kTypeShadow || t == kTypeShadowLines || t == kTypeNoBox) continue;
    if (b.vertFirst < 1 || b.vertLast < b.vertFirst) continue;
    ModelBext x{};
    if (i <= GetBextNum()) x = *ElemOf<ModelBext>(kArrBext, i);
    for (int32_t v = b.vertFirst; v <= b.vertLast && v <= GetVertNum(); v++) {
      const int32_t rel = v - b.vertFirst + 1;
      bool axisVert = false;
      for (int32_t r : x.coorRef) axisVert = axisVert || (r < 0 && -r == rel);
      if (axisVert) continue;
      const ModelVert p = *ElemOf<ModelVert>(kArrVert, v);
      const double c[3] = {p.x, p.y, p.z};
      for (int a = 0; a < 3; a++) {
        lo[a] = any ? std::min(lo[a], c[a]) : c[a];
        hi[a] = any ? std::max(hi[a], c[a]) : c[a];
      }
      any = true;
    }
  }
  for (int a = 0; a < 3; a++) {
    box[a] = lo[a];
    box[a + 3] = hi[a];
  }
}

// Sets bit 0x0001 on edges between two polygons that lie in one plane and face the same way. The
// bit belongs to the record ShareWithPrevBody compares, so equal bodies share only if both or
// neither were marked by then.
void MarkSmoothEdges(const BodyCtx* ctx) {
  const int32_t nEdge = RangeCount(ctx->edge), nPgon = RangeCount(ctx->pgon);
  for (int32_t e = 0; e < nEdge; e++) {
    const ModelEdge edge = *ElemOf<ModelEdge>(kArrEdge, ctx->edge.first + e);
    if (edge.pgon1 < 0 || edge.pgon2 < 0 || edge.pgon1 >= nPgon || edge.pgon2 >= nPgon) continue;
    int counts = 0;
    double n[2][3] = {};
    bool positive = true;
    const int32_t pg[2] = {edge.pgon1, edge.pgon2};
    for (int k = 0; k < 2; k++) {
      const ModelPgon p = *ElemOf<ModelPgon>(kArrPgon, ctx->pgon.first + pg[k]);
      for (int32_t j = p.pedgFirst; j <= p.pedgLast; j++) {
        const int32_t v = *ElemOf<int32_t>(kArrPedg, ctx->pedg.first + j);
        // Polygon edges name an edge by its number from 1, negative when it is run backwards. One
        // use each way adds 1 + 2 = 3; two uses in the same direction give 2 or 4 and the edge is
        // passed over.
        if (v == e + 1) counts += 1;
        if (v == -(e + 1)) counts += 2;
      }
      // Only positive vector references inside the body's range are followed; for any other the
      // edge stays unmarked.
      if (p.ivect <= 0 || p.ivect > RangeCount(ctx->vect)) {
        positive = false;
        continue;
      }
      const ModelVect v = *ElemOf<ModelVect>(kArrVect, ctx->vect.first + p.ivect - 1);
      n[k][0] = v.x;
      n[k][1] = v.y;
      n[k][2] = v.z;
    }
    if (counts != 3 || !positive) continue;
    const double dot = n[0][0] * n[1][0] + n[0][1] * n[1][1] + n[0][2] * n[1][2];
    // For unit vectors this tolerance allows about a quarter of a degree between the normals.
    if (std::fabs(dot - 1.0) < 0.00001) ElemOf<ModelEdge>(kArrEdge, ctx->edge.first + e)->status |= 0x0001;
  }
}

// Recomputes the extents' offsets from the ranges as they now lie, from bodyStart on, continuing
// from the body before it. Deleted and placeholder bodies add nothing but still receive the
// current sums. The polygons of the whole array are then numbered from 1.
void MergeBodyOffsets() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  int32_t start = std::max(m->bodyStart, 1);
  int32_t sum[3] = {0, 0, 0};
  int32_t prevLast[3] = {0, 0, 0};
  if (start > 1 && start - 1 <= GetBodyNum()) {
    if (start - 1 <= GetBextNum()) {
      const ModelBext x = *ElemOf<ModelBext>(kArrBext, start - 1);
      sum[0] = x.gpgon;
      sum[1] = x.gpedg;
      sum[2] = x.gedge;
    }
    const ModelBody b = *ElemOf<ModelBody>(kArrBody, start - 1);
    prevLast[0] = b.pgonLast;
    prevLast[1] = b.pedgLast;
    prevLast[2] = b.edgeLast;
  }
  for (int32_t i = start; i <= GetBodyNum(); i++) {
    const ModelBody b = *ElemOf<ModelBody>(kArrBody, i);
    if ((b.status & kBodyDeleted) == 0 && b.type != kTypePlaceholder) {
      const int32_t first[3] = {b.pgonFirst, b.pedgFirst, b.edgeFirst};
      const int32_t last[3] = {b.pgonLast, b.pedgLast, b.edgeLast};
      for (int k = 0; k < 3; k++) {
        if (first[k] < 1 || last[k] < first[k]) continue;
        // The offset plus the stored index gives a number without gaps or repeats. Sharing raises
        // it: after 1..6, a second body on 1..6 adds 6 - 1 + 1 = 6. A hole lowers it: after 1..6,
        // a body at 13..18 adds 6 - 13 + 1 = -6, so its polygon 13 counts as 7. A body that
        // follows directly adds 0.
        sum[k] += prevLast[k] - first[k] + 1;
        prevLast[k] = last[k];
      }
    }
    if (i <= GetBextNum()) {
      ModelBext* x = ElemOf<ModelBext>(kArrBext, i);
      x->gpgon = sum[0];
      x->gpedg = sum[1];
      x->gedge = sum[2];
    }
  }
  BigArray* pg = Prim(kArrPgon);
  if (pg->count > 0) SetBigArrRange(pg, 1, pg->count, kBigArrReadWrite);
  for (int32_t i = 1; i <= pg->count; i++) static_cast<ModelPgon*>(GetBigArrElem(pg, i))->gpgonId = i;
}

void TrimModelArrays() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  for (BigArray& a : m->prim) TrimBigArr(&a);
  // The secondary arrays are held by pointer, and one that does not exist is null.
  for (BigArray* a : m->sec) {
    if (a != nullptr) TrimBigArr(a);
  }
}

}  // namespace m3d
