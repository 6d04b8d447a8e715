/*
 * Creates, sizes, reads and frees the current model's arrays of view and hidden-line records,
 * together with the list of per-light view records. The small helpers take a pointer to a Model3D
 * member and resolve it against the current model at each call, so a missing model or an array not
 * yet made ends in a scratch record, a zero count or a skipped step. NewViewArrays has to run
 * first; PrepareViewArrays then sets up a fresh pass, ReserveViewArrays one that adds to earlier
 * results, and AddViewItems appends the records. A mark from MarkViewArrays lets TruncViewArrays
 * cut a later fill back, while AbandonModelPass and EmptyViewArrays drop the results.
 */
#include "M/store/view_arrays.h"

#include <algorithm>
#include <cstring>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "base/fail_code.h"

namespace m3d {

namespace {

// Has to equal sizeof(ULghtRec), because GetULGHT casts the list's items to that type.
constexpr int32_t kLightViewBytes = 40;
constexpr int32_t kUlghtStep = 10;

// Creation table: name item, element size and capacity of each array, in creation order.
struct ViewArrSpec {
  // A member pointer rather than an address, so one constant table serves whichever model is
  // current.
  BigArray Model3D::*arr;
  int16_t item;
  int16_t elemSize;
  int32_t capacity;
};
// NewViewArrays and DisposeViewArrays both walk this table, so a row added here is made and freed
// without more code. EmptyAllButUBody and the two byte counts name their arrays themselves and
// have to be extended separately.
constexpr ViewArrSpec kViewArrs[] = {
    {&Model3D::uBody, 23, sizeof(UBodyRec), 20},    {&Model3D::uPgon, 24, sizeof(UPgonRec), 600},
    {&Model3D::uEdge, 25, sizeof(int16_t), 1200},   {&Model3D::uVert, 26, sizeof(UVertRec), 1200},
    {&Model3D::hEdge, 27, sizeof(HEdge), 1200},     {&Model3D::hVert, 28, sizeof(HVert), 1200},
    {&Model3D::ohPgon, 29, sizeof(HPgonRec), 600},  {&Model3D::ohPver, 30, sizeof(HPverRec), 1200},
    {&Model3D::chPgon, 31, sizeof(HPgonRec), 600},  {&Model3D::chPver, 32, sizeof(HPverRec), 1200},
    {&Model3D::hePgo, 33, sizeof(HePgoRec), 600},   {&Model3D::heTri, 34, sizeof(HeTriRec), 1000},
};

// An array that was cleared to zero, as DisposeViewArrays leaves it, has element size 0 and counts
// as not made.
bool Made(const BigArray& a) { return a.elemSize != 0; }

// There is one static record per type, cleared again at each call: what a caller writes into it is
// lost at the next call, and two scratch pointers of the same type are the same record.
template <typename T>
T* Scratch() {
  static T rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  return &rec;
}

// The array of the current model, nil without one or before it was made.
BigArray* Arr(BigArray Model3D::*which) {
  Model3D* m = CurModel();
  return m != nullptr && Made(m->*which) ? &(m->*which) : nullptr;
}

// The scratch record stands in only for a missing array. The index is not checked here but goes to
// GetBigArrElem as it is, unlike in GetULGHT, which tests it against the count.
template <typename T>
T* Elem(BigArray Model3D::*which, T** out, int32_t index) {
  BigArray* a = Arr(which);
  *out = a != nullptr ? static_cast<T*>(GetBigArrElem(a, index)) : Scratch<T>();
  return *out;
}

int32_t Count(BigArray Model3D::*which) {
  BigArray* a = Arr(which);
  return a != nullptr ? a->count : 0;
}

// Writes the mode word directly and leaves the range alone, where Range hands both to
// SetBigArrRange.
void Mode(BigArray Model3D::*which, int16_t mode) {
  if (BigArray* a = Arr(which)) a->accMode = mode;
}
void Range(BigArray Model3D::*which, int32_t first, int32_t last, int16_t mode) {
  if (BigArray* a = Arr(which)) SetBigArrRange(a, first, last, mode);
}
// The end is the count at the time of the call, so records appended later lie outside the declared
// range until it is set again.
void RangeToEnd(BigArray Model3D::*which, int32_t first, int16_t mode) {
  if (BigArray* a = Arr(which)) SetBigArrRange(a, first, a->count, mode);
}
int16_t Load(BigArray Model3D::*which) {
  BigArray* a = Arr(which);
  return a != nullptr ? LoadBigArrRange(a) : 0;
}
void Reset(BigArray Model3D::*which) {
  if (BigArray* a = Arr(which)) CloseBigArrFile(a);
}

void Empty(BigArray Model3D::*which) {
  if (BigArray* a = Arr(which)) EmptyBigArr(a, true);
}

// Testing for the exact element size keeps a list that was not set up by NewViewArrays from being
// read as light records.
DynArr* Ulght() {
  Model3D* m = CurModel();
  return m != nullptr && m->ulght.elemSize == kLightViewBytes ? &m->ulght : nullptr;
}

// The view and hidden-line arrays that are emptied together.
void EmptyAllButUBody() {
  // Not tested for nil here: callers must have made sure that there is a current model.
  Model3D* m = CurModel();
  for (auto which : {&Model3D::uPgon, &Model3D::uEdge, &Model3D::uVert, &Model3D::hEdge, &Model3D::hVert,
                     &Model3D::ohPgon, &Model3D::ohPver, &Model3D::chPgon, &Model3D::chPver}) {
    Empty(which);
  }
  // The current polygon pair goes back to the one NewViewArrays selects, so hPgon and hPver do not
  // stay on another pair after the emptying.
  m->hPgon = &m->ohPgon;
  m->hPver = &m->ohPver;
  Empty(&Model3D::hePgo);
  Empty(&Model3D::heTri);
  if (DynArr* l = Ulght()) SetDynArrSize(l, 0, kUlghtStep);
}

// The status is tested before the body is fetched, so a body without view data costs no access to
// the body array. A deleted body counts as having no view even when its uBody record still holds
// one.
bool BodyHasView(int32_t body) {
  UBodyRec* u;
  GetUBody(&u, body);
  if ((u->status & kUBodyNoView) != 0) return false;
  ModelBody* b;
  GetCurBody(&b, body);
  return (b->status & kBodyDeleted) == 0;
}

// Sets count and room of an array, the count not above what is there unless asked.
int16_t SizeTo(BigArray* a, int32_t count, int32_t room) {
  int16_t err = SetBigArrSize(a, count, room);
  // A code of 0 is not enough: the count reached must also be the one asked for. A negative count
  // means that the count is to stay, so there is nothing to compare.
  if (err == 0 && count >= 0 && a->count != count) err = kFail;
  return err;
}

}  // namespace

// ---- Creation ----

int16_t NewViewArrays() {
  Model3D* m = CurModel();
  if (m == nullptr) return kFail;
  uint8_t inMemory = 1;
  GetBigArrInMemory(&inMemory);
  for (const ViewArrSpec& s : kViewArrs) {
    if (InitModelBigArr(&(m->*s.arr), s.capacity, s.elemSize, s.item, inMemory != 0) != 0) return kFail;
  }
  m->hPgon = &m->ohPgon;
  m->hPver = &m->ohPver;
  if (InitDynArr(&m->ulght, kUlghtStep, kLightViewBytes) != 0) return kFail;
  return 0;
}

void DisposeViewArrays() {
  Model3D* m = CurModel();
  if (m == nullptr) return;
  for (const ViewArrSpec& s : kViewArrs) {
    BigArray* a = &(m->*s.arr);
    // A block may exist although the element size is still 0, so either sign is enough to dispose
    // the array.
    if (Made(*a) || a->block != nullptr) DisposeBigArr(a);
    // Clearing the whole record makes Made false, so later accessors fall back to the scratch
    // record instead of using a freed block.
    std::memset(a, 0, sizeof *a);
  }
  // These two point into the model's own arrays and own nothing, so they are only set to nil.
  m->hPgon = m->hPver = nullptr;
  FreeDynArr(&m->ulght);
  FreeDynArr(&m->bodyRanges);
}

// ---- Accessors ----

UBodyRec* GetUBody(UBodyRec** out, int32_t index) { return Elem(&Model3D::uBody, out, index); }
UPgonRec* GetUPgon(UPgonRec** out, int32_t index) { return Elem(&Model3D::uPgon, out, index); }
int16_t* GetUEdge(int16_t** out, int32_t index) { return Elem(&Model3D::uEdge, out, index); }
UVertRec* GetUVert(UVertRec** out, int32_t index) { return Elem(&Model3D::uVert, out, index); }

ULghtRec* GetULGHT(ULghtRec** out, int32_t index) {
  DynArr* l = Ulght();
  // Indices are 1-based, so 0 gives the scratch record just as count + 1 does.
  char* p = l != nullptr && index >= 1 && index <= l->count ? DynArrItemPtr(l, index) : nullptr;
  *out = p != nullptr ? reinterpret_cast<ULghtRec*>(p) : Scratch<ULghtRec>();
  return *out;
}

int32_t GetUBodyNum() { return Count(&Model3D::uBody); }
int32_t GetUPgonNum() { return Count(&Model3D::uPgon); }
int32_t GetUEdgeNum() { return Count(&Model3D::uEdge); }
int32_t GetUVertNum() { return Count(&Model3D::uVert); }
int32_t GetULGHTNum() {
  DynArr* l = Ulght();
  return l != nullptr ? l->count : 0;
}

void SetUBodyMode(int16_t mode) { Mode(&Model3D::uBody, mode); }
void SetUPgonMode(int16_t mode) { Mode(&Model3D::uPgon, mode); }
void SetUEdgeMode(int16_t mode) { Mode(&Model3D::uEdge, mode); }
void SetUVertMode(int16_t mode) { Mode(&Model3D::uVert, mode); }
void SetUBodyRange(int32_t first, int32_t last, int16_t mode) { Range(&Model3D::uBody, first, last, mode); }
void SetUPgonRange(int32_t first, int32_t last, int16_t mode) { Range(&Model3D::uPgon, first, last, mode); }
void SetUEdgeRange(int32_t first, int32_t last, int16_t mode) { Range(&Model3D::uEdge, first, last, mode); }
void SetUVertRange(int32_t first, int32_t last, int16_t mode) { Range(&Model3D::uVert, first, last, mode); }

void SetUBodyAccess(int32_t first, int16_t mode, bool limit) {
  BigArray* a = Arr(&Model3D::uBody);
  if (a == nullptr) return;
  // The limit works only while the model is building. With the body mark at 5 and 8 records, a
  // limited range from 1 ends at 5 during building and at 8 otherwise.
  const bool building = IsSlotPresent(12) || IsSlotPresent(15);
  SetBigArrRange(a, first, limit && building ? GetBodyMark() : a->count, mode);
}
void SetUPgonRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(&Model3D::uPgon, first, mode); }
void SetUEdgeRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(&Model3D::uEdge, first, mode); }
void SetUVertRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(&Model3D::uVert, first, mode); }

int16_t LoadUBodyRange() { return Load(&Model3D::uBody); }
int16_t LoadUPgonRange() { return Load(&Model3D::uPgon); }
int16_t LoadUEdgeRange() { return Load(&Model3D::uEdge); }
int16_t LoadUVertRange() { return Load(&Model3D::uVert); }
void ResetUBodyAccess() { Reset(&Model3D::uBody); }
void ResetUPgonAccess() { Reset(&Model3D::uPgon); }
void ResetUEdgeAccess() { Reset(&Model3D::uEdge); }
void ResetUVertAccess() { Reset(&Model3D::uVert); }

// ---- Filling and sizing ----

void InitUBody(int32_t index) {
  BigArray* a = Arr(&Model3D::uBody);
  if (a == nullptr || index < 1 || index > a->count) return;
  // The record is written: a range declared for reading would not take it back to the scratch file.
  const int16_t mode = a->accMode;
  if (mode == kBigArrRead) a->accMode = kBigArrReadWrite;
  auto* u = static_cast<UBodyRec*>(GetBigArrElem(a, index));
  // Zero covers the offsets, the reserved word and the box minimum; only the fields that differ
  // from zero are set below.
  std::memset(u, 0, sizeof *u);
  u->status = kUBodyNoView;
  u->box[3] = u->box[4] = u->box[5] = 1.0f;
  // With first -1 and last -2 the usual length, last - first + 1, is 0, and a loop from first to
  // last does not run.
  u->furtherFirst = u->hEdgeFirst = u->hVertFirst = -1;
  u->furtherLast = u->hEdgeLast = u->hVertLast = -2;
  a->accMode = mode;
}

// Nothing is rolled back on failure: if the edges fail, the polygons are already appended and
// firstPgon is set, while firstEdge and firstVert still hold -1. A caller that wants the old state
// back needs a mark taken beforehand.
int16_t AddViewItems(int32_t pgons, int32_t* firstPgon, int32_t edges, int32_t* firstEdge, int32_t verts,
                     int32_t* firstVert) {
  *firstPgon = *firstEdge = *firstVert = -1;
  BigArray* arrs[3] = {Arr(&Model3D::uPgon), Arr(&Model3D::uEdge), Arr(&Model3D::uVert)};
  const int32_t counts[3] = {pgons, edges, verts};
  int32_t* firsts[3] = {firstPgon, firstEdge, firstVert};
  for (int k = 0; k < 3; k++) {
    int32_t first = -1;
    if (arrs[k] == nullptr || counts[k] < 0 || AddBigArrItems(arrs[k], counts[k], &first) != 0 || first <= 0) {
      return kFail;
    }
    *firsts[k] = first;
  }
  return 0;
}

// Count and room both become the number of lights, so the indices of the view lights match those
// of the light list.
int16_t SetULGHTNum() {
  DynArr* l = Ulght();
  if (l == nullptr) return kFail;
  const int32_t n = GetLGHTNum();
  return SetDynArrSize(l, n, n);
}

void DeleteULGHT(int32_t index) {
  DynArr* l = Ulght();
  if (l != nullptr && index >= 1 && index <= l->count) DeleteDynArrItem(l, index);
}

void GetStepTotals(bool all, int32_t* pgons, int32_t* edges, int32_t* verts) {
  *pgons = *edges = *verts = 0;
  // The mark is held to the body count, so that the loop does not read past the last body.
  const int32_t last = all ? GetCurBodyNum() : std::min(GetBodyMark(), GetCurBodyNum());
  // The sums are 64-bit and are cut to kMaxModelItems only at the end, so many large bodies cannot
  // wrap the total.
  int64_t sums[3] = {0, 0, 0};
  for (int32_t i = 1; i <= last; i++) {
    ModelBody* b;
    GetCurBody(&b, i);
    // Ranges include both ends: 5..9 adds 5. An empty range, with last below first, is skipped, as
    // it could otherwise add a negative length. Deleted bodies are not left out, so the totals may
    // exceed what a view needs.
    if (b->pgonLast >= b->pgonFirst) sums[0] += b->pgonLast - b->pgonFirst + 1;
    if (b->edgeLast >= b->edgeFirst) sums[1] += b->edgeLast - b->edgeFirst + 1;
    if (b->vertLast >= b->vertFirst) sums[2] += b->vertLast - b->vertFirst + 1;
  }
  *pgons = static_cast<int32_t>(std::min<int64_t>(sums[0], kMaxModelItems));
  *edges = static_cast<int32_t>(std::min<int64_t>(sums[1], kMaxModelItems));
  *verts = static_cast<int32_t>(std::min<int64_t>(sums[2], kMaxModelItems));
}

int16_t PrepareViewArrays(bool all) {
  Model3D* m = CurModel();
  BigArray* uBody = Arr(&Model3D::uBody);
  DynArr* l = Ulght();
  if (m == nullptr || uBody == nullptr || l == nullptr) return kFail;
  const int32_t bodies = GetBodyNum();
  // The room follows the body array where that is larger: 12 bodies with a body capacity of 50
  // give count 12 and room 50, so bodies added later need no new resize up to that point.
  int16_t err = SizeTo(uBody, bodies, std::max(m->prim[kArrBody].capacity, bodies));
  if (err != 0) return err;
  const int32_t lights = GetLGHTNum();
  // A step that starts after body 1 builds on the records of the earlier bodies, so this return
  // has to come before the arrays are emptied. The -1 keeps the light count and changes only the
  // room.
  if (GetBodyStart() > 1) return SetDynArrSize(l, -1, lights);
  int32_t totals[3];
  GetStepTotals(all, &totals[0], &totals[1], &totals[2]);
  BigArray* arrs[3] = {&m->uPgon, &m->uEdge, &m->uVert};
  for (int k = 0; k < 3; k++) {
    if ((err = SizeTo(arrs[k], 0, totals[k])) != 0) return err;
  }
  return SetDynArrSize(l, 0, lights);
}

int16_t ReserveViewArrays(int32_t bodies, int32_t pgons, int32_t edges, int32_t verts) {
  Model3D* m = CurModel();
  if (m == nullptr || !Made(m->uBody) || bodies < 0 || pgons < 0 || edges < 0 || verts < 0) return kFail;
  // The uBody resize comes first and is not undone when one of the later arrays fails.
  int16_t err = SizeTo(&m->uBody, bodies, bodies);
  BigArray* arrs[3] = {&m->uPgon, &m->uEdge, &m->uVert};
  const int32_t more[3] = {pgons, edges, verts};
  for (int k = 0; k < 3 && err == 0; k++) {
    // Formed in 64 bits so that the limit test sees the true sum. With 900 records, a capacity of
    // 1200 and 400 more wanted, the sum 1300 exceeds the capacity and the room becomes 1300; with
    // 200 more, 1100 still fits and nothing is resized.
    const int64_t want = int64_t{arrs[k]->count} + more[k];
    if (want > kMaxModelItems) return kFail;
    if (want > arrs[k]->capacity) err = SetBigArrSize(arrs[k], -1, static_cast<int32_t>(want));
  }
  return err;
}

int16_t MarkViewArrays(int32_t n, ViewArrMark* mark) {
  // The value of n is tested against the bodies before it is lowered to the uBody count, so a
  // number beyond the model is refused rather than silently reduced.
  if (CurModel() == nullptr || n < 0 || n > GetBodyNum()) return kFail;
  n = std::min(n, GetUBodyNum());
  *mark = ViewArrMark{n, 0, 0, 0, 0, 0};
  FindViewMarks(mark, 1, n);
  return 0;
}

// Fields for which no body is found keep their old value, so the caller has to zero the mark
// first, as MarkViewArrays does. Going from the last body down gives the end of the fill only if
// the bodies' records were appended in body order.
void FindViewMarks(ViewArrMark* mark, int32_t first, int32_t last) {
  first = std::max(first, 1);
  last = std::min({last, GetUBodyNum(), GetCurBodyNum()});
  bool found[3] = {false, false, false};
  // The three kinds are searched independently: a last body with vertices but no polygons settles
  // lastVert, while the search for lastPgon goes on to earlier bodies.
  for (int32_t i = last; i >= first && !(found[0] && found[1] && found[2]); i--) {
    if (!BodyHasView(i)) continue;
    // Both records are copied, because an element pointer holds only until the next access to the
    // same array.
    UBodyRec u;
    UBodyRec* up;
    u = *GetUBody(&up, i);
    ModelBody b;
    ModelBody* bp;
    b = *GetCurBody(&bp, i);
    if (!found[0] && b.pgonLast >= b.pgonFirst && b.pgonFirst > 0) {
      // The body's range indexes the model's polygons and the offset moves it to the view array: a
      // last polygon 42 with offset -10 gives uPgon 32.
      mark->lastPgon = b.pgonLast + u.pgonOffset;
      found[0] = true;
    }
    if (!found[1] && b.edgeLast >= b.edgeFirst && b.edgeFirst > 0) {
      mark->lastEdge = b.edgeLast + u.edgeOffset;
      found[1] = true;
    }
    if (!found[2] && b.vertLast >= b.vertFirst && b.vertFirst > 0) {
      mark->lastVert = b.vertLast + u.vertOffset;
      found[2] = true;
    }
  }
}

int16_t TruncViewArrays(const ViewArrMark* mark, bool withLights) {
  Model3D* m = CurModel();
  DynArr* l = Ulght();
  if (m == nullptr || !Made(m->uBody) || l == nullptr) return kFail;
  const int32_t want[4] = {mark->bodies, mark->lastPgon, mark->lastEdge, mark->lastVert};
  BigArray* arrs[4] = {&m->uBody, &m->uPgon, &m->uEdge, &m->uVert};
  if (want[0] > GetBodyNum()) return kFail;
  // All four counts are tested before the first array is cut, so a refused mark leaves everything
  // as it was. Once cutting has begun, a failing resize leaves the earlier arrays already
  // shortened.
  for (int k = 0; k < 4; k++) {
    if (want[k] < 0 || want[k] > arrs[k]->count) return kFail;
  }
  int16_t err = 0;
  for (int k = 0; k < 4 && err == 0; k++) err = SizeTo(arrs[k], want[k], want[k]);
  if (err == 0 && withLights) {
    const int32_t lights = GetLGHTNum();
    err = SetDynArrSize(l, lights, lights);
  }
  return err;
}

int16_t AbandonModelPass(bool keep) {
  Model3D* m = CurModel();
  if (m == nullptr || !Made(m->uBody)) return kFail;
  DisposeSecondary(false);
  const int32_t bodies = GetBodyNum();
  int16_t err = 0;
  if (keep && bodies > 0) {
    err = SizeTo(&m->uBody, bodies, std::max(m->prim[kArrBody].capacity, bodies));
    if (err == 0) {
      // The whole range is declared for reading and writing before the records are filled, and the
      // access is closed again after the loop.
      SetUBodyRange(1, bodies, kBigArrReadWrite);
      for (int32_t i = 1; i <= bodies; i++) InitUBody(i);
      ResetUBodyAccess();
    }
  } else {
    EmptyBigArr(&m->uBody, true);
  }
  // Runs even when resizing uBody failed, so no view records of the broken-off pass remain in the
  // other arrays; the error is still returned.
  EmptyAllButUBody();
  return err;
}

void ResetModelPass() {
  if (CurModel() == nullptr) return;
  // The result is not used: the slots, the flag and the pass counter are reset in any case.
  AbandonModelPass(true);
  SetModelSlot(3, 0);
  SetSlotRun(3, 2);
  ClearViewSlots();
  SetModelFlags(kModelProjFailed);
  ClearPassCounter();
}

// Unlike AbandonModelPass this leaves no placeholder records in uBody and does not touch the
// step's working arrays.
void EmptyViewArrays() {
  Model3D* m = CurModel();
  if (m == nullptr || !Made(m->uBody)) return;
  EmptyBigArr(&m->uBody, true);
  EmptyAllButUBody();
}

int32_t GetViewArrBytes() {
  Model3D* m = CurModel();
  // The light part uses the light list's count, not that of ULGHT, and is there even without a
  // current model. The sum is 64-bit and is capped at INT32_MAX on return. hePgo and heTri are not
  // included.
  int64_t bytes = int64_t{GetLGHTNum()} * kLightViewBytes;
  if (m != nullptr) {
    for (const BigArray* a : {&m->uBody, &m->uPgon, &m->ohPgon, &m->chPver, &m->hVert, &m->uVert, &m->chPgon,
                              &m->hEdge, &m->uEdge, &m->ohPver}) {
      bytes += int64_t{a->elemSize} * a->count;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

int32_t GetViewArrResidentBytes() {
  Model3D* m = CurModel();
  int64_t bytes = int64_t{GetLGHTNum()} * kLightViewBytes;
  if (m != nullptr) {
    for (const BigArray* a : {&m->uBody, &m->uPgon, &m->uEdge, &m->uVert, &m->hEdge, &m->hVert, &m->ohPgon,
                              &m->ohPver, &m->chPgon, &m->chPver}) {
      // Only the resident part counts, both ends included: uPgon with elements 101..200 resident
      // adds 56 x 100 = 5600 bytes, however many records the array has in all. A last below first
      // means that nothing is resident.
      if (a->block != nullptr && a->resLast >= a->resFirst) bytes += int64_t{a->elemSize} * (a->resLast - a->resFirst + 1);
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

}  // namespace m3d
