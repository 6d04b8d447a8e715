// What the input tools ask of element editing, which sits above them: the selection move from a
// stored press point, the drag-edit of an element's special point (and the marquee drag), the 3D pick
// of an element under a point of the 3D window.
// The program fills the table at start-up; an empty entry does nothing (and the pick finds nothing).
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

struct ToolEditHooks {
  // Moves the selection by a drag that started at the press point.
  void (*moveSelection)(Coord pressed) = nullptr;
  // The drag-edit from the press point: useStoredPt takes the press point as the drag's start,
  // forceArea drags the marquee area whatever is selected.
  void (*dragEdit)(Coord pressed, bool useStoredPt, bool forceArea) = nullptr;
  // The element under a pixel of the 3D window; false when none.
  bool (*pick3D)(tb::Point pt, SelItem* picked) = nullptr;
};
ToolEditHooks& ToolEdits();
