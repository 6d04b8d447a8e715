// The reference digitizer driver, linked into the program and loadable under kDgdDriverName with
// the one entry "dgdbin". Its packets are five bytes: the first has bit 7 set and the button number
// (0 none, 1 to 15) in its low four bits; then x and y, 14 bits each, high seven bits first, every
// byte with bit 7 clear. Button n is reported as the code '0' + n. The start and stop texts are the
// driver data's first and second 40 bytes (zero-terminated inside them).
#pragma once

#include <cstdint>

#include "output/drivers/digitizer_records.h"

inline constexpr const char* kDgdDriverName = "dgdref.drv";
constexpr int32_t kDgdBadPacket = -1;
constexpr int32_t kDgdBadCommand = -2;

int32_t DgdBin(const DgdtRec* settings, DigitizerState* state, char* buffer);
// Makes the driver loadable by its name.
void RegisterDgdDriver();
