/*
 * Implements the growable arrays and slot pools on relocatable blocks. Growth resizes the block
 * first and updates the counters only after that succeeds, which is what leaves a container intact
 * on failure. DupDynArrItems and AppendDynArrItems get their room from AddDynArrItems, then fill
 * it. A pool keeps no separate list of free slots: NewSlot finds them by the mark stored in the
 * slots themselves. InitDynArr or InitSlotPool comes first, since growth depends on the step and
 * element size they set.
 */
#include "base/dyn_arrays.h"

#include <cstring>

#include "base/memory_blocks.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr int32_t kResetSteps = 10;

// Bytes of n elements of the given size, or -1 when that is not a valid block size.
int32_t Bytes(int64_t n, int32_t elemSize) {
  // The product is formed in 64 bits: 70000 elements of 40000 bytes make 2800000000, which is
  // refused instead of wrapping.
  int64_t bytes = n * elemSize;
  return (n < 0 || bytes > INT32_MAX) ? -1 : static_cast<int32_t>(bytes);
}

// Resizes the block to n elements, keeping it (and its contents) when that fails.
bool ResizeTo(tb::Handle h, int64_t n, int32_t elemSize) {
  int32_t bytes = Bytes(n, elemSize);
  if (bytes < 0) {
    SetHdlSize(nullptr, 0);  // no such block: -1111 is the reason left behind
    return false;
  }
  return SetHdlSize(h, bytes) == bytes;
}

// Makes room for the elements up to newCount, growing by whole steps; on failure nothing changes.
bool GrowFor(DynArr* arr, int64_t newCount, int64_t newCapacity) {
  // Place 0 is reserved, so capacity 10 holds at most 9 elements and a count of 10 makes the block
  // grow.
  if (newCount < arr->capacity) return true;
  if (!ResizeTo(arr->hdl, newCapacity, arr->elemSize)) return false;
  arr->capacity = static_cast<int32_t>(newCapacity);
  return true;
}

int32_t SlotWord(const SlotPool* pool, int32_t index) {
  int32_t word;
  std::memcpy(&word, *pool->hdl + static_cast<size_t>(index) * pool->elemSize, 4);
  return word;
}

void SetSlotWord(SlotPool* pool, int32_t index, int32_t word) {
  std::memcpy(*pool->hdl + static_cast<size_t>(index) * pool->elemSize, &word, 4);
}

bool SlotFree(const SlotPool* pool, int32_t index) {
  // The range test must come first, because SlotWord reads the block unchecked.
  return index >= 0 && index < pool->capacity && SlotWord(pool, index) == kFreeSlotMark;
}

int32_t NextFreeSlot(const SlotPool* pool, int32_t from) {
  for (int32_t i = from < 0 ? 0 : from; i < pool->capacity; ++i) {
    if (SlotWord(pool, i) == kFreeSlotMark) return i;
  }
  // Capacity, one past the last slot, means that no free slot was found.
  return pool->capacity;
}

}  // namespace

void ClearDynArr(DynArr* arr) { *arr = DynArr{0, 0, 0, 0, nullptr}; }

int16_t InitDynArr(DynArr* arr, int32_t step, int32_t elemSize) {
  arr->count = 0;
  arr->capacity = step;
  arr->step = step;
  arr->elemSize = elemSize;
  int32_t bytes = Bytes(step, elemSize);
  // Bad sizes and a failed allocation both leave a nil handle, which makes the later add and
  // delete calls refuse the array.
  arr->hdl = (step < 1 || elemSize < 1 || bytes < 0) ? nullptr : NewHdl(bytes);
  return arr->hdl == nullptr ? kFail : 0;
}

int32_t NewDynArrItem(DynArr* arr) {
  if (arr->hdl == nullptr) return kFail;
  int64_t newCount = int64_t{arr->count} + 1;
  // One step is enough, because count is below capacity before the call.
  if (!GrowFor(arr, newCount, int64_t{arr->capacity} + arr->step)) return kFail;
  arr->count = static_cast<int32_t>(newCount);
  return arr->count;
}

int32_t AddDynArrItems(DynArr* arr, int32_t n) {
  if (arr->hdl == nullptr) return kFail;
  if (n < 0) return arr->count;
  int32_t first = arr->count + 1;
  int64_t newCount = int64_t{arr->count} + n;
  // Count 8 plus 15 new elements with step 10 gives 23 / 10 + 1 = 3 steps, so 30 places for
  // indexes up to 23.
  if (!GrowFor(arr, newCount, (newCount / arr->step + 1) * arr->step)) return kFail;
  arr->count = static_cast<int32_t>(newCount);
  return first;
}

int16_t SetDynArrSize(DynArr* arr, int32_t newCount, int32_t wanted) {
  if (arr->hdl == nullptr) return kFail;
  int32_t count = newCount >= 0 ? newCount : arr->count;
  // The extra place is the unused place 0: count 5 and wanted 20 give capacity 21. A wanted size
  // below the count cannot cut off elements, and a negative newCount keeps the present count.
  int64_t capacity = int64_t{wanted > count ? wanted : count} + 1;
  if (!ResizeTo(arr->hdl, capacity, arr->elemSize)) return kFail;
  arr->count = count;
  arr->capacity = static_cast<int32_t>(capacity);
  return 0;
}

void ResetDynArr(DynArr* arr) {
  if (arr->hdl == nullptr) return;
  int64_t tenSteps = int64_t{kResetSteps} * arr->step;
  // Only a large block is cut back: with step 10, a capacity above 100 drops to 100. A smaller
  // block keeps its room for refilling.
  if (arr->capacity > tenSteps) {
    ShrinkHdl(arr->hdl, Bytes(tenSteps + 1, arr->elemSize));
    arr->capacity = static_cast<int32_t>(tenSteps);
  }
  arr->count = 0;
}

int16_t TrimDynArr(DynArr* arr) {
  if (arr->hdl == nullptr) return kFail;
  // Leaves one step of slack: count 12 with step 10 cuts a capacity of 50 to 22.
  int64_t target = int64_t{arr->count} + arr->step;
  if (arr->capacity > target) {
    if (!ResizeTo(arr->hdl, target, arr->elemSize)) return kFail;
    arr->capacity = static_cast<int32_t>(target);
  }
  return 0;
}

void FreeDynArr(DynArr* arr) {
  arr->count = arr->capacity = arr->step = arr->elemSize = 0;
  DisposeHdl(arr->hdl);
  arr->hdl = nullptr;
}

int16_t CopyDynArr(DynArr* dest, const DynArr* src) {
  if (dest->hdl != nullptr || src->hdl == nullptr) return kFail;
  *dest = *src;
  int32_t size = GetHdlSize(src->hdl);
  // The structure copy also copied the source's handle; without this replacement both arrays would
  // own one block.
  dest->hdl = NewHdl(size);
  if (dest->hdl != nullptr && size > 0) std::memcpy(*dest->hdl, *src->hdl, static_cast<size_t>(size));
  return 0;
}

int16_t DupDynArrItems(DynArr* arr, int32_t first, int32_t n) {
  if (arr->hdl == nullptr || n < 0 || first < 1 || int64_t{first} + n - 1 > arr->count) return kFail;
  if (n == 0) return 0;
  int32_t dest = AddDynArrItems(arr, n);
  if (dest < 0) return kFail;
  // Both addresses are taken from the handle after the growth, which may have moved the block.
  // With count 5, first 2 and n 3, places 2 to 4 are copied to 6 to 8.
  std::memmove(*arr->hdl + static_cast<size_t>(dest) * arr->elemSize,
               *arr->hdl + static_cast<size_t>(first) * arr->elemSize, static_cast<size_t>(n) * arr->elemSize);
  return 0;
}

int16_t AppendDynArrItems(DynArr* arr, const void* buffer, int32_t n) {
  // Adding nothing succeeds even when the array has no block.
  if (n == 0) return 0;
  if (arr->hdl == nullptr || buffer == nullptr || n < 0) return kFail;
  int32_t dest = AddDynArrItems(arr, n);
  if (dest < 0) return kFail;
  std::memmove(*arr->hdl + static_cast<size_t>(dest) * arr->elemSize, buffer,
               static_cast<size_t>(n) * arr->elemSize);
  return 0;
}

int16_t DeleteDynArrItem(DynArr* arr, int32_t index) {
  if (arr->hdl == nullptr || index < 1 || index > arr->count) return kFail;
  char* base = *arr->hdl;
  size_t size = static_cast<size_t>(arr->elemSize);
  // The ranges overlap, hence memmove. Deleting index 2 of 5 moves places 3 to 5 down by one;
  // deleting the last element moves nothing.
  std::memmove(base + index * size, base + (index + 1) * size, static_cast<size_t>(arr->count - index) * size);
  --arr->count;
  return 0;
}

int16_t DeleteDynArrItems(DynArr* arr, int32_t first, int32_t n) {
  // Comparing n with the elements left from first on avoids forming first + n before it is known
  // to be in range.
  if (arr->hdl == nullptr || n < 1 || first < 1 || first > arr->count || n > arr->count - first + 1) return kFail;
  char* base = *arr->hdl;
  const size_t size = static_cast<size_t>(arr->elemSize);
  // With count 10, first 3 and n 4, the 4 elements at 7 to 10 move down to 3.
  const int32_t behind = arr->count - (first + n - 1);
  std::memmove(base + static_cast<size_t>(first) * size, base + static_cast<size_t>(first + n) * size,
               static_cast<size_t>(behind) * size);
  arr->count -= n;
  return 0;
}

char* DynArrItemPtr(const DynArr* arr, int32_t index) {
  // The limit is capacity, not count, so place 0 and places not yet in use have addresses too.
  if (arr->hdl == nullptr || index < 0 || index >= arr->capacity) return nullptr;
  return *arr->hdl + static_cast<size_t>(index) * arr->elemSize;
}

int16_t InitSlotPool(SlotPool* pool, int32_t step, int32_t elemSize) {
  pool->freeHint = 0;
  pool->lastUsed = 0;
  pool->capacity = step;
  pool->step = step;
  pool->elemSize = elemSize;
  int32_t bytes = Bytes(step, elemSize);
  // A slot needs at least 4 bytes to hold the free mark.
  pool->hdl = (step < 1 || elemSize < 4 || bytes < 0) ? nullptr : NewHdl(bytes);
  if (pool->hdl == nullptr) return kFail;
  for (int32_t i = 0; i < pool->capacity; ++i) SetSlotWord(pool, i, kFreeSlotMark);
  return 0;
}

int32_t NewSlot(SlotPool* pool) {
  if (pool->hdl == nullptr) return kFail;
  // The hint is used only if its slot is still free; otherwise the search starts at slot 0.
  int32_t result = SlotFree(pool, pool->freeHint) ? pool->freeHint : NextFreeSlot(pool, 0);
  // After handing out result a free slot must remain above it; grow by whole steps until both the
  // result and one more slot fit. The block is resized once, before anything changes.
  int64_t newCapacity = pool->capacity;
  // With capacity 10, step 10 and only slot 9 free, result is 9 and the pool grows to 20. A full
  // pool with step 1 has to grow twice, to 12, for result 10 and a free slot 11.
  if (result >= pool->capacity || NextFreeSlot(pool, result + 1) >= pool->capacity) {
    newCapacity += pool->step;
    while (newCapacity < int64_t{result} + 2) newCapacity += pool->step;
  }
  if (newCapacity != pool->capacity) {
    if (!ResizeTo(pool->hdl, newCapacity, pool->elemSize)) return kFail;
    int32_t oldCapacity = pool->capacity;
    pool->capacity = static_cast<int32_t>(newCapacity);
    // New slots hold no mark yet, and the search for the next hint below reads them.
    for (int32_t i = oldCapacity; i < pool->capacity; ++i) SetSlotWord(pool, i, kFreeSlotMark);
  }
  if (result > pool->lastUsed) pool->lastUsed = result;
  // Zero takes the slot out of the free ones. Data stored there later must not start with -99, or
  // the slot would count as free again.
  SetSlotWord(pool, result, 0);
  pool->freeHint = NextFreeSlot(pool, result + 1);
  return result;
}

void FreeSlot(SlotPool* pool, int32_t index) {
  if (pool->hdl == nullptr || index < 0 || index >= pool->capacity) return;
  SetSlotWord(pool, index, kFreeSlotMark);
  // The hint only moves down here; lastUsed stays as it is until RecalcSlotPool lowers it.
  if (index < pool->freeHint) pool->freeHint = index;
}

// Rebuilds the hint and lastUsed from the marks. Clamping lastUsed comes first because the closing
// loop reads the slot it names. The hint may end up on a used slot, which NewSlot tolerates by
// testing it again.
int16_t RecalcSlotPool(SlotPool* pool) {
  if (pool->hdl == nullptr) return 0;
  if (pool->lastUsed >= pool->capacity) pool->lastUsed = pool->capacity - 1;
  if (pool->lastUsed < 1) {
    pool->freeHint = 0;
  } else {
    int32_t first = NextFreeSlot(pool, 0);
    pool->freeHint = first < pool->lastUsed ? first : pool->lastUsed;
  }
  while (pool->lastUsed >= 0 && SlotWord(pool, pool->lastUsed) == kFreeSlotMark) --pool->lastUsed;
  return 0;
}

void FreeSlotPool(SlotPool* pool) {
  pool->freeHint = pool->lastUsed = pool->capacity = pool->step = pool->elemSize = 0;
  DisposeHdl(pool->hdl);
  pool->hdl = nullptr;
}

bool IsSlotFree(const SlotPool* pool, int32_t index) { return pool->hdl != nullptr && SlotFree(pool, index); }

char* SlotPtr(const SlotPool* pool, int32_t index) {
  // A free slot gets an address as well. The address holds only while the block stays put, and
  // growth in NewSlot may move it.
  if (pool->hdl == nullptr || index < 0 || index >= pool->capacity) return nullptr;
  return *pool->hdl + static_cast<size_t>(index) * pool->elemSize;
}
