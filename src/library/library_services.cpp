#include "library/library_services.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "library/loaded_lib.h"

void GetLibPartKind(int32_t partIndex, int16_t partKind, int16_t* kindOut, int16_t* toolOut) {
  int16_t kind = partKind;
  int16_t tool;
  LoadedLibPartInfo part{};
  if (partIndex >= 1 && GetLoadedLibPart(partIndex, &part)) {
    kind = part.searchKind;
    tool = part.tool;
  } else {
    switch (partKind) {
      case 1: tool = 6; break;
      case 2: tool = 5; break;
      case 3: tool = 7; break;
      case 4: tool = 8; break;
      case 6: tool = 19; break;
      default:
        kind = 3;
        tool = 7;
        break;
    }
  }
  if (kindOut != nullptr) *kindOut = kind;
  if (toolOut != nullptr) *toolOut = tool;
}

void SetLibPartTable(const LibPartEntry* entries, int32_t count) {
  ClearLoadedLibParts();
  for (int32_t i = 0; i < count; ++i) {
    LoadedLibPartInfo part{};
    part.kind = entries[i].kind;
    part.searchKind = entries[i].kind;
    part.tool = entries[i].tool;
    AppendLoadedLibPart(part);
  }
}

void ClearLibPartTable() { ClearLoadedLibParts(); }

int32_t GetLibPartCount() { return CountLoadedLibParts(); }
