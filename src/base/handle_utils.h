// Allocation routines with result codes, disposal through variables, and the shared coordinate
// buffer of polygon input.
//
// Allocation failures are never reported here: the routines return a code (or false) and, where said,
// raise the process-wide MemFullFlag, which commands test after building their data. No routine of
// this module clears the flag.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The process-wide out-of-memory flag (0 or 1).
uint8_t MemFullFlag();
void SetMemFullFlag();
void ClearMemFullFlag();

// Stores NewHandleClear(size) in *var: -108 with MemFullFlag raised when it gives nil, else MemError.
int16_t NewHandleClearErr(tb::Handle* var, int32_t size);
// Stores NewPtrClear(size) in *var; raises MemFullFlag on nil; returns MemError either way.
int16_t NewPtrClearErr(tb::Ptr* var, int32_t size);
// Disposes the handle or block held in *var and sets it to nil; a nil variable is left alone.
void KillHandle(tb::Handle* var);
void KillPointer(tb::Ptr* var);
// SetHandleSize with a check that the size took: MemError, or -108 when the size read back differs.
int16_t SetHandleSizeErr(tb::Handle h, int32_t size);
// As SetHandleSizeErr, and on success every byte of the block is zeroed. Nil: 0, nothing done.
int16_t SetHandleSizeClear(tb::Handle h, int32_t size);
// Grows (or creates, when *var is nil) a handle, zeroing only the added bytes; the handle's state is
// the same afterwards. A size that did not take answers -1.
int16_t GrowHandleClear(tb::Handle* var, int32_t size);
void ClearHandle(tb::Handle h);
// *var = a copy of source, or nil when the source is nil, purged or cannot be copied.
void DupHandle(tb::Handle source, tb::Handle* var);

// The shared coordinate buffer: 16-byte entries (two doubles, x then y), and a parallel optional
// buffer of 24-byte spline direction entries. CoordBufCount() always equals the buffer's size / 16.
constexpr int32_t kCoordBufEntrySize = 16;
constexpr int32_t kCoordDirEntrySize = 24;

tb::Handle CoordBuf();
int32_t CoordBufCount();
tb::Handle CoordDirBuf();

bool AllocCoordBuf(int32_t n);
bool SetCoordBufSize(int32_t n);
void FreeCoordBuf();
// Copies the first min(n, CoordBufCount()) entries of src (16-byte coordinates) into the buffer.
void PutCoordBuf(int32_t n, const void* src);
bool AllocCoordBufs(int32_t n);
void FreeCoordBufs();
