// A fake library for tests of the plan drawing and the tools: library parts given as ready symbol
// data by index, installed as the drawing's table of part services (plandraw/lib_part_symbols.h) in
// place of the program's, which read parts from their files. InstallDrawSinks puts the program's
// table back.
#pragma once

#include <cstdint>
#include <vector>

#include "plandraw/lib_part_symbols.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/types.h"

struct LibPartSymbolEntry {
  uint16_t flags = 0;
  double nominalWidth = 0.0;
  uint8_t boxHotspots = 0;
  std::vector<char> symbol;      // stored symbol data; empty: none
  std::vector<char> scriptDraw;  // what the 2D script draws; empty: the run fails
  bool loadFails = false;
};
// Each installs the fake table first.
void SetLibPartSymbol(int32_t libInd, const LibPartSymbolEntry& entry);
void ClearLibPartSymbols();
// Installs the fake table with the parts set so far.
void UseFakeLibPartSymbols();

struct LibScriptRun {
  int32_t libInd;
  int16_t kind;
  int32_t elemInd;
};
const std::vector<LibScriptRun>& GetLibScriptRuns();
