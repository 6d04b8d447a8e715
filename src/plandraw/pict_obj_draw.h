// The drawer of placed pictures (PictObj elements) on the plan: the element's filter, culling and
// snap points, its display-list record (opcode 31 in gFillDispList, the picture's pixel box) and
// where the picture itself is drawn. On the screen the picture is not drawn by the drawer: its
// region is invalidated and the display-list replay draws it (plandraw/pict_draw.h) at the next
// update; pictures, prints and the QZL writer get it drawn at once.
//
// Snap points: kind 31, subs 0..3 the four corners of the turned rectangle.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/quickdraw_types.h"

constexpr uint8_t kSnapKindPictObj = 31;

// Picture element drawer: element index (1-based) into port (nil: the current port).
void DrwPictObj(tb::GrafPtr port, int32_t index);
// The pixel region of the picture's corners clipped to the visible rectangle, grown by one pixel on
// every side; nil when fewer than three points are left or memory fails. The caller disposes it.
tb::RgnHandle GetPictObjRgn(tb::GrafPtr port, const PictObj& rec);

// Installs the picture element drawer.
void InstallPictObjDrawer();
