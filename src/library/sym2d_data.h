// 2D symbol data: an 88-byte header followed by records, each an int32 length and a kind byte (0 the
// end record, 2 hotspot, 3 line, ...). The header keeps the box, the end offset (where the next
// record goes, the end record's place) and a count of records per kind 2 to 9.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kSym2DHeaderSize = 88;
constexpr int32_t kSym2DEndSize = 8;

struct Sym2DHeader {
  int32_t headerLength;  // 88
  uint8_t one;           // 1
  uint8_t version;       // 14
  int16_t byteOrder;     // 0x5757
  double box[4];         // x min, y min, x max, y max
  int16_t fontsMapped;
  uint8_t reserved1[6];
  int32_t endOffset;
  int32_t counts[8];  // records of kinds 2 to 9
  int32_t reserved2;
};
static_assert(sizeof(Sym2DHeader) == 88 && offsetof(Sym2DHeader, endOffset) == 48 &&
              offsetof(Sym2DHeader, counts) == 52);

// Makes the handle empty symbol data: the header alone, or with an origin a hotspot at (0, 0) (pen 1,
// layer 1) and the end record (120 bytes). -1003 for a nil or purged handle, -108 when the size
// cannot be had.
int16_t NewSym2DData(tb::Handle data, bool withOrigin);
// Appends a hotspot (kind 2) or a line (kind 3) in front of the end record, growing the box. 0, or
// -1003 / -108 as above, -1 for data without an end record.
int16_t AddSym2DHotspot(tb::Handle data, double x, double y, uint8_t pen, int16_t layer);
int16_t AddSym2DLine(tb::Handle data, double x1, double y1, double x2, double y2, uint8_t pen, int16_t layer);
