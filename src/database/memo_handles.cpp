/*
 * Carries parameter data between handles and the record heap, with missing data treated alike both
 * ways: reading it gives a handle of size 0, storing it gives index 0.
 */
#include "database/memo_handles.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "platform/toolbox/memory.h"

void CopyMemoToHandle(int32_t ind, tb::Handle* var) {
  if (var == nullptr) return;
  tb::Handle heap = MemoHeapHdl();
  const bool haveHeap = heap != nullptr && *heap != nullptr;
  const tb::SignedByte heapState = haveHeap ? LockHdlState(heap) : 0;
  int32_t count = 0;
  int32_t size = 0;
  GetAddParMemoData(ind, &count, &size);
  const bool isNew = *var == nullptr;
  tb::SignedByte state = 0;
  bool failed;
  if (isNew) {
    *var = tb::NewHandle(size);
    failed = tb::MemError() != tb::noErr || *var == nullptr;
  } else {
    state = tb::HGetState(*var);
    // A locked block may be unable to grow, so the lock comes off for the resize and the saved
    // state returns at the end.
    tb::HUnlock(*var);
    tb::SetHandleSize(*var, size);
    failed = tb::MemError() != tb::noErr;
  }
  if (failed || *var == nullptr || tb::GetHandleSize(*var) != size) {
    size = 0;
    if (*var != nullptr) tb::SetHandleSize(*var, 0);
  }
  if (size > 0) {
    // The pointer is fetched only now, since the allocation above can move memory; the first call
    // served for the size.
    const char* data = GetAddParMemoData(ind, &count, &size);
    tb::HLock(*var);
    tb::BlockMove(data, **var, size);
    if (isNew) tb::HUnlock(*var);
  }
  if (!isNew && *var != nullptr) tb::HSetState(*var, state);
  if (haveHeap) RestoreHdlState(heap, heapState);
}

void StoreHandleMemo(int32_t* var, tb::Handle h) {
  if (var == nullptr) return;
  const bool hasData = h != nullptr && *h != nullptr && tb::GetHandleSize(h) > 0;
  if (*var > 0) {
    // Frees the old block but keeps its index: 7 stays 7 when new data follows.
    SetMemoOwner(*var, 0);
  } else if (!hasData) {
    return;
  } else {
    *var = NewAddParMemoInd();
  }
  if (!hasData || *var <= 0) {
    *var = 0;
    return;
  }
  if (!PutAddParMemo(*var, &h, false)) *var = 0;
}
