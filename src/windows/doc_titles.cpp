#include "windows/doc_titles.h"

#include <cstring>

void GetDocTitle(int16_t titleKind, int16_t a, int16_t b, const tb::FSSpec* spec, unsigned char* out) {
  (void)titleKind;
  (void)a;
  (void)b;
  if (out == nullptr) return;
  out[0] = 0;
  if (spec == nullptr) return;
  // A name field holds at most 63 characters whatever its length byte claims.
  uint8_t len = spec->name[0] > 63 ? 63 : spec->name[0];
  out[0] = len;
  std::memcpy(out + 1, spec->name + 1, len);
}
