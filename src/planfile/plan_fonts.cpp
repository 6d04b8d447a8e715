#include "planfile/plan_fonts.h"

#include "base/code_pages.h"

int16_t GetPlanFontScript(int16_t fontId, int16_t* script) {
  (void)fontId;
  *script = GetSystemScript();
  return *script;
}

int16_t SwapSymbImage(char* data, int32_t size, int16_t platform) {
  (void)data;
  (void)platform;
  if (size < 88) return -1;
  // The record layout of symbol images belongs to the plan reader; until it is known here a symbol
  // image of the other byte order is refused as damaged rather than kept unconverted.
  return -1;
}
