// The Palette Manager's bookkeeping: palettes of colour entries with their usage and tolerance,
// attached to windows. The screen is 32-bit direct colour, so no colour table of a device changes
// when a palette is activated; the entries are kept for the program that reads them back.
#pragma once

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

namespace tb {

struct ColorInfo {
  RGBColor ciRGB;
  int16_t ciUsage;
  int16_t ciTolerance;
  int16_t ciDataFields[3];
};
static_assert(sizeof(ColorInfo) == 16);

struct Palette {
  int16_t pmEntries;
  int16_t pmDataFields[7];
  ColorInfo pmInfo[1];
};
using PalettePtr = Palette*;
using PaletteHandle = Palette**;

enum : int16_t { pmCourteous = 0, pmTolerant = 2, pmAnimated = 4, pmExplicit = 8 };
// NSetPalette's update mode: the window hears of every colour change, in front or not.
constexpr int16_t pmAllUpdates = static_cast<int16_t>(0xE000);

// entries colours from srcColors (a colour table, or nil for black), each with the usage and tolerance.
PaletteHandle NewPalette(int16_t entries, CTabHandle srcColors, int16_t srcUsage, int16_t srcTolerance);
void DisposePalette(PaletteHandle srcPalette);
void SetPalette(WindowPtr dstWindow, PaletteHandle srcPalette, Boolean cUpdates);
void NSetPalette(WindowPtr dstWindow, PaletteHandle srcPalette, int16_t nCUpdates);
PaletteHandle GetPalette(WindowPtr srcWindow);
void ActivatePalette(WindowPtr srcWindow);
// Copies dstLength entries from srcEntry on to dstEntry on, growing dst when it is too short.
void CopyPalette(PaletteHandle srcPalette, PaletteHandle dstPalette, int16_t srcEntry, int16_t dstEntry,
                 int16_t dstLength);
void SetEntryColor(PaletteHandle dstPalette, int16_t dstEntry, const RGBColor* srcRGB);
void GetEntryColor(PaletteHandle srcPalette, int16_t srcEntry, RGBColor* dstRGB);
void SetEntryUsage(PaletteHandle dstPalette, int16_t dstEntry, int16_t srcUsage, int16_t srcTolerance);
void GetEntryUsage(PaletteHandle srcPalette, int16_t srcEntry, int16_t* dstUsage, int16_t* dstTolerance);
int16_t GetPaletteEntries(PaletteHandle palette);
// The layer's own: how often palettes were activated (windows' palettes only take effect then).
int32_t GetPaletteActivations();

}  // namespace tb

namespace emu {
// The emulation's resize of a palette: new entries are black with the usage of the last one.
void MResizePalette(tb::PaletteHandle palette, int16_t entries);
}  // namespace emu
