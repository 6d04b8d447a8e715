// The text settings dialog (1960): font, size, style, justification, anchor point, line spacing,
// angle, slant, pen and layer of text blocks, for the text tool's defaults (count 0), the selected
// texts and the text being typed.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"

// The values the dialog edits; each is written on OK only when its group changed.
struct WordSettingsVals {
  int16_t* pen;
  int16_t* layer;
  int16_t* anchor;         // 1 .. 9, by rows from the top
  double* textSize;
  double* lineSpacing;     // -1, -1.5, -2 single, one and a half, double; 0 or more absolute
  double* angle;           // radians
  double* slant;           // radians, pi/2 upright; typed for the two fixed fonts only
  uint8_t* style;          // 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow
  int16_t* font;
  int16_t* justification;  // 0 left, 1 centred, -1 right
};

// Mask bits of the changed groups (16 bits): 0x2 pen, 0x4 layer, 0x8 anchor, 0x10 size, 0x20 line
// spacing, 0x40 angle, 0x80 slant, 0x100 style, 0x200 font, 0x400 justification; every change sets
// redraw. True for OK. Cancel writes nothing (redraw false, mask 0).
bool WordSettingsDlg(const WordSettingsVals& v, bool* redraw, int16_t* mask, int32_t count, int32_t editable);

// Draws string item - 34 of list 1960 in the style of its box (items 35 .. 39).
void StyleLabelDrawProc(tb::DialogPtr dialog, int16_t item);
// Item procedures: the font pop-up shows the slant for a fixed font and the style boxes for an
// installed one; plain and the five styles exclude each other; the spacing radios show the absolute
// spacing field only for the absolute choice.
void WordFontItemProc(int16_t item, double oldValue, double newValue);
void StyleItemProc(int16_t item, double oldValue, double newValue);
void SpacingItemProc(int16_t item, double oldValue, double newValue);
