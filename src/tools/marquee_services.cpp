#include "tools/marquee_services.h"

#include <algorithm>
#include <cmath>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/geom_tolerances.h"

namespace {

MarqueeRec gMarquee{};
bool gDragDone = false;
tb::Rect gDragRect{0, 0, 0, 0};
TypeSet gPending{};
uint8_t gExtendSel = 0;
uint8_t gCommandKey = 0;

}  // namespace

MarqueeRec& CurMarquee() { return gMarquee; }

void SetMarquee(const tb::Rect* area, void* window, bool first, bool second) {
  (void)window;
  (void)first;
  (void)second;
  ++gMarquee.setCount;
  if (area == nullptr || area->right <= area->left || area->bottom <= area->top) gMarquee.shown = 0;
}

void ResetMarquee() { gMarquee = MarqueeRec{}; }

bool DragSelRect(tb::Point click, tb::Rect* pixRect) {
  (void)click;
  if (!gDragDone) return false;
  if (pixRect != nullptr) *pixRect = gDragRect;
  return true;
}

void SetDragSelRectResult(bool done, const tb::Rect& rect) {
  gDragDone = done;
  gDragRect = rect;
}

int32_t FindCamInChain(int32_t first, int32_t unId) {
  int32_t count = GetElemCount(kCameraType, nullptr, false);
  int32_t c = first;
  for (int32_t steps = 0; steps < count && c >= 1 && c <= count; ++steps) {
    const Camera* cam = reinterpret_cast<const Camera*>(GetElemRec(kCameraType, c));
    if (cam->head.unId == unId) return c;
    c = cam->nextCam;
  }
  return -1;
}

TypeSet& PendingUpdates() { return gPending; }
uint8_t& ExtendSelModifier() { return gExtendSel; }
uint8_t& CommandKeyHeld() { return gCommandKey; }
