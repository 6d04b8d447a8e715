/*
 * Converts 2D symbol and parameter data between byte orders in place, field by field. Each routine
 * sets a Swapper over the whole block, converts the header while keeping its counts and offsets,
 * then uses these to walk the records. A field must be visited once in a pass, since a second swap
 * would undo the first. ConvertOldLibSect picks the routine for the older layouts, while
 * ConvertParamSect adds the current parameter list, which it converts on a copy. The 3D data go to
 * the record heap's own swappers.
 */
#include "library/lib_part_swap.h"

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/byte_order_heap.h"
#include "base/code_pages.h"
#include "base/memory_blocks.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"

namespace {

// In-place conversion of one block of data in one direction, every access bounded by the data.
class Swapper {
 public:
  // The direction matters to Get16 and Get32, which must read a value in the program's order, and
  // to the text translation. The plain swaps work the same both ways.
  Swapper(char* data, int32_t size, int16_t targetWord)
      : d_(data), size_(size), toOwn_(targetWord == kLibOwnOrder), target_(targetWord) {}

  // Offsets and lengths are 64-bit here, so that sums of 32-bit values from the data cannot
  // overflow. With a size of 100, four bytes at 98 are refused because 102 is past the end.
  bool Fits(int64_t off, int64_t n) const { return off >= 0 && n >= 0 && off + n <= size_; }

  // A number that does not fit whole is left alone without an error; the numeric helpers below
  // share this rule.
  void I16(int64_t off) {
    if (Fits(off, 2)) SwapShort(d_ + off);
  }
  void I32(int64_t off) {
    if (Fits(off, 4)) SwapLong(d_ + off);
  }
  void F32(int64_t off) { I32(off); }
  void F64(int64_t off) {
    if (Fits(off, 8)) SwapDouble(d_ + off);
  }
  void Pt(int64_t off) {
    F32(off);
    F32(off + 4);
  }
  void Box(int64_t off) {
    for (int i = 0; i < 4; ++i) F32(off + 4 * i);
  }
  // Stops at the first element outside the data, so a huge count costs no more steps than the
  // block has elements.
  void I16s(int64_t off, int64_t n) {
    for (int64_t i = 0; i < n && Fits(off + 2 * i, 2); ++i) I16(off + 2 * i);
  }
  void Pts(int64_t off, int64_t n) {
    for (int64_t i = 0; i < n && Fits(off + 8 * i, 8); ++i) Pt(off + 8 * i);
  }
  // Clears the field instead of converting it.
  void Zero16(int64_t off) {
    if (Fits(off, 2)) std::memset(d_ + off, 0, 2);
  }
  void Text(int64_t off, int64_t n) {
    if (n <= 0 || off < 0 || off >= size_) return;
    // A text is cut at the end of the data, not refused as a number is: 12 characters at 95 in a
    // block of 100 become 5.
    if (off + n > size_) n = size_ - off;
    TranslateCharsFrom(d_ + off, static_cast<int32_t>(n), target_);
  }
  // A zero-terminated text inside room bytes.
  void CText(int64_t off, int64_t room) {
    if (off < 0 || off >= size_) return;
    if (off + room > size_) room = size_ - off;
    const auto n = static_cast<int64_t>(strnlen(d_ + off, static_cast<size_t>(room)));
    Text(off, n);
  }
  // A length-prefixed text of at most max characters.
  void PText(int64_t off, int max) {
    if (!Fits(off, 1)) return;
    int n = static_cast<uint8_t>(d_[off]);
    if (n > max) n = max;
    Text(off + 1, n);
  }
  // A count or length read in the program's order and converted: -1 when outside the data.
  int32_t Get32(int64_t off) {
    if (!Fits(off, 4)) return -1;
    int32_t v = 0;
    // Towards the program's order the field is swapped and then read; the other way it is read and
    // then swapped. Either way it ends up converted, so a caller must not pass the same offset to
    // I32 as well.
    if (toOwn_) SwapLong(d_ + off);
    std::memcpy(&v, d_ + off, 4);
    if (!toOwn_) SwapLong(d_ + off);
    return v;
  }
  // The value keeps its sign, so a stored -1 looks the same as a field outside the data. Callers
  // take any negative count as nothing to convert.
  int32_t Get16(int64_t off) {
    if (!Fits(off, 2)) return -1;
    int16_t v = 0;
    if (toOwn_) SwapShort(d_ + off);
    std::memcpy(&v, d_ + off, 2);
    if (!toOwn_) SwapShort(d_ + off);
    return v;
  }
  uint8_t Byte(int64_t off) const { return Fits(off, 1) ? static_cast<uint8_t>(d_[off]) : 0; }
  int32_t Size() const { return size_; }
  void Put16(int64_t off, int16_t v) {
    if (Fits(off, 2)) std::memcpy(d_ + off, &v, 2);
  }

 private:
  char* d_;
  int32_t size_;
  bool toOwn_;
  int16_t target_;
};

// Old 2D text records (list 5): count records chained by their length.
void OldTextRecords(Swapper& s, int64_t at, int32_t count, int16_t version) {
  for (int32_t k = 0; k < count && s.Fits(at, 4); ++k) {
    const int32_t length = s.Get32(at);
    const int64_t r = at;
    int64_t nAt = 0, textLenAt = 0, textAt = 0;
    // The three layouts hold similar fields at different offsets. Each branch converts the fixed
    // fields and notes where the count, the text length and the text lie; those two numbers are
    // left for the shared code below, which needs their values.
    if (version == 5) {
      s.I16s(r + 6, 4);
      s.Pt(r + 14);
      for (int i = 0; i < 6; ++i) s.F32(r + 22 + 4 * i);
      s.I16(r + 48);
      s.I16(r + 50);
      nAt = 52;
      textLenAt = 54;
      s.I32(r + 58);
      textAt = 62;
    } else if (version == 7) {
      s.I16(r + 6);
      s.I16(r + 12);
      s.Pt(r + 14);
      for (int i = 0; i < 6; ++i) s.F32(r + 22 + 4 * i);
      s.I16(r + 48);
      s.I16(r + 50);
      nAt = 52;
      s.I32(r + 54);
      textLenAt = 62;
      s.I32(r + 66);
      textAt = 70;
    } else {
      s.I16(r + 6);
      s.I32(r + 8);
      s.Pt(r + 12);
      for (int i = 0; i < 6; ++i) s.F32(r + 20 + 4 * i);
      s.I16(r + 46);
      s.I16(r + 48);
      nAt = 50;
      s.I32(r + 52);
      textLenAt = 64;
      s.I32(r + 68);
      textAt = 72;
    }
    const int32_t n = s.Get16(r + nAt);
    const int32_t textLen = s.Get32(r + textLenAt);
    if (textLen > 0) {
      s.Text(r + textAt, textLen);
      // The n + 1 shorts follow the text directly, with no padding. In version 5, a text of 10
      // characters starts at 62, so with n = 2 the shorts are at 72, 74 and 76.
      if (n >= 0) s.I16s(r + textAt + textLen, static_cast<int64_t>(n) + 1);
    }
    // Without a positive length the walk would stay on this record and swap its fields back.
    if (length < 1) return;
    at += length;
  }
}

// Old 2D polygon records (list 6): count records chained by their length.
void OldPolyRecords(Swapper& s, int64_t at, int32_t count, int16_t version) {
  for (int32_t k = 0; k < count && s.Fits(at, 4); ++k) {
    const int32_t length = s.Get32(at);
    const int64_t r = at;
    int32_t n = 0, m = 0, a = 0;
    int64_t pointsAt = 0;
    // As with the text records, each branch converts the fixed part and keeps n, m and a, which
    // place the two lists at the record's end.
    if (version == 5 || version == 7) {
      s.I16(r + 6);
      s.I32(r + 8);
      n = s.Get16(r + 16);
      m = s.Get16(r + 18);
      s.Zero16(r + 20);
      s.F32(r + 22);
      s.Pt(r + 32);
      s.F32(r + 40);
      s.Text(r + 44, 8);
      if (version == 5) {
        a = s.Get32(r + 56);
        s.I32(r + 60);
        s.I32(r + 64);
        pointsAt = 68;
      } else {
        s.I16(r + 52);
        a = s.Get32(r + 58);
        s.I32(r + 62);
        s.I32(r + 66);
        pointsAt = 70;
      }
    } else {
      s.I16(r + 6);
      s.I32(r + 8);
      s.Text(r + 12, 12);
      s.Box(r + 24);
      s.I32(r + 40);
      n = s.Get16(r + 48);
      m = s.Get16(r + 50);
      s.Zero16(r + 52);
      s.I16(r + 54);
      s.F32(r + 56);
      s.I32(r + 68);
      s.Pt(r + 72);
      s.F32(r + 80);
      a = s.Get32(r + 104);
      s.I32(r + 108);
      s.I32(r + 112);
      pointsAt = 116;
    }
    if (n >= 0) s.Pts(r + pointsAt, static_cast<int64_t>(n) + 1);
    // The offset a counts from the first point, not from the record. In version 9, n = 3 gives
    // four points at 116 to 147; with a = 32 and m = 1, two shorts follow at 148 and 150.
    if (m >= 0 && a >= 0) s.I16s(r + pointsAt + a, static_cast<int64_t>(m) + 1);
    if (length < 1) return;
    at += length;
  }
}

// The current parameter list (version 14) in data, converted towards targetWord. -1 as soon as
// something does not fit: the caller converts a copy.
int16_t SwapPARDv14(char* data, int32_t size, int16_t targetWord) {
  // The version is a single byte, so it can be tested before anything is converted, once the size
  // is known to cover the header.
  if (data == nullptr || size < kParListHeaderSize || static_cast<uint8_t>(data[2]) != 14) return -1;
  Swapper s(data, size, targetWord);
  // The order word is written, not swapped, so that the block states the order it is converted to.
  s.Put16(0, targetWord);
  s.I16(4);                                      // option bits
  for (int i = 0; i < 4; ++i) s.F32(8 + 4 * i);  // nominal sizes
  s.I32(24);                                     // symbol layers
  s.F32(28);
  s.I16(32);
  const int32_t count = s.Get16(34);
  const int32_t recordLength = s.Get32(36);
  const int32_t descLength = s.Get32(40);
  const int32_t descOffset = s.Get32(44);
  const int32_t textLength = s.Get32(48);
  const int32_t textOffset = s.Get32(52);
  // Tested in 64 bits before the walk: even with records of the minimum size, the count must fit
  // the data.
  if (count < 0 || static_cast<int64_t>(count) * kParRecordMin + kParListHeaderSize > size) return -1;
  if (recordLength < 0 || static_cast<int64_t>(recordLength) + kParListHeaderSize > size) return -1;
  const int64_t end = static_cast<int64_t>(kParListHeaderSize) + recordLength;
  int64_t at = kParListHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    // The minimum record must fit before its length is read, and the length is then held against
    // the same end, so no record reaches into what follows the record area.
    if (at + kParRecordMin > end) return -1;
    const int32_t length = s.Get32(at);
    if (length < kParRecordMin || at + length > end) return -1;
    const int32_t type = s.Get16(at + 4);
    s.I16(at + 6);
    s.F64(at + 8);
    const int64_t room = length - 16;
    const auto nameLength = static_cast<int64_t>(strnlen(data + at + 16, static_cast<size_t>(room)));
    s.Text(at + 16, nameLength);
    // In a text parameter a second string follows the name's terminator. For a record of 40 bytes
    // the room is 24; a name of 4 characters puts the second string at 21 from the record's start,
    // with 19 bytes left for it.
    if (type == kParTypeText && nameLength + 1 < room) s.CText(at + 16 + nameLength + 1, room - nameLength - 1);
    at += length;
  }
  // The descriptions and the value texts: zero-terminated strings, translated where they lie inside
  // the data; a block outside it is dropped from the header (zeros read the same in either order).
  auto inside = [size](int32_t offset, int32_t length) {
    // An offset inside the header is refused too, since translating characters there would spoil
    // numbers that are already converted.
    return offset >= kParListHeaderSize && length >= 0 && static_cast<int64_t>(offset) + length <= size;
  };
  if (inside(descOffset, descLength)) {
    s.Text(descOffset, descLength);
  } else {
    // The eight bytes are the length at 40 and the offset at 44; the value texts have the same
    // pair at 48 and 52.
    std::memset(data + 40, 0, 8);
  }
  if (inside(textOffset, textLength)) {
    s.Text(textOffset, textLength);
  } else {
    std::memset(data + 48, 0, 8);
  }
  return 0;
}

}  // namespace

int16_t Swap2DDRv5to9(char* data, int32_t size, int16_t version, int16_t targetWord) {
  const bool v9 = version == 9;
  if (data == nullptr || (version != 5 && version != 7 && !v9)) return -1;
  // Version 9 has six int32 counts, the box at 24 and five int32 offsets from 40, which makes 60
  // bytes. Versions 5 and 7 have int16 counts, the box at 12 and the offsets from 28, which makes
  // 48.
  const int32_t headerSize = v9 ? 60 : 48;
  if (size < headerSize) return -1;
  Swapper s(data, size, targetWord);
  int32_t counts[6];
  for (int i = 0; i < 6; ++i) counts[i] = v9 ? s.Get32(4 * i) : s.Get16(2 * i);
  s.Box(v9 ? 24 : 12);
  int32_t offsets[6] = {0};
  for (int i = 1; i < 6; ++i) offsets[i] = s.Get32((v9 ? 40 : 28) + 4 * (i - 1));
  // The first list has no stored offset because it follows the header. The other offsets count
  // from the header's end: in version 9, two records of 48 bytes in list 1 put a list with offset
  // 96 at byte 156.
  auto listAt = [&](int i) -> int64_t { return static_cast<int64_t>(headerSize) + (i == 0 ? 0 : offsets[i]); };
  // List 1.
  const int32_t rec1 = version == 5 ? 28 : version == 7 ? 30 : 48;
  // A whole record must fit before any of its fields is touched; the first one that does not ends
  // the list. A negative count gives no pass at all.
  for (int32_t k = 0; k < counts[0] && s.Fits(listAt(0) + static_cast<int64_t>(k) * rec1, rec1); ++k) {
    const int64_t r = listAt(0) + static_cast<int64_t>(k) * rec1;
    if (v9) {
      s.I16(r + 2);
      s.I32(r + 4);
      s.Text(r + 8, 12);
      s.I32(r + 20);
      s.Pt(r + 24);
      s.Pt(r + 32);
    } else {
      s.Pt(r + 2);
      s.Pt(r + 10);
      s.I16(r + 18);
      s.Text(r + 20, 8);
      if (version == 7) s.I16(r + 28);
    }
  }
  // List 2 (versions 5 and 7; version 9's is passed over).
  if (!v9) {
    const int32_t rec2 = version == 5 ? 24 : 32;
    for (int32_t k = 0; k < counts[1] && s.Fits(listAt(1) + static_cast<int64_t>(k) * rec2, rec2); ++k) {
      const int64_t r = listAt(1) + static_cast<int64_t>(k) * rec2;
      s.Pt(r + 2);
      s.F32(r + 10);
      s.I16(r + 14);
      s.Text(r + 16, 8);
    }
  }
  // List 3.
  const int32_t rec3 = version == 5 ? 36 : version == 7 ? 38 : 80;
  for (int32_t k = 0; k < counts[2] && s.Fits(listAt(2) + static_cast<int64_t>(k) * rec3, rec3); ++k) {
    const int64_t r = listAt(2) + static_cast<int64_t>(k) * rec3;
    if (v9) {
      s.I16(r + 2);
      s.I32(r + 4);
      s.Text(r + 8, 12);
      s.I32(r + 20);
      s.Pt(r + 24);
      for (int i = 0; i < 5; ++i) s.F32(r + 32 + 4 * i);
      s.Pt(r + 52);
      s.Pt(r + 60);
    } else {
      s.Pt(r + 2);
      s.Pt(r + 10);
      s.Pt(r + 18);
      s.I16(r + 26);
      s.Text(r + 28, 8);
      if (version == 7) s.I16(r + 36);
    }
  }
  // List 4: points.
  if (counts[3] > 0) s.Pts(listAt(3), counts[3]);
  // Lists 5 and 6.
  if (counts[4] > 0) OldTextRecords(s, listAt(4), counts[4], version);
  // Records of these two lists vary in size, so they are walked by their stored lengths and not by
  // a fixed stride.
  if (counts[5] > 0) OldPolyRecords(s, listAt(5), counts[5], version);
  // A list that ran into the end of the data still gives 0; -1 is kept for nil data, another
  // version or a block shorter than its header.
  return 0;
}

// Walks one chain of typed records from byte 0, each with an int32 length and a kind byte at 4.
// The chain has no count: it ends at a record of kind 0 or where the data end.
int16_t Swap2DDRv11(char* data, int32_t size, int16_t targetWord) {
  if (data == nullptr || size < 76) return -1;
  Swapper s(data, size, targetWord);
  int64_t at = 0;
  while (s.Fits(at, 5)) {
    const int32_t length = s.Get32(at);
    // A length below 1 cannot lead to a next record. The records before it are already converted
    // when -1 is returned.
    if (length < 1) return -1;
    const int64_t r = at;
    const uint8_t kind = s.Byte(r + 4);
    switch (kind) {
      case 0: return 0;
      case 1:
        s.Box(r + 8);
        for (int i = 0; i < 12; ++i) s.I32(r + 24 + 4 * i);
        break;
      case 2:
        s.I16(r + 6);
        s.Pt(r + 8);
        break;
      case 3:
        s.Pt(r + 8);
        s.Pt(r + 16);
        s.I16(r + 24);
        break;
      case 4:
        s.Pt(r + 8);
        for (int i = 0; i < 5; ++i) s.F32(r + 16 + 4 * i);
        s.Pt(r + 36);
        s.Pt(r + 44);
        s.I16(r + 54);
        break;
      case 5: {
        s.I16(r + 6);
        s.Pt(r + 8);
        for (int i = 0; i < 6; ++i) s.F32(r + 16 + 4 * i);
        s.I16(r + 42);
        s.I16(r + 44);
        // The counts and offsets are converted and kept here, before the variable parts they
        // describe. Unlike in the older text records, both offsets count from the record's start.
        const int32_t n = s.Get16(r + 46);
        const int32_t textLen = s.Get32(r + 48);
        const int32_t textAt = s.Get32(r + 52);
        s.I32(r + 56);
        const int32_t b = s.Get32(r + 60);
        // The text and the list lie inside the record.
        if (textLen > 0 && textAt >= 0 && static_cast<int64_t>(textAt) + textLen <= length) s.Text(r + textAt, textLen);
        if (n >= 0 && b >= 0 && b < length) {
          // The list is limited to what the record holds, so that it cannot swap fields of the
          // next one. With a length of 80, b = 70 and n = 7, there is room for 5 shorts, not 8.
          const int64_t room = (length - b) / 2;
          s.I16s(r + b, n + 1 < room ? n + 1 : room);
        }
        break;
      }
      case 6: {
        const int32_t n = s.Get16(r + 10);
        const int32_t m = s.Get16(r + 12);
        s.Zero16(r + 14);
        s.Pt(r + 16);
        s.F32(r + 24);
        // All six are converted, but just the second and the fourth are used, as the offsets of
        // the points and of the shorts within the record.
        int32_t ints[6];
        for (int i = 0; i < 6; ++i) ints[i] = s.Get32(r + 28 + 4 * i);
        s.I16(r + 52);
        const int32_t pointsAt = ints[1], listAt = ints[3];
        if (n >= 0 && pointsAt >= 0 && pointsAt < length) {
          // A point takes 8 bytes: with a length of 100 and points at 56, the room is 5, so n = 3
          // converts its four points in full.
          const int64_t room = (length - pointsAt) / 8;
          s.Pts(r + pointsAt, n + 1 < room ? n + 1 : room);
        }
        if (m >= 0 && listAt >= 0 && listAt < length) {
          const int64_t room = (length - listAt) / 2;
          s.I16s(r + listAt, m + 1 < room ? m + 1 : room);
        }
        break;
      }
      // Another kind has its length converted and its body left as it is, and the walk goes on.
      default: break;
    }
    at += length;
  }
  return 0;
}

// The header is an int16 count and five floats, 24 bytes in all. A record of 38 bytes has a length
// byte at 2, up to 31 characters after it and a float at 34.
int16_t SwapPARDv5to9(char* data, int32_t size, int16_t targetWord) {
  if (data == nullptr || size < 24) return -1;
  Swapper s(data, size, targetWord);
  const int32_t n = s.Get16(0);
  for (int i = 0; i < 5; ++i) s.F32(4 + 4 * i);
  // All the records must fit, or none is converted: 100 bytes leave 76 after the header, enough
  // for two records, so a count of 3 gives -1. The header fields are already converted by then.
  if (n < 0 || static_cast<int64_t>(n) * 38 > size - 24) return -1;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t r = 24 + static_cast<int64_t>(k) * 38;
    s.PText(r + 2, 31);
    s.F32(r + 34);
  }
  return 0;
}

// Works like SwapPARDv5to9 with a header of 32 bytes and records of 44, whose names are
// zero-terminated within 32 bytes.
int16_t SwapPARDv11(char* data, int32_t size, int16_t targetWord) {
  if (data == nullptr || size < 32) return -1;
  Swapper s(data, size, targetWord);
  const int32_t n = s.Get16(0);
  for (int i = 0; i < 5; ++i) s.F32(4 + 4 * i);
  if (n < 0 || static_cast<int64_t>(n) * 44 > size - 32) return -1;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t r = 32 + static_cast<int64_t>(k) * 44;
    s.CText(r + 4, 32);
    s.F32(r + 36);
  }
  return 0;
}

// Here the header takes 64 bytes and a record 48, with a name of up to 36 bytes and a double as
// its value. The header may also point to a block of further values, which is converted last.
int16_t SwapPARDv12(char* data, int32_t size, int16_t targetWord) {
  if (data == nullptr || size < 64) return -1;
  Swapper s(data, size, targetWord);
  const int32_t n = s.Get16(0);
  s.F32(4);
  s.F32(8);
  s.F32(12);
  int32_t blockAt = s.Get32(16);
  int32_t blockLen = s.Get32(20);
  s.I16(24);
  s.F32(28);
  s.I32(32);
  s.I32(36);
  if (n < 0 || static_cast<int64_t>(n) * 48 > size - 64) return -1;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t r = 64 + static_cast<int64_t>(k) * 48;
    s.CText(r + 4, 36);
    s.F64(r + 40);
  }
  if (blockAt == 0 && blockLen == 0) return 0;
  // The block: i16 n, then n i16 and n f64; one that does not lie inside the data, or is shorter than
  // its count asks, is dropped.
  int32_t items = -1;
  // The count is read only when the block lies inside the data and has the two bytes for it;
  // otherwise items stays -1 and the block is dropped below.
  if (blockAt >= 0 && blockLen >= 2 && static_cast<int64_t>(blockAt) + blockLen <= size) items = s.Get16(blockAt);
  // An item takes 2 + 8 bytes and the count 2, so three items need a block of at least 32 bytes.
  if (items < 0 || blockLen < static_cast<int64_t>(items) * 10 + 2) {
    std::memset(data + 16, 0, 8);  // offset and length 0, the same in either order
    return 0;
  }
  const int32_t shown = items < 52 ? items : 52;
  s.I16s(blockAt + 2, shown);
  // The doubles start behind all the shorts, so their place comes from items and not from shown:
  // with 60 items they begin 122 bytes into the block.
  for (int32_t i = 0; i < shown; ++i) s.F64(blockAt + 2 + 2 * static_cast<int64_t>(items) + 8 * i);
  return 0;
}

// Chooses the routine by tag and version. A tag or version without a routine gives -1 with the
// data untouched.
int16_t ConvertOldLibSect(uint32_t tag, char* data, int32_t size, int16_t headerVersion, int16_t targetWord) {
  if (data == nullptr) return -1;
  if (tag == kSect2DDR) {
    if (headerVersion == 5 || headerVersion == 7 || headerVersion == 9) {
      return Swap2DDRv5to9(data, size, headerVersion, targetWord);
    }
    // A single byte reads the same in either order, so it can be used before conversion. Data too
    // short to hold it count as version 0 and are refused.
    const uint8_t own = size > 5 ? static_cast<uint8_t>(data[5]) : 0;
    if (own == 11 || own == 12) return Swap2DDRv11(data, size, targetWord);
    return -1;
  }
  if (tag == kSectPARD) {
    if (headerVersion == 5 || headerVersion == 7 || headerVersion == 9) return SwapPARDv5to9(data, size, targetWord);
    if (headerVersion == 11) return SwapPARDv11(data, size, targetWord);
    if (headerVersion == 12 || headerVersion == 13) return SwapPARDv12(data, size, targetWord);
  }
  return -1;
}

int16_t ConvertParamSect(tb::Handle pard, int16_t headerVersion, int16_t targetWord) {
  if (pard == nullptr || *pard == nullptr) return -1;
  const int32_t size = GetHdlSize(pard);
  if (headerVersion > 13) {
    // SwapPARDv14 can fail halfway through the records, so the handle's bytes are replaced only
    // after it succeeds. The length does not change, so the handle keeps its size.
    std::vector<char> copy(*pard, *pard + size);
    if (SwapPARDv14(copy.data(), size, targetWord) != 0) return -1;
    std::memcpy(*pard, copy.data(), copy.size());
    return 0;
  }
  // The older layouts are converted directly in the handle, so a -1 from here can leave some
  // fields converted.
  return ConvertOldLibSect(kSectPARD, *pard, size, headerVersion, targetWord);
}

int16_t Convert3DBinary(tb::Handle data, int16_t targetWord) {
  if (data == nullptr || *data == nullptr) return -1;
  // The swappers work through a plain pointer into the block, so it must not move meanwhile.
  // Restoring the saved state, instead of just unlocking, keeps a lock that the caller had set.
  const tb::SignedByte state = LockHdlState(data);
  const int16_t result = targetWord == kLibOwnOrder ? SwapSectRecIn(*data, GetHdlSize(data))
                                                    : SwapSectRecOut(*data, GetHdlSize(data), targetWord);
  RestoreHdlState(data, state);
  return result;
}
