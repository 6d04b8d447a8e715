// The 3D view-transform stack of the script host: entries of four floats (scale x, scale y, offset x,
// offset y) that map 3D view coordinates to window pixels, pushed while nested views are drawn.
#pragma once

#include <cstdint>

struct ViewTransformEntry {
  float scaleX;
  float scaleY;
  float offsetX;
  float offsetY;
};

constexpr int16_t kMaxViewTransformDepth = 16;

// False when the stack is full.
bool PushViewTransform(const ViewTransformEntry& entry);
void PopViewTransform();
int16_t GetViewTransformDepth();
// The top entry; false (out unchanged) when the stack is empty.
bool GetViewTransformTop(ViewTransformEntry* out);
void ResetViewTransformStack();

// Sets the screen mapping from the top entry: ScaleH = 1 / scale x, ScaleV = 1 / scale y,
// OriginX = -offset x / scale x, OriginY = -offset y / scale y. With an empty stack or a zero scale
// the mapping is left as it is (no mapping follows from it).
void SetMappingFrom3DView();
