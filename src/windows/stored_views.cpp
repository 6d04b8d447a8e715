#include "windows/stored_views.h"

#include "base/standin_calls.h"
#include "platform/toolbox/memory.h"

namespace {

tb::Handle gBlocks[kStoredViewKinds] = {};
int32_t gLinkedCount = 0;

void Take(StoredViewKind kind, tb::Handle block) {
  if (gBlocks[kind] != nullptr && gBlocks[kind] != block) tb::DisposeHandle(gBlocks[kind]);
  gBlocks[kind] = block;
}

}  // namespace

void StoreQuickViews(tb::Handle block) { Take(kQuickViews, block); }
void StoreViewSet(tb::Handle block) { Take(kViewSets, block); }
void StorePreviewBlock(tb::Handle block) { Take(kPreviewPictures, block); }

tb::Handle TakeStoredViews(StoredViewKind kind) {
  if (kind < 0 || kind >= kStoredViewKinds || kind == kLinkedViews) return nullptr;
  tb::Handle h = gBlocks[kind];
  gBlocks[kind] = nullptr;
  return h;
}
void StoreLinkedViews(tb::Handle block, int32_t count) {
  Take(kLinkedViews, block);
  gLinkedCount = block != nullptr ? count : 0;
}

tb::Handle StoredViews(StoredViewKind kind) { return kind >= 0 && kind < kStoredViewKinds ? gBlocks[kind] : nullptr; }
int32_t LinkedViewCount() { return gLinkedCount; }
void ClearLinkedViews() { StoreLinkedViews(nullptr, 0); }

void ClearStoredViews() {
  for (int k = 0; k < kStoredViewKinds; ++k) Take(static_cast<StoredViewKind>(k), nullptr);
  gLinkedCount = 0;
}

void ParkStoredViews(StoredViewsState* state) {
  for (int k = 0; k < kStoredViewKinds; ++k) {
    state->blocks[k] = gBlocks[k];
    gBlocks[k] = nullptr;
  }
  state->linkedCount = gLinkedCount;
  gLinkedCount = 0;
}

void UnparkStoredViews(StoredViewsState* state) {
  ClearStoredViews();
  for (int k = 0; k < kStoredViewKinds; ++k) {
    gBlocks[k] = state->blocks[k];
    state->blocks[k] = nullptr;
  }
  gLinkedCount = state->linkedCount;
}

void DropParkedViews(StoredViewsState* state) {
  for (tb::Handle& h : state->blocks) {
    if (h != nullptr) tb::DisposeHandle(h);
    h = nullptr;
  }
}

void StoryNumsToIndexes() { RecordStandInCall("StoryNumsToIndexes"); }
