// The level dimension settings dialog (1222): the marker (pen, kind 0 .. 9, size, angle), the text
// block, the layer and two options, for the tool's defaults (count 0) and selected level dimensions.
// The elevation dimension settings dialog (1210): the marker (pen, style 0 .. 4, size, fill, size
// choice), the reference line (pen, lengths left and right of the point), the text block, the layer
// and two options, for the tool's defaults and selected elevation dimensions.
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

// Every value written on OK; the mask (16 bits) holds the changed ones: 0x2 marker pen, 0x4 aux
// (reference line) pen, 0x8 text pen, 0x10 marker size, 0x20 text size, 0x40 slant, 0x80 font,
// 0x100 style, 0x200 layer, 0x400 option 2, 0x800 length 1, 0x1000 length 2, 0x2000 option 1, 0x4000
// pair choice, 0x8000 list choice. A stored style, pair or list choice out of its range shows the
// first entry and is kept unless its pop-up was changed.
bool ElDimSettingsDlg(int16_t* markerPen, int16_t* auxPen, int16_t* textPen, int16_t* styleCode, int16_t* layer,
                      int16_t* textFont, double* markerSize, double* textSize, double* textSlant, double* length1,
                      double* length2, uint8_t* option1, uint8_t* pairChoice, int16_t* listChoice, uint8_t* option2,
                      bool* redraw, int32_t count, int32_t editable, int16_t* mask);

// The elevation dimension tool's defaults (with the shared dimension text values) in the dialog.
void ElDimToolSettings();
