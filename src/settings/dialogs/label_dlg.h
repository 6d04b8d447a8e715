// The label settings dialog (1252): the label's text and kind, the text block (font, size, slant,
// angle), three pens, the pointer's end marker and the layer, for selected labels and the label
// tool's defaults (an empty text and the kind fixed).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/dialogs.h"

// The values a label dialog edits; text (textSize bytes) is written only for selected labels.
struct LabelSettingsVals {
  int16_t* textPen;
  int16_t* font;
  double* textSize;
  double* slant;       // radians, pi/2 upright
  double* angle;       // radians; stored within 0 .. 2 pi
  char* text;
  size_t textSize_;    // the text buffer's size
  int16_t* linePen;
  int16_t* auxPen;
  int16_t* markerCode;  // 20 .. 41
  double* markerSize;
  int16_t* layer;
  uint8_t* angleMode;   // 0 .. 3
  uint8_t* labelKind;   // 0 .. 2
  uint8_t* optionFlag;
};
// Each changed value is written on OK with its mask bit (16 bits): 0x2 size, 0x4 angle, 0x8 slant,
// 0x10 text pen, 0x20 text, 0x40 font, 0x80 line pen, 0x100 aux pen, 0x200 marker, 0x400 marker
// size, 0x800 kind, 0x1000 angle mode, 0x2000 option, 0x4000 layer; every change redraws.
bool LabelSettingsDlg(const LabelSettingsVals& v, bool fixedKind, bool* redraw, int16_t* mask, int32_t count,
                      int32_t editable);

// The label tool's defaults in the dialog (an empty text, kind and angle mode fixed): the pens, the
// marker, the layer and the frame option of the label settings, the label text font and size of the
// program's text settings, and the text slant and angle kept with the tool defaults.
void LabelToolSettings();

// Dialog 1999, the text block of a dimension or area text: font, text (textSize bytes), pen, size,
// slant and angle (stored within 0 .. 2 pi). Each changed value is written on OK with its bit (16
// bits): 0x2 size, 0x4 angle, 0x8 slant, 0x10 pen, 0x40 text, 0x80 font; every change redraws.
bool NoteSettingsDlg(int16_t* font, char* text, size_t textSize, int16_t* pen, double* size, double* slant,
                     double* angle, bool* redraw, int16_t* mask, int32_t count, int32_t editable);

// Draws string 2 of list 1960 in italic in the item's rectangle (the italic box's label).
void ItalicLabelDrawProc(tb::DialogPtr dialog, int16_t item);
