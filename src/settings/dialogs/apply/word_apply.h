// Text settings applied to text blocks (change code 17): the text dialog 1960 for the selected
// texts, the text tool's defaults injected into one text, the pen and layer change of one text, and
// the same dialog for the text being typed. The protocol is that of
// settings/dialogs/apply/sel_settings.h.
//
// Mask bits (those of the dialog): 0x2 pen, 0x4 layer, 0x8 anchor code, 0x10 text size, 0x20 line
// spacing, 0x40 angle, 0x80 slant, 0x100 style, 0x200 font, 0x400 justification.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "settings/dialogs/apply/sel_settings.h"

// The values of the text dialog, read from a text record.
struct WordDlgValues {
  int16_t pen;
  int16_t layer;
  int16_t anchor;
  double textSize;
  double lineSpacing;
  double angle;
  double slant;
  uint8_t style;
  int16_t font;
  int16_t justification;
};
WordDlgValues WordValuesOf(const Word& word);

bool ChWord_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The masked fields written into a text record (the layout is not redone here).
void WriteWordSettings(Word* word, const WordDlgValues& vals, SettingsMask mask);
// Lays a changed text out again and puts its anchor point where its anchor code names on the new box,
// the box placed by the code the text had before (the text stays where it was).
void RelayoutWordAt(Word* word, int16_t oldAnchorCode);

// The settings of the text being typed in the plan: the dialog with count 1 and editable 1; on OK the
// values go into the record being typed and its field is restyled. No undo step.
void DoEditTextSettings();
