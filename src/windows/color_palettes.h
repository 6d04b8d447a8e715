// Colour lists and window palettes. Each window carries a palette so that on a screen of at most 256
// colours the colours it draws with get real entries of the screen's colour table: the pen palette
// (base colours, pens), the material palette (base colours, 3 reserved entries, materials), the model
// palette of the 3D windows (base colours, pens, the model's shades) and the image palette of the
// picture windows (base colours and the optimal colours of the last rendered picture). The base list
// starts with the system colours; the nine application base colours follow at entry s (the system
// colour count). The screen here is 32-bit, so on it palettes are bookkeeping only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/palettes.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// One colour entry: red, green, blue (0..65535), then a zero word.
struct ColorEntry {
  uint16_t red, green, blue, zero;
};
static_assert(sizeof(ColorEntry) == 8);
using ColorList = std::vector<ColorEntry>;

constexpr int32_t kMaxPaletteEntries = 4094;
constexpr int16_t kAppBaseColors = 9;
constexpr int16_t kTolerantUsage = 0x0F02;
constexpr int16_t kExplicitUsage = 0x0F0A;

enum PaletteVar : int16_t { kSysPalette, kPenPalette, kMatPalette, kModelPalette, kImagePalette, kPaletteVars };

// Start-up: the lists, the two base colours' defaults kept, the palettes cleared, the 8-bit-screen
// flag and the usage words. Then MakeSysPalette; UpdAllPalettes once the attributes are loaded.
void InitColorLists();
// The two application base colours: the drawing background and the grid (base indexes 0 and 1). The
// next rebuild of the lists takes them.
void SetBaseColor1(const tb::RGBColor& colour);
void SetBaseColor2(const tb::RGBColor& colour);
const tb::RGBColor& GetBaseColor1();
const tb::RGBColor& GetBaseColor2();
void ClearPalettes();
void MakeSysPalette();
void DisposeColorLists();
// True when the device list holds an active colour device of 8 bits per pixel.
bool Has8BitScreen();

void BuildBaseList(ColorList* list);
void BuildPenList(ColorList* list);
void BuildMatList(ColorList* list);
void BuildModelList(ColorList* list);

void UpdAllPalettes();
void UpdPenPalette();
void UpdMatPalette();
void UpdModelPalette();
// The image palette from a rendered picture (32-bit pixels: unused, red, green, blue); a missing or
// empty picture resets it to the model palette. Only while an 8-bit screen was found.
void UpdImagePalette(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes);
void ResetImagePalette();

// One cell of a colour histogram: a 15-bit colour (red, green and blue divided by 8 in bits 10-14,
// 5-9 and 0-4) and its pixel count.
struct ColorCount {
  uint16_t colour;
  int32_t count;
};
// The histogram's order, largest count first: 0 for the same entry or equal counts, 1 when b's count
// is greater than a's, -1 when it is smaller.
int CompareColorCount(const ColorCount* a, const ColorCount* b);

// The 256 most frequent 15-bit colour cells of a picture, each as 256 times the average of its
// pixels, most frequent first. The list is emptied first; it stays empty when memory is short.
void CalcOptimalColors(ColorList* list, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes);

void DisposePaletteCB(tb::PaletteHandle palette);
// Mode 1 replaces the palette's contents by the list, mode 0 appends it (never beyond 4094 entries).
// 0, or -1111 when the colour table cannot be had (the palette is unchanged).
int16_t AddColorsToPalette(const ColorList& list, PaletteVar var, int16_t mode);
void AddReservedEntries(int16_t count, PaletteVar var);
// Entry s + baseIndex of the pen, material, model and image palettes.
void SetPalettesEntry(int16_t baseIndex, const tb::RGBColor& rgb);
// Entry s + 9 + i (i = 0..2) of the material palette.
void SetMatPalEntry(int16_t i, const tb::RGBColor& rgb);
// The entry of a material's colour in the material palette: after the base colours (s + 9) and the
// three reserved entries, the materials in index order. -1 for an index that names no material. The
// flag is the add-on interface's second argument; no caller gives it a meaning and it changes
// nothing.
int16_t GetMatPaletteIndex(int16_t material, int16_t flag);

void SetWinSysPalette(tb::WindowPtr window);
void SetWinPenPalette(tb::WindowPtr window);
void SetWinMatPalette(tb::WindowPtr window);
void SetWinModelPalette(tb::WindowPtr window);
void SetWinImagePalette(tb::WindowPtr window);
// The palette of a window class (2 the model's, 4 the image's, any other the pen palette).
void SetWinPaletteOf(tb::WindowPtr window, int16_t winClass);
// Activates the window's palette; with toFront the front window (another one) takes it first.
void ActivateWinPalette(tb::WindowPtr window, bool toFront);
int32_t ColorToIndex(const tb::RGBColor& rgb);

// Read access for the windows and tests.
tb::PaletteHandle GetPaletteVar(PaletteVar var);
const ColorList& GetImageColorList();
int16_t GetSysColorCount();
// Tests configure an 8-bit screen through the device list; this re-reads the flag.
void RecheckScreenDepth();
