/*
 * Builds placement matrices and answers symbol runs from registered hotspots. The hotspot table,
 * the call log and the output byte are shared state: a run is logged with the byte as it then
 * stands, the points filed under its kind and index are copied to the caller's handle, and
 * clearing resets all three.
 */
#include "plandraw/symbol_services.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "base/memory_blocks.h"

namespace {
uint8_t gDrawOutput = 1;
std::map<std::pair<int16_t, int32_t>, std::vector<Coord>> gHotspots;
std::vector<SymbolCall> gCalls;
}  // namespace

int16_t MakePlacementTransf(const Coord* pos, Transf* transfOut, double angle, double sx, double sy) {
  InitTransf(transfOut);
  const double c = std::cos(angle), s = std::sin(angle);
  // Scaling comes before turning: at 90 degrees with sx 2 and sy 3, (1, 0) goes to (0, 2).
  transfOut->m11 = c * sx;
  transfOut->m12 = -s * sy;
  transfOut->m21 = s * sx;
  transfOut->m22 = c * sy;
  transfOut->m33 = 1.0;
  transfOut->tx = pos != nullptr ? pos->x : 0.0;
  transfOut->ty = pos != nullptr ? pos->y : 0.0;
  transfOut->tz = 0.0;
  CalcTransfStatus3D(transfOut);
  return 0;
}

uint8_t& DrawOutputFlag() { return gDrawOutput; }

void DrwLibPartSymbol(int16_t kind, int32_t ind, int32_t wallInd, int16_t a, int16_t b,
                      int32_t* countOut, tb::Handle hotspots) {
  (void)wallInd;
  (void)a;
  (void)b;
  gCalls.push_back({kind, ind, gDrawOutput});
  int32_t n = 0;
  auto it = gHotspots.find({kind, ind});
  if (hotspots != nullptr && it != gHotspots.end()) {
    const int32_t bytes = static_cast<int32_t>(it->second.size() * sizeof(Coord));
    // Unless the call returns the requested size, nothing is copied and the count stays 0.
    if (SetHdlSize(hotspots, bytes) == bytes) {
      if (bytes > 0) std::memcpy(*hotspots, it->second.data(), static_cast<size_t>(bytes));
      n = static_cast<int32_t>(it->second.size());
    }
  }
  if (countOut != nullptr) *countOut = n;
}

void SetSymbolHotspots(int16_t kind, int32_t ind, const std::vector<Coord>& hotspots) {
  gHotspots[{kind, ind}] = hotspots;
}

void ClearSymbolHotspots() {
  gHotspots.clear();
  gCalls.clear();
  gDrawOutput = 1;
}

const std::vector<SymbolCall>& GetSymbolCalls() { return gCalls; }
