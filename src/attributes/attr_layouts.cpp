/*
 * Computes and checks the sums inside a line-type record, along with the consistency of its items.
 * LineTypeSums does both jobs, chosen by mode: it follows the items from the end of the fixed
 * part, matches each against longOffs and sets or compares its sum, then does the same for the
 * record sum. ByteTripleSum supplies the arithmetic, and each stored sum is the complement of it,
 * taken with the sum's own field as zero.
 */
#include "attributes/attr_layouts.h"

#include <cstring>

namespace {

constexpr int32_t kItemsStart = sizeof(LineTypeRec);
constexpr int32_t kSummedStart = kAttrHeadSize;  // the record sum covers bytes 48 to 191
constexpr int32_t kRecordSumOff = offsetof(LineTypeRec, recordSum);
constexpr int32_t kLongOffsOff = offsetof(LineTypeRec, longOffs);
constexpr int32_t kItemCountOff = offsetof(LineTypeRec, numberOfLItems);

int32_t Rd32(const char* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if (swap) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}
int16_t Rd16(const char* p, bool swap) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  if (swap) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  return static_cast<int16_t>(v);
}
void Wr32(char* p, int32_t v) { std::memcpy(p, &v, 4); }

// The byte-triple sum of [p, p + n) with the 4-byte field at p + zeroAt taken as zero.
int32_t SumWithZeroField(char* p, int32_t n, int32_t zeroAt) {
  // The bytes are written to for a moment even during a check, so the record must be writable and
  // not in use elsewhere.
  char saved[4];
  std::memcpy(saved, p + zeroAt, 4);
  std::memset(p + zeroAt, 0, 4);
  const int32_t s = ByteTripleSum(p, n);
  std::memcpy(p + zeroAt, saved, 4);
  return s;
}

}  // namespace

int16_t LineItemSize(int16_t type) {
  switch (type) {
    case 1:
    case 2:
      return 8;
    case 3:
    case 4:
      return 16;
    case 6:
    case 7:
    case 11:
      return 24;
    case 9:
      return 32;
    case 12:
      return 40;
    default:
      return 0;
  }
}

int32_t ByteTripleSum(const void* bytes, int32_t n) {
  if (bytes == nullptr || n < 1) return -1;
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  uint32_t s = 0;
  int32_t i = 0;
  // The bytes 1, 2, 3, 4 give 0x010203 + 4 = 66055.
  for (; i + 3 <= n; i += 3) s += (static_cast<uint32_t>(b[i]) << 16) | (static_cast<uint32_t>(b[i + 1]) << 8) | b[i + 2];
  // One or two bytes left over are added as signed values, so a last 0xFF subtracts 1.
  for (; i < n; ++i) s += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(b[i])));
  return static_cast<int32_t>(s);
}

bool LineTypeSums(char* rec, int16_t mode) {
  if (rec == nullptr || mode < kLineSumsSet || mode > kLineSumsCheckSwapped) return false;
  const bool swap = mode == kLineSumsCheckSwapped;
  const bool set = mode == kLineSumsSet;
  const int32_t length = Rd32(rec, swap);
  if (length < kItemsStart) return false;  // no room for the fields the sums cover
  const int16_t count = Rd16(rec + kItemCountOff, swap);
  bool consistent = count >= 1;
  int32_t found[kLineItemTypes] = {};
  int32_t off = kItemsStart;
  for (int16_t k = 0; consistent && k < count; ++k) {
    // Comparing what is left, rather than adding to off, cannot overflow on a large length.
    if (length - off < static_cast<int32_t>(sizeof(LineItem))) {
      consistent = false;
      break;
    }
    const int16_t type = Rd16(rec + off + 4, swap);
    const int16_t params = Rd16(rec + off + 6, swap);
    // An offset of 0 in found means the type has not occurred, which is unambiguous because items
    // start behind the fixed part. A second item of the same type is refused.
    if (type < 0 || type >= kLineItemTypes || params < 1 || found[type] != 0 ||
        Rd32(rec + kLongOffsOff + 4 * type, swap) != off) {
      consistent = false;
      break;
    }
    const int32_t itemLen = 8 + 8 * static_cast<int32_t>(params);
    if (itemLen > length - off) {
      consistent = false;
      break;
    }
    if (set) {
      // The sum's own field has to be zero while the item is summed.
      Wr32(rec + off, 0);
      Wr32(rec + off, ~ByteTripleSum(rec + off, itemLen));
    } else {
      const int32_t stored = Rd32(rec + off, swap);
      if (stored != ~SumWithZeroField(rec + off, itemLen, 0)) return false;
    }
    found[type] = off;
    off += itemLen;
  }
  for (int32_t t = 0; consistent && t < kLineItemTypes; ++t) {
    // A type without an item must have 0 in longOffs.
    if (Rd32(rec + kLongOffsOff + 4 * t, swap) != found[t]) consistent = false;
  }
  if (set) {
    Wr32(rec + kRecordSumOff, 0);
    const int32_t s = ByteTripleSum(rec + kSummedStart, kItemsStart - kSummedStart);
    // For a consistent record, -1 - s equals ~s, the value a check expects. Otherwise -s is
    // stored, which is one more, so a later check cannot match it by this sum.
    Wr32(rec + kRecordSumOff, consistent ? -1 - s : static_cast<int32_t>(0u - static_cast<uint32_t>(s)));
    return consistent;
  }
  if (!consistent) return false;
  // The stored sum is compared as it stands; in the other byte order the computed one is swapped.
  const int32_t stored = Rd32(rec + kRecordSumOff, false);
  auto Matches = [&](int32_t s) {
    const int32_t expect = ~s;
    return stored == (swap ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(expect))) : expect);
  };
  if (Matches(SumWithZeroField(rec + kSummedStart, kItemsStart - kSummedStart, kRecordSumOff - kSummedStart))) {
    return true;
  }
  // A sum taken from the start of the record, header included, is accepted as well.
  return Matches(SumWithZeroField(rec, kItemsStart, kRecordSumOff));
}

bool SetLineTypeSums(char* rec) { return LineTypeSums(rec, kLineSumsSet); }
bool CheckLineTypeSums(char* rec) { return LineTypeSums(rec, kLineSumsCheck); }
