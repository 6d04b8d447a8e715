// The six temporary arrays of the 3D engine: scratch lists of fixed-size records that a pass (the
// hidden-line views, the model traversal services, an add-on) sets up for the length of one
// operation, uses and disposes. They are big arrays, paged to scratch files "hiTmp1".."hiTmp6" in the
// run's scratch folder unless the store keeps its arrays in memory, so a pass may keep more records
// than memory holds. Arrays are numbered 1 to 6; records are numbered from 1.
//
// A pass sets up the leading arrays it needs (InitTempArrays), which refuses a second set-up until the
// first is disposed. Add-ons call these operations in-process: an array number outside 1..the number
// set up, an index outside 1..count or a negative count is refused with -1111 and changes nothing.
#pragma once

#include <cstdint>

#include "base/big_arrays.h"
#include "platform/toolbox/types.h"

namespace m3d {

constexpr int16_t kTempArrs = 6;

// Capacity and element size of one array; an element size below 1 leaves the array (and every
// later one) unused.
struct TempArrPair {
  int32_t capacity;
  int32_t elemSize;
};

// Allocates the six headers (the count set to 0), disposing any earlier ones; 0, or -1111 when a
// header cannot be had (the earlier ones stay).
int16_t AllocTempArrs();
// Disposes the set-up arrays and the headers.
void FreeTempArrs();
int16_t GetTempArrCount();
// Sets up arrays 1..6 from the pairs, stopping at the first element size below 1 or the first
// failure (the failed array is counted, so that DisposeTempArrays releases what it holds). 0 or the
// first failure code; -1111 while arrays are set up.
int16_t InitTempArrays(const TempArrPair pairs[kTempArrs]);
// Disposes the set-up arrays from the highest down; the count becomes 0.
void DisposeTempArrays();
// Array n (up to the count) disposed and set up again with the new sizes; the set-up's result.
int16_t ReinitTempArray(int16_t n, int32_t capacity, int32_t elemSize);
// The access range [first, last] (the whole array when last is below first) and mode 1..3.
int16_t SetTempArrRange(int16_t n, int32_t first, int32_t last, int16_t mode);
// Appends one record copied from rec: its index, or a negative code.
int32_t AddTempArrItem(int16_t n, const void* rec);
// Appends count records copied from the block's records 1..count (record 0 unused); first and last
// receive their indices. 0 or the failure code; -1111 for a block too small for them.
int16_t AddTempArrItems(int16_t n, int32_t count, tb::Handle block, int32_t* first, int32_t* last);
// The pointer to record index, valid until the next fetch from the array; -1111 and a zeroed
// scratch record for a bad array or index.
int16_t GetTempArrItem(int16_t n, void** rec, int32_t index);
// The number of records; -1111 for a bad array.
int32_t GetTempArrNum(int16_t n);
// Lowers the number of records to count; -1111 for a count below 0 or above the number.
int16_t SetTempArrNum(int16_t n, int32_t count);
// Appends one (count) unfilled record(s): the (first) new index, or -1111.
int32_t NewTempArrIndex(int16_t n);
int32_t AddTempArrIndexes(int16_t n, int32_t count);
// Appends to array n copies of count records of array m from first; -1111 when the element sizes
// differ, first or count is below 1 or the run passes the source's end.
int16_t CopyTempArrItems(int16_t n, int16_t m, int32_t first, int32_t count);
// Sorts array n in place with a qsort-style comparison.
int16_t SortTempArr(int16_t n, BigArrCompareProc compare);
// Array n (1..count) for the store's memory release; nil otherwise.
BigArray* GetTempBigArr(int16_t n);

}  // namespace m3d
