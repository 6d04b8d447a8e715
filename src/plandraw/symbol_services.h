// The plan drawing services that element reference points use: the placement transformation of a
// library part, the drawing layer's output byte, and running a part's 2D symbol to collect its
// hotspots.
//
// Symbols are not run yet: DrwLibPartSymbol hands out the hotspots that were registered for the
// element (by tests, later by the symbol code) and records each call with the output byte it saw.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/types.h"

// Scale (sx, sy), then rotation by angle, then translation to pos (none when pos is null); the
// status word is recomputed. Returns 0.
int16_t MakePlacementTransf(const Coord* pos, Transf* transfOut, double angle, double sx, double sy);

// While 0, symbols are run without drawing.
uint8_t& DrawOutputFlag();

// Runs the 2D symbol of a library-part element (kind 1 door, 2 window, 3 Symb, 4 Light, 5 VirtSy,
// 6 Room); with a hotspot handle the handle is resized to hold the symbol's hotspots as Coords and
// their number goes to countOut (which may be null).
void DrwLibPartSymbol(int16_t kind, int32_t ind, int32_t wallInd, int16_t a, int16_t b,
                      int32_t* countOut, tb::Handle hotspots);

// The stand-in's own controls.
void SetSymbolHotspots(int16_t kind, int32_t ind, const std::vector<Coord>& hotspots);
void ClearSymbolHotspots();
struct SymbolCall {
  int16_t kind;
  int32_t ind;
  uint8_t drawOutput;  // the output byte while the symbol ran
};
const std::vector<SymbolCall>& GetSymbolCalls();
