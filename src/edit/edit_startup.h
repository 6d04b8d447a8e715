// The element editing's part of the program's start: the per-element edit defaults (a 240-byte block
// and three values), cleared.
#pragma once

#include <cstdint>

struct EditDefaultsRec {
  uint8_t block[240];
  int32_t values[3];
};
void InitEditDefaults();
const EditDefaultsRec& GetEditDefaults();
