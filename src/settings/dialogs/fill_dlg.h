// The fill settings dialog (1995): fill pen, background pen (0 none), pattern, layer, ID text and
// the two area-text settings, for the fill tool's defaults (count 0) and selected fills.
#pragma once

#include <cstdint>

// Every value is written on OK only when its items changed; mask 0x2 fill pen, 0x4 layer, 0x8 ID
// text, 0x10 area text off, 0x20 background pen, 0x40 pattern, 0x80 area text (16 bits). In symbol
// and library windows the ID text and the area text cannot be changed.
bool HatchSettingsDlg(int16_t* fillPen, int16_t* backPen, int16_t* layer, char* idText, uint8_t* areaTextOff,
                      int16_t* pattern, bool* redraw, int32_t count, int32_t editable, uint8_t* hasAreaText,
                      int16_t* mask);

// The fill tool's defaults in the dialog.
void FillToolSettings();
