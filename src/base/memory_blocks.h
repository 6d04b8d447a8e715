// The system's wrappers over the Memory Manager: relocatable blocks (handles) and fixed blocks.
//
// Every wrapper leaves its outcome in one module-wide last memory error, read and cleared by
// GetMemError: the Memory Manager's own code, -108 when an allocation gave no block without saying
// why or gave a block of another size than asked, and -1111 when a nil handle was handed to a call
// that needs one. Allocating calls raise the allocation-in-progress flag around the Memory Manager
// call so that the grow-zone procedure knows the shortage comes from here.
//
// Release, lock, unlock, state and purge calls must never fail on a valid block: an error there means
// a damaged heap, reported as one status line, after which the program ends (MemFatal).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Call kinds named in the fatal report. Kinds above 4 end the program.
enum : int16_t {
  kMemCallResize = 3,
  kMemCallDisposeBlock = 5,
  kMemCallDisposeHdl = 6,
  kMemCallLock = 8,
  kMemCallUnlock = 10,
  kMemCallLockState = 11,
  kMemCallRestoreState = 12,
  kMemCallPurgeable = 13,
  kMemCallNonPurgeable = 14,
};

constexpr int16_t kNilHandleCode = -1111;  // also the program's "failed, nothing more to say" code

// Allocation and size.
tb::Handle NewHdl(int32_t size);
tb::Handle NewHdlClear(int32_t size);
// Resizes; on failure the handle is disposed and nil returned, so the caller must not use the old
// handle after a nil result.
tb::Handle ReSizeHdl(tb::Handle h, int32_t size);
// Resizes keeping the handle in every case: the size read back, the old size when memory ran short
// (-108 in the last error), -1111 on another error; 0 for nil.
int32_t SetHdlSize(tb::Handle h, int32_t size);
// SetHdlSize with the bytes added or removed at the front of the handle (tb::SetHandleSizeFront).
int32_t SetHdlSizeFront(tb::Handle h, int32_t size);
void ShrinkHdl(tb::Handle h, int32_t size);
int32_t GetHdlSize(tb::Handle h);
tb::Ptr NewBlock(int32_t size);
tb::Ptr NewBlockClear(int32_t size);

// Release, locking and purge state.
void DisposeHdl(tb::Handle h);
void KillHdl(tb::Handle* hp);
void DisposeBlock(tb::Ptr p);
void LockHdl(tb::Handle h);
void LockHdlHigh(tb::Handle h);
void UnlockHdl(tb::Handle h);
tb::SignedByte LockHdlState(tb::Handle h);  // the state before locking
void RestoreHdlState(tb::Handle h, tb::SignedByte state);
void PurgeableHdl(tb::Handle h);
void NonPurgeableHdl(tb::Handle h);

// The last memory error.
int16_t GetMemError();  // returns it and clears it
void ClearMemError();

// Fatal report: ReportMemError, then for kinds above 4 the program ends with exit status -1.
void MemFatal(int16_t kind, int32_t size, int16_t err);
// Writes the memory error as a status line; returns -1111.
int16_t ReportMemError(int16_t kind, int32_t size, int16_t err);

// The allocation-in-progress flag (1 while a wrapper's allocating Memory Manager call runs).
uint8_t GetAllocInProgress();
void ClearAllocInProgress();
