// The six paged work arrays that the host keeps for add-ons (big arrays numbered 1 to 6, their
// scratch files named by items 38 to 43 of the temporary-name list). They live from OpenAddOnArrays
// to CloseAddOnArrays; every other call takes the array number first and answers -1111 for an array
// that is not open.
#pragma once

#include <cstdint>

constexpr int kAddOnArrayCount = 6;

// Creates array n for each pair (element size, element count) whose count is at least 1, in order,
// and stops at the first failure (its result). -1111 when the arrays are open already (they stay as
// they are).
int16_t OpenAddOnArrays(int16_t size1, int32_t count1, int16_t size2, int32_t count2, int16_t size3, int32_t count3,
                        int16_t size4, int32_t count4, int16_t size5, int32_t count5, int16_t size6, int32_t count6);
// Disposes the opened arrays, the last first.
void CloseAddOnArrays();
bool AddOnArraysOpen();
bool IsAddOnArrayOpen(int16_t n);
// Disposes and creates array n again.
int16_t ReopenAddOnArray(int16_t n, int16_t elemSize, int32_t count);
// The range kept in memory (the whole array when last is below first); mode as the big arrays'.
int16_t SetAddOnArrayRange(int16_t n, int32_t first, int32_t last, int16_t mode);
// Appends one element copied from source: its index, or -1111.
int32_t AddAddOnArrayItem(int16_t n, const void* source);
// The address of element index (valid until the next call on the array); -1111 for an index outside
// 1..count.
int16_t GetAddOnArrayItem(int16_t n, void** pointer, int32_t index);
int32_t GetAddOnArrayCount(int16_t n);
// Shortens the array: -1111 for a count above the current one or below 0.
int16_t SetAddOnArrayCount(int16_t n, int32_t count);
// The first new index, or -1111.
int32_t NewAddOnArrayItem(int16_t n);
int32_t AddAddOnArrayItems(int16_t n, int32_t count);
// Appends count elements of array n from first to array m (equal element sizes).
int16_t CopyAddOnArray(int16_t n, int16_t m, int32_t first, int32_t count);
int16_t SortAddOnArray(int16_t n, int (*compare)(const void* a, const void* b));
