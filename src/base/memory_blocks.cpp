/*
 * Wraps Memory Manager calls and keeps their error in gLastMemErr for GetMemError. Allocations go
 * through CheckedNewHandle or CheckedNewPtr and give a block of exactly the asked size or nil;
 * size changes unlock the block first and put its state back when it survives. Release, lock and
 * purge calls pass an error to MemFatal, which reports it and ends the program for kinds above 4.
 * MemError speaks for the latest Memory Manager call only, so it has to be read before another one
 * is made.
 */
#include "base/memory_blocks.h"

#include <cstdio>

#include "base/fatal.h"
#include "base/report_lines.h"
#include "platform/toolbox/memory.h"

namespace {

int16_t gLastMemErr = 0;
uint8_t gAllocInProgress = 0;

// Raises the allocation-in-progress flag for the life of one wrapped allocating call.
struct AllocScope {
  // The earlier value is kept and put back, so a scope opened inside another does not clear the
  // flag too soon.
  uint8_t saved = gAllocInProgress;
  AllocScope() { gAllocInProgress = 1; }
  ~AllocScope() { gAllocInProgress = saved; }
  AllocScope(const AllocScope&) = delete;
  AllocScope& operator=(const AllocScope&) = delete;
};

// The allocation check shared by the handle allocators: an error or a nil answer or a block of the
// wrong size gives nil, with any block obtained disposed.
tb::Handle CheckedNewHandle(int32_t size, bool clear) {
  AllocScope scope;
  tb::Handle h = clear ? tb::NewHandleClear(size) : tb::NewHandle(size);
  int16_t err = tb::MemError();
  if (h == nullptr && err == 0) err = tb::memFullErr;
  gLastMemErr = err;
  if (err != 0) {
    if (h != nullptr) tb::DisposeHandle(h);
    return nullptr;
  }
  // A block of another size is given back, so a caller that gets a handle can use all the bytes it
  // asked for.
  if (tb::GetHandleSize(h) != size) {
    tb::DisposeHandle(h);
    gLastMemErr = tb::memFullErr;
    return nullptr;
  }
  return h;
}

tb::Ptr CheckedNewPtr(int32_t size, bool clear) {
  gLastMemErr = 0;
  AllocScope scope;
  tb::Ptr p = clear ? tb::NewPtrClear(size) : tb::NewPtr(size);
  int16_t err = tb::MemError();
  if (p == nullptr && err == 0) err = tb::memFullErr;
  gLastMemErr = err;
  if (err != 0) {
    if (p != nullptr) tb::DisposePtr(p);
    return nullptr;
  }
  if (tb::GetPtrSize(p) != size) {
    tb::DisposePtr(p);
    gLastMemErr = tb::memFullErr;
    return nullptr;
  }
  return p;
}

// Resizes with the handle unlocked; the caller restores the state where the handle survives.
int16_t ResizeUnlocked(tb::Handle h, int32_t size, void (*resize)(tb::Handle, tb::Size) = tb::SetHandleSize) {
  // A locked block cannot move, which could make growing it fail. The caller must have read the
  // state beforehand.
  tb::HUnlock(h);
  AllocScope scope;
  resize(h, size);
  return tb::MemError();
}

int32_t SetSizeKeeping(tb::Handle h, int32_t size, void (*resize)(tb::Handle, tb::Size)) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return 0;
  }
  int32_t oldSize = tb::GetHandleSize(h);
  // Equal sizes count only when GetHandleSize itself reported no error; otherwise the resize is
  // still tried.
  if (oldSize == size && tb::MemError() == 0) {
    gLastMemErr = 0;
    return size;
  }
  tb::SignedByte state = tb::HGetState(h);
  int16_t err = ResizeUnlocked(h, size, resize);
  gLastMemErr = err;
  int32_t result;
  if (err == tb::memFullErr) {
    // Growing 100 bytes to 200 without enough memory returns 100, with -108 left in the last
    // error.
    result = oldSize;
  } else if (err != 0) {
    // kMemCallResize is 3, so MemFatal only reports here and the state below is still restored.
    MemFatal(kMemCallResize, size, err);
    result = kNilHandleCode;
  } else {
    result = tb::GetHandleSize(h);
    if (result != size) gLastMemErr = tb::memFullErr;
  }
  tb::HSetState(h, state);
  return result;
}

// Runs one release, lock or state call; an error is fatal with the given kind.
void CheckFatal(int16_t kind) {
  int16_t err = tb::MemError();
  if (err == 0) return;
  gLastMemErr = err;
  MemFatal(kind, 0, err);
}

}  // namespace

tb::Handle NewHdl(int32_t size) { return CheckedNewHandle(size, false); }
tb::Handle NewHdlClear(int32_t size) { return CheckedNewHandle(size, true); }

tb::Handle ReSizeHdl(tb::Handle h, int32_t size) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return nullptr;
  }
  if (tb::GetHandleSize(h) == size && tb::MemError() == 0) {
    gLastMemErr = 0;
    return h;
  }
  // Read before ResizeUnlocked, which clears the lock bit; it is put back only on a block that
  // survived.
  tb::SignedByte state = tb::HGetState(h);
  int16_t err = ResizeUnlocked(h, size);
  gLastMemErr = err;
  if (err != 0) {
    tb::DisposeHandle(h);
    return nullptr;
  }
  if (tb::GetHandleSize(h) != size) {
    tb::DisposeHandle(h);
    gLastMemErr = tb::memFullErr;
    return nullptr;
  }
  tb::HSetState(h, state);
  return h;
}

int32_t SetHdlSize(tb::Handle h, int32_t size) { return SetSizeKeeping(h, size, tb::SetHandleSize); }
int32_t SetHdlSizeFront(tb::Handle h, int32_t size) { return SetSizeKeeping(h, size, tb::SetHandleSizeFront); }

void ShrinkHdl(tb::Handle h, int32_t size) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return;
  }
  gLastMemErr = 0;
  // The block is never grown: one of 40 bytes with a size of 64 asked stays at 40.
  if (tb::GetHandleSize(h) <= size) return;
  tb::SignedByte state = tb::HGetState(h);
  int16_t err = ResizeUnlocked(h, size);
  if (err != 0) {
    gLastMemErr = err;
    MemFatal(kMemCallResize, size, err);
  }
  tb::HSetState(h, state);
}

int32_t GetHdlSize(tb::Handle h) {
  // The last error is cleared even by this query, so an earlier failure has to be fetched with
  // GetMemError first.
  gLastMemErr = 0;
  if (h == nullptr) return 0;
  return tb::GetHandleSize(h);
}

tb::Ptr NewBlock(int32_t size) { return CheckedNewPtr(size, false); }
tb::Ptr NewBlockClear(int32_t size) { return CheckedNewPtr(size, true); }

void DisposeHdl(tb::Handle h) {
  if (h == nullptr) return;
  gLastMemErr = 0;
  tb::HUnlock(h);
  // Disposing only after a successful unlock leaves the unlock's error in place for CheckFatal.
  if (tb::MemError() == 0) tb::DisposeHandle(h);
  CheckFatal(kMemCallDisposeHdl);
}

// The caller's variable is set to nil as well, so a second call on it does nothing.
void KillHdl(tb::Handle* hp) {
  if (hp == nullptr) return;
  DisposeHdl(*hp);
  *hp = nullptr;
}

void DisposeBlock(tb::Ptr p) {
  if (p == nullptr) return;
  gLastMemErr = 0;
  tb::DisposePtr(p);
  int16_t err = tb::MemError();
  if (err != 0) {
    gLastMemErr = err;
    MemFatal(kMemCallDisposeBlock, 0, err);
  }
}

void LockHdl(tb::Handle h) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return;
  }
  gLastMemErr = 0;
  tb::HLock(h);
  CheckFatal(kMemCallLock);
}

void LockHdlHigh(tb::Handle h) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return;
  }
  gLastMemErr = 0;
  // Moving the block to the top of the heap before locking keeps it from splitting the free space
  // while it is fixed.
  tb::MoveHHi(h);
  // A block that is already locked cannot move; that is not an error here.
  if (tb::MemError() != 0 && tb::MemError() != tb::memLockedErr) {
    CheckFatal(kMemCallLock);
    return;
  }
  tb::HLock(h);
  CheckFatal(kMemCallLock);
}

void UnlockHdl(tb::Handle h) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return;
  }
  gLastMemErr = 0;
  tb::HUnlock(h);
  CheckFatal(kMemCallUnlock);
}

tb::SignedByte LockHdlState(tb::Handle h) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return 0;
  }
  gLastMemErr = 0;
  tb::SignedByte state = tb::HGetState(h);
  // The lock is skipped after a failed HGetState so that its error is still there for CheckFatal.
  if (tb::MemError() == 0) tb::HLock(h);
  CheckFatal(kMemCallLockState);
  return state;
}

void RestoreHdlState(tb::Handle h, tb::SignedByte state) {
  if (h == nullptr) {
    gLastMemErr = kNilHandleCode;
    return;
  }
  // Success leaves the last error as it was, so a failure noted since LockHdlState survives the
  // restore.
  tb::HSetState(h, state);
  CheckFatal(kMemCallRestoreState);
}

void PurgeableHdl(tb::Handle h) {
  if (h == nullptr) return;
  gLastMemErr = 0;
  tb::HPurge(h);
  CheckFatal(kMemCallPurgeable);
}

void NonPurgeableHdl(tb::Handle h) {
  if (h == nullptr) return;
  gLastMemErr = 0;
  tb::HNoPurge(h);
  CheckFatal(kMemCallNonPurgeable);
}

int16_t GetMemError() {
  int16_t err = gLastMemErr;
  gLastMemErr = 0;
  return err;
}

void ClearMemError() { gLastMemErr = 0; }

void MemFatal(int16_t kind, int32_t size, int16_t err) {
  ReportMemError(kind, size, err);
  if (kind > 4) EndProgram(-1);
}

int16_t ReportMemError(int16_t kind, int32_t size, int16_t err) {
  char text[256];
  // The two int16 values are widened so that all three arguments have the width of size.
  FormatIndStr(text, kErrorTextList, 1, "ddd", static_cast<int32_t>(kind), size, static_cast<int32_t>(err));
  return PutStatusMsg(text);
}

uint8_t GetAllocInProgress() { return gAllocInProgress; }
void ClearAllocInProgress() { gAllocInProgress = 0; }
