/*
 * Keeps up to six big arrays in a table of heap-allocated headers, with a shared count of how many
 * are set up. The headers come first (AllocTempArrs), then a pass sets up the leading arrays,
 * works on their records by array number, and disposes them before the next set-up is accepted.
 * The record operations find their header through one lookup that checks the number against the
 * count. Appends that fail halfway cut the array back, so a caller sees either the whole addition
 * or none of it.
 */
#include "M/store/temp_arrays.h"

#include <climits>
#include <cstring>
#include <new>

#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

namespace m3d {

namespace {

constexpr int16_t kFirstNameItem = 38;  // "hiTmp1" of string list 10000

BigArray* gTemp[kTempArrs] = {};
// How many arrays are set up, counted from array 1.
int16_t TempArrCount = 0;
// SetUp refuses element sizes above SHRT_MAX, so one record of an array set up here fits in this
// buffer.
alignas(16) char gScratch[SHRT_MAX + 1];

BigArray* Arr(int16_t n) { return n >= 1 && n <= TempArrCount ? gTemp[n - 1] : nullptr; }

bool InCount(const BigArray* a, int32_t index) { return index >= 1 && index <= a->count; }

// The size is tested before it is narrowed: 40000 would wrap to -25536 as int16_t. A refusal
// leaves a zeroed header, whose element size 0 marks the array as not usable.
int16_t SetUp(int16_t n, int32_t capacity, int32_t elemSize, bool inMemory) {
  BigArray* a = gTemp[n - 1];
  if (a == nullptr) return kFail;
  if (elemSize > SHRT_MAX) {
    std::memset(a, 0, sizeof *a);
    return kFail;
  }
  // The name item follows the array number: array 3 gets 38 + 3 - 1 = 40.
  const int16_t err = InitTempBigArr(a, capacity, static_cast<int16_t>(elemSize),
                                     static_cast<int16_t>(kFirstNameItem + n - 1), inMemory);
  return err == 0 ? 0 : kFail;
}

bool InMemoryChoice() {
  uint8_t inMemory = 1;
  GetBigArrInMemory(&inMemory);
  return inMemory != 0;
}

}  // namespace

int16_t AllocTempArrs() {
  FreeTempArrs();
  for (BigArray*& a : gTemp) {
    a = new (std::nothrow) BigArray{};
    if (a == nullptr) return kFail;
  }
  return 0;
}

void FreeTempArrs() {
  // Must run before the deletes, because the arrays' storage is reached through these headers.
  DisposeTempArrays();
  for (BigArray*& a : gTemp) {
    delete a;
    a = nullptr;
  }
}

int16_t GetTempArrCount() { return TempArrCount; }

int16_t InitTempArrays(const TempArrPair pairs[kTempArrs]) {
  if (TempArrCount != 0 || pairs == nullptr) return kFail;
  const bool inMemory = InMemoryChoice();
  for (int16_t n = 1; n <= kTempArrs; n++) {
    // Element sizes 12, 8, 0, 20 set up arrays 1 and 2 and return 0; the 20 is not looked at.
    if (pairs[n - 1].elemSize < 1) break;
    // Returns before the count is raised, so a counted array had a header when it was set up.
    if (gTemp[n - 1] == nullptr) return kFail;
    const int16_t err = SetUp(n, pairs[n - 1].capacity, pairs[n - 1].elemSize, inMemory);
    // A failed set-up is counted too: its header may hold what it got before it failed.
    TempArrCount = n;
    if (err != 0) return err;
  }
  return 0;
}

void DisposeTempArrays() {
  for (; TempArrCount > 0; TempArrCount--) {
    BigArray* a = gTemp[TempArrCount - 1];
    if (a == nullptr) continue;
    DisposeBigArr(a);
    // The header stays allocated for the next set-up, and zeroing it drops what pointed at the
    // released storage.
    std::memset(a, 0, sizeof *a);
  }
}

int16_t ReinitTempArray(int16_t n, int32_t capacity, int32_t elemSize) {
  BigArray* a = Arr(n);
  if (a == nullptr) return kFail;
  // Read before the header is wiped, so the array keeps its kind of storage. Element size 0 means
  // the last set-up failed early, and the store's setting decides instead.
  const bool inMemory = a->elemSize != 0 ? a->state == kBigArrInMemory : InMemoryChoice();
  DisposeBigArr(a);
  std::memset(a, 0, sizeof *a);
  return SetUp(n, capacity, elemSize, inMemory);
}

int16_t SetTempArrRange(int16_t n, int32_t first, int32_t last, int16_t mode) {
  BigArray* a = Arr(n);
  if (a == nullptr || mode < kBigArrRead || mode > kBigArrReadWrite) return kFail;
  // On an empty array this gives the range 1..0, while an explicit range is refused there because
  // no index is in the count.
  if (last < first) {
    first = 1;
    last = a->count;
  } else if (!InCount(a, first) || !InCount(a, last)) {
    return kFail;
  }
  return SetBigArrRange(a, first, last, mode);
}

int32_t AddTempArrItem(int16_t n, const void* rec) {
  BigArray* a = Arr(n);
  if (a == nullptr || rec == nullptr) return kFail;
  int32_t i = 0;
  const int16_t err = NewBigArrItem(a, &i);
  if (err != 0) return err;
  // The record was already added, so a failed copy takes it back: a new index 8 returns the count
  // to 7.
  if (PutBigArrItems(a, i, rec, 1) != 0) {
    SetBigArrSize(a, i - 1, a->capacity);
    return kFail;
  }
  return i;
}

int16_t AddTempArrItems(int16_t n, int32_t count, tb::Handle block, int32_t* first, int32_t* last) {
  BigArray* a = Arr(n);
  if (a == nullptr || count < 0 || block == nullptr || first == nullptr || last == nullptr) return kFail;
  // The extra one is the unused record 0: 10 records of 12 bytes need 132 bytes. The 64-bit
  // product cannot overflow for a large count.
  if ((int64_t{count} + 1) * a->elemSize > GetHdlSize(block)) return kFail;
  int32_t at = 0;
  int16_t err = AddBigArrItems(a, count, &at);
  if (err != 0) return err;
  // With count 0 nothing is copied, and last comes out one below first, an empty run.
  if (count > 0 && PutBigArrItemsHdl(a, at, block, 1, count) != 0) {
    SetBigArrSize(a, at - 1, a->capacity);
    return kFail;
  }
  *first = at;
  *last = at + count - 1;
  return 0;
}

int16_t GetTempArrItem(int16_t n, void** rec, int32_t index) {
  if (rec == nullptr) return kFail;
  BigArray* a = Arr(n);
  // Even on failure the caller gets a readable zeroed record. The buffer is shared, so the next
  // failed fetch clears it again.
  if (a == nullptr || !InCount(a, index)) {
    const size_t bytes = a != nullptr && a->elemSize > 0 ? static_cast<size_t>(a->elemSize) : sizeof gScratch;
    std::memset(gScratch, 0, bytes);
    *rec = gScratch;
    return kFail;
  }
  *rec = GetBigArrElem(a, index);
  return 0;
}

int32_t GetTempArrNum(int16_t n) {
  BigArray* a = Arr(n);
  return a != nullptr ? a->count : kFail;
}

int16_t SetTempArrNum(int16_t n, int32_t count) {
  BigArray* a = Arr(n);
  if (a == nullptr || count < 0 || count > a->count) return kFail;
  return SetBigArrSize(a, count, a->capacity);
}

int32_t NewTempArrIndex(int16_t n) { return AddTempArrIndexes(n, 1); }

int32_t AddTempArrIndexes(int16_t n, int32_t count) {
  BigArray* a = Arr(n);
  int32_t first = 0;
  // Every failure becomes kFail here, whereas AddTempArrItem passes on the code of NewBigArrItem.
  if (a == nullptr || count < 0 || AddBigArrItems(a, count, &first) != 0) return kFail;
  return first;
}

int16_t CopyTempArrItems(int16_t n, int16_t m, int32_t first, int32_t count) {
  BigArray* dest = Arr(n);
  BigArray* src = Arr(m);
  if (dest == nullptr || src == nullptr) return kFail;
  // Remembered so that records appended before a failure can be cut off again.
  const int32_t before = dest->count;
  const int16_t err = AppendBigArrItems(dest, src, first, count);
  if (err != 0) {
    if (dest->count > before) SetBigArrSize(dest, before, dest->capacity);
    return kFail;
  }
  return 0;
}

int16_t SortTempArr(int16_t n, BigArrCompareProc compare) {
  BigArray* a = Arr(n);
  if (a == nullptr || compare == nullptr) return kFail;
  return SortBigArr(a, compare) == 0 ? 0 : kFail;
}

BigArray* GetTempBigArr(int16_t n) {
  BigArray* a = Arr(n);
  return a != nullptr && a->elemSize != 0 ? a : nullptr;
}

}  // namespace m3d
