/*
 * Keeps the library-part tools' defaults and the symbol windows' layer masks in four maps shared
 * by the whole program. Setters insert or overwrite an entry. Getters look up with find, so
 * reading a missing key creates nothing and yields a fallback value instead. The reset empties all
 * four, which brings those fallbacks back.
 */
#include "settings/lib_defaults.h"

#include <map>

namespace {

std::map<int16_t, int16_t> gDefaultLayers;
std::map<tb::GrafPtr, uint16_t> gMasks;
std::map<int16_t, LibOpeningDefault> gOpeningDefaults;
std::map<int16_t, LibSymbDefault> gSymbDefaults;

}  // namespace

void GetLibDefault(int16_t partKind, int32_t a, int32_t b, ElemHead* out) {
  (void)a;
  (void)b;
  if (out == nullptr) return;
  *out = ElemHead{};
  const auto it = gDefaultLayers.find(partKind);
  out->layer = it != gDefaultLayers.end() ? it->second : 1;
}

void SetLibDefaultLayer(int16_t partKind, int16_t layer) { gDefaultLayers[partKind] = layer; }

bool GetLibOpeningDefault(int16_t partKind, LibOpeningDefault* out) {
  if (out == nullptr) return false;
  const auto it = gOpeningDefaults.find(partKind);
  *out = it != gOpeningDefaults.end() ? it->second : LibOpeningDefault{};
  return it != gOpeningDefaults.end();
}

void SetLibOpeningDefault(int16_t partKind, const LibOpeningDefault& def) {
  LibOpeningDefault kept = def;
  // Both texts are cut in the copy, so later readers find a terminator inside the field: 32 filled
  // bytes of partName keep 31.
  kept.partName[sizeof kept.partName - 1] = 0;
  kept.idText[sizeof kept.idText - 1] = 0;
  gOpeningDefaults[partKind] = kept;
}

bool GetLibSymbDefault(int16_t toolId, LibSymbDefault* out) {
  if (out == nullptr) return false;
  const auto it = gSymbDefaults.find(toolId);
  *out = it != gSymbDefaults.end() ? it->second : LibSymbDefault{};
  return it != gSymbDefaults.end();
}

void SetLibSymbDefault(int16_t toolId, const LibSymbDefault& def) { gSymbDefaults[toolId] = def; }

void SetWinLayerMask(tb::GrafPtr window, int16_t layer, bool all, bool on) {
  if (window == nullptr) return;
  // Starts from the effective mask, so hiding layer 3 in a window never set clears 0x0004 from
  // 0xFFFF and stores 0xFFFB.
  uint16_t mask = GetWinLayerMask(window);
  uint16_t bits = 0;
  if (all) {
    bits = 0xFFFF;
  } else if (layer >= 1 && layer <= 16) {
    // Layer 1 gives bit 0, layer 16 bit 15.
    bits = static_cast<uint16_t>(1u << (layer - 1));
  }
  mask = on ? static_cast<uint16_t>(mask | bits) : static_cast<uint16_t>(mask & ~bits);
  gMasks[window] = mask;
}

uint16_t GetWinLayerMask(tb::GrafPtr window) {
  const auto it = gMasks.find(window);
  return it != gMasks.end() ? it->second : 0xFFFF;
}

void ResetLibDefaults() {
  gDefaultLayers.clear();
  gMasks.clear();
  gOpeningDefaults.clear();
  gSymbDefaults.clear();
}
