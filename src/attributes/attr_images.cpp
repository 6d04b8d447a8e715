/*
 * Supplies the hooks that let a database image carry the attribute store: one copies each kind,
 * one exchanges the copies with the live store, and one disposes of what the image holds.
 */
#include "attributes/attr_images.h"

#include "attributes/attr_store.h"
#include "database/model_images.h"

namespace {

struct AttrImage {
  AttrKindDesc kinds[kAttrKindCount + 1] = {};
};

void FreeAttrImage(void* extra) {
  auto* img = static_cast<AttrImage*>(extra);
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) DisposeAttrKindDesc(&img->kinds[k]);
  delete img;
}

void* TakeAttrImage() {
  auto* img = new AttrImage;
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    if (CopyAttrKindDesc(k, &img->kinds[k]) != 0) {
      // Kinds not reached yet are still in their initialized state and are disposed of too.
      FreeAttrImage(img);
      return nullptr;
    }
  }
  return img;
}

void SwapAttrImage(void* extra) {
  auto* img = static_cast<AttrImage*>(extra);
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) ExchangeAttrKindDesc(k, &img->kinds[k]);
}

}  // namespace

void InstallAttrImageHooks() { SetModelImageHooks(ModelImageHooks{TakeAttrImage, SwapAttrImage, FreeAttrImage}); }
