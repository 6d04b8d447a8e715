// The Memory Manager: relocatable blocks (handles) and fixed blocks (pointers).
//
// A handle points at a master pointer that stays put for the life of the handle while the block it
// points to may move when resized (unless locked). The state byte of a handle carries the locked,
// purgeable and resource bits. Every call leaves its result in MemError().
//
// Memory is limited by a settable ceiling (large by default). When an allocation would pass it, the
// grow-zone procedure is asked to free memory, then unlocked purgeable blocks are purged; when that is
// not enough the call fails with memFullErr (-108). Tests lower the ceiling to reach those paths.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

// Handle state bits (HGetState / HSetState).
constexpr SignedByte kHandleLockedBit = static_cast<SignedByte>(0x80);
constexpr SignedByte kHandlePurgeBit = 0x40;
constexpr SignedByte kHandleResourceBit = 0x20;

using GrowZoneProcPtr = int32_t (*)(Size cbNeeded);

OSErr MemError();

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
Handle NewEmptyHandle();
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
// The layer's own call: SetHandleSize at the front of the block. Bytes are added or removed before
// the handle's first byte, the others keep their order and values (the added ones are undefined).
// The block keeps room in front of its data, so a handle lengthened at its front step by step is
// copied a logarithmic number of times; a locked handle changes only within that room.
void SetHandleSizeFront(Handle h, Size newSize);
void EmptyHandle(Handle h);
void ReallocateHandle(Handle h, Size byteCount);
Handle RecoverHandle(Ptr p);

SignedByte HGetState(Handle h);
void HSetState(Handle h, SignedByte flags);
void HLock(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
void HSetRBit(Handle h);
void HClrRBit(Handle h);
void MoveHHi(Handle h);
void HLockHi(Handle h);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);
void SetPtrSize(Ptr p, Size newSize);

void BlockMove(const void* src, void* dst, Size byteCount);
void BlockMoveData(const void* src, void* dst, Size byteCount);
void BlockZero(void* dst, Size byteCount);

OSErr HandToHand(Handle* theHndl);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, int32_t size);
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, int32_t size);
OSErr HandAndHand(Handle hand1, Handle hand2);
OSErr PtrAndHand(const void* ptr1, Handle hand2, int32_t size);
int32_t Munger(Handle h, int32_t offset, const void* ptr1, int32_t len1, const void* ptr2, int32_t len2);

void SetGrowZone(GrowZoneProcPtr growZone);
GrowZoneProcPtr GetGrowZone();
Handle GZSaveHnd();

int32_t FreeMem();
int32_t MaxMem(Size* grow);
Size CompactMem(Size cbNeeded);
void PurgeMem(Size cbNeeded);
void ReserveMem(Size cbNeeded);
void MaxApplZone();
void MoreMasters();
void SetApplLimit(void* zoneLimit);
// The zone's limit as SetApplLimit last set it (the layer's zone has no limit of its own).
void* GetApplLimit();
int32_t StackSpace();

// The layer's own controls (not Toolbox calls): the memory ceiling, the block-moving debug switch,
// the bytes in use and a fault hook through which tests script the answer of an allocating call.
enum class MemFault : int {
  kNone = 0,          // the call proceeds normally
  kFail = 1,          // the call fails with memFullErr
  kNilNoError = 2,    // the call answers nil (or leaves the size unchanged) with MemError 0
  kShortBlock = 3,    // the call answers a block one byte shorter than asked, MemError 0
};
enum class MemCall : int { kNewHandle, kNewHandleClear, kSetHandleSize, kNewPtr, kNewPtrClear };
using MemFaultHook = MemFault (*)(MemCall call, Size requested);

// The address of a count that rises with every call that may change the size or the address of a
// block, or that disposes of a handle. While it stays the same, the handles a caller measured keep
// their sizes and blocks, so a caller that checks a handle again and again can skip measuring it
// (it reads the count through the address, on its hot path, without a call).
const uint64_t* BlockChangeCounter();
void SetMemoryCeiling(int64_t bytes);  // <= 0 restores the default (unlimited for practical purposes)
int64_t GetMemoryCeiling();
int64_t GetMemoryInUse();
void SetMoveOnResize(bool on);
void SetMemFaultHook(MemFaultHook hook);
bool IsValidHandle(Handle h);
// The place of a live handle's master pointer in the order that purging goes through (-1 for what
// is not a live handle). Freed master pointers are reused, so it is not the order of creation.
int64_t HandlePurgeOrder(Handle h);
// A test switch: with a seed other than 0, every byte a call leaves undefined (a block that is not
// cleared, the bytes a resize adds) is filled from a pattern of that seed, so that code reading
// bytes nobody wrote gives different answers from run to run instead of whatever the allocator
// happened to leave. 0 switches it off. The environment variable MX_FILL_NEW_BYTES switches it on
// when the process starts: a number is the seed, any other text a seed of the clock (written once
// to the error output, so that a failing run can be repeated).
void SetNewBytesFill(uint32_t seed);
uint32_t GetNewBytesFill();

}  // namespace tb
