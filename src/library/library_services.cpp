/*
 * Looks up a part's search kind and tool, with the part kind's defaults as fallback.
 */
#include "library/library_services.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "library/loaded_lib.h"

void GetLibPartKind(int32_t partIndex, int16_t partKind, int16_t* kindOut, int16_t* toolOut) {
  LoadedLibPartInfo part{};
  // Index 0 is in the list too, as the pseudo-part, so it is refused here.
  if (partIndex < 1 || !GetLoadedLibPart(partIndex, &part)) {
    DefaultLibPartKind(partKind, kindOut, toolOut);
    return;
  }
  if (kindOut != nullptr) *kindOut = part.searchKind;
  if (toolOut != nullptr) *toolOut = part.tool;
}
