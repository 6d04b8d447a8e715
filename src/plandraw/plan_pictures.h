// Pictures of the plan: the whole plan, or a list of elements, drawn offscreen at a pixel size and
// kept as a bitmap picture; and the thumbnail of an element list.
#pragma once

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// Draws into a picture of the pixel rectangle: the elements of list (its Box at offset 8, grown by a
// tenth of its size on each side), or without a list the whole plan's extent united with *box. The
// box shown goes to *box when given. Every drawing setting (world, colours, mapping, display mode) is
// put back. Nil when the rectangle is empty, the list is too short to hold its box, or the offscreen
// world or the picture cannot be had.
tb::Handle RenderPlanPicture(const tb::Rect* rect, Box* box, tb::Handle list);
// A 128 x 128 picture of an element list; nil for a nil list.
tb::Handle RenderPlanThumb(tb::Handle list);
