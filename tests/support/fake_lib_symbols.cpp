/*
 * Serves the flags, widths, hotspots and symbols of library parts from a map keyed by part index,
 * through a table of functions that look the part up at each call. Script runs are also logged in
 * gRuns for tests to read back.
 */
#include "support/fake_lib_symbols.h"

#include <map>

namespace {

std::map<int32_t, LibPartSymbolEntry> gParts;
std::vector<LibScriptRun> gRuns;

const LibPartSymbolEntry* Find(int32_t libInd) {
  auto it = gParts.find(libInd);
  return it == gParts.end() ? nullptr : &it->second;
}

int16_t FakeLoad(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  // Loading gives -1 for a part without an entry as well as for one marked loadFails.
  return e == nullptr || e->loadFails ? -1 : 0;
}

uint16_t FakeFlags(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  return e == nullptr ? kLibPartMissing : e->flags;
}

double FakeNominal(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  return e == nullptr ? 0.0 : e->nominalWidth;
}

uint8_t FakeBoxHotspots(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  return e == nullptr ? 0 : e->boxHotspots;
}

tb::Handle FakeSymbol(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  if (e == nullptr || e->symbol.empty()) return nullptr;
  return SymbolBytesToHandle(e->symbol);
}

tb::Handle FakeRun(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle) {
  // Logged before the lookup, so that runs which then fail are recorded too.
  gRuns.push_back({libInd, kind, elemInd});
  const LibPartSymbolEntry* e = Find(libInd);
  if (e == nullptr || e->scriptDraw.empty()) return nullptr;
  return SymbolBytesToHandle(e->scriptDraw);
}


}  // namespace

void UseFakeLibPartSymbols() {
  // Built from an empty table, not from the installed one, so none of the program's services stays
  // in it.
  LibPartSymbolServices s{};
  s.loadLibPartData = FakeLoad;
  s.getLibPartFlags = FakeFlags;
  s.getLibPartNominalWidth = FakeNominal;
  s.getLibPartBoxHotspots = FakeBoxHotspots;
  s.copyLibPartSymbol = FakeSymbol;
  s.runLibPart2D = FakeRun;
  SetLibPartSymbolServices(s);
}

void SetLibPartSymbol(int32_t libInd, const LibPartSymbolEntry& entry) {
  UseFakeLibPartSymbols();
  gParts[libInd] = entry;
}

void ClearLibPartSymbols() {
  UseFakeLibPartSymbols();
  gParts.clear();
  gRuns.clear();
}

const std::vector<LibScriptRun>& GetLibScriptRuns() { return gRuns; }
