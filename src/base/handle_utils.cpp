/*
 * Wraps the Toolbox memory calls in routines with checked results and holds the shared state: the
 * out-of-memory flag, the coordinate buffer with its count, and the direction buffer. The handle
 * routines work on the caller's variable, while the coordinate routines replace, resize and free
 * the shared handles. The count changes together with the buffer, so a failed allocation leaves no
 * buffer and a count of 0. A failed growth instead keeps the buffer, sets the count from the size
 * it really has and raises the flag.
 */
#include "base/handle_utils.h"

#include <cstring>

#include "platform/toolbox/memory.h"

namespace {

uint8_t gMemFullFlag = 0;
tb::Handle gCoordBuf = nullptr;
int32_t gCoordBufCount = 0;
tb::Handle gCoordDirBuf = nullptr;

// Byte size of n entries of the given size, or -1 when it does not fit a Toolbox size.
int32_t EntryBytes(int32_t n, int32_t entrySize) {
  // The product is taken in 64 bits, so it cannot wrap before the test: 134217727 entries of 16
  // bytes give 2147483632 and pass, one more gives 2147483648 and answers -1.
  int64_t bytes = int64_t{n} * entrySize;
  return bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes);
}

}  // namespace

uint8_t MemFullFlag() { return gMemFullFlag; }
void SetMemFullFlag() { gMemFullFlag = 1; }
void ClearMemFullFlag() { gMemFullFlag = 0; }

int16_t NewHandleClearErr(tb::Handle* var, int32_t size) {
  tb::Handle h = tb::NewHandleClear(size);
  *var = h;
  if (h == nullptr) {
    gMemFullFlag = 1;
    return tb::memFullErr;
  }
  return tb::MemError();
}

int16_t NewPtrClearErr(tb::Ptr* var, int32_t size) {
  tb::Ptr p = tb::NewPtrClear(size);
  *var = p;
  if (p == nullptr) gMemFullFlag = 1;
  return tb::MemError();
}

void KillHandle(tb::Handle* var) {
  if (var == nullptr || *var == nullptr) return;
  tb::DisposeHandle(*var);
  *var = nullptr;
}

void KillPointer(tb::Ptr* var) {
  if (var == nullptr || *var == nullptr) return;
  tb::DisposePtr(*var);
  *var = nullptr;
}

int16_t SetHandleSizeErr(tb::Handle h, int32_t size) {
  tb::SetHandleSize(h, size);
  int16_t err = tb::MemError();
  if (err != 0) return err;
  return tb::GetHandleSize(h) == size ? 0 : tb::memFullErr;
}

int16_t SetHandleSizeClear(tb::Handle h, int32_t size) {
  if (h == nullptr) return 0;
  int16_t err = SetHandleSizeErr(h, size);
  if (err != 0) return err;
  if (size > 0) std::memset(*h, 0, static_cast<size_t>(size));
  return 0;
}

int16_t GrowHandleClear(tb::Handle* var, int32_t size) {
  if (*var == nullptr) {
    *var = tb::NewHandleClear(size);
    return tb::MemError();
  }
  tb::Handle h = *var;
  // The state is saved because the handle is unlocked next, which lets the block move while it
  // grows; HSetState puts the state back whether or not the resize worked.
  tb::SignedByte state = tb::HGetState(h);
  tb::HUnlock(h);
  // Read before the resize, since it marks where the added bytes begin: from 100 to 160, bytes 100
  // to 159 are zeroed.
  int32_t oldSize = tb::GetHandleSize(h);
  tb::SetHandleSize(h, size);
  int16_t result = tb::MemError();
  if (result == 0) {
    if (tb::GetHandleSize(h) != size) {
      result = -1;
    } else if (size > oldSize) {
      tb::HLock(h);
      std::memset(*h + oldSize, 0, static_cast<size_t>(size - oldSize));
    }
  }
  tb::HSetState(h, state);
  return result;
}

void ClearHandle(tb::Handle h) {
  if (h == nullptr || *h == nullptr) return;
  int32_t size = tb::GetHandleSize(h);
  if (size > 0) std::memset(*h, 0, static_cast<size_t>(size));
}

// *var is set to the copy only once the bytes are in it, so a failure on the way leaves it nil.
void DupHandle(tb::Handle source, tb::Handle* var) {
  if (var == nullptr) return;
  *var = nullptr;
  if (source == nullptr || *source == nullptr) return;
  int32_t size = tb::GetHandleSize(source);
  tb::Handle copy = tb::NewHandle(size);
  if (tb::MemError() != 0 || copy == nullptr) return;
  // The allocation may have moved or purged the source.
  if (*source == nullptr || tb::GetHandleSize(source) != size) {
    tb::DisposeHandle(copy);
    return;
  }
  tb::BlockMove(*source, *copy, size);
  *var = copy;
}

tb::Handle CoordBuf() { return gCoordBuf; }
int32_t CoordBufCount() { return gCoordBufCount; }
tb::Handle CoordDirBuf() { return gCoordDirBuf; }

bool AllocCoordBuf(int32_t n) {
  if (n < 0) n = 0;
  KillHandle(&gCoordBuf);  // only one buffer exists at a time
  int32_t bytes = EntryBytes(n, kCoordBufEntrySize);
  tb::Handle h = bytes < 0 ? nullptr : tb::NewHandleClear(bytes);
  if (h == nullptr || tb::MemError() != 0) {
    if (h != nullptr) tb::DisposeHandle(h);
    // The old buffer is already gone, so the count must drop to 0 with it.
    FreeCoordBuf();
    return false;
  }
  gCoordBuf = h;
  gCoordBufCount = n;
  return true;
}

bool SetCoordBufSize(int32_t n) {
  // Once the flag is up nothing is resized, not even downwards, until it is cleared.
  if (gMemFullFlag) return false;
  if (n < 0) n = 0;
  if (n <= gCoordBufCount) {
    if (gCoordBuf == nullptr) return n == 0;
    // n is at most the current count, so the product fits in 32 bits. The count is then taken from
    // the size the handle really has.
    tb::SetHandleSize(gCoordBuf, n * kCoordBufEntrySize);
    gCoordBufCount = tb::GetHandleSize(gCoordBuf) / kCoordBufEntrySize;
    return true;
  }
  int32_t bytes = EntryBytes(n, kCoordBufEntrySize);
  // Starts as a failure, so that a nil buffer or an n whose byte size does not fit reaches the
  // error branch without a resize.
  int16_t err = tb::memFullErr;
  int32_t got = 0;
  if (gCoordBuf != nullptr && bytes >= 0) {
    tb::SetHandleSize(gCoordBuf, bytes);
    err = tb::MemError();
    got = tb::GetHandleSize(gCoordBuf);
    if (err == 0) err = tb::MemError();
  } else if (gCoordBuf != nullptr) {
    got = tb::GetHandleSize(gCoordBuf);
  }
  if (err != 0 || got != bytes) {
    gMemFullFlag = 1;
    gCoordBufCount = got / kCoordBufEntrySize;
    return false;
  }
  gCoordBufCount = n;
  return true;
}

void FreeCoordBuf() {
  gCoordBufCount = 0;
  KillHandle(&gCoordBuf);
}

void PutCoordBuf(int32_t n, const void* src) {
  if (gCoordBuf == nullptr || src == nullptr || n <= 0) return;
  int32_t m = n < gCoordBufCount ? n : gCoordBufCount;
  // memmove allows src to lie inside the buffer itself. Entries beyond the count are dropped, as
  // the buffer is not grown here.
  if (m > 0) std::memmove(*gCoordBuf, src, static_cast<size_t>(m) * kCoordBufEntrySize);
}

bool AllocCoordBufs(int32_t n) {
  if (n < 0) n = 0;
  // The direction buffer goes first, so that a failure of AllocCoordBuf leaves neither buffer
  // behind.
  KillHandle(&gCoordDirBuf);
  if (!AllocCoordBuf(n)) {
    return false;
  }
  int32_t bytes = EntryBytes(n, kCoordDirEntrySize);
  tb::Handle h = bytes < 0 ? nullptr : tb::NewHandleClear(bytes);
  if (h == nullptr || tb::MemError() != 0) {
    if (h != nullptr) tb::DisposeHandle(h);
    FreeCoordBuf();
    FreeCoordBufs();
    gCoordBufCount = 0;
    return false;
  }
  gCoordDirBuf = h;
  gCoordBufCount = n;
  return true;
}

void FreeCoordBufs() {
  gCoordBufCount = 0;
  KillHandle(&gCoordBuf);
  KillHandle(&gCoordDirBuf);
}
