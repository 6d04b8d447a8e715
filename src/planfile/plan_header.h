// The first fields of the 256-byte plan file header, as the start-up reads them from the temporary
// plan file that an interrupted run left: the byte-order word and the format version.
#pragma once

#include <cstdint>

constexpr int32_t kPlanHeaderSize = 256;
constexpr int32_t kPlanFileVersion = 5100;

// Reads the header of the open file refNum from its start: 0, -39 when the file is shorter than the
// header or not a plan file of a known byte order (0x5757, 0x4D4D or 0x5555), or the read error. The
// version comes back in this machine's order.
int16_t ReadPlanFileHeader(int16_t refNum, int32_t* version);
