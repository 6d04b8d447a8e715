/*
 * Keeps one set of numbered temporary arrays for add-ons, each with an element size chosen by the
 * caller. OpenAddOnArrays starts the set, the other calls work on single arrays by number from 1,
 * and CloseAddOnArrays ends it. Access by number goes through ArrayOf, which gives null for a bad
 * number or an array that is not open, and the callers turn that into their failure answer.
 */
#include "addons/addon_arrays.h"

#include <cstring>

#include "base/big_arrays.h"

namespace {

constexpr int16_t kFirstArrayName = 38;  // items 38 to 43 of the temporary-name list

BigArray gArrays[kAddOnArrayCount];
bool gOpen[kAddOnArrayCount] = {};
bool gArraysOpen = false;

BigArray* ArrayOf(int16_t n) {
  if (!gArraysOpen || n < 1 || n > kAddOnArrayCount || !gOpen[n - 1]) return nullptr;
  return &gArrays[n - 1];
}

int16_t Create(int16_t n, int16_t elemSize, int32_t count) {
  if (elemSize < 1) return -1111;
  std::memset(&gArrays[n - 1], 0, sizeof gArrays[n - 1]);
  const int16_t err = InitTempBigArr(&gArrays[n - 1], count, elemSize, static_cast<int16_t>(kFirstArrayName + n - 1), false);
  gOpen[n - 1] = err == 0;
  return err;
}

}  // namespace

int16_t OpenAddOnArrays(int16_t size1, int32_t count1, int16_t size2, int32_t count2, int16_t size3, int32_t count3,
                        int16_t size4, int32_t count4, int16_t size5, int32_t count5, int16_t size6, int32_t count6) {
  if (gArraysOpen) return -1111;
  const int16_t sizes[kAddOnArrayCount] = {size1, size2, size3, size4, size5, size6};
  const int32_t counts[kAddOnArrayCount] = {count1, count2, count3, count4, count5, count6};
  // Set before the arrays are made: after a failure part way the set counts as open, the arrays
  // made so far stay, and CloseAddOnArrays must run before another attempt can succeed.
  gArraysOpen = true;
  for (int16_t n = 1; n <= kAddOnArrayCount; ++n) {
    gOpen[n - 1] = false;
    if (counts[n - 1] < 1) continue;
    const int16_t err = Create(n, sizes[n - 1], counts[n - 1]);
    if (err != 0) return err;
  }
  return 0;
}

void CloseAddOnArrays() {
  for (int n = kAddOnArrayCount; n >= 1; --n) {
    // Goes by each array's own flag, so a partly opened set is released correctly and a repeated
    // call does nothing.
    if (gOpen[n - 1]) DisposeBigArr(&gArrays[n - 1]);
    gOpen[n - 1] = false;
  }
  gArraysOpen = false;
}

bool AddOnArraysOpen() { return gArraysOpen; }
bool IsAddOnArrayOpen(int16_t n) { return ArrayOf(n) != nullptr; }

int16_t ReopenAddOnArray(int16_t n, int16_t elemSize, int32_t count) {
  BigArray* a = ArrayOf(n);
  if (a == nullptr || count < 1) return -1111;
  // The old contents are gone from here on. If Create then fails, the array stays closed, and a
  // further reopening is refused because ArrayOf no longer finds it.
  DisposeBigArr(a);
  gOpen[n - 1] = false;
  return Create(n, elemSize, count);
}

int16_t SetAddOnArrayRange(int16_t n, int32_t first, int32_t last, int16_t mode) {
  BigArray* a = ArrayOf(n);
  if (a == nullptr) return -1111;
  // A reversed pair such as 1, 0 asks for the whole array, items 1 to count.
  if (last < first) {
    first = 1;
    last = a->count;
  }
  return SetBigArrRange(a, first, last, mode);
}

int32_t AddAddOnArrayItem(int16_t n, const void* source) {
  BigArray* a = ArrayOf(n);
  if (a == nullptr || source == nullptr) return -1111;
  int32_t index = 0;
  if (NewBigArrItem(a, &index) != 0) return -1111;
  if (PutBigArrItems(a, index, source, 1) != 0) return -1111;
  return index;
}

int16_t GetAddOnArrayItem(int16_t n, void** pointer, int32_t index) {
  if (pointer != nullptr) *pointer = nullptr;
  BigArray* a = ArrayOf(n);
  if (a == nullptr || pointer == nullptr || index < 1 || index > a->count) return -1111;
  *pointer = GetBigArrElem(a, index);
  return 0;
}

int32_t GetAddOnArrayCount(int16_t n) {
  BigArray* a = ArrayOf(n);
  return a == nullptr ? -1111 : a->count;
}

int16_t SetAddOnArrayCount(int16_t n, int32_t count) {
  BigArray* a = ArrayOf(n);
  // The count can only stay or shrink here; growing goes through the calls that add items. The
  // capacity is passed on unchanged.
  if (a == nullptr || count < 0 || count > a->count) return -1111;
  return SetBigArrSize(a, count, a->capacity);
}

int32_t NewAddOnArrayItem(int16_t n) {
  BigArray* a = ArrayOf(n);
  int32_t index = 0;
  if (a == nullptr || NewBigArrItem(a, &index) != 0) return -1111;
  return index;
}

int32_t AddAddOnArrayItems(int16_t n, int32_t count) {
  BigArray* a = ArrayOf(n);
  int32_t first = 0;
  if (a == nullptr || count < 1 || AddBigArrItems(a, count, &first) != 0) return -1111;
  return first;
}

int16_t CopyAddOnArray(int16_t n, int16_t m, int32_t first, int32_t count) {
  BigArray* from = ArrayOf(n);
  BigArray* to = ArrayOf(m);
  // Items are copied as raw elements, so both arrays need the same element size, and an array
  // cannot be appended to itself.
  if (from == nullptr || to == nullptr || from == to || from->elemSize != to->elemSize) return -1111;
  return AppendBigArrItems(to, from, first, count);
}

int16_t SortAddOnArray(int16_t n, int (*compare)(const void* a, const void* b)) {
  BigArray* a = ArrayOf(n);
  if (a == nullptr || compare == nullptr) return -1111;
  return SortBigArr(a, compare);
}
