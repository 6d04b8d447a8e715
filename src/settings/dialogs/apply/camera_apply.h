// Camera values applied to cameras of the current camera set (change code 26). Cameras have no
// settings dialog: their values are edited in the navigation palettes (windows/palette_dispatch.h),
// whose record (NavPaletteRec, the palette's camera record) comes back here with the mask of the
// items the user changed. Each changed camera is renewed (tools/camera_edit.h RenewCamera: a copy in
// a new slot that keeps the set's chain) and the old record is removed undoably.
//
// The record's slots and the camera fields they write, by mask bit:
//   0x1 pen (projChoice)             0x2 option (int16 at 192)      0x4 value 3 (double at 184)
//   0x10 distance (value 0): the camera moves along the line from its target through it
//   0x80 direction (value 1, degrees): the camera turns about its target, keeping its distance
//   0x20 camera height (value 6)     0x40 target height (value 7)   0x100 value 2 (double at 176)
//   0x200 value 4 (angle at 136)     0x400 value 5 (angle at 144)   0x800 elevation steps (int1)
//   0x1000 steps per turn (int2)     0x2000 lowest elevation (value 13)
//   0x4000 highest elevation (value 14)  0x8000 orbit radius (value 15)
//   0x10000 orbit flags              0x20000 name
// The bits 0x80 and 0x800 to 0x8000 put an orbit camera (kind 11) on its step grid again at its
// direction and elevation.
#pragma once

#include <cstdint>

#include "settings/dialogs/apply/sel_settings.h"
#include "windows/nav_palette.h"

using CamChangeFlags = uint32_t;

// mode > 0: the selected cameras (mode is their number), one undo step 526 unless an override is given
// (the info box's heights: bottom the camera height, top the target height; the caller's step is open);
// mode 0: the inject click writes the whole record (but the plan position) into camera camIndex;
// mode < 0: the pen and layer change of camera camIndex (its pen only).
void ChCamera_Elem(int32_t mode, int32_t camIndex, CamChangeFlags flags, const NavPaletteRec* rec,
                   const SettingsOverride* ovr);
// The navigation palettes' apply: the changed slots to the selected cameras, as one undo step.
void ApplyCameraValues(int32_t selCount, int32_t camIndex, uint32_t mask, const NavPaletteRec& rec);
