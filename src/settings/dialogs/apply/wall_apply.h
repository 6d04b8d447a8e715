// Wall settings applied to selected walls (change code 3) and to walls of the second kind (Wall2,
// change code 410, shown in the same dialog): the wall dialog 1231 for the selection,
// the tool's defaults injected into one wall, and the pen and layer change of one wall. The protocol
// is that of settings/dialogs/apply/sel_settings.h.
//
// Mask bits: 0x2 ID text (the wall's label follows), 0x4 0x8 0x10 materials, 0x20 reference kind,
// 0x40 layer, 0x80 fill or composite, 0x100 pen, 0x200 fill pen, 0x400 remove the gables, 0x800
// height, 0x1000 bottom, 0x2000 thickness, 0x4000 reference offset, 0x8000 composite pens.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/sel_settings.h"

bool ChWall_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChWall2_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The masked fields of the settings written into one wall record; storyLevel is the level of the
// wall's story (the override's elevations are absolute). Exposed for the write-back's tests.
void WriteWallSettings(Wall* wall, const WallSettings& set, SettingsMask mask, bool overridden, double storyLevel);
// The mask an override gives for walls, with the settings it changes (the prime wall's thickness and
// reference offset decide about the composite's thickness).
SettingsMask WallOverrideMask(const SettingsOverride& ovr, WallSettings* set);
// The same for a Wall2: the thickness is its begin thickness, and the end keeps the wall's own
// difference to it; the offsets of both ends follow from the one reference distance; a band outline's
// kind and edge codes follow the new values (the caller rebuilds the outline).
void WriteWall2Settings(Wall2* wall2, const WallSettings& set, SettingsMask mask, bool overridden, double storyLevel);
// The outline kind (0 one thickness, 1 tapered; free outlines keep theirs) and the three vertex
// codes of the faces from the reference kind, thicknesses and offsets.
void SetWall2EdgeCodes(Wall2* wall2);
