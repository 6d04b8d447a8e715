/*
 * Reports each font as unknown: face name emptied, charset left unwritten, script -1.
 */
#include "output/font_services.h"

bool GetFontLogInfo(int16_t fontId, uint8_t* charset, char* faceName) {
  (void)fontId;
  (void)charset;
  if (faceName) faceName[0] = 0;
  return false;
}

int16_t GetVectorFontScript(int16_t fontId) {
  (void)fontId;
  return -1;
}
