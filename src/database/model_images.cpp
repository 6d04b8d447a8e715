/*
 * Keeps copies of the whole database under ids and trades them with the live one. Taking an image
 * duplicates the tables; swapping only exchanges handles and counts, so a second swap reverses the
 * first. The hooks must be set before an image is taken for the extra part to be included.
 */
#include "database/model_images.h"

#include <cstring>
#include <map>

#include "base/memory_blocks.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "database/wall_node_index.h"
#include "platform/toolbox/memory.h"

namespace {

struct ModelImage {
  int32_t counts[kElemCountWords];
  tb::Handle handles[kElemHdlSlots];
  int16_t first, last, current, lastKey, curCamSet;
  tb::Handle stories;
  void* extra;
};

std::map<int32_t, ModelImage> gImages;
ModelImageHooks gHooks{};
int32_t gNextId = 1;

void DisposeImage(ModelImage* m) {
  for (tb::Handle& h : m->handles) KillHandle(&h);
  KillHandle(&m->stories);
  if (m->extra != nullptr && gHooks.freeExtra != nullptr) gHooks.freeExtra(m->extra);
  m->extra = nullptr;
}

}  // namespace

int32_t TakeModelImage() {
  ModelImage m{};
  std::memcpy(m.counts, ElemCounts(), sizeof m.counts);
  bool ok = true;
  for (int i = 0; i < kElemHdlSlots && ok; ++i) {
    tb::Handle h = ElemHdls()[i];
    DupHandle(h, &m.handles[i]);
    // A null table stays null and is no failure; a table that exists but got no copy ends the
    // loop.
    ok = h == nullptr || m.handles[i] != nullptr;
  }
  const StoryInfo& info = CurStoryInfo();
  m.first = info.first;
  m.last = info.last;
  m.current = info.current;
  m.lastKey = info.lastKey;
  m.curCamSet = info.curCamSet;
  if (ok) {
    DupHandle(info.entries, &m.stories);
    ok = info.entries == nullptr || m.stories != nullptr;
  }
  if (ok && gHooks.takeExtra != nullptr) {
    m.extra = gHooks.takeExtra();
    ok = m.extra != nullptr;
  }
  // The image began zeroed, so the slots the loop never reached are null when the partial copy is
  // disposed.
  if (!ok) {
    DisposeImage(&m);
    return 0;
  }
  const int32_t id = gNextId++;
  if (gNextId <= 0) gNextId = 1;
  // This copies the handle values alone; from here the map entry owns the blocks, and m must not
  // be disposed.
  gImages[id] = m;
  return id;
}

bool SwapModelImage(int32_t id) {
  auto it = gImages.find(id);
  if (it == gImages.end()) return false;
  ModelImage& m = it->second;
  for (int i = 0; i < kElemCountWords; ++i) std::swap(m.counts[i], ElemCounts()[i]);
  for (int i = 0; i < kElemHdlSlots; ++i) std::swap(m.handles[i], ElemHdls()[i]);
  StoryInfo& info = CurStoryInfo();
  std::swap(m.first, info.first);
  std::swap(m.last, info.last);
  std::swap(m.current, info.current);
  std::swap(m.lastKey, info.lastKey);
  std::swap(m.curCamSet, info.curCamSet);
  std::swap(m.stories, info.entries);
  if (m.extra != nullptr && gHooks.swapExtra != nullptr) gHooks.swapExtra(m.extra);
  // Slot hints and what the heap allocator knew belong to the tables that went.
  ClearFreeSlotHints();
  MemoHeapChanged();
  InvalidateWallIndex();
  return true;
}

// Disposes what the image holds now: after a swap, that is the tables taken out of use, not the
// copy first made.
void FreeModelImage(int32_t id) {
  auto it = gImages.find(id);
  if (it == gImages.end()) return;
  DisposeImage(&it->second);
  gImages.erase(it);
}

void SetModelImageHooks(const ModelImageHooks& hooks) { gHooks = hooks; }

int32_t CountModelImages() { return static_cast<int32_t>(gImages.size()); }
