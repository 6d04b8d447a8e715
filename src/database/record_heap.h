// The record heap (MemoHeap): the variable-size data of elements in one relocatable handle of tagged
// blocks, and an index handle that maps a heap index (kept in element records) to the current
// position of its block.
//
// The heap and its index are handles 36 and 37 of the current database's handle table; the number of
// heap indexes is count word 36 and the index hint is hint word 36. Blocks move whenever the heap
// grows or is compacted, heap indexes never change: fetch block addresses through the index again
// after any allocation.
//
// Index entry n is the heap offset of block n's kind byte (block start + 8), or -1 when index n is
// free. Functions that take or return a "block offset" use that kind-byte offset; functions that take
// a block pointer (CalcMemoCheckSum, CheckMemoBlock) take the address of the block's first byte.
//
// Heaps are read from plan files, so every walk checks each block's size (at least 8, a multiple of
// 8, inside the heap) and stops at a damaged block instead of reading past it; index entries and
// owners are checked against the heap and the index before they are used.
#pragma once

#include <cstdint>

#include "database/memo_layouts.h"
#include "platform/toolbox/types.h"

constexpr int32_t kMemoInitialSize = 4000;  // the free block of a new heap
constexpr int32_t kMemoGrowStep = 4000;     // the least a heap grows by

// The current database's heap, index, index count and hint.
tb::Handle MemoHeapHdl();
tb::Handle MemoIndexHdl();
int32_t MemoIndCount();

void InitMemoHeap();
bool ResetMemoHeap(tb::Handle heap, uint8_t format, int32_t size);

// A free heap index, n entries wide (n is 1 throughout the program); 0 on failure (after the alert).
int32_t NewMemoInd(tb::Handle index, int32_t* count, int32_t* hint, int32_t n);
int32_t NewPolyMemoInd();
int32_t NewTextMemoInd();
int32_t NewBezierMemoInd();
int32_t NewRoomDataMemoInd();
int32_t NewRoofSideMemoInd();
int32_t NewConnMemoInd();
int32_t NewAddParMemoInd();
int32_t NewNetMemoInd();
int32_t NewPictMemoInd();
int32_t NewLinkMemoInd();
int32_t NewSymbImMemoInd();
int32_t NewGrInMemoInd();
// Appends n free indexes (used by the plan-file readers for another file's heap indexes).
bool ExtendMemoIndex(int32_t n);

// Finds or makes room for a block of bodySize + 8 bytes (bodySize = 8 + payload), writes its owner
// and size and returns the offset of its kind byte in *offset. The caller writes kind, tag, payload
// and check word.
bool AllocMemoBlock(tb::Handle heap, int32_t bodySize, int32_t owner, int32_t* offset);
bool GrowMemoHeap(tb::Handle heap, int32_t need);
void CompactMemoHeap(tb::Handle heap);
void RebuildMemoIndex(tb::Handle heap);

// Owner changes: 0 frees the block and then the index; -ind marks the block of a deleted element,
// +ind live again. Invalid indexes are ignored.
void SetMemoOwner(int32_t ind, int32_t owner);
// Writes the owner of the block whose kind byte is at offset; an offset that cannot name a block
// (-1, or inside the heap header) is ignored.
void SetBlockOwner(tb::Handle heap, int32_t offset, int32_t owner);
void FreeMemoInd(int32_t ind);
// Writes index entry ind (within the count and the index): the offset of a block's kind byte, or -1.
void SetMemoIndexEntry(int32_t ind, int32_t value);
// The allocator keeps what it learnt of the current heap and index (their free blocks and entries)
// while they change through this module only. Code that writes block owners, block sizes or index
// entries in another way (reading, repairing or renumbering them) calls this afterwards.
void MemoHeapChanged();

void DisposePolyMemo(int32_t ind);
void DisposeRoofPolyMemo(int32_t ind);
void DisposeRoomDataMemo(int32_t ind);
void DisposeRoofSideMemo(int32_t ind);
void DisposeConnMemo(int32_t ind);
void DisposeTextMemo(int32_t ind);
void DisposeAddParMemo(int32_t ind);
void DisposePictMemo(int32_t ind);
void DisposeBezierMemo(int32_t ind);
void DisposeLinkMemo(int32_t ind);
void DisposeSymbImMemo(int32_t ind);
void DisposeGrInMemo(int32_t ind);

// Address of block ind's kind byte; null for an invalid index or a block that does not lie whole
// inside the heap.
char* GetMemoBlockAddr(int32_t ind);
// Address of block ind's payload when its kind byte equals kind, else null.
char* GetMemoData(int32_t ind, int kind);
// Payload size (block size - 16) of block ind; -1 for an invalid index.
int32_t GetMemoPayloadSize(int32_t ind);

// Check words. block is the address of the block's first byte (its owner field).
uint16_t CalcMemoCheckSum(const char* block);
bool CheckMemoBlock(char* block);
int32_t CheckMemoCheckSums();
int32_t UpdMemoCheckSums();
void UpdMemoCheckSum(int32_t ind);
int32_t CountBadMemoCheckSumsSwapped();

// A view of a heap that need not be the current one (the floor plan's while a section window's
// database is current). Readers in heap_blocks work on such views.
struct MemoHeapView {
  tb::Handle heap;
  tb::Handle index;
  int32_t count;
};
MemoHeapView CurMemoHeapView();
// The floor plan's heap: the current one while the floor plan is current, else the saved one.
MemoHeapView PlanMemoHeapView();
// The kind-byte offset of block ind in a view after the same checks as GetMemoBlockAddr; -1 when
// invalid.
int32_t MemoBlockOffset(const MemoHeapView& view, int32_t ind);
