#include "planfile/plan_preview.h"

#include "geom/geom_types.h"
#include "plandraw/plan_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "windows/extent_services.h"
#include "windows/quick_views_previews.h"

tb::Handle MakePlanFilePreview(tb::WindowPtr planWindow, int16_t story) {
  if (planWindow == nullptr) return nullptr;
  // The user's own preview of the story, copied: the store keeps its picture.
  if (const int32_t index = FindPreview(planWindow, 0, story); index > 0) {
    PreviewValues values;
    tb::PicHandle picture = nullptr;
    if (GetPreview(index, &values, &picture) && picture != nullptr) {
      tb::Handle copy = reinterpret_cast<tb::Handle>(picture);
      const bool copied = tb::HandToHand(&copy) == tb::noErr && copy != nullptr;
      ReleasePreviewPicture(picture);
      if (copied) return copy;
    }
  }
  // The plan's extent with a twentieth of its size to spare, so that lines at its edge stay whole.
  Box extent{};
  GetDrawingExtent(false, &extent);
  const double w = extent.xMax - extent.xMin, h = extent.yMax - extent.yMin;
  if (!(w > 0.0 || h > 0.0)) return nullptr;
  const double margin = (w > h ? w : h) / 20.0;
  Box box{extent.xMin - margin, extent.yMin - margin, extent.xMax + margin, extent.yMax + margin};
  const tb::Rect rect{0, 0, kPlanPreviewSize, kPlanPreviewSize};
  return RenderPlanPicture(&rect, &box, nullptr);
}
