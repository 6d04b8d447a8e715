// Picking in the 3D window and the start-up of its drawing: a click picks the element of the body
// whose polygon lies under it (the projected model's polygons, the topmost hit of the hidden-line
// result when there is one); the model windows' hooks, the editor's 3D pass, the clipboard's vector
// drawer and the input tools' 3D pick are filled here.
#pragma once

#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// The element of the polygon under pt (local coordinates of the current port, the 3D window): its
// item kind, sub-index 1 and its index. Bodies without a recorded element are not picked. False,
// with an empty item, when no such polygon lies there.
bool Pick3DElem(SelItem* item, tb::Point pt);
// The view-plane point under a pixel of the 3D window (local coordinates).
Coord Pix3DToPlane(tb::GrafPtr window, tb::Point pt);

void InstallView3DWindow();
