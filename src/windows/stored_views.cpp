/*
 * Keeps one owned memory block for each kind of stored view. Storing a block disposes the one it
 * replaces, taking one empties its slot, and parking moves the whole set into a caller's record,
 * so that reading another plan cannot touch it.
 */
#include "windows/stored_views.h"

#include "base/standin_calls.h"
#include "platform/toolbox/memory.h"

namespace {

tb::Handle gBlocks[kStoredViewKinds] = {};

// Storing the handle already held must not dispose it, or the slot would keep a dead handle.
void Take(StoredViewKind kind, tb::Handle block) {
  if (gBlocks[kind] != nullptr && gBlocks[kind] != block) tb::DisposeHandle(gBlocks[kind]);
  gBlocks[kind] = block;
}

}  // namespace

void StoreQuickViews(tb::Handle block) { Take(kQuickViews, block); }
void StoreViewSet(tb::Handle block) { Take(kViewSets, block); }
void StorePreviewBlock(tb::Handle block) { Take(kPreviewPictures, block); }

tb::Handle TakeStoredViews(StoredViewKind kind) {
  if (kind < 0 || kind >= kStoredViewKinds) return nullptr;
  tb::Handle h = gBlocks[kind];
  gBlocks[kind] = nullptr;
  return h;
}

tb::Handle StoredViews(StoredViewKind kind) { return kind >= 0 && kind < kStoredViewKinds ? gBlocks[kind] : nullptr; }

void ClearStoredViews() {
  for (int k = 0; k < kStoredViewKinds; ++k) Take(static_cast<StoredViewKind>(k), nullptr);
}

void ParkStoredViews(StoredViewsState* state) {
  for (int k = 0; k < kStoredViewKinds; ++k) {
    state->blocks[k] = gBlocks[k];
    gBlocks[k] = nullptr;
  }
}

// Blocks stored since the parking are disposed first; the copying below would otherwise overwrite
// and leak them.
void UnparkStoredViews(StoredViewsState* state) {
  ClearStoredViews();
  for (int k = 0; k < kStoredViewKinds; ++k) {
    gBlocks[k] = state->blocks[k];
    state->blocks[k] = nullptr;
  }
}

void DropParkedViews(StoredViewsState* state) {
  for (tb::Handle& h : state->blocks) {
    if (h != nullptr) tb::DisposeHandle(h);
    h = nullptr;
  }
}

void StoryNumsToIndexes() { RecordStandInCall("StoryNumsToIndexes"); }
