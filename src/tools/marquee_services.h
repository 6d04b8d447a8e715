// The input tools' services that selecting by area uses: the marquee (the drawn selection area) and
// its point tests, dragging a selection rectangle and the pending-update set.
//
// The marquee is a record the tools (and tests) set.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "geom/elem_edges.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The point tests against the marquee shape are AnyPtInShape and NotAllPtsInShape
// (tools/point_in_poly.h).

// The marquee of the plan window: whether one is drawn, and its area.
struct MarqueeRec {
  uint8_t shown;
  AreaShape area;
  int32_t setCount;  // SetMarquee calls, for tests
};
MarqueeRec& CurMarquee();
// Makes area the current reference area (16 bytes: a pixel rectangle and a kind word in the tools'
// own form) and hides the marquee when the area is empty.
void SetMarquee(const tb::Rect* area, void* window, bool first, bool second);
void ResetMarquee();

// Drags a selection rectangle from the click (local pixels of the current port) while the button is
// down, shown in XOR; false when the button came up within 3 pixels of the click.
bool DragSelRect(tb::Point click, tb::Rect* pixRect);

// The pending updates of the input tools (member 3: the plan must be redrawn).
TypeSet& PendingUpdates();
// The byte of the event handling that marks a click with the extend-selection modifier.
uint8_t& ExtendSelModifier();
// Whether the Command key (key code 55 of the key map) is held.
uint8_t& CommandKeyHeld();
