#include "library/lib_symbols.h"

#include <map>

namespace {

std::map<int32_t, LibPartSymbolEntry> gParts;
std::vector<LibScriptRun> gRuns;

const LibPartSymbolEntry* Find(int32_t libInd) {
  auto it = gParts.find(libInd);
  return it == gParts.end() ? nullptr : &it->second;
}

}  // namespace

int16_t LoadLibPartData(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  if (e == nullptr || e->loadFails) return -1;
  return 0;
}

uint16_t GetLibPartFlags(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  return e == nullptr ? kLibPartMissing : e->flags;
}

double GetLibPartNominalWidth(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  return e == nullptr ? 0.0 : e->nominalWidth;
}

uint8_t GetLibPartBoxHotspots(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  return e == nullptr ? 0 : e->boxHotspots;
}

tb::Handle CopyLibPartSymbol(int32_t libInd) {
  const LibPartSymbolEntry* e = Find(libInd);
  if (e == nullptr || e->symbol.empty()) return nullptr;
  return SymbolBytesToHandle(e->symbol);
}

tb::Handle RunLibPart2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params) {
  (void)params;
  gRuns.push_back({libInd, kind, elemInd});
  const LibPartSymbolEntry* e = Find(libInd);
  if (e == nullptr) return nullptr;
  if (e->drawInstance != nullptr) return e->drawInstance(kind, elemInd);
  if (e->scriptDraw.empty()) return nullptr;
  return SymbolBytesToHandle(e->scriptDraw);
}

void PrepInstanceBlock(int16_t kind, int32_t instanceBlock) {
  (void)kind;
  (void)instanceBlock;
}

void SetLibPartSymbol(int32_t libInd, const LibPartSymbolEntry& entry) { gParts[libInd] = entry; }

void ClearLibPartSymbols() {
  gParts.clear();
  gRuns.clear();
}

const std::vector<LibScriptRun>& GetLibScriptRuns() { return gRuns; }
