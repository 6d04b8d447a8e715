// Settings applied to the drafting elements: lines (change code 21), arcs and circles (22), splines
// (23), fills (20), hotspots (24) and pictures (401), with the protocol of
// settings/dialogs/apply/sel_settings.h. Each changed element is a copy in a new record with the old
// unique id; the old record is removed undoably.
//
// Lines, arcs and splines take the mask of the line dialogs: 0x2 pen, 0x4 line type, 0x8 layer, 0x10
// arrow placement, 0x20/0x100 arrowhead pens, 0x40/0x200 arrowhead types, 0x80/0x400 arrowhead
// sizes, splines also 0x800 automatic directions and 0x1000 closed. Fills: 0x2 fill pen, 0x4 layer,
// 0x8 ID text, 0x10 area text off, 0x20 background pen, 0x40 pattern, 0x80 area text present.
// Hotspots: 0x2 pen, 0x4 layer. Pictures: 0x2 layer.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/sel_settings.h"

bool ChLine_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
// The item kind of CursorHit (29, 30 circle; otherwise arc) says what prime names in modes 0 and < 0.
bool ChArc_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChSpline_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChHatch_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChHot_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
// Section markers take the mask of the section marker dialog (see ApplyCutPlaneSettings); the
// override record gives the layer, the range top (its first elevation) and bottom (its second).
bool ChCutPlane_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
// The section settings a marker shows in its dialog, and the dialog's fields written back into a
// marker by the mask: 0x2 pen, 0x4 line type, 0x8 layer, 0x10 marker kind, 0x20 marker size, 0x40 and
// 0x80 the two options, 0x100 font, 0x200 first size, 0x400 second pen, 0x800 side, 0x2000 name,
// 0x4000 marker ID, 0x8000 third pen, 0x1 fourth pen, 0x10000 range on, 0x20000 range bottom, 0x40000
// range top. A range whose bottom is not 0.0001 below its top is switched off with its top at its
// bottom; otherwise an override (fromOverride) switches it on.
CutPlaneSettings GetCutPlaneSettings(const CutPlane& rec);
void ApplyCutPlaneSettings(CutPlane* rec, const CutPlaneSettings& s, SettingsMask mask, bool fromOverride);
// Pictures take no override (the info box offers none).
bool ChPictObj_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The arrow record a changed line or arc gets, from its current arrow (null: none) and the dialog's
// arrow record under the mask; false when it gets none. Exposed for the write-back's tests.
bool ChangedArrow(const Arrow* old, const Arrow& dlg, SettingsMask mask, Arrow* out);
// The arrow settings an element shows in its dialog: its own arrow record, or the tool's default
// arrows (21 line, 22 arc, 23 spline) when it has none.
Arrow GetArrowSettings(int32_t arrow, int16_t tool);
// The background pen of a fill (0: none).
uint8_t& HatchBackPen(Hatch* hatch);
