// Growable arrays of fixed-size elements (1-based, growing by a fixed step) and pools of reusable
// 0-based slots, each kept in one relocatable handle.
//
// Neither container knows its element type: callers address elements as the handle's contents plus
// index times element size, locking the handle while they hold such a pointer. Results are 0 or an
// index on success and -1111 on failure, the memory reason left in the last memory error.
//
// When a container cannot grow, its block, contents and counters stay as they were and the call
// answers -1111: nothing already stored is lost.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct DynArr {
  int32_t count;     // elements in use, indexes 1..count
  int32_t capacity;  // element places in the block, place 0 included (never used): count < capacity
  int32_t step;      // grow step in elements
  int32_t elemSize;  // element size in bytes
  tb::Handle hdl;    // capacity x elemSize bytes; nil when the array has no block
};

// A slot is free when its first int32 is kFreeSlotMark; a slot handed out has 0 there until filled.
constexpr int32_t kFreeSlotMark = -99;

struct SlotPool {
  int32_t freeHint;  // lowest free slot as far as known
  int32_t lastUsed;  // highest slot handed out; -1 after a recalculation found all free
  int32_t capacity;  // slots 0..capacity-1
  int32_t step;      // grow step in slots
  int32_t elemSize;  // slot size in bytes, at least 4
  tb::Handle hdl;
};

void ClearDynArr(DynArr* arr);
int16_t InitDynArr(DynArr* arr, int32_t step, int32_t elemSize);
int32_t NewDynArrItem(DynArr* arr);
// Appends n elements; the index of the first. For negative n nothing changes and count is returned.
int32_t AddDynArrItems(DynArr* arr, int32_t n);
int16_t SetDynArrSize(DynArr* arr, int32_t newCount, int32_t wanted);
void ResetDynArr(DynArr* arr);
int16_t TrimDynArr(DynArr* arr);
void FreeDynArr(DynArr* arr);
// -1111 when the destination already has a block or the source has none; otherwise 0, also when the
// copy's block could not be had (then its hdl is nil).
int16_t CopyDynArr(DynArr* dest, const DynArr* src);
int16_t DupDynArrItems(DynArr* arr, int32_t first, int32_t n);
int16_t AppendDynArrItems(DynArr* arr, const void* buffer, int32_t n);
int16_t DeleteDynArrItem(DynArr* arr, int32_t index);
// Deletes n elements from first on with one move of the ones behind them; -1111 (nothing changed)
// when the range is not inside 1..count or n is below 1.
int16_t DeleteDynArrItems(DynArr* arr, int32_t first, int32_t n);
// Address of element index (0..capacity-1), or nil when the array has no block or index is outside.
char* DynArrItemPtr(const DynArr* arr, int32_t index);

int16_t InitSlotPool(SlotPool* pool, int32_t step, int32_t elemSize);
int32_t NewSlot(SlotPool* pool);
// Marks a slot free; an index outside the pool is ignored.
void FreeSlot(SlotPool* pool, int32_t index);
int16_t RecalcSlotPool(SlotPool* pool);
void FreeSlotPool(SlotPool* pool);
bool IsSlotFree(const SlotPool* pool, int32_t index);
char* SlotPtr(const SlotPool* pool, int32_t index);
