// The split log: one record for each element that a splitting command (split, trim, the wall split
// at a point) replaced by pieces, so that the selection and the associative dimensions, which still
// name the old element, can be carried over to the right pieces when the command ends.
//
// The log is one handle of 12-byte slots and a slot count. A command that may split allocates it
// empty before its undo step and kills it after the step; outside such a command the handle is nil
// and writers skip logging. A split element's slot in its table's old-to-new index map holds minus
// the 1-based number of its record.
//
// A multi record is followed by the piece indices as int32 values (its first-group pieces, then
// its second-group pieces); the record and its list take 1 + ceil(n / 3) slots. Readers bound every
// record number and every list to the slot count, so a record never reaches past the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

struct SplitLogRec {
  int16_t changeCode;  // the split element's change code: 3, 9, 11, 19, 20, 21, 22, 23 or 410
  uint8_t keepFirst;   // 1: the first pieces stay selected; 0: the second
  uint8_t isMulti;     // 0: first and second are piece indices; 1: they are piece counts
  int32_t first;
  int32_t second;
};
static_assert(sizeof(SplitLogRec) == 12 && offsetof(SplitLogRec, first) == 4);

// The handle (nil outside a splitting command) and the number of slots in use.
tb::Handle SplitLogHdl();
int32_t SplitLogCount();
// Sets the count to 0 and allocates the handle empty; false (MemFullFlag raised) when it cannot.
bool NewSplitLog();
// Count 0 and the handle disposed.
void KillSplitLog();
// Count 0, the handle kept (emptied), as between the elements and the rooms of the split command.
void EmptySplitLog();

// Appends a two-piece record; its 1-based number, or 0 when the log is absent or cannot grow (the
// latter raises MemFullFlag).
int32_t AddSplitLogRec(int16_t changeCode, uint8_t keepFirst, int32_t first, int32_t second);
// Appends a multi record and its list of firstCount + secondCount pieces; number or 0 as above.
int32_t AddSplitLogMulti(int16_t changeCode, uint8_t keepFirst, const std::vector<int32_t>& firstPieces,
                         const std::vector<int32_t>& secondPieces);
// Record k (1-based) when it lies inside the log.
bool ReadSplitLogRec(int32_t k, SplitLogRec* rec);
// The pieces record k names, first group then second group; empty when the record is missing.
// firstCount receives the size of the first group (may be null).
std::vector<int32_t> SplitLogPieces(int32_t k, int32_t* firstCount);
// The pieces of the kept group (first when keepFirst is 1, else second).
std::vector<int32_t> SplitLogKeptPieces(int32_t k);
