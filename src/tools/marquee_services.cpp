#include "tools/marquee_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/geom_tolerances.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"

namespace {

MarqueeRec gMarquee{};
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

void ResetMarquee() {
  // A reset marquee is an empty one: a cleared record (empty 0) would read as a drawn polygon while
  // the marquee feedback is enabled, and limit a search to nothing.
  gMarquee = MarqueeRec{};
  gMarquee.area.empty = 1;
}

bool DragSelRect(tb::Point click, tb::Rect* pixRect) {
  // The rectangle follows the mouse in XOR while the button stays down; a release within the drag
  // slop of the click is a click, not a rectangle.
  constexpr int16_t kSlop = 3;
  tb::PenState saved{};
  tb::GetPenState(&saved);
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::Point last = click;
  tb::Rect shown{};
  bool drawn = false;
  while (tb::Button()) {
    tb::Point p{};
    tb::GetMouse(&p);
    if (p.h == last.h && p.v == last.v) continue;
    if (drawn) tb::FrameRect(&shown);
    tb::Pt2Rect(click, p, &shown);
    tb::FrameRect(&shown);
    drawn = true;
    last = p;
  }
  if (drawn) tb::FrameRect(&shown);
  tb::SetPenState(&saved);
  // The rectangle ends where the button came up: a drag quicker than the polls above (the button up
  // before the mouse was first looked at) is a rectangle all the same.
  tb::EventRecord up{};
  if (tb::EventAvail(tb::mUpMask, &up)) {
    last = up.where;
    tb::GlobalToLocal(&last);
  } else {
    tb::GetMouse(&last);
  }
  if (std::abs(last.h - click.h) <= kSlop && std::abs(last.v - click.v) <= kSlop) return false;
  if (pixRect != nullptr) tb::Pt2Rect(click, last, pixRect);
  return true;
}

TypeSet& PendingUpdates() { return gPending; }
uint8_t& ExtendSelModifier() { return gExtendSel; }
uint8_t& CommandKeyHeld() { return gCommandKey; }
