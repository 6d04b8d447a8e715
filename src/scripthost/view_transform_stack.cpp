#include "scripthost/view_transform_stack.h"

#include "base/screen_mapping.h"

namespace {

int16_t gDepth = 0;
ViewTransformEntry gEntries[kMaxViewTransformDepth];

}  // namespace

bool PushViewTransform(const ViewTransformEntry& entry) {
  if (gDepth >= kMaxViewTransformDepth) return false;
  gEntries[gDepth++] = entry;
  return true;
}

void PopViewTransform() {
  if (gDepth > 0) --gDepth;
}

int16_t GetViewTransformDepth() { return gDepth; }

bool GetViewTransformTop(ViewTransformEntry* out) {
  if (gDepth <= 0) return false;
  *out = gEntries[gDepth - 1];
  return true;
}
void ResetViewTransformStack() { gDepth = 0; }

void SetMappingFrom3DView() {
  if (gDepth <= 0) return;
  const ViewTransformEntry& e = gEntries[gDepth - 1];
  if (e.scaleX == 0.0f || e.scaleY == 0.0f) return;
  ScreenMappingRec& m = ScreenMapping();
  m.scaleH = 1.0 / e.scaleX;
  m.scaleV = 1.0 / e.scaleY;
  m.originX = -static_cast<double>(e.offsetX) / e.scaleX;
  m.originY = -static_cast<double>(e.offsetY) / e.scaleY;
}
