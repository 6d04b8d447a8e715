// The plan window's stored views as the plan file carries them: the quick views (section 314) and the
// view sets (315), each kept as the block read, in this machine's byte order (the linked views, 469,
// are the Pagemonde writer's list: addons/linked_views.h). The view sets are written back unchanged
// (their windows are not part of this program yet); the quick views and the preview pictures are given to the QuickViews palette's
// lists once the plan is open (a quick-views block whose entries do not hold stays and is written
// back as read).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// kPreviewPictures: the QuickViews palette's preview pictures as read from a plan, kept until the open
// has succeeded and they are given to the palette's store (they are written from that store).
enum StoredViewKind : int16_t {
  kQuickViews = 0,
  kViewSets = 1,
  kPreviewPictures = 2,
  kStoredViewKinds = 3
};

// Takes the block (owned from then on; nil: none) as the plan's stored views of that kind.
void StoreQuickViews(tb::Handle block);
void StoreViewSet(tb::Handle block);
void StorePreviewBlock(tb::Handle block);
// The kept block of a kind, which passes to the caller (nil: none).
tb::Handle TakeStoredViews(StoredViewKind kind);
// The block kept (nil: none); the store keeps it.
tb::Handle StoredViews(StoredViewKind kind);
void ClearStoredViews();
// After a plan is read: the story numbers in its stored views become story indexes again. The
// blocks are kept as read and written back unchanged (their windows, which read the stories, are not
// built): recorded.
void StoryNumsToIndexes();

// The stores parked while another plan is read, and given back or dropped afterwards.
struct StoredViewsState {
  tb::Handle blocks[kStoredViewKinds] = {};
};
void ParkStoredViews(StoredViewsState* state);
void UnparkStoredViews(StoredViewsState* state);
void DropParkedViews(StoredViewsState* state);
