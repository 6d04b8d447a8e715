// The library parts' services as the plan drawing calls them to draw a placed part's 2D symbol: its
// data loaded, its flags, nominal width and box-hotspot byte, its stored symbol, the symbol its 2D
// script draws for one instance with that instance's own parameter values. The library
// belongs to the document layer above the drawing; drawing reaches it only through this table, which
// the program fills at start-up.
//
// Every entry starts at a default that serves drawing without a library: no part loads, so no placed
// part draws a symbol (nor does a room: its own stamp is the library's); a part reads as missing, with
// no nominal width, no box hotspots, no stored symbol and no script.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct Room;

// The flags of a library part.
constexpr uint16_t kLibPartMissing = 1;   // bit 0: the part could not be read
constexpr uint16_t kLibPartScripted = 4;  // bit 2: its 2D symbol comes from its 2D script

struct LibPartSymbolServices {
  // 0 when the part's data are in memory; non-zero for an index outside the library or a part that
  // fails to load.
  int16_t (*loadLibPartData)(int32_t libInd);
  uint16_t (*getLibPartFlags)(int32_t libInd);
  // The nominal width from the parameter header (0 when the part has none).
  double (*getLibPartNominalWidth)(int32_t libInd);
  // The header byte that asks for box hotspots.
  uint8_t (*getLibPartBoxHotspots)(int32_t libInd);
  // A new handle with a copy of the stored symbol (plandraw/symbol_data.h); null when there is none
  // or memory is short.
  tb::Handle (*copyLibPartSymbol)(int32_t libInd);
  // Runs the part's 2D script for one placed instance (element kind 1..6 and index); a new handle
  // with the symbol it draws, in model units, or null.
  tb::Handle (*runLibPart2D)(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params);
  // The program's own stamp of a room without its stamp part (its name, number and area): a new
  // handle, or null.
  tb::Handle (*roomStampSymbol)(const Room* room);
  // A drawing of the plan's elements begins (true) or ends (false): what the parts' scripts ask about
  // the plan may be kept in between, since drawing changes nothing.
  void (*planDrawPass)(bool begin);
};

// The table in use; entries never null.
const LibPartSymbolServices& GetLibPartSymbolServices();
// Installs a table; a null entry takes its default.
void SetLibPartSymbolServices(const LibPartSymbolServices& services);
// The defaults again.
void ResetLibPartSymbolServices();
