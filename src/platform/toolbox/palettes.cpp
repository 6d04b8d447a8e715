/*
 * Keeps palettes in relocatable handles, a 16-byte header followed by 16 bytes per entry. Entry
 * access goes through Entries, which takes the smaller of the stored count and what the handle has
 * room for, so an index outside that range changes nothing. Windows hold the bare handle rather
 * than a copy, so several can share one palette and DisposePalette detaches it from them before
 * freeing it. CopyPalette and the emulation's resize both change a palette's length through
 * Resize.
 */
#include "platform/toolbox/palettes.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/memory.h"

namespace tb {
namespace {

int32_t gActivations = 0;

Size SizeFor(int32_t entries) { return static_cast<Size>(offsetof(Palette, pmInfo) + sizeof(ColorInfo) * entries); }

// The number of entries the handle really holds (never more than pmEntries says).
int16_t Entries(PaletteHandle p) {
  if (p == nullptr || *p == nullptr) return 0;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(p));
  if (size < static_cast<Size>(offsetof(Palette, pmInfo))) return 0;
  const int32_t room = static_cast<int32_t>((size - offsetof(Palette, pmInfo)) / sizeof(ColorInfo));
  // A 64-byte handle has room for (64 - 16) / 16 = 3 entries, so a stored count of 5 is answered
  // as 3 and a negative one as 0.
  return static_cast<int16_t>(std::clamp<int32_t>((*p)->pmEntries, 0, room));
}

ColorInfo* Entry(PaletteHandle p, int16_t i) { return i >= 0 && i < Entries(p) ? &(*p)->pmInfo[i] : nullptr; }

bool Resize(PaletteHandle p, int16_t entries) {
  const int16_t old = Entries(p);
  // The last entry is read before the block shrinks: a palette cut short no longer holds it.
  const ColorInfo last = old > 0 ? (*p)->pmInfo[old - 1] : ColorInfo{};
  // The block may move here, so the entries are reached through *p again afterwards. On failure
  // the stored count stays as it was.
  SetHandleSize(reinterpret_cast<Handle>(p), SizeFor(std::max<int16_t>(entries, 0)));
  if (MemError() != noErr) return false;
  // Runs only when growing: from 2 to 4 entries it fills entries 2 and 3 from entry 1's usage and
  // tolerance, or with zeros if the palette was empty.
  for (int16_t i = old; i < entries; ++i) {
    (*p)->pmInfo[i] = ColorInfo{};
    (*p)->pmInfo[i].ciUsage = last.ciUsage;
    (*p)->pmInfo[i].ciTolerance = last.ciTolerance;
  }
  (*p)->pmEntries = std::max<int16_t>(entries, 0);
  return true;
}

}  // namespace

PaletteHandle NewPalette(int16_t entries, CTabHandle srcColors, int16_t srcUsage, int16_t srcTolerance) {
  if (entries < 0) return nullptr;
  Handle h = NewHandleClear(SizeFor(entries));
  if (h == nullptr) return nullptr;
  PaletteHandle p = reinterpret_cast<PaletteHandle>(h);
  (*p)->pmEntries = entries;
  int32_t colors = 0;
  if (srcColors != nullptr && *srcColors != nullptr) {
    const Size size = GetHandleSize(reinterpret_cast<Handle>(srcColors));
    // The colours start 8 bytes into the table and ctSize is the highest index, so 255 means 256
    // colours, capped by what the handle holds.
    const int32_t room = size >= 8 ? static_cast<int32_t>((size - 8) / sizeof(ColorSpec)) : 0;
    colors = std::min<int32_t>((*srcColors)->ctSize + 1, room);
  }
  for (int16_t i = 0; i < entries; ++i) {
    ColorInfo& ci = (*p)->pmInfo[i];
    // Entries past the table's colours keep the black of the cleared block.
    if (i < colors) ci.ciRGB = (*srcColors)->ctTable[i].rgb;
    ci.ciUsage = srcUsage;
    ci.ciTolerance = srcTolerance;
  }
  return p;
}

void DisposePalette(PaletteHandle srcPalette) {
  if (srcPalette == nullptr) return;
  for (WindowPtr w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    WindowPeek peek = reinterpret_cast<WindowPeek>(w);
    // A window still holding the freed handle would hand it out again through GetPalette.
    if (peek->palette == reinterpret_cast<Handle>(srcPalette)) peek->palette = nullptr;
  }
  DisposeHandle(reinterpret_cast<Handle>(srcPalette));
}

void NSetPalette(WindowPtr dstWindow, PaletteHandle srcPalette, int16_t) {
  // A nil palette detaches the window's current one without disposing it.
  if (dstWindow != nullptr) reinterpret_cast<WindowPeek>(dstWindow)->palette = reinterpret_cast<Handle>(srcPalette);
}

void SetPalette(WindowPtr dstWindow, PaletteHandle srcPalette, Boolean cUpdates) {
  NSetPalette(dstWindow, srcPalette, cUpdates ? -1 : 0);
}

PaletteHandle GetPalette(WindowPtr srcWindow) {
  return srcWindow != nullptr ? reinterpret_cast<PaletteHandle>(reinterpret_cast<WindowPeek>(srcWindow)->palette)
                              : nullptr;
}

void ActivatePalette(WindowPtr srcWindow) {
  if (GetPalette(srcWindow) != nullptr) ++gActivations;
}

void CopyPalette(PaletteHandle srcPalette, PaletteHandle dstPalette, int16_t srcEntry, int16_t dstEntry,
                 int16_t dstLength) {
  if (srcPalette == nullptr || dstPalette == nullptr || srcEntry < 0 || dstEntry < 0 || dstLength <= 0) return;
  // Cut to what the source holds: 5 entries asked for from entry 3 of a 4-entry palette copy just
  // 1.
  const int32_t n = std::min<int32_t>(dstLength, Entries(srcPalette) - srcEntry);
  if (n <= 0) return;
  if (dstEntry + n > Entries(dstPalette) && !Resize(dstPalette, static_cast<int16_t>(std::min<int32_t>(dstEntry + n, INT16_MAX)))) {
    return;
  }
  // Both addresses are taken after Resize, which may have moved the block. Source and destination
  // may be the same palette with overlapping ranges, hence memmove.
  std::memmove(&(*dstPalette)->pmInfo[dstEntry], &(*srcPalette)->pmInfo[srcEntry], sizeof(ColorInfo) * static_cast<size_t>(n));
}

void SetEntryColor(PaletteHandle dstPalette, int16_t dstEntry, const RGBColor* srcRGB) {
  if (ColorInfo* ci = Entry(dstPalette, dstEntry); ci != nullptr && srcRGB != nullptr) ci->ciRGB = *srcRGB;
}

void GetEntryColor(PaletteHandle srcPalette, int16_t srcEntry, RGBColor* dstRGB) {
  if (const ColorInfo* ci = Entry(srcPalette, srcEntry); ci != nullptr && dstRGB != nullptr) *dstRGB = ci->ciRGB;
}

void SetEntryUsage(PaletteHandle dstPalette, int16_t dstEntry, int16_t srcUsage, int16_t srcTolerance) {
  if (ColorInfo* ci = Entry(dstPalette, dstEntry); ci != nullptr) {
    ci->ciUsage = srcUsage;
    ci->ciTolerance = srcTolerance;
  }
}

void GetEntryUsage(PaletteHandle srcPalette, int16_t srcEntry, int16_t* dstUsage, int16_t* dstTolerance) {
  const ColorInfo* ci = Entry(srcPalette, srcEntry);
  if (ci == nullptr) return;
  if (dstUsage != nullptr) *dstUsage = ci->ciUsage;
  if (dstTolerance != nullptr) *dstTolerance = ci->ciTolerance;
}

int16_t GetPaletteEntries(PaletteHandle palette) { return Entries(palette); }
int32_t GetPaletteActivations() { return gActivations; }

}  // namespace tb

namespace emu {
void MResizePalette(tb::PaletteHandle palette, int16_t entries) {
  if (palette != nullptr && entries >= 0) tb::Resize(palette, entries);
}
}  // namespace emu
