// The level dimension settings dialog (1222): the marker (pen, kind 0 .. 9, size, angle), the text
// block, the layer and two options, for the tool's defaults (count 0) and selected level dimensions.
#pragma once

#include <cstdint>

// A marker kind to its entry of the marker pop-up (the five even kinds first, then the five odd
// ones; a kind outside 0 .. 9 shows entry 1), and back.
int16_t LevMarkerToEntry(int32_t kind);
int16_t LevEntryToMarker(int32_t entry);

// Every value written on OK; the mask (16 bits) holds the changed ones: 0x2 marker pen, 0x4 text pen,
// 0x8 marker size, 0x10 marker angle, 0x20 text size, 0x40 slant, 0x100 marker, 0x200 layer, 0x400
// font, 0x800 option 1, 0x1000 option 2. The marker angle is stored in radians within 0 .. 2 pi.
bool LevDimSettingsDlg(int16_t* markerPen, int16_t* textPen, int16_t* markerCode, int16_t* layer, int16_t* textFont,
                       double* markerSize, double* markerAngle, double* textSize, double* textSlant, uint8_t* option1,
                       uint8_t* option2, bool* redraw, int32_t count, int32_t editable, int16_t* mask);

// The level dimension tool's defaults (with the shared dimension text values) in the dialog.
void LevDimToolSettings();
