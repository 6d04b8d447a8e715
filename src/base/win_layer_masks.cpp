/*
 * Keeps a 16-bit layer mask per window in one map keyed by the window pointer; a window without an
 * entry reads as 0xFFFF.
 */
#include "base/win_layer_masks.h"

#include <map>

namespace {

std::map<tb::GrafPtr, uint16_t> gMasks;

}  // namespace

void SetWinLayerMask(tb::GrafPtr window, int16_t layer, bool all, bool on) {
  if (window == nullptr) return;
  uint16_t mask = GetWinLayerMask(window);
  uint16_t bits = 0;
  if (all) {
    bits = 0xFFFF;
  } else if (layer >= 1 && layer <= 16) {
    bits = static_cast<uint16_t>(1u << (layer - 1));
  }
  // Hiding layer 3 in a window never set clears 0x0004 and stores 0xFFFB.
  mask = on ? static_cast<uint16_t>(mask | bits) : static_cast<uint16_t>(mask & ~bits);
  gMasks[window] = mask;
}

uint16_t GetWinLayerMask(tb::GrafPtr window) {
  const auto it = gMasks.find(window);
  return it != gMasks.end() ? it->second : 0xFFFF;
}

void ResetWinLayerMasks() { gMasks.clear(); }
