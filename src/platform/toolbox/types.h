// The Toolbox's basic types as the system uses them, in their classic layouts.
//
// Toolbox `long` is 32 bits (never C++ `long`, which is 64-bit here); handles are native pointers to
// master pointers, so `**h` and `(*h)[i]` read as the system writes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tb {

using OSErr = int16_t;
using OSStatus = int32_t;
using Size = int32_t;
using Ptr = char*;
using Handle = char**;
using Boolean = uint8_t;
using Byte = uint8_t;
using SignedByte = int8_t;
using Fixed = int32_t;
using OSType = uint32_t;
using ResType = uint32_t;
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using StringHandle = unsigned char**;

using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str32 = unsigned char[33];
using Str31 = unsigned char[32];
using Str27 = unsigned char[28];
using Str15 = unsigned char[16];

// A four-character code in Macintosh reading order: FourCC("WALL") == 0x57414C4C.
constexpr OSType FourCC(const char (&s)[5]) {
  return (static_cast<OSType>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<OSType>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<OSType>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<OSType>(static_cast<unsigned char>(s[3]));
}

struct Point {
  int16_t v;
  int16_t h;
};

struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

static_assert(sizeof(Point) == 4 && offsetof(Point, h) == 2);
static_assert(sizeof(Rect) == 8 && offsetof(Rect, bottom) == 4);

constexpr Boolean kTrue = 1;
constexpr Boolean kFalse = 0;

// Result codes of the Toolbox that the system tests.
constexpr OSErr noErr = 0;
constexpr OSErr paramErr = -50;
constexpr OSErr memFullErr = -108;
constexpr OSErr nilHandleErr = -109;
constexpr OSErr memWZErr = -111;
constexpr OSErr memPurErr = -112;
constexpr OSErr memLockedErr = -117;

}  // namespace tb

static_assert(sizeof(void*) == 8 || sizeof(void*) == 4);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the host byte order must be little-endian");
