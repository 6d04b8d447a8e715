#include "planfile/plan_preview.h"

#include <cmath>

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
  // The plan's whole extent (widened to the window's proportions, with a margin); nothing to show
  // for a plan without elements on the story.
  Box extent{};
  GetDrawingExtent(true, &extent);
  const double w = extent.xMax - extent.xMin, h = extent.yMax - extent.yMin;
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0.0 || h > 0.0)) return nullptr;
  const tb::Rect rect{0, 0, kPlanPreviewSize, kPlanPreviewSize};
  return RenderPlanPicture(&rect, nullptr, nullptr);
}
