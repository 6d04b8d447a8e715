// The script host's access to the 3D view-transform stack: the stack of the current 3D environment
// entry (M/store/env_record.h), whose entries of four floats (scale x, scale y, offset x, offset y)
// map 3D view coordinates to window pixels. The stack always holds its base entry; its depth here
// counts the entries (1 for the base entry alone).
#pragma once

#include <cstdint>

struct ViewTransformEntry {
  float scaleX;
  float scaleY;
  float offsetX;
  float offsetY;
};

// Pushes an entry on top; false when the stack is full or there is none.
bool PushViewTransform(const ViewTransformEntry& entry);
// Drops the top entry; the base entry stays.
void PopViewTransform();
// The number of entries (0 without a stack).
int16_t GetViewTransformDepth();
// The top entry; false (out unchanged) without a stack.
bool GetViewTransformTop(ViewTransformEntry* out);
// Drops every entry above the base entry and makes the base entry the unit mapping.
void ResetViewTransformStack();

// Sets the screen mapping from the top entry: ScaleH = 1 / scale x, ScaleV = 1 / scale y,
// OriginX = -offset x / scale x, OriginY = -offset y / scale y. Without a stack or with a zero or
// non-finite scale the mapping is left as it is (no mapping follows from it).
void SetMappingFrom3DView();
