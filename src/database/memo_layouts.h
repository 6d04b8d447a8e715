// The stored layout of the record heap: its 8-byte header, the 16-byte block header and the kind
// header at the start of each block's payload.
//
// Plan files store the heap raw, so these layouts are a file format. All counts and offsets of the
// kind headers are int32; offsets count from the payload start (block offset 16).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

// Block kinds (the kind byte at block offset 8).
enum MemoKind : uint8_t {
  kMemoFree = 0,
  kMemoPoly = 1,
  kMemoText = 2,
  kMemoAddPar = 3,
  kMemoNet = 4,
  kMemoPict = 5,
  kMemoBezier = 6,
  kMemoSymbIm = 7,
  kMemoRoomData = 8,
  kMemoRoofSide = 9,
  kMemoLink = 10,
  kMemoConn = 11,
  kMemoGrIn = 12,
};
constexpr int kMemoKindCount = 13;

constexpr uint8_t kMemoHeapFormat = 12;
constexpr int32_t kMemoHeapHeadSize = 8;
constexpr int32_t kMemoBlockHeadSize = 16;
constexpr int32_t kMemoBlockPrefix = 8;  // owner and size, before the kind byte

struct MemoHeapHead {
  int32_t totalSize;  // heap size in bytes, header included; equal to the handle size
  uint8_t format;     // 12
  uint8_t compacted;  // 1 when no free block lies after the first block
  uint8_t rsv6[2];
};
static_assert(sizeof(MemoHeapHead) == 8 && offsetof(MemoHeapHead, compacted) == 5);

struct MemoBlockHead {
  int32_t owner;      // 0 free; +n block of heap index n; -n the same while its element is deleted
  int32_t blockSize;  // whole block, these 8 bytes included; a multiple of 8
  uint8_t kind;       // MemoKind
  uint8_t rsv9;
  uint16_t check;     // check word of the payload; 0 in free blocks
  tb::OSType tag;     // the kind's four-character tag, FREE for a free block
};
static_assert(sizeof(MemoBlockHead) == 16 && offsetof(MemoBlockHead, kind) == 8 &&
              offsetof(MemoBlockHead, check) == 10 && offsetof(MemoBlockHead, tag) == 12);

// POLY: coordinates (n + 1 Coord, entry 0 unused), then arcs (a PolyArc), then contour ends
// (c + 1 int32).
struct PolyMemoHead {
  int32_t nPoints;
  int32_t coordOffs;  // 24
  int32_t nContours;
  int32_t endOffs;
  int32_t nArcs;
  int32_t arcOffs;
};
static_assert(sizeof(PolyMemoHead) == 24 && offsetof(PolyMemoHead, arcOffs) == 20);

// TEXT: s + 1 int16 line starts (the last equals the text length), then the text bytes.
struct TextMemoHead {
  int32_t nLines;
  int32_t startOffs;  // 16
  int32_t textLen;
  int32_t textOffs;   // 16 + 2 (s + 1)
};
static_assert(sizeof(TextMemoHead) == 16);

// ADDP: a list of library-part parameter records.
struct AddParMemoHead {
  int32_t nPars;
  int32_t dataOffs;  // 16
  int32_t dataSize;
  int32_t zero;
};
static_assert(sizeof(AddParMemoHead) == 16);

// NET_: count1 + 1 Coord, count2 + 1 int16, count3 + 1 int16, count4 int32, in this order.
struct NetMemoHead {
  int32_t count1;
  int32_t offs1;  // 32
  int32_t count2;
  int32_t offs2;
  int32_t count3;
  int32_t offs3;
  int32_t count4;
  int32_t offs4;
};
static_assert(sizeof(NetMemoHead) == 32 && offsetof(NetMemoHead, offs4) == 28);

// PICT, SYIM and GRIN: a byte size and the data.
struct SizedMemoHead {
  int32_t size;
  int32_t offs;  // 8
};
static_assert(sizeof(SizedMemoHead) == 8);

// BEZI: p points of 16 bytes, then q items of 24 bytes.
struct BezierMemoHead {
  int32_t nPoints;
  int32_t pointOffs;  // 16
  int32_t nItems;
  int32_t itemOffs;   // 16 + 16 p
};
static_assert(sizeof(BezierMemoHead) == 16);

// RMDT: n + 1 records of 32 bytes.
struct RoomDataMemoHead {
  int32_t n;
  int32_t offs;  // 16
  int32_t zero8;
  int32_t zero12;
};
static_assert(sizeof(RoomDataMemoHead) == 16);

// RSID: n + 1 records of 16 bytes; CONN: n + 1 int32.
struct CountedMemoHead {
  int32_t n;
  int32_t offs;  // 8
};
static_assert(sizeof(CountedMemoHead) == 8);

// LINK: n records of 32 bytes and a caller's 32-bit value.
struct LinkMemoHead {
  int32_t n;
  int32_t offs;  // 16
  int32_t value;
  int32_t zero;
};
static_assert(sizeof(LinkMemoHead) == 16 && offsetof(LinkMemoHead, value) == 8);

// The four-character tag of a block kind (FREE for kind 0); 0 for an unknown kind.
constexpr tb::OSType MemoKindTag(int kind) {
  constexpr tb::OSType kTags[kMemoKindCount] = {
      tb::FourCC("FREE"), tb::FourCC("POLY"), tb::FourCC("TEXT"), tb::FourCC("ADDP"),
      tb::FourCC("NET_"), tb::FourCC("PICT"), tb::FourCC("BEZI"), tb::FourCC("SYIM"),
      tb::FourCC("RMDT"), tb::FourCC("RSID"), tb::FourCC("LINK"), tb::FourCC("CONN"),
      tb::FourCC("GRIN")};
  return kind >= 0 && kind < kMemoKindCount ? kTags[kind] : 0;
}
