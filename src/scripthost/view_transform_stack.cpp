/*
 * Keeps scale-and-offset entries on the current 3D environment's stack and sets the screen mapping
 * from the top one. Each call fetches the stack anew, so it acts on whichever environment is
 * current. Pushing, popping and resetting leave the mapping alone; SetMappingFrom3DView has to be
 * called after them.
 */
#include "scripthost/view_transform_stack.h"

#include <cmath>

#include "M/store/env_record.h"
#include "base/screen_mapping.h"

namespace {

ViewXform ToXform(const ViewTransformEntry& e) { return ViewXform{e.scaleX, e.scaleY, e.offsetX, e.offsetY}; }
ViewTransformEntry ToEntry(const ViewXform& x) { return ViewTransformEntry{x.hScale, x.vScale, x.hOffset, x.vOffset}; }

}  // namespace

bool PushViewTransform(const ViewTransformEntry& entry) {
  ViewXformStack* s = CurViewXforms();
  // depth is the index of the top entry, so with capacity 4 a push at depth 3 is refused.
  if (s == nullptr || s->depth + 1 >= s->capacity) return false;
  ++s->depth;
  ViewXformEntries(s)[s->depth] = ToXform(entry);
  return true;
}

void PopViewTransform() {
  if (ViewXformStack* s = CurViewXforms(); s != nullptr && s->depth > 0) --s->depth;
}

int16_t GetViewTransformDepth() {
  const ViewXformStack* s = CurViewXforms();
  return s != nullptr ? static_cast<int16_t>(s->depth + 1) : 0;
}

bool GetViewTransformTop(ViewTransformEntry* out) {
  ViewXformStack* s = CurViewXforms();
  if (s == nullptr || out == nullptr) return false;
  *out = ToEntry(ViewXformEntries(s)[s->depth]);
  return true;
}

void ResetViewTransformStack() {
  ViewXformStack* s = CurViewXforms();
  if (s == nullptr) return;
  s->depth = 0;
  ViewXformEntries(s)[0] = kIdentityXform;
}

void SetMappingFrom3DView() {
  ViewTransformEntry e{};
  if (!GetViewTransformTop(&e)) return;
  if (!(std::isfinite(e.scaleX) && std::isfinite(e.scaleY) && std::isfinite(e.offsetX) && std::isfinite(e.offsetY)) ||
      e.scaleX == 0.0f || e.scaleY == 0.0f)
    return;
  ScreenMappingRec& m = ScreenMapping();
  // Inverts pixel = scale * view + offset: scale 2 and offset 10 give scaleH 0.5 and originX -5.
  m.scaleH = 1.0 / e.scaleX;
  m.scaleV = 1.0 / e.scaleY;
  m.originX = -static_cast<double>(e.offsetX) / e.scaleX;
  m.originY = -static_cast<double>(e.offsetY) / e.scaleY;
}
