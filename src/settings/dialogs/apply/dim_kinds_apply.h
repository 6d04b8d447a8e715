// Settings applied to angle (change code 16), radial (13), level (14) and elevation (15)
// dimensions, with the protocol of settings/dialogs/apply/sel_settings.h. Each of these dimensions
// is one record owning its value text (a level dimension may own a second, sign text): a change
// makes a new dimension record and a new text record naming each other, keeping the unique ids, and
// removes the old dimension undoably with its text. A selected text counts for its owner dimension.
//
// Masks: angle and radial dimensions take the bits of the linear dimension dialog (0x2 format, 0x4
// variant, 0x8 marker pen, 0x10 line pen, 0x20 text pen, 0x40 witness kind (angle) or option
// (radial), 0x80 text direction, 0x100 outer angle (angle) or prefix (radial), 0x200 text size,
// 0x400 slant, 0x800 layer, 0x1000 font, 0x2000/0x4000 witness lengths, 0x8000 second size).
// Level dimensions: 0x2 marker pen, 0x4 text pen, 0x8 marker size, 0x10 marker angle, 0x20 text
// size, 0x40 slant, 0x100 marker, 0x200 layer, 0x400 font, 0x800 signed value, 0x1000 option 2.
// Elevation dimensions: 0x20 text size and 0x200 layer (the override record's).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "settings/dialogs/apply/sel_settings.h"

bool ChAngDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChRadDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChLevDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
// Elevation dimensions have no settings dialog yet: in the dialog mode only an override record
// changes them (without one the call beeps and changes nothing).
bool ChElDim_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The outer-angle switch of an angle dimension: when the record does not block it (an angle taken
// from an arc) and outer differs from what it measures, the angle becomes 2 pi minus the angle,
// both leg senses flip and the text (may be null) shows the new value. True when it switched.
bool SwitchAngDimOuter(AngDim* dim, Note* text, bool outer);
