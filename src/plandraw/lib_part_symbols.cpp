/*
 * Holds one process-wide table of function pointers through which the plan drawing reaches the
 * library, and keeps its entries callable from the start. The table begins as a copy of the
 * do-nothing functions below, an install replaces it entry by entry, and a reset copies the
 * defaults back. Callers can therefore call through an entry without a null test.
 */
#include "plandraw/lib_part_symbols.h"

namespace {

int16_t NoPartLoads(int32_t) { return -1; }
uint16_t EveryPartMissing(int32_t) { return kLibPartMissing; }
double NoNominalWidth(int32_t) { return 0.0; }
uint8_t NoBoxHotspots(int32_t) { return 0; }
tb::Handle NoSymbol(int32_t) { return nullptr; }
tb::Handle NoScript(int32_t, int16_t, int32_t, tb::Handle) { return nullptr; }
tb::Handle NoRoomStamp(const Room*) { return nullptr; }
void NoDrawPass(bool) {}

constexpr LibPartSymbolServices kDefaults = {
    .loadLibPartData = NoPartLoads,
    .getLibPartFlags = EveryPartMissing,
    .getLibPartNominalWidth = NoNominalWidth,
    .getLibPartBoxHotspots = NoBoxHotspots,
    .copyLibPartSymbol = NoSymbol,
    .runLibPart2D = NoScript,
    .roomStampSymbol = NoRoomStamp,
    .planDrawPass = NoDrawPass,
};
LibPartSymbolServices gServices = kDefaults;

// Chosen per entry, so a table with only some pointers set still yields a full one. An entry left
// null drops back to its default, not to whatever was installed before.
template <typename F>
void Take(F& to, F from, F fallback) {
  to = from != nullptr ? from : fallback;
}

}  // namespace

const LibPartSymbolServices& GetLibPartSymbolServices() { return gServices; }

void SetLibPartSymbolServices(const LibPartSymbolServices& services) {
  Take(gServices.loadLibPartData, services.loadLibPartData, kDefaults.loadLibPartData);
  Take(gServices.getLibPartFlags, services.getLibPartFlags, kDefaults.getLibPartFlags);
  Take(gServices.getLibPartNominalWidth, services.getLibPartNominalWidth, kDefaults.getLibPartNominalWidth);
  Take(gServices.getLibPartBoxHotspots, services.getLibPartBoxHotspots, kDefaults.getLibPartBoxHotspots);
  Take(gServices.copyLibPartSymbol, services.copyLibPartSymbol, kDefaults.copyLibPartSymbol);
  Take(gServices.runLibPart2D, services.runLibPart2D, kDefaults.runLibPart2D);
  Take(gServices.roomStampSymbol, services.roomStampSymbol, kDefaults.roomStampSymbol);
  Take(gServices.planDrawPass, services.planDrawPass, kDefaults.planDrawPass);
}

void ResetLibPartSymbolServices() { gServices = kDefaults; }
