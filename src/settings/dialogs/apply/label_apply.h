// Label settings applied (change code 18): the labels of the selected entries, whether the entry is
// the label itself or an element that carries one, through the label dialog 1252; the tool's defaults
// injected into one label; the pen and layer change of one label. Each changed label moves to a new
// record (RenewLabel) that its element then names.
//
// Mask bits: 0x2 text size, 0x4 angle, 0x8 slant, 0x10 pen, 0x20 text (the label then shows a typed
// text), 0x40 font, 0x80 line pen, 0x100 marker pen, 0x200 marker, 0x400 marker size, 0x800 label
// kind (attached labels), 0x1000 angle mode (attached labels), 0x2000 frame, 0x4000 layer.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "settings/dialogs/apply/sel_settings.h"

bool ChLabel_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The label of a selection entry: a label entry's own index, the label of a wall of either kind,
// window, door, object, lamp, slab, roof of either kind, fill, virtual symbol or column (0 when it has
// none), 0 for any other entry.
int32_t GetElemLabel(const SelItem& entry);
// The text of a label that shows its element's ID text (kind 1) or unique id (kind 2), from that
// element; other labels, and owners of other types, keep their text.
void SetLabelTextFromElem(Label* label);
