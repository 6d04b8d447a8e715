// The "3DBN" sections of a library part file as the BINARY command of 3D scripts asks for them: their
// sub-indices, and the place and length of one of them (its head checked and passed over).
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"

int16_t ListPartBinSections(const tb::FSSpec* part, int16_t* count, int16_t* ids);
int16_t FindPartBinSection(const tb::FSSpec* part, int16_t subIndex, int16_t* flags, int32_t* offset, int32_t* length);
// Gives the script host these two entries (at the program's start).
void InstallBinSectionLookup();
