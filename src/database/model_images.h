// Whole images of the database in use, for undo steps that replace the database rather than toggle
// elements: a merge appends whole tables, heap blocks, attributes and stories, and its undo must give
// back the plan exactly as it was (byte for byte), and its redo exactly what the undo took away.
//
// An image holds copies of the 36 tables, the record heap and its index, the counts and the story
// fields with their entries; the attribute store adds its own part through the hooks below, which it
// fills at start-up (without them an image holds the database alone). Swapping exchanges the image with the database in use,
// so an undo keeps what it took away in the image and a redo puts it back: the steps after the merge,
// undone before it, find their records again. The log entry of such a step (code kModelImageCode,
// value the image id) frees the image when the step is dropped from the log.
#pragma once

#include <cstdint>

constexpr int16_t kModelImageCode = 412;

// The part of an image kept by a store above the database (the attributes): take a copy (null when
// memory runs short), exchange a copy with the live store, dispose a copy.
struct ModelImageHooks {
  void* (*takeExtra)();
  void (*swapExtra)(void* extra);
  void (*freeExtra)(void* extra);
};
void SetModelImageHooks(const ModelImageHooks& hooks);

// A copy of the database in use; its id (above 0), or 0 when memory runs short.
int32_t TakeModelImage();
// Exchanges the database in use with the image; false for an unknown id.
bool SwapModelImage(int32_t id);
void FreeModelImage(int32_t id);
// How many images are kept (for checks that nothing is left behind).
int32_t CountModelImages();
