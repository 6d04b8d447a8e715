// The 256-byte plan file header as the program reads it before a plan itself: the byte-order word,
// the header form, the format version and the plan's stored title. The start-up reads the version of
// the temporary plan an interrupted run left; the window titles read the title.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kPlanHeaderSize = 256;
constexpr int32_t kPlanFileVersion = 5100;

constexpr uint16_t kByteOrderWindows = 0x5757;
constexpr uint16_t kByteOrderMac = 0x4D4D;
constexpr uint16_t kByteOrderOld = 0x5555;

struct PlanFileHeader {
  uint16_t byteOrder;  // 0x5757 the Windows order, 0x4D4D the Macintosh order, 0x5555 older files
  int16_t form;        // 1 or 2: the two header forms
  int32_t version;
  char title[32];      // zero-terminated, at most 31 characters
  uint8_t rest[216];
};
static_assert(sizeof(PlanFileHeader) == kPlanHeaderSize && offsetof(PlanFileHeader, version) == 4 &&
              offsetof(PlanFileHeader, title) == 8);

// Reads the header of the open file refNum from its start, in this machine's order: 0, -39 when the
// file is shorter than the header or not a plan file of a known byte order, the read error, or
// -1111 without a header buffer.
int16_t ReadPlanFileHeader(int16_t refNum, PlanFileHeader* header);
// The format version alone.
int16_t ReadPlanFileHeader(int16_t refNum, int32_t* version);
