// The library parts' services of their 2D symbols (symbol data: plandraw/symbol_data.h), which the
// program installs as the plan drawing's table (plandraw/lib_part_symbols.h).
//
// Library parts are not read from files yet: the parts' symbol entries (flags, nominal width, box
// hotspot byte, stored symbol and the drawing their 2D script gives) are kept in a table that tests
// (and later the part loader) fill.
#pragma once

#include <cstdint>
#include <vector>

#include "library/loaded_lib.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/types.h"

// The part services, each the entry of the drawing's table of the same name.
int16_t LoadLibPartData(int32_t libInd);
uint16_t GetLibPartFlags(int32_t libInd);
double GetLibPartNominalWidth(int32_t libInd);
uint8_t GetLibPartBoxHotspots(int32_t libInd);
tb::Handle CopyLibPartSymbol(int32_t libInd);
tb::Handle RunLibPart2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params);
void PrepInstanceBlock(int16_t kind, int32_t instanceBlock);

// The stand-in's own controls.
struct LibPartSymbolEntry {
  uint16_t flags = 0;
  double nominalWidth = 0.0;
  uint8_t boxHotspots = 0;
  std::vector<char> symbol;      // stored symbol data; empty: none
  std::vector<char> scriptDraw;  // what the 2D script draws; empty: the run fails
  // A part made by the program draws each instance by this routine instead (element kind and
  // index; a new symbol handle or null).
  tb::Handle (*drawInstance)(int16_t kind, int32_t elemInd) = nullptr;
  bool loadFails = false;
};
void SetLibPartSymbol(int32_t libInd, const LibPartSymbolEntry& entry);
void ClearLibPartSymbols();
struct LibScriptRun {
  int32_t libInd;
  int16_t kind;
  int32_t elemInd;
};
const std::vector<LibScriptRun>& GetLibScriptRuns();
