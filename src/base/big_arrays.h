// Big arrays: 1-based arrays of fixed-size elements that may be far larger than memory. An array
// lives wholly in one handle (in memory), or in a scratch file of which a contiguous run of elements
// is resident in a block, plus on request a second small buffer, the window.
//
// Elements are reached only through GetBigArrElem, whose pointer stays valid until the next operation
// on the same array. Before a loop over a run of elements the caller declares it as the access range
// (SetBigArrRange), which steers what the block holds and keeps the scratch file open between
// operations. Access modes: 1 read only, 2 sequential writing (nothing is read from the file for a
// block that follows on from the previous one), 3 read and write.
//
// The grow-zone procedure, installed while the 3D engine runs, frees memory on demand by writing
// resident parts back to the scratch files and shrinking or freeing blocks of the models' arrays.
//
// The records are embedded in their owners; no operation allocates the record. A record holds
// handles and is never written out whole.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// flags
constexpr int16_t kBigArrBusy = 1;       // the block is being resized: the grow zone leaves it alone
constexpr int16_t kBigArrWriteFail = 2;  // a write-back failed while growing
constexpr int16_t kBigArrDirty = 4;      // the block holds changes not in the file
// winFlags
constexpr int16_t kBigWinBusy = 1;
constexpr int16_t kBigWinDirty = 4;
// state
constexpr uint8_t kBigArrPaged = 0;
constexpr uint8_t kBigArrWindowed = 1;
constexpr uint8_t kBigArrInMemory = 2;
// access modes
constexpr int16_t kBigArrRead = 1;
constexpr int16_t kBigArrSeqWrite = 2;
constexpr int16_t kBigArrReadWrite = 3;

struct BigArray {
  int32_t count;       // elements in use, 1..count
  int32_t capacity;    // elements usable without growing (the file's length in elements when paged)
  int16_t pageElems;   // grow step and smallest block size
  int16_t elemSize;
  tb::Handle block;    // the resident block; nil after the grow zone freed it
  int32_t resFirst;    // first and last element the block holds (-1, -2 after it was freed)
  int32_t resLast;
  int32_t accFirst;    // the declared access range; -1, -2 when none
  int32_t accLast;
  int16_t accMode;
  int16_t flags;
  int32_t fileCap;     // elements for which file space has been reserved
  int16_t fileRef;     // scratch file reference, 0 until the file is made
  int16_t nameIdx;     // item of 'STRf' list 10000 naming the scratch file
  int16_t folderRef;   // folder of the scratch file
  int16_t fileOpen;
  int32_t fileOpens;   // times the scratch file was opened
  uint8_t state;       // kBigArrPaged, kBigArrWindowed, kBigArrInMemory
  uint8_t winMode;     // 1: in the windowed state accesses outside the block go through the window
  int16_t winFlags;
  int32_t winFirst;    // range held in the window; -1, -2 when empty
  int32_t winLast;
  tb::Handle win;
  int32_t winSize;     // window size in elements
  int32_t winLoads;    // window loads and moves
  int32_t shortRange;  // length of the last access range that did not fit in the block, else 0
  uint8_t purged;      // 1 after the grow zone freed the block
  int32_t pinned;      // element of the last GetBigArrElem while its pointer may be in use, else 0
};

// Creation, state and disposal. Results: 0, -108 when not even one element can be had, -1111 for a
// bad argument.
int16_t InitBigArr(BigArray* arr, int32_t n, int16_t elemSize, int16_t nameIdx, bool inMemory);
int16_t InitTempBigArr(BigArray* arr, int32_t n, int16_t elemSize, int16_t nameIdx, bool inMemory);
int16_t SetBigArrState(BigArray* arr, int16_t kind);
void EmptyBigArr(BigArray* arr, bool truncate);
int16_t ResetBigArr(BigArray* arr);
void DisposeBigArr(BigArray* arr);
void CloseBigArrFile(BigArray* arr);
// The scratch file of a paged array handed to the caller, closed (0 when it has none): the array has
// no file afterwards, and what the file holds is no longer the array's. An array emptied and made
// again takes its old file back (AttachBigArrFile) instead of deleting it and making another.
int16_t DetachBigArrFile(BigArray* arr);
// A detached scratch file becomes the scratch file of a paged array that has none: its space
// reserved and its length set to the array's capacity (what it still holds stands for elements not
// written since, as the bytes of a block do). 0, else the error, and the file is deleted (the
// array makes a new one when it spills). An array in memory or with a file of its own gives -1111.
int16_t AttachBigArrFile(BigArray* arr, int16_t fileRef);
// Deletes a detached scratch file; the ref becomes 0.
void DisposeBigArrFile(int16_t* fileRef);
int16_t FlushBigArr(BigArray* arr);
int16_t FlushBigArrFile(BigArray* arr, bool force);

// Access.
int16_t SetBigArrRange(BigArray* arr, int32_t first, int32_t last, int16_t mode);
// 0 the range is resident (or none is declared, or the array is in memory), 2 resident only in part,
// 1 the block cannot grow by even one element.
int16_t LoadBigArrRange(BigArray* arr);
// Pointer to element index. An index outside 1..count is reported and gives a zeroed scratch element
// (never an element of the array), as does a failed read of the scratch file. The page the pointer
// points into is pinned until the next operation on the array or a new access range: the
// grow zone's release never frees or moves it under a caller that still holds the pointer.
void* GetBigArrElem(BigArray* arr, int32_t index);

// Growth and size.
int16_t NewBigArrItem(BigArray* arr, int32_t* index);
int16_t AddBigArrItems(BigArray* arr, int32_t n, int32_t* first);
int16_t ReserveBigArr(BigArray* arr, int32_t n, bool startRange);
int16_t SetBigArrSize(BigArray* arr, int32_t newCount, int32_t wanted);
int16_t TrimBigArr(BigArray* arr);

// Bulk copies: n = 0 does nothing and gives 0; n < 0, or a run outside 1..count, gives -1111.
int16_t GetBigArrItems(void* dest, BigArray* arr, int32_t first, int32_t n);
int16_t GetBigArrItemsHdl(tb::Handle dest, int32_t destOffset, BigArray* arr, int32_t first, int32_t n);
int16_t PutBigArrItems(BigArray* arr, int32_t first, const void* src, int32_t n);
int16_t PutBigArrItemsHdl(BigArray* arr, int32_t first, tb::Handle src, int32_t srcOffset, int32_t n);
int16_t AppendBigArrItems(BigArray* dest, BigArray* src, int32_t first, int32_t n);
int16_t ShiftBigArrItems(BigArray* arr, int32_t from, int32_t by, int32_t n);
// The destination is an initialised (or zeroed) record; what it holds is freed once the copy is
// whole, and kept as it was when the copy fails. Destination and source the same give -1111.
int16_t CopyBigArr(BigArray* dest, int16_t folderRef, BigArray* src, int16_t nameIdx);
// The destination takes over the source's contents; the source record is cleared (it owns nothing
// any more and may be disposed harmlessly).
int16_t MoveBigArr(BigArray* dest, BigArray* src);
using BigArrCompareProc = int (*)(const void* a, const void* b);
int16_t SortBigArr(BigArray* arr, BigArrCompareProc compare);

// What the big arrays need of the 3D model and the script host, handed down by the model store
// (nil slots: no model, no reserve block).
struct BigArrServices {
  int16_t (*modelFolderRef)();  // folder of the current model's scratch files
  int16_t (*modelSlotCount)();
  int16_t (*selectModelSlot)(int16_t slot);
  int32_t (*purgeModelArrays)(int32_t needed, int32_t* freed, bool all, bool full);
  void (*dropModelArrays)(int32_t needed, int32_t* freed);
  void (*trimModelRanges)(int32_t* freed);
  bool (*sysDlgOpen)();
  int32_t (*freeReserveBlock)();  // bytes freed
};
void SetBigArrServices(const BigArrServices* services);

// Memory pressure.
using BigArrGrowZoneProc = int32_t (*)(int32_t bytesNeeded);
void SetStoredGrowZone(BigArrGrowZoneProc proc);  // nil: BigArrGrowZone
void InstallGrowZone();
void RemoveGrowZone();
int32_t BigArrGrowZone(int32_t bytesNeeded);
int32_t PurgeBigArr(BigArray* arr, bool full);
int32_t DropBigArr(BigArray* arr);
