/*
 * Keeps one installed function pointer and calls through it only when set.
 */
#include "windows/elem_list_palette.h"

namespace {
void (*gProc)() = nullptr;
}  // namespace

void UpdElemListPalette() {
  if (gProc != nullptr) gProc();
}
void SetElemListPaletteProc(void (*proc)()) { gProc = proc; }
