// The input tools' services that selecting by area uses: the marquee (the drawn selection area) and
// its point tests, dragging a selection rectangle, the pending-update set, and a camera search along
// a chain.
//
// A small stand-in for the input tools: the marquee is a record the tools (and tests) set, and the
// rectangle drag hands out the rectangle that was scripted for it.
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

// Drags a selection rectangle from the click; false when the user cancelled. The stand-in hands out
// what SetDragSelRectResult scripted (cancelled by default).
bool DragSelRect(tb::Point click, tb::Rect* pixRect);
void SetDragSelRectResult(bool done, const tb::Rect& rect);

// The index of the camera with the unique id in the chain from first (next links), -1 when none.
int32_t FindCamInChain(int32_t first, int32_t unId);

// The pending updates of the input tools (member 3: the plan must be redrawn).
TypeSet& PendingUpdates();
// The byte of the event handling that marks a click with the extend-selection modifier.
uint8_t& ExtendSelModifier();
// Whether the Command key (key code 55 of the key map) is held.
uint8_t& CommandKeyHeld();
