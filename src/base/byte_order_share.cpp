/*
 * Converts shared-project records in place at fixed byte offsets: numbers are reversed,
 * zero-terminated texts go through the current character table, and time stamps are both reversed
 * and shifted. Running a conversion twice would reverse the numbers back, so it must be done once
 * per record. Fixed-size records are stepped through by size, while reservation records are
 * followed by their own length fields. The current table of code_pages must have been built before
 * any text is converted.
 */
#include "base/byte_order_share.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "platform/toolbox/memory.h"

namespace {

void Swap2(char* p, int n = 1) { SwapValues(p, 2, n); }
void Swap4(char* p, int n = 1) { SwapValues(p, 4, n); }

// A Macintosh time stamp in place, shifted to seconds from 1970.
void SwapTimeAt(char* p) {
  // ConvMacTime reverses the bytes itself, so a stamp must not also go through Swap4.
  uint32_t t;
  std::memcpy(&t, p, sizeof t);
  t = ConvMacTime(t);
  std::memcpy(p, &t, sizeof t);
}

// A zero-terminated text inside an area of n bytes.
void TranslateArea(char* p, int32_t n) {
  // Bytes after the first zero stay as they are; without a zero all n bytes are translated.
  const void* zero = std::memchr(p, 0, static_cast<size_t>(n));
  TranslateChars(p, zero ? static_cast<int32_t>(static_cast<const char*>(zero) - p) : n);
}

}  // namespace

void SwapPlatformHdr(char* h) {
  // The first word is read as it stands and is not swapped here.
  int16_t code = GetShortAt(h);
  Swap2(h + 2);
  Swap4(h + 4);
  Swap2(h + 8, 2);
  Swap4(h + 12);
  TranslateArea(h + 16, 32);
  Swap4(h + 48);
  TranslateArea(h + 52, 32);
  if (code == kPlatformWin) {
    Swap4(h + 84);
    Swap2(h + 88);
    if (GetShortAt(h + 88) > 0) {
      int16_t v = -1;
      std::memcpy(h + 88, &v, 2);
    }
  } else {
    std::memset(h + 84, 0, 4);
    if (GetShortAt(h + 88) < 0) {
      int16_t v = 3;
      std::memcpy(h + 88, &v, 2);
    }
    Swap2(h + 88);
  }
  Swap4(h + 92, 5);
  Swap4(h + 120);
  TranslateArea(h + 124, 64);
  Swap4(h + 188, 3);
  TranslateArea(h + 204, 52);
}

int16_t SwapReserveRecs(tb::Handle h) {
  if (!h || !*h) return -1;
  const int64_t size = tb::GetHandleSize(h);
  int64_t pos = 0;
  static const int kCountAt[5] = {56, 64, 72, 80, 88};
  static const int kEntrySize[5] = {16, 4, 4, 4, 4};
  while (pos < size) {
    char* r = *h + pos;
    const int64_t left = size - pos;
    if (left < kReserveRecFixed) return -1;
    // The length and the array counts and offsets are checked in the own order first, and the swap
    // then works from these checked values: an array lies after the fixed part and within the record,
    // so swapping it can change neither the fixed part nor anything outside the record.
    int32_t len = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(GetLongAt(r + 8))));
    // A length of at least the fixed part also makes pos advance, so the walk ends.
    if (len < kReserveRecFixed || len > left) return -1;
    int32_t counts[5];
    int32_t offsets[5];
    for (int k = 0; k < 5; k++) {
      counts[k] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(GetLongAt(r + kCountAt[k]))));
      offsets[k] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(GetLongAt(r + kCountAt[k] + 4))));
      if (counts[k] < 0 || offsets[k] < 0) return -1;
      // With a length of 128, two 16-byte entries at offset 96 end at exactly 128 and pass; three
      // would end at 144 and are refused. The sum is 64-bit so that a huge count cannot overflow
      // it.
      if (counts[k] > 0 && (offsets[k] < kReserveRecFixed ||
                            int64_t{offsets[k]} + int64_t{counts[k]} * kEntrySize[k] > len))
        return -1;
    }
    Swap4(r);
    Swap2(r + 4, 2);
    Swap4(r + 8);
    for (int i = 0; i < 5; i++) SwapDouble(r + 16 + 8 * i);  // the Box and the double at 48
    Swap4(r + 56, 10);
    for (int k = 0; k < 5; k++) {
      char* a = r + offsets[k];
      for (int32_t i = 0; i < counts[k]; i++) {
        if (k == 0)
          SwapCoord(a + 16 * i);
        else
          Swap4(a + 4 * i);
      }
    }
    pos += len;
  }
  return 0;
}

void SwapMemberRecs(tb::Handle h) {
  if (!h || !*h) return;
  // The division drops an incomplete record at the end of the handle.
  const int32_t n = tb::GetHandleSize(h) / kMemberRecSize;
  for (int32_t i = 0; i < n; i++) {
    char* r = *h + i * kMemberRecSize;
    Swap4(r);
    Swap2(r + 4, 2);
    TranslateArea(r + 8, 32);
    TranslateArea(r + 40, 20);
    for (int t = 0; t < 4; t++) SwapTimeAt(r + 60 + 4 * t);
    Swap4(r + 76, 2);
    Swap2(r + 84);
  }
}

void SwapShareRec32(char* r) {
  Swap4(r);
  Swap2(r + 4, 2);
  Swap4(r + 8, 5);
}

void SwapShareRecs32(tb::Handle h) {
  if (!h || !*h) return;
  const int32_t n = tb::GetHandleSize(h) / kShareRec32Size;
  for (int32_t i = 0; i < n; i++) SwapShareRec32(*h + i * kShareRec32Size);
}

void SwapShareRecs64(tb::Handle h) {
  if (!h || !*h) return;
  const int32_t n = tb::GetHandleSize(h) / kShareRec64Size;
  for (int32_t i = 0; i < n; i++) {
    char* r = *h + i * kShareRec64Size;
    Swap4(r);
    Swap2(r + 4, 2);
    Swap2(r + 10);
    Swap4(r + 12, 2);
    SwapTimeAt(r + 20);
    SwapTimeAt(r + 24);
  }
}

// The first 32 bytes are left alone, and the share record embedded at 48 goes through the same
// routine as the free-standing ones.
void SwapShareInfoRec(char* r) {
  Swap4(r + 32, 2);
  Swap2(r + 40, 2);
  Swap4(r + 44);
  SwapShareRec32(r + 48);
  Swap2(r + 80, 2);
  Swap4(r + 84);
  SwapTimeAt(r + 88);
  Swap4(r + 92);
}
