/*
 * Gathers colours into lists, turns the lists into Palette Manager palettes and attaches those to
 * windows. The Build functions fill the lists, the Upd functions rebuild them and pour them into
 * gPalettes through AddColorsToPalette, and the SetWin functions hand a finished palette to a
 * window. BuildBaseList also sets gSysCount, from which the entry setters and GetMatPaletteIndex
 * compute positions, so the order in which lists are appended is part of the contract.
 * RecheckScreenDepth chooses the usage words and has to run before palettes are filled, which
 * InitColorLists sees to.
 */
#include "windows/color_palettes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/pen_colours.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "windows/view3d_state.h"

namespace {

// Leaves room for the application colours: 247 system colours and 9 base colours together fill
// exactly 256 entries.
constexpr int16_t kMaxSysColors = 256 - kAppBaseColors;
// UpdAllPalettes and UpdMatPalette insert this many entries before the materials, and
// GetMatPaletteIndex skips as many; both sides must use the same number.
constexpr int16_t kReservedMatEntries = 3;
// One cell for each 15-bit colour key, 2 to the power 15.
constexpr int32_t kHistogramSize = 32768;
constexpr int32_t kMaxImageColors = 256;

tb::RGBColor gBase1{0xFFFF, 0xFFFF, 0xFFFF};  // the drawing background
tb::RGBColor gBase2{0xC000, 0xC000, 0xC000};  // the grid
ColorList gBaseList;
ColorList gPenList;
ColorList gMatList;
ColorList gImageList;
ColorList gModelList;
tb::PaletteHandle gPalettes[kPaletteVars] = {};
// Matches the white and black fallback of BuildBaseList, and holds until that function has run.
int16_t gSysCount = 2;
bool g8BitScreen = false;
int16_t gBaseUsage = kTolerantUsage;
int16_t gAddUsage = kTolerantUsage;

ColorEntry Entry(const tb::RGBColor& c) { return ColorEntry{c.red, c.green, c.blue, 0}; }
ColorEntry Entry(uint16_t r, uint16_t g, uint16_t b) { return ColorEntry{r, g, b, 0}; }

// The list as a colour table of at most 4094 entries; each component keeps its high byte in both bytes.
// When the full table cannot be had, a 256-entry one (black beyond the list); nil when neither can.
tb::CTabHandle ListToCTable(const ColorList& list, int32_t* entries) {
  int32_t n = std::min<int32_t>(static_cast<int32_t>(list.size()), kMaxPaletteEntries);
  // A colour table takes 8 bytes of header and 8 for each entry, so 3 colours need 32 bytes. The
  // memory comes cleared, which is what makes unfilled entries black.
  auto make = [](int32_t count) {
    return reinterpret_cast<tb::CTabHandle>(
        tb::NewHandleClear(static_cast<tb::Size>(8 + 8 * std::max<int32_t>(count, 1))));
  };
  tb::CTabHandle table = n > 0 ? make(n) : nullptr;
  if (table == nullptr && n > 0) {
    n = 256;
    table = make(n);
  }
  if (table == nullptr) {
    *entries = 0;
    return nullptr;
  }
  (**table).ctSeed = tb::GetCTSeed();
  (**table).ctFlags = static_cast<int16_t>(0x8000);
  (**table).ctSize = static_cast<int16_t>(n - 1);
  // The 256-entry fallback can be longer or shorter than the list, so the loop stops at the
  // smaller count: a list of 100 colours fills 100 entries and is not read past its end.
  const int32_t filled = std::min<int32_t>(n, static_cast<int32_t>(list.size()));
  for (int32_t i = 0; i < filled; ++i) {
    tb::ColorSpec& spec = (**table).ctTable[i];
    spec.value = 0;
    // For 0xC0A0 the division leaves 0xC0, and times 257 that gives 0xC0C0.
    spec.rgb.red = static_cast<uint16_t>(list[i].red / 256 * 257);
    spec.rgb.green = static_cast<uint16_t>(list[i].green / 256 * 257);
    spec.rgb.blue = static_cast<uint16_t>(list[i].blue / 256 * 257);
  }
  *entries = n;
  return table;
}

int16_t Entries(tb::PaletteHandle p) { return p != nullptr ? tb::GetPaletteEntries(p) : 0; }

// The first list replaces the palette's contents and the others are appended in the order given.
// Entry numbers are counted from the system colours, so the base list has to come first.
void FillPalette(PaletteVar var, std::initializer_list<const ColorList*> lists) {
  bool first = true;
  for (const ColorList* list : lists) {
    AddColorsToPalette(*list, var, first ? 1 : 0);
    first = false;
  }
}

// When the palette has not been made, the window keeps whatever palette it has.
void SetIfPresent(tb::WindowPtr window, PaletteVar var) {
  if (window != nullptr && gPalettes[var] != nullptr) tb::NSetPalette(window, gPalettes[var], tb::pmAllUpdates);
}

}  // namespace

void SetBaseColor1(const tb::RGBColor& colour) { gBase1 = colour; }
void SetBaseColor2(const tb::RGBColor& colour) { gBase2 = colour; }
const tb::RGBColor& GetBaseColor1() { return gBase1; }
const tb::RGBColor& GetBaseColor2() { return gBase2; }

// One 8-bit colour screen among several is enough for a true answer.
bool Has8BitScreen() {
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr; gd = tb::GetNextDevice(gd)) {
    // Attribute 13: a screen device; 0: a colour device.
    if (!tb::TestDeviceAttribute(gd, 13) || !tb::TestDeviceAttribute(gd, 0)) continue;
    const tb::PixMapHandle pm = (**gd).gdPMap;
    if (pm != nullptr && (**pm).pixelSize == 8) return true;
  }
  return false;
}

// Only the usage words change here. Palettes already made keep their entries until the next Upd
// call fills them again.
void RecheckScreenDepth() {
  g8BitScreen = Has8BitScreen();
  gBaseUsage = g8BitScreen ? kExplicitUsage : kTolerantUsage;
  gAddUsage = kTolerantUsage;
}

void ClearPalettes() {
  for (PaletteVar v : {kSysPalette, kPenPalette, kMatPalette, kImagePalette}) gPalettes[v] = nullptr;
}

void InitColorLists() {
  gBaseList.clear();
  gPenList.clear();
  gMatList.clear();
  gImageList.clear();
  ClearPalettes();
  RecheckScreenDepth();
}

void MakeSysPalette() {
  tb::GDHandle main = tb::GetMainDevice();
  tb::CTabHandle table = nullptr;
  if (main != nullptr && (**main).gdPMap != nullptr) table = (**(**main).gdPMap).pmTable;
  const int16_t n = table != nullptr ? static_cast<int16_t>((**table).ctSize + 2) : 0;
  // The system palette gets a new handle each time, unlike the others, which are refilled in
  // place. Windows carrying the old one need SetWinSysPalette again.
  if (gPalettes[kSysPalette] != nullptr) tb::DisposePalette(gPalettes[kSysPalette]);
  gPalettes[kSysPalette] = n > 0 ? tb::NewPalette(n, table, gBaseUsage, 0) : nullptr;
}

void DisposeColorLists() {
  gBaseList.clear();
  gPenList.clear();
  gMatList.clear();
  gImageList.clear();
  gModelList.clear();
  // Each handle is set to nil after disposal, so a second call finds nothing to free.
  for (tb::PaletteHandle& p : gPalettes) {
    if (p != nullptr) tb::DisposePalette(p);
    p = nullptr;
  }
}

void BuildBaseList(ColorList* list) {
  list->clear();
  // The system colours: those of the standard 8-bit table, else white and black.
  tb::RGBColor sys[256];
  const int32_t n = tb::GetStandardColors(8, sys);
  if (n > 0) {
    // With 256 standard colours the first 247 are kept, as entries 0 to 246, and the application
    // colours take 247 to 255.
    for (int32_t i = 0; i < std::min<int32_t>(n, kMaxSysColors); ++i) list->push_back(Entry(sys[i]));
  } else {
    list->push_back(Entry(0xFFFF, 0xFFFF, 0xFFFF));
    list->push_back(Entry(0, 0, 0));
  }
  // Set whichever list is passed in, so a caller building a list of its own also moves the
  // positions used by the entry setters.
  gSysCount = static_cast<int16_t>(list->size());
  // Exactly kAppBaseColors entries have to follow, in fixed places: 0 the drawing background, 1
  // the grid, 2 the 3D background, 6 the second 3D view colour, the rest black. One more or one
  // fewer would shift the pens and materials behind them.
  list->push_back(Entry(GetBaseColor1()));
  list->push_back(Entry(GetBaseColor2()));
  list->push_back(Entry(View3DBackground()));
  // The 3D environment's horizon and environment colours and the perspective settings' colours are
  // not kept yet: their places hold black.
  list->push_back(Entry(0, 0, 0));
  list->push_back(Entry(0, 0, 0));
  list->push_back(Entry(0, 0, 0));
  list->push_back(Entry(Cur3DView().second));
  list->push_back(Entry(0, 0, 0));
  list->push_back(Entry(0, 0, 0));
}

void BuildPenList(ColorList* list) {
  list->clear();
  for (int16_t pen = 1; pen <= 99; ++pen) {
    // Starts as black, so a pen whose colour is not filled in still takes its place, and pen p
    // stays at list position p - 1.
    tb::RGBColor c{};
    GetPenColor(pen, &c);
    list->push_back(Entry(c));
  }
}

void BuildMatList(ColorList* list) {
  list->clear();
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  // An entry is added for each index, even without a usable record, so that material i stays at
  // position i - 1, as GetMatPaletteIndex expects.
  for (int16_t i = 1; i <= max; ++i) {
    ColorEntry e = Entry(0, 0, 0);
    const char* rec = GetAttrRec(kAttrMaterial, i);
    int32_t length = 0;
    // The record's first four bytes hold its length. It is checked before the surface colour is
    // read, so a record too short for a MaterialRec gives black instead of a read past its end.
    if (rec != nullptr) std::memcpy(&length, rec, 4);
    if (rec != nullptr && length >= static_cast<int32_t>(sizeof(MaterialRec))) {
      uint16_t rgb[3];
      std::memcpy(rgb, rec + offsetof(MaterialRec, surfaceRGB), sizeof rgb);
      e = Entry(rgb[0], rgb[1], rgb[2]);
    }
    list->push_back(e);
  }
}

// The 3D model's shades are made by the 3D engine, which is not there yet: the list is emptied.
void BuildModelList(ColorList* list) { list->clear(); }

void UpdAllPalettes() {
  BuildBaseList(&gBaseList);
  BuildPenList(&gPenList);
  BuildMatList(&gMatList);
  FillPalette(kPenPalette, {&gBaseList, &gPenList});
  // FillPalette cannot be used here, because the reserved entries have to stand between the base
  // colours and the materials.
  AddColorsToPalette(gBaseList, kMatPalette, 1);
  AddReservedEntries(kReservedMatEntries, kMatPalette);
  AddColorsToPalette(gMatList, kMatPalette, 0);
  // The model and image palettes get general contents here, without model shades or picture
  // colours. UpdModelPalette and UpdImagePalette replace them with their own.
  FillPalette(kModelPalette, {&gBaseList, &gPenList});
  FillPalette(kImagePalette, {&gBaseList, &gPenList, &gMatList});
}

void UpdPenPalette() {
  BuildBaseList(&gBaseList);
  BuildPenList(&gPenList);
  FillPalette(kPenPalette, {&gBaseList, &gPenList});
}

void UpdMatPalette() {
  BuildBaseList(&gBaseList);
  BuildMatList(&gMatList);
  AddColorsToPalette(gBaseList, kMatPalette, 1);
  AddReservedEntries(kReservedMatEntries, kMatPalette);
  AddColorsToPalette(gMatList, kMatPalette, 0);
}

void UpdModelPalette() {
  BuildBaseList(&gBaseList);
  BuildPenList(&gPenList);
  BuildModelList(&gModelList);
  FillPalette(kModelPalette, {&gBaseList, &gPenList, &gModelList});
}

void UpdImagePalette(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes) {
  // Tested before the screen depth, so a missing picture resets the image palette on any screen.
  if (pixels == nullptr || width < 1 || height < 1 || rowBytes < 1) {
    ResetImagePalette();
    return;
  }
  if (!g8BitScreen) return;
  // When rowBytes is less than four bytes per pixel the list comes back empty, and the palette
  // then holds the base colours alone.
  CalcOptimalColors(&gImageList, pixels, width, height, rowBytes);
  BuildBaseList(&gBaseList);
  FillPalette(kImagePalette, {&gBaseList, &gImageList});
}

void ResetImagePalette() {
  tb::PaletteHandle model = gPalettes[kModelPalette];
  tb::PaletteHandle& image = gPalettes[kImagePalette];
  // Emptied in place, so the handle that windows may carry stays valid. Without a model palette it
  // is left empty.
  if (image != nullptr) emu::MResizePalette(image, 0);
  if (model == nullptr) return;
  const int16_t n = Entries(model);
  if (image == nullptr) {
    image = tb::NewPalette(0, nullptr, gBaseUsage, 0);
    if (image == nullptr) return;
  }
  // CopyPalette enlarges the destination as needed, so starting from zero entries is enough.
  if (n > 0) tb::CopyPalette(model, image, 0, 0, n);
}

int CompareColorCount(const ColorCount* a, const ColorCount* b) {
  if (a == b || a->count == b->count) return 0;
  return b->count > a->count ? 1 : -1;
}

// Goes over the pixels twice: the first pass counts them by 15-bit key, the second sums the full
// 8-bit components of those whose key is among the most frequent. Pixels of the other keys are
// left out and do not alter the averages.
void CalcOptimalColors(ColorList* list, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes) {
  list->clear();
  if (pixels == nullptr || width < 1 || height < 1 || rowBytes < width * 4) return;
  // One flat table of 32768 (key, count) pairs, reused for the histogram, the sorted cells and the
  // map from key to slot.
  using Cell = ColorCount;
  std::vector<Cell> cells;
  try {
    cells.assign(kHistogramSize, Cell{0, 0});
  } catch (const std::bad_alloc&) {
    return;
  }
  // Drops the low three bits of each component and ignores byte 0. Red 255, green 128, blue 8
  // become 31, 16 and 1, so the key is 31744 + 512 + 1 = 32257.
  auto keyOf = [](const uint8_t* p) {
    return static_cast<uint32_t>((p[1] >> 3) << 10 | (p[2] >> 3) << 5 | (p[3] >> 3));
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<int64_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) ++cells[keyOf(row + x * 4)].count;
  }
  int32_t k = 0;
  // Moves the used cells to the front of the same table. k never passes key, so no cell is
  // overwritten before it has been read.
  for (int32_t key = 0; key < kHistogramSize; ++key) {
    if (cells[key].count != 0) cells[k++] = Cell{static_cast<uint16_t>(key), cells[key].count};
  }
  // The sort is stable, so cells with equal counts stay in ascending key order and the same
  // picture gives the same list.
  std::stable_sort(cells.begin(), cells.begin() + k,
                   [](const Cell& a, const Cell& b) { return CompareColorCount(&a, &b) < 0; });
  k = std::min(k, kMaxImageColors);
  // Slot of each key: the table's count field past the kept cells is free for the map.
  std::vector<int16_t> slot(kHistogramSize, -1);
  for (int32_t i = 0; i < k; ++i) slot[cells[i].colour] = static_cast<int16_t>(i);
  // The sums in 64 bits: a large picture of one colour passes 2^32 in 32 bits.
  struct Sum {
    uint64_t blue, green, red;
  };
  std::vector<Sum> sums;
  try {
    sums.assign(static_cast<size_t>(k), Sum{0, 0, 0});
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<int64_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * 4;
      const int16_t s = slot[keyOf(p)];
      // Slot -1 marks a key that is not among the kept cells.
      if (s < 0) continue;
      sums[s].red += p[1];
      sums[s].green += p[2];
      sums[s].blue += p[3];
    }
  }
  for (int32_t i = 0; i < k; ++i) {
    // Empty cells were dropped earlier, so the count is at least 1 and the division below is
    // defined.
    const double c = cells[i].count;
    auto comp = [c](uint64_t sum) {
      // Two pixels with red 255 and 254 share a cell: the sum is 509, and 256 / 2 * 509 gives
      // 65152. A cell of pure 255 gives 65280, which is under the cap.
      const double v = std::trunc(256.0 / c * static_cast<double>(sum) + 0.5);
      return static_cast<uint16_t>(std::min(v, 65535.0));
    };
    list->push_back(ColorEntry{comp(sums[i].red), comp(sums[i].green), comp(sums[i].blue), 0});
  }
}

void DisposePaletteCB(tb::PaletteHandle palette) {
  if (palette != nullptr) tb::DisposePalette(palette);
}

int16_t AddColorsToPalette(const ColorList& list, PaletteVar var, int16_t mode) {
  if (var < 0 || var >= kPaletteVars) return -1111;
  // Replacing goes with the base colours and takes their usage, explicit on an 8-bit screen;
  // appended colours take the tolerant usage.
  const int16_t usage = mode == 1 ? gBaseUsage : gAddUsage;
  tb::PaletteHandle& pal = gPalettes[var];
  // An empty list in mode 1 removes the palette altogether, while in mode 0 it changes nothing.
  // Both count as success.
  if (list.empty()) {
    if (mode == 1) {
      if (pal != nullptr) tb::DisposePalette(pal);
      pal = nullptr;
    }
    return 0;
  }
  int32_t n = 0;
  // Made before the palette is touched, so that a failure here leaves it as it was. The table
  // belongs to this function, which disposes of it at the end.
  tb::CTabHandle table = ListToCTable(list, &n);
  if (table == nullptr) return -1111;
  if (pal == nullptr) {
    pal = tb::NewPalette(static_cast<int16_t>(n), table, usage, 0);
  } else {
    // Resizing to 0 keeps the handle, so windows that carry this palette need not be given it
    // again.
    if (mode == 1) emu::MResizePalette(pal, 0);
    const int32_t have = Entries(pal);
    // Cuts the list to the room left: with 4000 entries present, at most 94 more are taken.
    n = std::min<int32_t>(n, kMaxPaletteEntries - have);
    if (n > 0) {
      // Entries are copied from palette to palette, so the colours pass through a temporary one
      // that also carries their usage.
      tb::PaletteHandle temp = tb::NewPalette(static_cast<int16_t>(n), table, usage, 0);
      if (temp != nullptr) {
        tb::CopyPalette(temp, pal, 0, static_cast<int16_t>(have), static_cast<int16_t>(n));
        tb::DisposePalette(temp);
      }
    }
  }
  // NewPalette has copied the colours, so the table is no longer needed.
  tb::DisposeCTable(table);
  return 0;
}

void AddReservedEntries(int16_t count, PaletteVar var) {
  if (var < 0 || var >= kPaletteVars || count <= 0) return;
  tb::PaletteHandle& pal = gPalettes[var];
  // Read before the resize, because the new entries start at the old count.
  const int32_t have = Entries(pal);
  const int32_t n = std::min<int32_t>({count, 256, kMaxPaletteEntries - have});
  if (n <= 0) return;
  if (pal == nullptr) {
    // With no colour table NewPalette makes all entries black, the same result as the loop below
    // gives for an existing palette.
    pal = tb::NewPalette(static_cast<int16_t>(n), nullptr, kTolerantUsage, 0);
    return;
  }
  emu::MResizePalette(pal, static_cast<int16_t>(have + n));
  const tb::RGBColor black{0, 0, 0};
  for (int32_t i = have; i < have + n; ++i) {
    tb::SetEntryColor(pal, static_cast<int16_t>(i), &black);
    tb::SetEntryUsage(pal, static_cast<int16_t>(i), kTolerantUsage, 0);
  }
}

void SetPalettesEntry(int16_t baseIndex, const tb::RGBColor& rgb) {
  if (baseIndex < 0 || baseIndex >= kAppBaseColors) return;
  // With 247 system colours the grid, base index 1, is entry 248.
  const int32_t entry = gSysCount + baseIndex;
  // The system palette has no application colours and is left out. The lists are not changed
  // either, so the next rebuild puts back the colours they are built from.
  for (PaletteVar v : {kPenPalette, kMatPalette, kModelPalette, kImagePalette}) {
    tb::PaletteHandle p = gPalettes[v];
    if (p != nullptr && entry < Entries(p)) tb::SetEntryColor(p, static_cast<int16_t>(entry), &rgb);
  }
}

void SetMatPalEntry(int16_t i, const tb::RGBColor& rgb) {
  if (i < 0 || i >= kReservedMatEntries) return;
  tb::PaletteHandle p = gPalettes[kMatPalette];
  // With 247 system colours these are entries 256 to 258. UpdMatPalette and UpdAllPalettes make
  // them black again, so colours set here have to be set anew after a rebuild.
  const int32_t entry = gSysCount + kAppBaseColors + i;
  if (p != nullptr && entry < Entries(p)) tb::SetEntryColor(p, static_cast<int16_t>(entry), &rgb);
}

void SetWinSysPalette(tb::WindowPtr window) { SetIfPresent(window, kSysPalette); }
void SetWinPenPalette(tb::WindowPtr window) { SetIfPresent(window, kPenPalette); }
void SetWinMatPalette(tb::WindowPtr window) { SetIfPresent(window, kMatPalette); }

int16_t GetMatPaletteIndex(int16_t material, int16_t flag) {
  (void)flag;
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  if (material < 1 || material > max) return -1;
  // With 247 system colours material 1 is entry 247 + 9 + 3 + 0 = 259. The sum has to follow the
  // order in which UpdMatPalette fills the palette.
  const int32_t entry = int32_t{gSysCount} + kAppBaseColors + kReservedMatEntries + material - 1;
  // Materials beyond the last possible entry were cut off when the palette was filled, so they
  // have no index.
  return entry < kMaxPaletteEntries ? static_cast<int16_t>(entry) : int16_t{-1};
}
void SetWinModelPalette(tb::WindowPtr window) { SetIfPresent(window, kModelPalette); }
void SetWinImagePalette(tb::WindowPtr window) { SetIfPresent(window, kImagePalette); }

void SetWinPaletteOf(tb::WindowPtr window, int16_t winClass) {
  if (winClass == 2) SetWinModelPalette(window);
  else if (winClass == 4) SetWinImagePalette(window);
  else SetWinPenPalette(window);
}

void ActivateWinPalette(tb::WindowPtr window, bool toFront) {
  if (window == nullptr) return;
  tb::PaletteHandle p = tb::GetPalette(window);
  if (p == nullptr) return;
  tb::WindowPtr front = tb::FrontWindow();
  // The front window keeps the palette it is given here; its own is not put back by this function.
  if (toFront && front != nullptr && front != window) {
    tb::NSetPalette(front, p, tb::pmAllUpdates);
    tb::ActivatePalette(front);
  } else {
    tb::ActivatePalette(window);
  }
}

int32_t ColorToIndex(const tb::RGBColor& rgb) { return tb::Color2Index(&rgb); }

// Nil for a palette that has not been made, as well as for a value out of range. The handle stays
// owned by this module, so callers must not dispose of it.
tb::PaletteHandle GetPaletteVar(PaletteVar var) {
  return var >= 0 && var < kPaletteVars ? gPalettes[var] : nullptr;
}
const ColorList& GetImageColorList() { return gImageList; }
int16_t GetSysColorCount() { return gSysCount; }
