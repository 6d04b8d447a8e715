/*
 * Keeps the current model's big arrays for the hidden-line passes: edges with their vertices, two
 * polygon sets (oh and ch), the hePgo and heTri records, and one range record per body. Each call
 * looks its array up through CurModel(), so a change of model redirects later calls. A pass first
 * sizes or empties the arrays, then appends, then sets an access mode or range before it fetches,
 * and closes the scratch files when done. The model's hPgon and hPver pointers choose the set
 * behind GetHPgon, GetHPver and their range calls; UseOHPgons and UseCHPgons move them. Element
 * indices start at 1. Without a model or a made array, fetches give a zeroed scratch record,
 * counts give 0 and the mode, range and close calls do nothing.
 */
#include "M/store/hidden_line_arrays.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"

namespace m3d {

namespace {

// Room for the edges and also for the vertices when SizeHEdges is given a number below 1.
constexpr int32_t kDefaultEdgeRoom = 1200;
constexpr int32_t kDefaultHePgoRoom = 600;
constexpr int32_t kHeTriRoom = 1000;

template <typename T>
T* Scratch() {
  static T rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  return &rec;
}

// A big array counts as made once its element size is set; the lookups below turn one that is not
// into nullptr, which the helpers after them accept.
bool Made(const BigArray* a) { return a != nullptr && a->elemSize != 0; }

// Takes a pointer to member, so one lookup serves every array held directly in the model.
BigArray* Arr(BigArray Model3D::*which) {
  Model3D* m = CurModel();
  return m != nullptr && Made(&(m->*which)) ? &(m->*which) : nullptr;
}
// hPgon is itself a pointer to one of the two sets and may be null, so it cannot go through Arr.
BigArray* CurPgons() {
  Model3D* m = CurModel();
  return m != nullptr && Made(m->hPgon) ? m->hPgon : nullptr;
}
BigArray* CurPvers() {
  Model3D* m = CurModel();
  return m != nullptr && Made(m->hPver) ? m->hPver : nullptr;
}

// Stores the pointer in *out and returns it too. The scratch record covers only a missing array;
// the index is passed on unchecked, so callers keep it within 1 and the count.
template <typename T>
T* Fetch(BigArray* a, T** out, int32_t index) {
  *out = a != nullptr ? static_cast<T*>(GetBigArrElem(a, index)) : Scratch<T>();
  return *out;
}
int32_t Count(const BigArray* a) { return a != nullptr ? a->count : 0; }

void Mode(BigArray* a, int16_t mode) {
  if (a != nullptr) a->accMode = mode;
}
void Range(BigArray* a, int32_t first, int32_t last, int16_t mode) {
  if (a != nullptr) SetBigArrRange(a, first, last, mode);
}
// The end is the count at the time of the call; elements appended later lie outside the range
// until it is set again.
void RangeToEnd(BigArray* a, int32_t first, int16_t mode) {
  if (a != nullptr) SetBigArrRange(a, first, a->count, mode);
}
void Close(BigArray* a) {
  if (a != nullptr) CloseBigArrFile(a);
}

// Empties an array with room for exactly n elements: it is made again under its name and paging
// choice (an emptied big array keeps at least its first page), a smaller one kept when memory is
// short. A paged array keeps its scratch file: every pass empties these arrays, and a file deleted
// and made again each time costs the pass more than its writes. 0 or -1111.
int16_t EmptyWithRoom(BigArray* a, int32_t n) {
  if (a == nullptr) return kFail;
  const int16_t item = a->nameIdx;
  const int16_t elemSize = a->elemSize;
  const bool inMemory = a->state == kBigArrInMemory;
  const int16_t folder = a->folderRef;
  // Callers may pass 0, as SizeHePgos does for half of a single polygon; at least one element is
  // asked for.
  n = std::clamp(n, 1, kMaxModelItems);
  // The scratch file is taken off before the disposal so that it outlives the old array and can be
  // attached to the new one below.
  int16_t file = DetachBigArrFile(a);
  DisposeBigArr(a);
  // The first request is at most 32767 elements, and larger room is added afterwards by
  // SetBigArrSize. For n = 100000 the array is made with 32767; if that fails, 16383, 8191 and so
  // on down to 1 are tried.
  const int32_t first = std::min<int32_t>(n, SHRT_MAX);
  int16_t err = InitModelBigArr(a, first, elemSize, item, inMemory);
  for (int32_t k = first / 2; err != 0 && k >= 1; k /= 2) err = InitModelBigArr(a, k, elemSize, item, inMemory);
  if (err != 0) {
    // No array was made to take the file back, so it is removed here.
    DisposeBigArrFile(&file);
    return kFail;
  }
  // Making the array anew loses its folder, so the saved one is put back before the file is
  // attached.
  if (!inMemory) a->folderRef = folder;
  if (n > first) SetBigArrSize(a, 0, n);
  // A file that cannot be taken back is gone; the array makes a new one when it spills.
  if (!inMemory) AttachBigArrFile(a, file);
  return 0;
}

// Returns the index of the first new element, or kFail. With 40 elements and n = 4 it returns 41
// and the new ones are 41 to 44.
int32_t Append(BigArray* a, int32_t n) {
  int32_t first = -1;
  if (a == nullptr || n < 0 || AddBigArrItems(a, n, &first) != 0 || first < 1) return kFail;
  return first;
}

}  // namespace

// ---- Set-up and selection ----

int16_t SizeHEdges(int32_t edges, int32_t verts) {
  const int16_t e = EmptyWithRoom(Arr(&Model3D::hEdge), edges < 1 ? kDefaultEdgeRoom : edges);
  const int16_t v = EmptyWithRoom(Arr(&Model3D::hVert), verts < 1 ? kDefaultEdgeRoom : verts);
  // Both arrays are emptied even when the first fails; the edge array's error is reported first.
  return e != 0 ? e : v;
}

// With useSecondary the room is half the number of uPgon records: 5000 give room for 2500.
int16_t SizeHePgos(bool useSecondary) {
  return EmptyWithRoom(Arr(&Model3D::hePgo), useSecondary ? Count(Arr(&Model3D::uPgon)) / 2 : kDefaultHePgoRoom);
}

int16_t SizeHeTris(bool) { return EmptyWithRoom(Arr(&Model3D::heTri), kHeTriRoom); }

// Polygons and their vertices are emptied together, as records of one are of no use without the
// other.
void EmptyOHPgons() {
  for (BigArray* a : {Arr(&Model3D::ohPgon), Arr(&Model3D::ohPver)}) {
    if (a != nullptr) EmptyBigArr(a, true);
  }
}

void EmptyCHPgons(bool write) {
  for (BigArray* a : {Arr(&Model3D::chPgon), Arr(&Model3D::chPver)}) {
    if (a == nullptr) continue;
    EmptyBigArr(a, true);
    // Set after the emptying, for a pass that goes on to fill the set.
    if (write) a->accMode = kBigArrReadWrite;
  }
}

// Both pointers move together; GetHPgonSet reports a mixed pair as -1.
void UseOHPgons() {
  if (Model3D* m = CurModel()) {
    m->hPgon = &m->ohPgon;
    m->hPver = &m->ohPver;
  }
}

void UseCHPgons() {
  if (Model3D* m = CurModel()) {
    m->hPgon = &m->chPgon;
    m->hPver = &m->chPver;
  }
}

// 0 for the oh set, 1 for the ch set, -1 without a model or when the two pointers do not belong to
// the same set.
int16_t GetHPgonSet() {
  Model3D* m = CurModel();
  if (m == nullptr) return -1;
  if (m->hPgon == &m->ohPgon && m->hPver == &m->ohPver) return 0;
  if (m->hPgon == &m->chPgon && m->hPver == &m->chPver) return 1;
  return -1;
}

// Makes the ranges anew for the present number of bodies, with one element more than there are
// bodies because GetBodyRange takes indices 0 to GetBodyNum(). The old array is freed first, so
// repeated calls do not pile up memory.
int16_t InitBodyRanges() {
  Model3D* m = CurModel();
  if (m == nullptr) return kFail;
  FreeDynArr(&m->bodyRanges);
  const int32_t bodies = std::max(GetBodyNum(), 0);
  return InitDynArr(&m->bodyRanges, bodies + 1, sizeof(HBodyRange)) == 0 ? 0 : kFail;
}

void FreeBodyRanges() {
  if (Model3D* m = CurModel()) FreeDynArr(&m->bodyRanges);
}

HBodyRange* GetBodyRange(HBodyRange** out, int32_t body) {
  Model3D* m = CurModel();
  char* p = nullptr;
  // The element size check turns away an array that was not made for HBodyRange; the caller then
  // gets the scratch record.
  if (m != nullptr && m->bodyRanges.elemSize == sizeof(HBodyRange) && body >= 0 && body <= GetBodyNum()) {
    p = DynArrItemPtr(&m->bodyRanges, body);
  }
  *out = p != nullptr ? reinterpret_cast<HBodyRange*>(p) : Scratch<HBodyRange>();
  return *out;
}

// ---- Appending ----

int32_t NewOHPgon() { return Append(Arr(&Model3D::ohPgon), 1); }
int32_t NewCHPgon() { return Append(Arr(&Model3D::chPgon), 1); }
int32_t AddOHPvers(int32_t n) { return Append(Arr(&Model3D::ohPver), n); }
int32_t AddCHPvers(int32_t n) { return Append(Arr(&Model3D::chPver), n); }
int32_t AddHeTris(int32_t n) { return Append(Arr(&Model3D::heTri), n); }

// The first argument is stored last: f[0] to f[7] take v2 to v9 and f[8] takes v1. Code reading
// the record must count on this rotation.
int32_t AddHePgo(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6, int32_t v7, int32_t v8,
                 int32_t v9) {
  BigArray* a = Arr(&Model3D::hePgo);
  const int32_t i = Append(a, 1);
  if (i < 1) return kFail;
  // The access mode is switched to writing for this one record and then restored, so a pass that
  // is reading the array is not disturbed.
  const int16_t mode = a->accMode;
  a->accMode = kBigArrReadWrite;
  auto* r = static_cast<HePgoRec*>(GetBigArrElem(a, i));
  const int32_t v[9] = {v2, v3, v4, v5, v6, v7, v8, v9, v1};
  std::memcpy(r->f, v, sizeof v);
  a->accMode = mode;
  return i;
}

// Adds one edge with two vertices of its own, which are not shared with other edges. If the
// vertices land at 41 and 42, the edge stores 41 and 42. Both vertices carry the same from value.
int16_t AddHEdge(int16_t pen, int32_t from, double bx, double by, double bz, double ex, double ey, double ez,
                 int32_t tag, int32_t* firstVert, int32_t* edgeIndex) {
  BigArray* verts = Arr(&Model3D::hVert);
  BigArray* edges = Arr(&Model3D::hEdge);
  if (verts == nullptr || edges == nullptr) return kFail;
  int32_t i = 0;
  if (AddBigArrItems(verts, 2, &i) != 0) return kFail;
  *firstVert = i;
  int32_t e = 0;
  if (NewBigArrItem(edges, &e) != 0) return kFail;
  *edgeIndex = e;
  SetHVertMode(kBigArrReadWrite);
  *static_cast<HVert*>(GetBigArrElem(verts, i)) = HVert{bx, by, bz, from, 0};
  *static_cast<HVert*>(GetBigArrElem(verts, i + 1)) = HVert{ex, ey, ez, from, 0};
  // The arrays are left in read mode whatever their mode was before, unlike AddHePgo, which
  // restores it.
  SetHVertMode(kBigArrRead);
  SetHEdgeMode(kBigArrReadWrite);
  *static_cast<HEdge*>(GetBigArrElem(edges, e)) = HEdge{pen, 0, i, i + 1, tag};
  SetHEdgeMode(kBigArrRead);
  return 0;
}

// Appends a whole list of edges and vertices. The edges in edgeList number their vertices from 1
// within vertList, and are renumbered once the vertices' place in the model is known.
int16_t AppendHEdges(int32_t edgeCount, const DynArr* edgeList, int32_t* firstEdge, int32_t vertCount,
                     const DynArr* vertList, int32_t* firstVert) {
  BigArray* verts = Arr(&Model3D::hVert);
  BigArray* edges = Arr(&Model3D::hEdge);
  if (verts == nullptr || edges == nullptr || edgeList == nullptr || vertList == nullptr) return kFail;
  // The lists come from the passes: what they claim is checked before anything is appended.
  if (edgeList->elemSize != sizeof(HEdge) || vertList->elemSize != sizeof(HVert) || edgeCount < 0 ||
      vertCount < 0 || edgeCount > edgeList->count || vertCount > vertList->count ||
      (edgeCount > 0 && edgeList->hdl == nullptr) || (vertCount > 0 && vertList->hdl == nullptr)) {
    return kFail;
  }
  for (int32_t k = 1; k <= edgeCount; k++) {
    HEdge e;
    std::memcpy(&e, DynArrItemPtr(edgeList, k), sizeof e);
    // An index outside the list would, after the renumbering, point at a vertex of another edge or
    // past the end.
    if (e.v1 < 1 || e.v1 > vertCount || e.v2 < 1 || e.v2 > vertCount) return kFail;
  }
  // The range covers just the elements about to be added, for sequential writing. The maximum
  // keeps it from being empty: with 40 vertices and none to add it is 41 to 41.
  SetBigArrRange(verts, verts->count + 1, verts->count + std::max(vertCount, 1), kBigArrSeqWrite);
  int32_t fv = 0;
  int16_t err = AddBigArrItems(verts, vertCount, &fv);
  if (err == 0 && vertCount > 0) err = PutBigArrItemsHdl(verts, fv, vertList->hdl, 1, vertCount);
  CloseBigArrFile(verts);
  if (err != 0) return err;
  *firstVert = fv;
  SetBigArrRange(edges, edges->count + 1, edges->count + std::max(edgeCount, 1), kBigArrSeqWrite);
  int32_t fe = 0;
  err = AddBigArrItems(edges, edgeCount, &fe);
  if (err == 0 && edgeCount > 0) err = PutBigArrItemsHdl(edges, fe, edgeList->hdl, 1, edgeCount);
  if (err == 0) {
    *firstEdge = fe;
    // The renumbering reads each edge and writes it back, so sequential writing no longer fits.
    SetBigArrRange(edges, fe, fe + edgeCount - 1, kBigArrReadWrite);
    for (int32_t k = fe; k < fe + edgeCount; k++) {
      auto* e = static_cast<HEdge*>(GetBigArrElem(edges, k));
      // Index 1 of the list became fv, hence the shift of fv - 1: with fv = 41, vertex 3 becomes
      // 43.
      e->v1 += fv - 1;
      e->v2 += fv - 1;
    }
  }
  CloseBigArrFile(edges);
  return err;
}

// ---- Fetching ----

HEdge* GetHEdge(HEdge** out, int32_t index) { return Fetch(Arr(&Model3D::hEdge), out, index); }
HVert* GetHVert(HVert** out, int32_t index) { return Fetch(Arr(&Model3D::hVert), out, index); }
HPgonRec* GetOHPgon(HPgonRec** out, int32_t index) { return Fetch(Arr(&Model3D::ohPgon), out, index); }
HPverRec* GetOHPver(HPverRec** out, int32_t index) { return Fetch(Arr(&Model3D::ohPver), out, index); }
HPgonRec* GetCHPgon(HPgonRec** out, int32_t index) { return Fetch(Arr(&Model3D::chPgon), out, index); }
HPverRec* GetCHPver(HPverRec** out, int32_t index) { return Fetch(Arr(&Model3D::chPver), out, index); }
HPgonRec* GetHPgon(HPgonRec** out, int32_t index) { return Fetch(CurPgons(), out, index); }
HPverRec* GetHPver(HPverRec** out, int32_t index) { return Fetch(CurPvers(), out, index); }
HePgoRec* GetHePgo(HePgoRec** out, int32_t index) { return Fetch(Arr(&Model3D::hePgo), out, index); }
HeTriRec* GetHeTri(HeTriRec** out, int32_t index) { return Fetch(Arr(&Model3D::heTri), out, index); }

// A missing array counts as 0, so loops from 1 to the count simply do not run.
int32_t GetHEdgeNum() { return Count(Arr(&Model3D::hEdge)); }
int32_t GetHVertNum() { return Count(Arr(&Model3D::hVert)); }
int32_t GetOHPgonNum() { return Count(Arr(&Model3D::ohPgon)); }
int32_t GetOHPverNum() { return Count(Arr(&Model3D::ohPver)); }
int32_t GetCHPverNum() { return Count(Arr(&Model3D::chPver)); }
int32_t GetCHPgonNum() { return Count(Arr(&Model3D::chPgon)); }
int32_t GetHPgonNum() { return Count(CurPgons()); }
int32_t GetHPverNum() { return Count(CurPvers()); }
int32_t GetHePgoNum() { return Count(Arr(&Model3D::hePgo)); }
int32_t GetHeTriNum() { return Count(Arr(&Model3D::heTri)); }

// Takes the last n records off and keeps the capacity, so the room can be filled again. With 50
// records, n = 8 leaves 42 and n = 51 is refused.
int16_t DropHeTris(int32_t n) {
  BigArray* a = Arr(&Model3D::heTri);
  if (a == nullptr || n < 0 || n > a->count) return kFail;
  return SetBigArrSize(a, a->count - n, a->capacity);
}

namespace {
int16_t DropHLArrTail(BigArray* a, int32_t n) {
  if (a == nullptr || n < 0 || n > a->count) return kFail;
  return SetBigArrSize(a, a->count - n, a->capacity);
}
}  // namespace

// Only polygon records go; the vertices in ohPver, or in chPver for the next function, stay.
int16_t DropOHPgons(int32_t n) { return DropHLArrTail(Arr(&Model3D::ohPgon), n); }
int16_t DropCHPgons(int32_t n) { return DropHLArrTail(Arr(&Model3D::chPgon), n); }

// ---- Paging control ----

void SetHEdgeMode(int16_t mode) { Mode(Arr(&Model3D::hEdge), mode); }
void SetHVertMode(int16_t mode) { Mode(Arr(&Model3D::hVert), mode); }
void SetOHPgonMode(int16_t mode) { Mode(Arr(&Model3D::ohPgon), mode); }
void SetOHPverMode(int16_t mode) { Mode(Arr(&Model3D::ohPver), mode); }
void SetCHPgonMode(int16_t mode) { Mode(Arr(&Model3D::chPgon), mode); }
void SetCHPverMode(int16_t mode) { Mode(Arr(&Model3D::chPver), mode); }
void SetHEdgeRange(int32_t first, int32_t last, int16_t mode) { Range(Arr(&Model3D::hEdge), first, last, mode); }
void SetHVertRange(int32_t first, int32_t last, int16_t mode) { Range(Arr(&Model3D::hVert), first, last, mode); }
void SetHPgonRange(int32_t first, int32_t last, int16_t mode) { Range(CurPgons(), first, last, mode); }
void SetCHPgonRange(int32_t first, int32_t last, int16_t mode) { Range(Arr(&Model3D::chPgon), first, last, mode); }
void SetHPverRange(int32_t first, int32_t last, int16_t mode) { Range(CurPvers(), first, last, mode); }
void SetOHPverRange(int32_t first, int32_t last, int16_t mode) { Range(Arr(&Model3D::ohPver), first, last, mode); }
void SetHePgoRange(int32_t first, int32_t last, int16_t mode) { Range(Arr(&Model3D::hePgo), first, last, mode); }
void SetHeTriRange(int32_t first, int32_t last, int16_t mode) { Range(Arr(&Model3D::heTri), first, last, mode); }
void SetHEdgeRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(Arr(&Model3D::hEdge), first, mode); }
void SetHVertRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(Arr(&Model3D::hVert), first, mode); }
void SetHPgonRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(CurPgons(), first, mode); }
void SetOHPgonRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(Arr(&Model3D::ohPgon), first, mode); }
void SetHPverRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(CurPvers(), first, mode); }
void SetHePgoRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(Arr(&Model3D::hePgo), first, mode); }
void SetHeTriRangeToEnd(int32_t first, int16_t mode) { RangeToEnd(Arr(&Model3D::heTri), first, mode); }

// Without an array there is nothing to load, which counts as success.
int16_t LoadHePgoRange() {
  BigArray* a = Arr(&Model3D::hePgo);
  return a != nullptr ? LoadBigArrRange(a) : 0;
}
int16_t LoadHeTriRange() {
  BigArray* a = Arr(&Model3D::heTri);
  return a != nullptr ? LoadBigArrRange(a) : 0;
}

void CloseHEdgeFile() { Close(Arr(&Model3D::hEdge)); }
void CloseHVertFile() { Close(Arr(&Model3D::hVert)); }
void CloseHPgonFile() { Close(CurPgons()); }
void CloseOHPgonFile() { Close(Arr(&Model3D::ohPgon)); }
void CloseCHPgonFile() { Close(Arr(&Model3D::chPgon)); }
void CloseHPverFile() { Close(CurPvers()); }

// Reverses the order of the ch polygon records in place by swapping from both ends; chPver is not
// touched. With 5 records, 1 and 5 change places, then 2 and 4, and 3 stays.
void ReverseCHPgons() {
  BigArray* a = Arr(&Model3D::chPgon);
  if (a == nullptr) return;
  const int32_t n = a->count;
  // Both records are copied out before either is stored, so the array's one page window is enough.
  std::vector<char> first(static_cast<size_t>(a->elemSize)), second(static_cast<size_t>(a->elemSize));
  SetBigArrRange(a, 1, n, kBigArrReadWrite);
  LoadBigArrRange(a);
  for (int32_t j = 1, i = n; i > j; j++, i--) {
    // The range shrinks with the pair, since records outside j to i are already in place.
    SetBigArrRange(a, j, i, kBigArrReadWrite);
    if (GetBigArrItems(first.data(), a, j, 1) != 0 || GetBigArrItems(second.data(), a, i, 1) != 0) break;
    if (PutBigArrItems(a, i, first.data(), 1) != 0 || PutBigArrItems(a, j, second.data(), 1) != 0) break;
  }
  CloseBigArrFile(a);
}

}  // namespace m3d
