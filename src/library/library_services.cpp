#include "library/library_services.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "library/loaded_lib.h"

int32_t CountPars(const void* data, tb::Handle list, int32_t size) {
  const char* p = static_cast<const char*>(data);
  if (list != nullptr) {
    if (*list == nullptr) return 0;
    p = *list;
    size = GetHdlSize(list);
  }
  if (p == nullptr || size <= 0) return 0;
  int32_t n = 0;
  for (int32_t at = 0; size - at >= 4;) {
    int32_t len;
    std::memcpy(&len, p + at, 4);
    if (len < 1 || len > size - at) break;
    ++n;
    at += len;
  }
  return n;
}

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
