/*
 * Keeps each body's element ranges in step with the lengths of the big arrays they point into,
 * while bodies are deleted, cut off the end, appended, shifted or counted. A body owns up to five
 * runs of elements, given as first and last indexes that count from 1. Deletion by status bit
 * leaves the arrays as long as they were; space comes back when a deleted tail is truncated, or
 * when RestoreModelState returns to the counts that MarkModelState saved earlier. PlanStoredRanges
 * describes what is stored as pairs of range sets, the form CountRanges and ShiftRuns read.
 * AppendModelArrays adds records whose indexes count within their own batch, and
 * RemapAppendedBodies must then shift them once to their real places.
 */
#include "M/store/body_ranges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

namespace m3d {

namespace {


// Returns a copy, so writing to it does not reach the array, and later array calls cannot change
// what the caller holds.
ModelBody BodyAt(BigArray* a, int32_t i) { return *static_cast<ModelBody*>(GetBigArrElem(a, i)); }

// Both tests are needed: the empty range (0, -1) fails the first, an empty range such as (5, 4)
// fails the second, and (5, 5) is one element.
bool InUse(int32_t first, int32_t last) { return first > 0 && last >= first; }

// Works out how long the arrays would be if the model ended at body index. With body 1 holding
// Pgon 1..6, body 2 holding none and body 3 deleted, index 3 gives body 3 and pgon 6. The body
// count is index itself even when that body is deleted, and a kind without a living owner stays 0.
// This relies on ranges rising with the body index.
void CountsIn(BigArray* bodies, int32_t index, RangeSet* set) {
  // On this return *set keeps what the caller put there, so callers fill it beforehand.
  if (bodies == nullptr || index > bodies->count) return;
  index = std::max(index, 0);
  *set = RangeSet{index, 0, 0, 0, 0, 0};
  // Each kind: the last element of the highest living body at or below index that has one.
  bool found[5] = {};
  // The order here must match first[] and last[] below, since k indexes all three.
  int32_t* out[5] = {&set->pgon, &set->pedg, &set->edge, &set->vert, &set->vect};
  for (int32_t i = index; i >= 1; i--) {
    const ModelBody b = BodyAt(bodies, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    const int32_t first[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
    const int32_t last[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
    bool all = true;
    for (int k = 0; k < 5; k++) {
      if (!found[k] && InUse(first[k], last[k])) {
        *out[k] = last[k];
        found[k] = true;
      }
      all = all && found[k];
    }
    if (all) break;
  }
}

// Cuts the primary or the current arrays to the given counts. It can only shorten: a wanted count
// above the present one is refused.
int16_t TruncateSet(bool current, const RangeSet& set) {
  Model3D* m = CurModel();
  if (m == nullptr) return kFail;
  BigArray* arr[8];
  for (int k = 0; k < kPrimaryArrs; k++) arr[k] = current ? m->cur[k] : &m->prim[k];
  // Entries 6 and 7 repeat the body count because those arrays hold one record per body and must
  // stay as long as the body array.
  const int32_t want[8] = {set.body, set.pgon, set.pedg, set.edge, set.vert, set.vect, set.body, set.body};
  const int n = current ? 7 : 8;  // the current variant has no Voca of its own
  // Every count is checked before the first array is cut, so a refused set leaves all of them as
  // they were.
  for (int k = 0; k < n; k++) {
    if (want[k] < 0 || want[k] > arr[k]->count) return kFail;
  }
  for (int k = 0; k < n; k++) SetBigArrSize(arr[k], want[k], want[k]);
  ForgetBodyIndexes();
  return 0;
}

}  // namespace

// Mode 2 clears the deleted bit and so brings the body back; other modes set it, and mode 0 also
// resets the element key to 0. Only body index changes: end merely widens the range requested for
// read and write, clamped so that index 5 with end 3 gives 5..5. The arrays keep their length and
// other bodies keep their indexes.
void DeleteBody(int32_t index, int32_t end, bool, int16_t mode) {
  if (CurModel() == nullptr || index < 1 || index > GetBodyNum()) return;
  if (mode == 0) SetBodyElemKey(index, 0);
  SetBigArrRange(PrimArr(kArrBody), index, std::max(index, std::min(end, GetBodyNum())), kBigArrReadWrite);
  ModelBody* b;
  GetBody(&b, index);
  if (mode == 2) {
    b->status &= static_cast<uint16_t>(~kBodyDeleted);
  } else {
    b->status |= kBodyDeleted;
  }
  // The current copy can be shorter than the primary array, so its record is touched only when it
  // has one at this index.
  if (HasSecondary() && index <= GetCurBodyNum()) {
    GetCurBody(&b, index);
    if (mode == 2) {
      b->status &= static_cast<uint16_t>(~kBodyDeleted);
    } else {
      b->status |= kBodyDeleted;
    }
  }
  ForgetPrevBody(index);
}

// Turns the record into a deleted placeholder that owns no elements, while its slot stays so that
// later bodies keep their indexes. The status is assigned rather than or-ed, which drops the other
// flags too.
void ClearBody(int32_t index) {
  if (index < 1 || index > GetBodyNum()) return;
  ModelBody* b;
  GetBody(&b, index);
  b->status = kBodyDeleted;
  b->type = kTypePlaceholder;
  b->pgonFirst = b->pedgFirst = b->edgeFirst = b->vertFirst = b->vectFirst = 0;
  b->pgonLast = b->pedgLast = b->edgeLast = b->vertLast = b->vectLast = -1;
  ForgetPrevBody(index);
}

// Gives the index after the highest living body, not the lowest gap. With 1, 2 and 4 living and 3,
// 5 and 6 deleted, the result is 5; if no body is living it is 1, and if the last one is living it
// is the body count plus 1.
int32_t FirstFreeBody() {
  for (int32_t i = GetBodyNum(); i >= 1; i--) {
    ModelBody* b;
    if ((GetBody(&b, i)->status & kBodyDeleted) == 0) return i + 1;
  }
  return 1;
}

void CountsUpTo(int32_t index, RangeSet* set) { CountsIn(PrimArr(kArrBody), index, set); }
void CurCountsUpTo(int32_t index, RangeSet* set) { CountsIn(CurArr(kArrBody), index, set); }

int16_t TruncatePrimary(const RangeSet& set) { return TruncateSet(false, set); }
int16_t TruncateCurrent(const RangeSet& set) { return TruncateSet(true, set); }

// Cuts off body index and everything after it, in the primary arrays and in the current ones if
// they are separate. An index outside the model means there is nothing to cut and counts as
// success. The new lengths come from the living bodies below index, so elements used only by
// deleted bodies just below the cut go as well.
int16_t TruncateFromBody(int32_t index) {
  if (index <= 0 || index > GetBodyNum()) return 0;
  RangeSet prim{}, cur{};
  CountsUpTo(index - 1, &prim);
  const bool secondary = HasSecondary();
  if (secondary) {
    // Tested before either set is cut, so this failure leaves both unchanged.
    if (index - 1 > GetCurBodyNum()) return kFail;
    CurCountsUpTo(index - 1, &cur);
  }
  if (TruncatePrimary(prim) != 0) return kFail;
  if (secondary && TruncateCurrent(cur) != 0) return kFail;
  // A remembered body at or beyond the cut no longer exists and must not be used again.
  if (GetPrevBody() >= index) ForgetPrevBody(GetPrevBody());
  return 0;
}

void DropLastBody(bool withAttrs) {
  const int32_t n = GetBodyNum();
  if (n < 1) return;
  ModelBody* p;
  // The record is copied before the body count drops, because its ranges are still needed to
  // shorten the element arrays.
  const ModelBody b = *GetBody(&p, n);
  SetBodyNum(n - 1);
  if (GetBextNum() >= n) SetBextNum(n - 1);
  if (withAttrs && GetVocaNum() >= n) SetVocaNum(n - 1);
  // The minimum keeps a count from growing. If the last body holds Vert 41..48, 48 vertices become
  // 40, while an array already down to 30 stays at 30.
  if (InUse(b.pgonFirst, b.pgonLast)) SetPgonNum(std::min(b.pgonFirst - 1, GetPgonNum()));
  if (InUse(b.pedgFirst, b.pedgLast)) SetPedgNum(std::min(b.pedgFirst - 1, GetPedgNum()));
  if (InUse(b.edgeFirst, b.edgeLast)) SetEdgeNum(std::min(b.edgeFirst - 1, GetEdgeNum()));
  if (InUse(b.vertFirst, b.vertLast)) SetVertNum(std::min(b.vertFirst - 1, GetVertNum()));
  if (InUse(b.vectFirst, b.vectLast)) SetVectNum(std::min(b.vectFirst - 1, GetVectNum()));
  ForgetPrevBody(n);
  ForgetBodyIndexes();
}

void GetModelCounts(RangeSet* set) {
  *set = RangeSet{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  // Slots 12 and 15 are those that the sun and lamp shadow removal below clears. While either is
  // present, the result stops at the body mark, so that bodies appended after it are left out.
  if (!(IsSlotPresent(12) || IsSlotPresent(15))) return;
  CountsUpTo(std::min(GetBodyMark(), GetBodyNum()), set);
}

// Adds a signed distance per kind to the ranges of the living bodies from..to; the elements
// themselves are not moved. With dVert -20 the range 61..68 becomes 41..48.
void ShiftBodyRanges(int32_t from, int32_t to, int32_t dPgon, int32_t dPedg, int32_t dEdge, int32_t dVert,
                     int32_t dVect) {
  for (int32_t i = std::max(from, 1); i <= to && i <= GetBodyNum(); i++) {
    ModelBody* b;
    GetBody(&b, i);
    if ((b->status & kBodyDeleted) != 0) continue;
    struct R {
      int32_t* f;
      int32_t* l;
      int32_t d;
    } rs[5] = {{&b->pgonFirst, &b->pgonLast, dPgon},
               {&b->pedgFirst, &b->pedgLast, dPedg},
               {&b->edgeFirst, &b->edgeLast, dEdge},
               {&b->vertFirst, &b->vertLast, dVert},
               {&b->vectFirst, &b->vectLast, dVect}};
    for (R& r : rs) {
      // An empty range has to stay as it is: (0, -1) shifted by 10 would become (10, 9) and no
      // longer start at 0.
      if (!InUse(*r.f, *r.l)) continue;
      *r.f += r.d;
      *r.l += r.d;
    }
  }
}

// Sums range lengths over the current arrays, so 41..48 adds 8. Status is not looked at, and
// without all the walk ends at GetLastBody().
void CountBodyElements(bool all, int32_t* nPgon, int32_t* nEdge, int32_t* nVert) {
  *nPgon = *nEdge = *nVert = 0;
  const int32_t last = all ? GetCurBodyNum() : std::min(GetLastBody(), GetCurBodyNum());
  for (int32_t i = 1; i <= last; i++) {
    ModelBody* p;
    const ModelBody b = *GetCurBody(&p, i);
    if (InUse(b.pgonFirst, b.pgonLast)) *nPgon += b.pgonLast - b.pgonFirst + 1;
    if (InUse(b.edgeFirst, b.edgeLast)) *nEdge += b.edgeLast - b.edgeFirst + 1;
    if (InUse(b.vertFirst, b.vertLast)) *nVert += b.vertLast - b.vertFirst + 1;
  }
}

int32_t ModelDataBytes() {
  // The sum is made in 64 bits and capped at the end. 100 million vertices at 24 bytes come to 2.4
  // billion, which does not fit an int32_t and gives INT32_MAX instead.
  const int64_t bytes = int64_t{GetBodyNum()} * (76 + 36 + 24) + int64_t{GetPgonNum()} * 28 +
                        int64_t{GetPedgNum()} * 4 + int64_t{GetEdgeNum()} * 20 +
                        (int64_t{GetVertNum()} + GetVectNum()) * 24 + int64_t{GetUMATNum()} * 100;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

int32_t CountsRecordBytes(const CountsRec& r) {
  // The factors are in words of 4 bytes: a vertex is 6 words or 24 bytes, and a body with its bext
  // is 25 + 9 words or 136 bytes, in line with ModelDataBytes. fidesBytes is already in bytes and
  // is therefore added after the multiplication.
  const int64_t words = 25 * (int64_t{r.umat} + r.body) + 15 * int64_t{r.rtxt} + 5 * int64_t{r.edge} +
                        6 * (int64_t{r.vert} + r.vect) + 9 * int64_t{r.bext} + 16 * int64_t{r.lght} +
                        7 * int64_t{r.pgon} + 11 * int64_t{r.ufil} + r.pedg;
  return static_cast<int32_t>(std::min<int64_t>(4 * words + r.fidesBytes, INT32_MAX));
}

void FillModelCounts(CountsRec* rec) {
  // Fields not assigned below, such as rtxt, ufil, lght and fidesBytes, are left at 0 and so add
  // nothing in CountsRecordBytes.
  std::memset(rec, 0, sizeof *rec);
  rec->kind = 4012;
  RangeSet s{};
  GetModelCounts(&s);
  rec->body = s.body;
  rec->pgon = s.pgon;
  rec->pedg = s.pedg;
  rec->edge = s.edge;
  rec->vert = s.vert;
  rec->vect = s.vect;
  rec->bext = s.body;
  rec->umat = GetUMATNum();
}

// ---- Removing bodies by group ----

namespace {

// Stricter than the plain deleted test used when removing bodies: a temporary body can still be
// deleted, but it does not take part in stored runs.
constexpr uint16_t kLivingMask = kBodyDeleted | kBodyTemporary;

// The five element ranges of a body, in the order of a range set after Body.
void RangesOf(const ModelBody& b, int32_t first[5], int32_t last[5]) {
  const int32_t f[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
  const int32_t l[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
  for (int k = 0; k < 5; k++) {
    first[k] = f[k];
    last[k] = l[k];
  }
}

// Index k means the same kind here as in RangesOf, and the pointer leads into *set, so it lives
// only as long as that set.
int32_t* KindOf(RangeSet* set, int k) {
  int32_t* out[5] = {&set->pgon, &set->pedg, &set->edge, &set->vert, &set->vect};
  return out[k];
}

ModelBody PrimBody(int32_t i) {
  ModelBody* b;
  return *GetBody(&b, i);
}

// Body i gets status exactly 0x8000 (and its current copy while secondary arrays are in use).
void MarkDeleted(int32_t i) {
  ModelBody* b;
  // Assigning the status loses the body's other flags, unlike DeleteBody, which only adds the bit.
  GetBody(&b, i)->status = kBodyDeleted;
  if (HasSecondary() && i <= GetCurBodyNum()) GetCurBody(&b, i)->status = kBodyDeleted;
  ForgetPrevBody(i);
}

// Deletes every living body that pick chooses (by its resolved type and light), counting those
// beyond the model proper, then drops the deleted tail.
template <typename Pick>
void DeleteDerived(Pick pick) {
  const int32_t proper = GetLastBody();
  int32_t n = 0, first = 0, last = 0;
  for (int32_t i = 1; i <= GetBodyNum(); i++) {
    const ModelBody b = PrimBody(i);
    if ((b.status & kBodyDeleted) != 0 || !pick(ResolvedType(i, b), b)) continue;
    MarkDeleted(i);
    // Bodies of the model proper are marked but not reported, so the tail handed to
    // DropDeletedTail starts beyond them.
    if (i > proper) {
      if (n == 0) first = i;
      last = i;
      n++;
    }
  }
  DropDeletedTail(first, last, n);
}

// Derived bodies are removed one by one while other derived bodies follow them; otherwise the arrays
// go back to the state marked before they were appended. Without a usable mark (a model read from a
// file, or one changed since) they are removed one by one too, so that none stays behind.
template <typename Pick>
void RemoveDerived(bool perBody, Pick pick) {
  // The order of the two tests matters: with perBody set, RestoreModelState must not run at all,
  // as it would also cut away derived bodies that have to stay. When it does run and succeeds, the
  // work is already done.
  if (perBody || RestoreModelState() != 0) DeleteDerived(pick);
}

bool SlotComplete(int16_t slot) { return GetModelSlot(slot) == kSlotComplete; }

// A snapshot of array lengths, valid only for the model and body mark it was taken with. cur has
// meaning only when secondary is true.
struct ModelState {
  const Model3D* model = nullptr;
  int32_t bodyMark = 0;
  RangeSet prim{}, cur{};
  bool secondary = false;
  int32_t uBodies = 0, uPgons = 0, uEdges = 0, uVerts = 0;  // the view arrays' counts
};
// There is one snapshot for all models, so marking another model replaces it. The model pointer is
// only compared, to notice that.
ModelState gState;

// Reads the real array lengths, whereas CountsUpTo derives lengths from the ranges of living
// bodies.
void CountsOf(bool current, RangeSet* set) {
  if (current) {
    *set = RangeSet{GetCurBodyNum(), GetCurPgonNum(), GetCurPedgNum(), GetCurEdgeNum(), GetCurVertNum(),
                    GetCurVectNum()};
  } else {
    *set = RangeSet{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  }
}

// True only if every count of a is at most that of b. One larger count is enough to fail, so two
// sets can each fail against the other.
bool NotAbove(const RangeSet& a, const RangeSet& b) {
  return a.body <= b.body && a.pgon <= b.pgon && a.pedg <= b.pedg && a.edge <= b.edge && a.vert <= b.vert &&
         a.vect <= b.vect;
}

// Works like CountsIn but within from..to, and leaves alone both the body field and each kind it
// does not find. Callers use this by filling the set first with the end of the preceding run.
void LastUsedIn(bool current, RangeSet* set, int32_t from, int32_t to) {
  BigArray* bodies = current ? CurArr(kArrBody) : PrimArr(kArrBody);
  if (bodies == nullptr) return;
  bool found[5] = {};
  for (int32_t i = std::min(to, bodies->count); i >= std::max(from, 1); i--) {
    const ModelBody b = BodyAt(bodies, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    int32_t f[5], l[5];
    RangesOf(b, f, l);
    for (int k = 0; k < 5; k++) {
      if (!found[k] && InUse(f[k], l[k])) {
        *KindOf(set, k) = l[k];
        found[k] = true;
      }
    }
  }
}

// A body that a stored run may hold: neither deleted nor temporary, and not of type 30800.
bool RunBody(int32_t i) {
  const ModelBody b = PrimBody(i);
  return (b.status & kLivingMask) == 0 && ResolvedType(i, b) != kTypeNoBox;
}

bool LineBody(int32_t i) {
  const ModelBody b = PrimBody(i);
  return (b.status & kLivingMask) == 0 && ResolvedType(i, b) == kTypeLines;
}

// Makes the start of an empty run right after s: paired with s itself as the end, each kind has
// length 0 until a body supplies a real range.
RangeSet Plus1(const RangeSet& s) {
  return RangeSet{s.body + 1, s.pgon + 1, s.pedg + 1, s.edge + 1, s.vert + 1, s.vect + 1};
}

}  // namespace

// Leaves the bodies as edges and vertices only. The elements stay in their arrays, but no body in
// from..to refers to Pgon, Pedg or Vect any longer.
void ClearBodyPolygons(int32_t from, int32_t to, int32_t edgeFrom, int32_t edgeTo) {
  if (CurModel() == nullptr) return;
  for (int32_t i = std::max(from, 1); i <= to && i <= GetBodyNum(); i++) {
    ModelBody* b;
    GetBody(&b, i);
    b->status &= static_cast<uint16_t>(~0x0002);
    b->iumat = 0;
    b->pgonFirst = b->pedgFirst = b->vectFirst = 0;
    b->pgonLast = b->pedgLast = b->vectLast = -1;
  }
  for (int32_t e = std::max(edgeFrom, 1); e <= edgeTo && e <= GetEdgeNum(); e++) {
    ModelEdge* ed;
    GetEdge(&ed, e);
    // Edges name polygons by position within the body, so after the polygons are gone these
    // numbers would point at nothing; -1 stands for no polygon.
    ed->pgon1 = ed->pgon2 = -1;
  }
  ForgetBodyIndexes();
}

void ClearBextFlag1() {
  const int32_t last = std::min(GetLastBody(), GetBextNum());
  for (int32_t i = 1; i <= last; i++) {
    ModelBext* x;
    GetBext(&x, i)->flags &= static_cast<int16_t>(~0x0001);
  }
}

int16_t ClearBodyMarks() {
  if (CurModel() == nullptr) return kFail;
  ClearBextFlag1();
  return 0;
}

// Calls proc for each living, non-temporary body of the model proper. The first non-zero result
// ends the walk and is handed back.
int16_t WalkModelItems(int16_t (*proc)(int32_t body, int32_t value), int32_t value) {
  if (CurModel() == nullptr || proc == nullptr) return kFail;
  // The count is read again after each call: a procedure may reach services that change the model.
  for (int32_t i = 1; i <= GetLastBody(); i++) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    if (b == nullptr || (b->status & (kBodyDeleted | kBodyTemporary)) != 0) continue;
    if (const int16_t r = proc(i, value); r != 0) return r;
  }
  return 0;
}

int32_t DeleteElemBodies(int32_t key, int32_t count, bool flag) {
  if (CurModel() == nullptr || !IsSlotPresent(17)) return 0;
  int32_t n = 0;
  // Key and body are matched by index, so the walk must not pass the end of the shorter array.
  count = std::min({count, GetBodyNum(), GetVocaNum()});
  for (int32_t i = 1; i <= count; i++) {
    ModelVoca* v;
    GetVoca(&v, i);
    if (v->elemKey != key || v->elemType == 11) continue;
    DeleteBody(i, count, flag && n == 0, 0);
    CountDeletedBody();
    n++;
  }
  return n;
}

// The keys must be sorted in ascending order, because they are looked up by binary search. Key 0
// is not matched even if listed, as it is the value DeleteBody gives a body that has lost its
// element. The result counts bodies only, not the lights removed along with them.
int32_t DeleteKeyedBodies(const int32_t* keys, int32_t n, int32_t count) {
  if (CurModel() == nullptr || !IsSlotPresent(17)) return kFail;
  if (keys == nullptr || n <= 0) return 0;
  const int32_t* end = keys + n;
  const auto listed = [&](int32_t key) { return key != 0 && std::binary_search(keys, end, key); };
  int32_t deleted = 0;
  count = std::min({count, GetBodyNum(), GetVocaNum()});
  for (int32_t i = 1; i <= count; i++) {
    ModelVoca* v;
    if (!listed(GetVoca(&v, i)->elemKey)) continue;
    ModelBody* b;
    if ((GetBody(&b, i)->status & kBodyDeleted) != 0) continue;
    DeleteBody(i, count, deleted == 0, 0);
    CountDeletedBody();
    deleted++;
  }
  // Going downwards means that removing a light cannot make the walk miss one if those after it
  // move down.
  for (int32_t i = GetLGHTNum(); i >= 1; i--) {
    const LightRec* light = GetLGHT(i);
    if (light != nullptr && listed(light->number)) DeleteLight(i);
  }
  return deleted;
}

// Deletes each body whose Voca flags have at least one bit of 0x001C, then cuts the deleted tail.
// It needs a Voca record for every body and refuses to start otherwise.
int32_t DeleteMarkedBodies() {
  if (CurModel() == nullptr || !IsSlotPresent(17) || GetVocaNum() < GetBodyNum()) return kFail;
  int32_t n = 0;
  for (int32_t i = 1; i <= GetBodyNum(); i++) {
    ModelVoca* v;
    if ((GetVoca(&v, i)->flags & 0x001C) == 0) continue;
    ModelBody* b;
    GetBody(&b, i)->status |= kBodyDeleted;
    if (HasSecondary() && i <= GetCurBodyNum()) GetCurBody(&b, i)->status |= kBodyDeleted;
    ForgetPrevBody(i);
    n++;
  }
  // With 8 bodies of which 3, 7 and 8 are deleted, keep is 6: bodies 7 and 8 are cut off, while 3
  // stays as a deleted slot so that 4 to 6 keep their indexes.
  const int32_t keep = FirstFreeBody() - 1;
  RangeSet prim{}, cur{};
  CountsUpTo(keep, &prim);
  // The bodies are already marked at this point, so their number is returned even if the arrays
  // could not be shortened.
  if (TruncatePrimary(prim) != 0) return n;
  if (HasSecondary() && keep <= GetCurBodyNum()) {
    CurCountsUpTo(keep, &cur);
    TruncateCurrent(cur);
  }
  return n;
}

void RetireShadowBodies(int32_t from, int32_t to) {
  for (int32_t i = std::max(from, 1); i <= to && i <= GetBodyNum(); i++) {
    ModelBody* b;
    GetBody(&b, i);
    const int16_t t = ResolvedType(i, *b);
    // Fetched again so that the writes below do not rest on a pointer taken before ResolvedType
    // was called.
    GetBody(&b, i);
    if (t == kTypeShadowLines) {
      // Shadow lines only change type and stay living; the other two types are also marked
      // deleted.
      b->type = kTypeRetired;
    } else if (t == kTypeShadow || t == kTypeDropOnRead) {
      b->type = kTypeRetired;
      b->status |= kBodyDeleted;
    }
  }
}

// Clears bit 0x2000 on the polygons and edges the body owns. The walks also stop at the array
// ends, in case a range reaches further than its array.
void ClearShadowLineMarks(int32_t index) {
  if (index < 1 || index > GetBodyNum()) return;
  const ModelBody b = PrimBody(index);
  for (int32_t i = std::max(b.pgonFirst, 1); InUse(b.pgonFirst, b.pgonLast) && i <= b.pgonLast; i++) {
    if (i > GetPgonNum()) break;
    ModelPgon* p;
    GetPgon(&p, i)->status &= static_cast<uint16_t>(~0x2000);
  }
  for (int32_t i = std::max(b.edgeFirst, 1); InUse(b.edgeFirst, b.edgeLast) && i <= b.edgeLast; i++) {
    if (i > GetEdgeNum()) break;
    ModelEdge* e;
    GetEdge(&e, i)->status &= static_cast<uint16_t>(~0x2000);
  }
}

// start and end are the first and last deleted body beyond the model proper, and n is how many
// were deleted, which can be fewer than end - start + 1. Only bodies at the very end of the array
// can be cut.
void DropDeletedTail(int32_t start, int32_t end, int32_t n) {
  if (n <= 0 || CurModel() == nullptr) return;
  if (HasSecondary()) {
    // The deletions are first copied to the current arrays, because TruncateFromBody counts living
    // bodies in both sets separately.
    for (int32_t i = std::max(start, 1); i <= end && i <= GetBodyNum() && i <= GetCurBodyNum(); i++) {
      ModelBody* b;
      if ((GetBody(&b, i)->status & kBodyDeleted) != 0) GetCurBody(&b, i)->status = kBodyDeleted;
    }
  }
  if (end == GetBodyNum()) {
    // True when the deleted bodies form one unbroken run: 11 to 13 with n 3 gives 14 on both
    // sides, and the whole run goes.
    if (start + n == end + 1) {
      TruncateFromBody(start);
      return;
    }
    // With 11, 12 and 14 deleted and 13 living, the first free index is 14, so only body 14 is cut
    // and 11 and 12 stay as deleted slots.
    const int32_t free = FirstFreeBody();
    if (free >= start + 1 && free <= end) TruncateFromBody(free);
  }
  SetModelSlot(18, kSlotComplete);
}

// Raises array counts so that they take in the last body's ranges, without writing any element.
// For Vert 41..48 and a count of 40, a capacity of 64 gives 48, while a capacity of 44 leaves 40.
// Counts are not lowered.
void CoverLastBody() {
  const int32_t n = GetBodyNum();
  if (n < 1) return;
  int32_t f[5], l[5];
  RangesOf(PrimBody(n), f, l);
  const ModelArr kinds[5] = {kArrPgon, kArrPedg, kArrEdge, kArrVert, kArrVect};
  for (int k = 0; k < 5; k++) {
    BigArray* a = PrimArr(kinds[k]);
    if (InUse(f[k], l[k]) && a->count < l[k] && l[k] <= a->capacity) a->count = l[k];
  }
  ForgetBodyIndexes();
}

void MarkModelState() {
  if (CurModel() == nullptr) return;
  // The bodies are marked first, because the snapshot stores the resulting mark and
  // RestoreModelState later compares against it.
  MarkBodies();
  gState.model = CurModel();
  gState.bodyMark = GetBodyMark();
  gState.secondary = HasSecondary();
  CountsOf(false, &gState.prim);
  if (gState.secondary) CountsOf(true, &gState.cur);
  gState.uBodies = GetUBodyNum();
  gState.uPgons = GetUPgonNum();
  gState.uEdges = GetUEdgeNum();
  gState.uVerts = GetUVertNum();
}

// Cuts the arrays back to the snapshot, and fails without changes if the model or mark is another
// one or if any primary count has fallen below the saved one. The snapshot is kept, so it can be
// used again.
int16_t RestoreModelState() {
  if (CurModel() == nullptr || gState.model != CurModel() || gState.bodyMark != GetBodyMark()) return kFail;
  RangeSet prim{}, cur{};
  CountsOf(false, &prim);
  if (!NotAbove(gState.prim, prim)) return kFail;
  if (TruncatePrimary(gState.prim) != 0) return kFail;
  if (gState.secondary && HasSecondary()) {
    CountsOf(true, &cur);
    // The primary arrays are already cut here, so the result does not depend on the current ones;
    // they are skipped if shorter than the snapshot.
    if (NotAbove(gState.cur, cur)) TruncateCurrent(gState.cur);
  }
  if (GetPrevBody() > gState.prim.body) ForgetPrevBody(GetPrevBody());
  // The view records of the bodies cut away go with them (when the model was projected then).
  if (gState.uBodies >= gState.prim.body && gState.uBodies > 0) {
    const ViewArrMark mark{gState.prim.body, gState.uPgons, 0, gState.uEdges, gState.uVerts, 0};
    TruncViewArrays(&mark, false);
  }
  return 0;
}

void RemoveSunShadows() {
  if (CurModel() == nullptr || !IsSlotPresent(12)) return;
  // Sun and lamp shadows share one type and differ in iumat, which is 0 here and above 0 for
  // lamps. If lamp shadows or another derived group exists, going back to the snapshot could
  // remove that too, so bodies are then picked one by one.
  RemoveDerived(IsSlotPresent(15) || SlotComplete(16) || SlotComplete(14),
                [](int16_t t, const ModelBody& b) { return t == kTypeShadow && b.iumat == 0; });
  SetModelSlot(12, kSlotAbsent);
}

void RemoveLampShadows() {
  if (CurModel() == nullptr || !IsSlotPresent(15)) return;
  RemoveDerived(IsSlotPresent(12) || SlotComplete(16) || SlotComplete(14),
                [](int16_t t, const ModelBody& b) { return t == kTypeShadow && b.iumat > 0; });
  SetModelSlot(15, kSlotAbsent);
}

void RemoveShadowLines() {
  if (CurModel() == nullptr || !IsSlotPresent(14)) return;
  for (int32_t i = 1; i <= GetBodyNum(); i++) {
    const ModelBody b = PrimBody(i);
    const int16_t t = ResolvedType(i, b);
    // Living bodies other than shadows and shadow lines lose the line marks on their own polygons
    // and edges, since these bodies remain after the lines go.
    if ((b.status & kBodyDeleted) == 0 && t != kTypeShadowLines && t != kTypeShadow) ClearShadowLineMarks(i);
  }
  // Calls DeleteDerived directly, so shadow lines are removed body by body even when a usable
  // snapshot exists.
  DeleteDerived([](int16_t t, const ModelBody&) { return t == kTypeShadowLines; });
  SetModelSlot(14, kSlotAbsent);
}

void RemoveAllShadows() {
  if (CurModel() == nullptr || !(IsSlotPresent(12) || IsSlotPresent(15) || IsSlotPresent(14))) return;
  // Slots 12 and 15 do not force the slow way here, because sun and lamp shadows go together;
  // iumat is therefore not tested either.
  RemoveDerived(SlotComplete(16) || SlotComplete(14),
                [](int16_t t, const ModelBody&) { return t == kTypeShadow || t == kTypeShadowLines; });
  SetModelSlot(15, kSlotAbsent);
  SetModelSlot(12, kSlotAbsent);
  SetModelSlot(14, kSlotAbsent);
}

void RemoveIntersectionLines() {
  if (CurModel() == nullptr || !IsSlotPresent(16)) return;
  for (int32_t i = 1; i <= GetBodyNum(); i++) {
    const ModelBody b = PrimBody(i);
    // DeleteBody only marks, so the body count stays the same during the walk and no index shifts
    // under it.
    if ((b.status & kBodyDeleted) == 0 && ResolvedType(i, b) == kTypeLines) DeleteBody(i, i, false, 0);
  }
  SetModelSlot(16, kSlotAbsent);
}

void RemoveJunctionBodies() {
  if (CurModel() == nullptr) return;
  for (int32_t i = 1; i <= GetBodyNum(); i++) {
    const ModelBody b = PrimBody(i);
    if ((b.status & kBodyDeleted) == 0 && ResolvedType(i, b) == kTypeNoBox) DeleteBody(i, i, false, 0);
  }
}

// ---- Runs of bodies and what is stored ----

void FindLastUsed(RangeSet* set, int32_t from, int32_t to) { LastUsedIn(false, set, from, to); }
void FindCurLastUsed(RangeSet* set, int32_t from, int32_t to) { LastUsedIn(true, set, from, to); }

// The upward counterpart of FindLastUsed: the lowest body that has a kind sets its start. Kinds
// not found keep the caller's value, and temporary bodies are passed over as well as deleted ones.
void FindFirstUsed(RangeSet* set, int32_t from, int32_t to) {
  set->body = from;
  if (CurModel() == nullptr) return;
  bool found[5] = {};
  for (int32_t i = std::max(from, 1); i <= to && i <= GetBodyNum(); i++) {
    const ModelBody b = PrimBody(i);
    if ((b.status & kLivingMask) != 0) continue;
    int32_t f[5], l[5];
    RangesOf(b, f, l);
    for (int k = 0; k < 5; k++) {
      if (!found[k] && InUse(f[k], l[k])) {
        *KindOf(set, k) = f[k];
        found[k] = true;
      }
    }
  }
}

// Finds where the unbroken run of storable bodies at the end of the model starts. With 10 proper
// bodies out of 15 and body 12 deleted, the tail starts at 13. Without a tail the result is one
// past each count, an empty run.
void FirstOfTail(RangeSet* set) {
  RangeSet counts{};
  CountsOf(false, &counts);
  *set = Plus1(counts);
  if (CurModel() == nullptr) return;
  const int32_t proper = GetLastBody();
  for (int32_t i = GetBodyNum(); i > proper && RunBody(i); i--) {
    set->body = i;
    int32_t f[5], l[5];
    RangesOf(PrimBody(i), f, l);
    for (int k = 0; k < 5; k++) {
      // Each write replaces the one from a higher body, so the lowest body of the tail that has
      // this kind decides.
      if (InUse(f[k], l[k])) *KindOf(set, k) = f[k];
    }
  }
}

// Returns hi - lo, so a single line body gives 0 and -1 means none, in which case both sets are
// unchanged. Only the body fields are narrowed; callers have to find the element ranges again.
int32_t NarrowToLineBodies(RangeSet* first, RangeSet* last) {
  if (CurModel() == nullptr) return -1;
  int32_t lo = 0, hi = 0;
  for (int32_t i = std::max(first->body, 1); i <= last->body && i <= GetBodyNum(); i++) {
    if (!LineBody(i)) continue;
    if (lo == 0) lo = i;
    hi = i;
  }
  if (lo == 0) return -1;
  first->body = lo;
  last->body = hi;
  return hi - lo;
}

// Finds the first unbroken run after lastOfProper and before limit, which is itself excluded. For
// 10 and 16 with 11 and 14 not storable, the run is 12..13 and body 15 is not reached. The result
// is the number of range sets filled, 2 or 0.
int32_t FindBodyRuns(int32_t lastOfProper, int32_t limit, const RangeSet& prev, RangeSet runs[2]) {
  if (CurModel() == nullptr) return 0;
  int32_t start = 0, end = 0;
  for (int32_t i = std::max(lastOfProper + 1, 1); i < limit && i <= GetBodyNum(); i++) {
    if (RunBody(i)) {
      if (start == 0) start = i;
      end = i;
    } else if (start != 0) {
      break;
    }
  }
  if (start == 0) return 0;
  // The run is filled from prev so that a kind no body uses comes out empty: it starts at prev + 1
  // and ends at prev.
  runs[0] = Plus1(prev);
  FindFirstUsed(&runs[0], start, end);
  runs[1] = prev;
  runs[1].body = end;
  FindLastUsed(&runs[1], start, end);
  return 2;
}

// Fills pairs of first and last sets and returns how many sets are used: 2 for the model proper
// alone, 4 with one further run, 6 with two. Entries 2 and 3 begin as the tail, and 4 and 5 hold a
// run found before it. plan needs room for six sets, as later entries also serve as work space.
int32_t PlanStoredRanges(RangeSet plan[6]) {
  plan[0] = RangeSet{1, 1, 1, 1, 1, 1};
  GetModelCounts(&plan[1]);
  FirstOfTail(&plan[2]);
  CountsOf(false, &plan[3]);
  int32_t result = 4;
  // A run of living bodies between the model proper and the tail: only its intersection lines count.
  if (plan[1].body + 1 < plan[2].body) {
    const int32_t found = FindBodyRuns(plan[1].body, plan[2].body, plan[1], &plan[4]);
    if (found > 0) {
      result = 4 + found;
      if (NarrowToLineBodies(&plan[4], &plan[5]) < 0) {
        result = 4;
      } else {
        // The element ranges found so far cover the wider run, so they are built anew for lo..hi
        // once the narrowed bodies are known.
        const int32_t lo = plan[4].body, hi = plan[5].body;
        plan[4] = Plus1(plan[1]);
        FindFirstUsed(&plan[4], lo, hi);
        plan[5] = plan[1];
        plan[5].body = hi;
        FindLastUsed(&plan[5], lo, hi);
      }
    }
  }
  if (NarrowToLineBodies(&plan[2], &plan[3]) < 0) {
    if (result < 5) return 2;
    // The tail has no line bodies but the run before it does, so that run takes the second place.
    plan[2] = plan[4];
    plan[3] = plan[5];
    return 4;
  }
  const int32_t lo = plan[2].body, hi = plan[3].body;
  // Kinds the tail does not use become empty ranges behind the run that precedes it, or behind the
  // model proper if there is none.
  const RangeSet before = result > 4 ? plan[5] : plan[1];
  plan[2] = Plus1(before);
  FindFirstUsed(&plan[2], lo, hi);
  plan[3] = before;
  plan[3].body = hi;
  FindLastUsed(&plan[3], lo, hi);
  return result;
}

void CountRanges(int32_t n, const RangeSet* runs, CountsRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  rec->kind = 4012;
  // n counts sets, not pairs, and an unpaired last one is ignored. A pair of 41 and 48 adds 8, and
  // the empty pair of 41 and 40 adds 0.
  for (int32_t j = 0; j + 1 < n; j += 2) {
    const RangeSet& a = runs[j];
    const RangeSet& b = runs[j + 1];
    rec->body += std::max(b.body - a.body + 1, 0);
    rec->pgon += std::max(b.pgon - a.pgon + 1, 0);
    rec->pedg += std::max(b.pedg - a.pedg + 1, 0);
    rec->edge += std::max(b.edge - a.edge + 1, 0);
    rec->vert += std::max(b.vert - a.vert + 1, 0);
    rec->vect += std::max(b.vect - a.vect + 1, 0);
  }
  rec->bext = rec->body;
  rec->umat = GetUMATNum();
  rec->tail = 0;
}

// Moves body ranges as if the gaps between runs were closed, or opens the gaps again when back is
// true. With vertices ending at 100 and the next run at 131..150, the gap is 30 and its bodies get
// 101..120. Gaps add up, so a third run moves by both. The runs are not changed, so the same ones
// serve for the way back.
void ShiftRuns(int32_t n, const RangeSet* runs, bool back) {
  RangeSet gap{};
  for (int32_t j = 2; j + 1 < n; j += 2) {
    const RangeSet& prevEnd = runs[j - 1];
    const RangeSet& start = runs[j];
    gap.pgon += std::max(start.pgon - prevEnd.pgon - 1, 0);
    gap.pedg += std::max(start.pedg - prevEnd.pedg - 1, 0);
    gap.edge += std::max(start.edge - prevEnd.edge - 1, 0);
    gap.vert += std::max(start.vert - prevEnd.vert - 1, 0);
    gap.vect += std::max(start.vect - prevEnd.vect - 1, 0);
    const int32_t s = back ? 1 : -1;
    ShiftBodyRanges(start.body, runs[j + 1].body, s * gap.pgon, s * gap.pedg, s * gap.edge, s * gap.vert,
                    s * gap.vect);
  }
}

namespace {

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); }

// Bytes of the colour list and the material list of the current model.
int64_t ListBytes(const Model3D& m) { return int64_t{m.colours.count} * 8 + int64_t{m.umat.count} * 100; }

}  // namespace

// Adds up the proper part, the tail and one spare record for each kind, plus the two lists. 100
// proper vertices and a tail of 121..130 count as 111, or 2664 bytes. *largest gets the biggest
// single array, without the lists, and is 0 if there is no model.
int32_t EstimateStoredBytes(int32_t* largest) {
  if (largest != nullptr) *largest = 0;
  Model3D* m = CurModel();
  if (m == nullptr) return 0;
  RangeSet proper{}, tail{};
  GetModelCounts(&proper);
  FirstOfTail(&tail);
  const RangeSet counts{GetBodyNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
  // Each part: the model proper and the tail, one extra record each.
  auto part = [](int32_t properN, int32_t first, int32_t count) {
    return int64_t{properN} + std::max<int64_t>(0, int64_t{count} - first + 1) + 1;
  };
  const int64_t per[6] = {part(proper.body, tail.body, counts.body) * (76 + 36 + 24),
                          part(proper.pgon, tail.pgon, counts.pgon) * 28,
                          part(proper.pedg, tail.pedg, counts.pedg) * 4,
                          part(proper.edge, tail.edge, counts.edge) * 20,
                          part(proper.vert, tail.vert, counts.vert) * 24,
                          part(proper.vect, tail.vect, counts.vect) * 24};
  int64_t total = 0, big = 0;
  for (int64_t b : per) {
    total += b;
    big = std::max(big, b);
  }
  if (largest != nullptr) *largest = Clamp32(big);
  return Clamp32(total + ListBytes(*m));
}

// Adds the sizes of the memory blocks held, including array windows, rather than the bytes the
// records need as ModelDataBytes does.
int32_t ModelMemoryBytes() {
  Model3D* m = CurModel();
  if (m == nullptr) return 0;
  int64_t total = 0;
  auto held = [](const BigArray* a) -> int64_t {
    if (a == nullptr) return 0;
    return int64_t{a->block != nullptr ? GetHdlSize(a->block) : 0} + (a->win != nullptr ? GetHdlSize(a->win) : 0);
  };
  for (int k = 0; k < kPrimaryArrs; k++) {
    total += held(&m->prim[k]);
    // The working copy's arrays are held besides the primary ones.
    if (m->cur[k] != &m->prim[k]) total += held(m->cur[k]);
  }
  for (const DynArr* l : {&m->colours, &m->umat, &m->ufil, &m->fides}) {
    if (l->hdl != nullptr) total += GetHdlSize(l->hdl);
  }
  if (m->palette != nullptr) total += GetHdlSize(m->palette);
  return Clamp32(total);
}

// One page for each current array and one growth step for each of the two lists, whatever their
// fill.
int32_t ModelPageBytes() {
  Model3D* m = CurModel();
  if (m == nullptr) return 0;
  int64_t total = 0;
  for (int k = 0; k < kPrimaryArrs; k++) {
    const BigArray* a = m->cur[k];
    if (a != nullptr) total += int64_t{a->pageElems} * a->elemSize;
  }
  total += int64_t{m->umat.step} * m->umat.elemSize + int64_t{m->colours.step} * m->colours.elemSize;
  return Clamp32(total);
}

// Uses the same record sizes as ModelDataBytes and EstimateStoredBytes, so a change of record
// layout has to reach all three.
int32_t CurModelDataBytes() {
  const int64_t bytes = int64_t{GetCurBodyNum()} * (76 + 36 + 24) + int64_t{GetCurPgonNum()} * 28 +
                        int64_t{GetCurPedgNum()} * 4 + int64_t{GetCurEdgeNum()} * 20 +
                        (int64_t{GetCurVertNum()} + GetCurVectNum()) * 24 + int64_t{GetUMATNum()} * 100;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

namespace {

bool RangeInside(int32_t first, int32_t last, int32_t n) {
  if (first <= 0) return last < first || last <= 0;  // empty: (0, -1) or (1, 0)
  // With a positive start only the form first - 1 counts as empty: (5, 4) is accepted and (5, 2)
  // is not.
  if (last < first) return last == first - 1;
  return last <= n;
}

int32_t Len(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

// Every reference of every appended body lies inside what was appended and inside its own body.
bool AppendedBodiesSound(int32_t nBody, const ModelBody* bodies, int32_t nPgon, const ModelPgon* pgons,
                         int32_t nPedg, const int32_t* pedgs, int32_t nEdge, const ModelEdge* edges, int32_t nVert,
                         int32_t nVect, const ModelBext* bexts) {
  for (int32_t i = 0; i < nBody; i++) {
    const ModelBody& b = bodies[i];
    // The ranges are checked first because the loops below use them to index the incoming arrays.
    if (!RangeInside(b.pgonFirst, b.pgonLast, nPgon) || !RangeInside(b.pedgFirst, b.pedgLast, nPedg) ||
        !RangeInside(b.edgeFirst, b.edgeLast, nEdge) || !RangeInside(b.vertFirst, b.vertLast, nVert) ||
        !RangeInside(b.vectFirst, b.vectLast, nVect)) {
      return false;
    }
    const int32_t bp = Len(b.pgonFirst, b.pgonLast), bpe = Len(b.pedgFirst, b.pedgLast);
    const int32_t be = Len(b.edgeFirst, b.edgeLast), bv = Len(b.vertFirst, b.vertLast);
    const int32_t bn = Len(b.vectFirst, b.vectLast);
    for (int32_t p = 0; p < bp; p++) {
      const ModelPgon& pg = pgons[b.pgonFirst - 1 + p];
      const bool noEdges = pg.pedgLast < pg.pedgFirst;
      // Body ranges count from 1 within the batch, but a polygon's Pedg indexes count from 0
      // within its body, so the last valid one is bpe - 1.
      if (!noEdges && (pg.pedgFirst < 0 || pg.pedgLast >= bpe)) return false;
      // References of this form are signed and count from 1, with 0 allowed. Widening to 64 bits
      // before abs matters, since the lowest int32_t has no positive counterpart.
      if (std::abs(static_cast<int64_t>(pg.ivect)) > bn) return false;
    }
    for (int32_t j = 0; j < bpe; j++) {
      if (std::abs(static_cast<int64_t>(pedgs[b.pedgFirst - 1 + j])) > be) return false;
    }
    for (int32_t e = 0; e < be; e++) {
      const ModelEdge& ed = edges[b.edgeFirst - 1 + e];
      if (ed.v1 < 0 || ed.v1 >= bv || ed.v2 < 0 || ed.v2 >= bv) return false;
      // Here polygons count from 0 within the body, and the values -1 and -2 are also allowed.
      if (ed.pgon1 >= bp || ed.pgon2 >= bp || ed.pgon1 < -2 || ed.pgon2 < -2) return false;
    }
    for (int32_t r : bexts[i].coorRef) {
      if (std::abs(static_cast<int64_t>(r)) > bv) return false;
    }
  }
  return true;
}

template <typename T>
int16_t AppendRecords(ModelArr kind, int32_t n, const T* recs) {
  if (n <= 0) return 0;
  BigArray* a = PrimArr(kind);
  // Written as a subtraction so that a huge n cannot overflow the sum of count and n.
  if (n > GetModelItemCeiling() - a->count) return kFail;
  int32_t first = 0;
  if (AddBigArrItems(a, n, &first) != 0) return kFail;
  return PutBigArrItems(a, first, recs, n) == 0 ? 0 : kFail;
}

}  // namespace

// Adds a batch of records with their indexes unchanged, so the new bodies are usable only after
// RemapAppendedBodies. All input is checked before the first append; a later failure returns
// without taking back what was already added. A negative nBody does nothing and counts as success,
// while each body must come with exactly one bext.
int16_t AppendModelArrays(int32_t nBody, const ModelBody* bodies, int32_t nPgon, const ModelPgon* pgons,
                          int32_t nPedg, const int32_t* pedgs, int32_t nEdge, const ModelEdge* edges, int32_t nVert,
                          const ModelVert* verts, int32_t nVect, const ModelVect* vects, int32_t nBext,
                          const ModelBext* bexts, int32_t, const void*) {
  if (nBody < 0) return 0;
  if (CurModel() == nullptr || nBext != nBody || nPgon < 0 || nPedg < 0 || nEdge < 0 || nVert < 0 || nVect < 0) {
    return kFail;
  }
  if ((nBody > 0 && (bodies == nullptr || bexts == nullptr)) || (nPgon > 0 && pgons == nullptr) ||
      (nPedg > 0 && pedgs == nullptr) || (nEdge > 0 && edges == nullptr) || (nVert > 0 && verts == nullptr) ||
      (nVect > 0 && vects == nullptr)) {
    return kFail;
  }
  if (!AppendedBodiesSound(nBody, bodies, nPgon, pgons, nPedg, pedgs, nEdge, edges, nVert, nVect, bexts)) {
    return kFail;
  }
  // Read before the append, as it is the index the first new body will get.
  const int32_t firstBody = GetBodyNum() + 1;
  if (AppendRecords(kArrBody, nBody, bodies) != 0) return kFail;
  for (int32_t i = 0; i < nBody; i++) {
    if (AddBodyAttrs(firstBody + i) < 0) return kFail;
  }
  // Body and bext are matched by index, so the bext array must have ended exactly where the body
  // array did.
  if (GetBextNum() + 1 != firstBody || AppendRecords(kArrBext, nBext, bexts) != 0) return kFail;
  if (AppendRecords(kArrVert, nVert, verts) != 0 || AppendRecords(kArrVect, nVect, vects) != 0 ||
      AppendRecords(kArrEdge, nEdge, edges) != 0 || AppendRecords(kArrPedg, nPedg, pedgs) != 0) {
    return kFail;
  }
  const int32_t firstPgon = GetPgonNum() + 1;
  if (AppendRecords(kArrPgon, nPgon, pgons) != 0) return kFail;
  // Extra data never comes with records from a file or a cache: an index there would name memory.
  for (int32_t i = firstPgon; i <= GetPgonNum(); i++) {
    ModelPgon* pg;
    GetPgon(&pg, i)->extra = 0;
  }
  return 0;
}

namespace {

// Material numbers count from 1. With a map of {7, 9}, 2 becomes 9, while 0 or 5 lies outside and
// gets the first entry, 7. Without a map the number stays.
int16_t MapMaterial(int16_t k, const int16_t* matMap, int32_t nMat) {
  if (matMap == nullptr || nMat <= 0) return k;
  return k >= 1 && k <= nMat ? matMap[k - 1] : matMap[0];
}

}  // namespace

void ShiftBodyRecord(const AppendOffsets& off, int32_t body, int16_t color, const int16_t* matMap, int32_t nMat) {
  if (body < 1 || body > GetBodyNum()) return;
  ModelBody* b;
  GetBody(&b, body);
  struct R {
    int32_t* f;
    int32_t* l;
    int32_t d;
  } rs[5] = {{&b->pgonFirst, &b->pgonLast, off.before.pgon},
             {&b->pedgFirst, &b->pedgLast, off.before.pedg},
             {&b->edgeFirst, &b->edgeLast, off.before.edge},
             {&b->vertFirst, &b->vertLast, off.before.vert},
             {&b->vectFirst, &b->vectLast, off.before.vect}};
  for (R& r : rs) {
    // Only the start is tested: with 200 vertices before, 1..8 becomes 201..208 and an empty (1,
    // 0) becomes (201, 200), still empty, while (0, -1) is left alone.
    if (*r.f <= 0) continue;
    *r.f += r.d;
    *r.l += r.d;
  }
  if (color > 0) b->color = color;
  b->iumat = MapMaterial(b->iumat, matMap, nMat);
}

void RemapPgons(const AppendOffsets& off, int32_t n, const int16_t* matMap, int32_t nMat, const int32_t* texMap,
                int32_t nTex) {
  for (int32_t i = off.before.pgon + 1; i <= off.before.pgon + n && i <= GetPgonNum(); i++) {
    ModelPgon* p;
    GetPgon(&p, i);
    p->iumat = MapMaterial(p->iumat, matMap, nMat);
    if (p->irtxt <= 0) continue;
    // Number 1 is shifted by off.rtxt, as are all positive numbers without a map. From 2 on the
    // map is used: with {30, 31}, 3 becomes 31, and 4 lies past its end and stays.
    if (p->irtxt == 1 || texMap == nullptr) {
      p->irtxt += off.rtxt;
    } else if (p->irtxt - 2 < nTex) {
      p->irtxt = texMap[p->irtxt - 2];
    }
  }
}

void SetEdgeColors(const AppendOffsets& off, int32_t n, int16_t color) {
  if (color <= 0) return;
  for (int32_t i = off.before.edge + 1; i <= off.before.edge + n && i <= GetEdgeNum(); i++) {
    ModelEdge* e;
    GetEdge(&e, i)->color = color;
  }
}

// Must run exactly once per batch, because a second run would add the offsets and apply the maps
// again. Only body records need shifting: polygons, Pedg and edges refer to elements by position
// within their body, which stays true wherever the body lands.
void RemapAppendedBodies(const AppendOffsets& off, const CountsRec& counts, int16_t color, const int16_t* matMap,
                         int32_t nMat, const int32_t* texMap, int32_t nTex) {
  const int32_t firstBody = off.before.body + 1;
  for (int32_t i = firstBody; i < firstBody + counts.body; i++) ShiftBodyRecord(off, i, color, matMap, nMat);
  RemapPgons(off, counts.pgon, matMap, nMat, texMap, nTex);
  SetEdgeColors(off, counts.edge, color);
}

void TransformBodyElems(int32_t vertFrom, int32_t vertTo, int32_t vectFrom, int32_t vectTo, const Transf* tr) {
  if (tr == nullptr || (tr->status & kTransfIdentity) != 0 || vertTo == kFail || vectTo == kFail) return;
  for (int32_t i = std::max(vertFrom, 1); i <= vertTo && i <= GetVertNum(); i++) {
    ModelVert* v;
    GetVert(&v, i);
    TransfCoord3D(tr, &v->x, &v->y, &v->z);
  }
  // A unit matrix leaves only a move, which changes points but not directions, so the vectors can
  // stay as they are.
  if ((tr->status & kTransfUnitMatrix) != 0) return;
  for (int32_t i = std::max(vectFrom, 1); i <= vectTo && i <= GetVectNum(); i++) {
    ModelVect* v;
    GetVect(&v, i);
    TransfVect3D(tr, &v->x, &v->y, &v->z);
  }
}

}  // namespace m3d
