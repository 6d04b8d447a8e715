/*
 * Converts data of variable shape whose layout must be read from the data itself: blocks of the
 * record heap, parameter records and the versioned 3D data block. Counts and offsets are brought
 * into the own order first, checked against the length at hand, and then steer the walk over
 * arrays and nested records. Heap blocks and parameter records are converted inward only, while
 * the 3D block goes both ways through one routine with a direction flag. Failure is reported as -1
 * without restoring what was already converted. The texts of Words come last, through
 * TranslateWordTexts, because they need the font number of the Word that owns them.
 */
#include "base/byte_order_heap.h"

#include <cstddef>
#include <cstring>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "base/room_edge_ref.h"
#include "base/sym2d_records.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "platform/toolbox/memory.h"

namespace {

void SwapN(char* p, int width, int count) { SwapValues(p, width, count); }

// True when count entries of size bytes at offset lie within length bytes.
bool Fits(int64_t offset, int64_t count, int64_t size, int64_t length) {
  // Computed in 64 bits, so large counts cannot wrap. Ending exactly at the length is allowed:
  // offset 24 with 5 entries of 16 bytes fits in 104. A negative count or offset fails here, so
  // callers can pass numbers from the data directly.
  return offset >= 0 && count >= 0 && offset + count * size <= length;
}

// ---- Record-heap blocks ----------------------------------------------------------------------------

// One array a block declares: entries of a size at an offset.
struct BlockArray {
  // Counted from the start of the block's payload, header included.
  int32_t offset;
  // 64 bits wide, because several kinds store n but hold n + 1 entries, and n may be the largest
  // int32.
  int64_t count;
  int32_t size;
  // Converts one entry in place; the caller does the stepping by size.
  void (*swap)(char* entry);
};

void SwapCoordEntry(char* e) { SwapN(e, 8, 2); }
void SwapLongEntry(char* e) { SwapN(e, 4, 1); }
void SwapShortEntry(char* e) { SwapN(e, 2, 1); }
void SwapShortPair(char* e) { SwapN(e, 2, 2); }
void SwapPolyArcEntry(char* e) { SwapPolyArc(e); }
void SwapBezierItem(char* e) { SwapN(e, 8, 3); }
// A RoomEdgeRef: part, wall (or a float distance) and unId; the pair of bytes after changed is
// int16 the old format kept there.
void SwapRoomDataHalf(char* h) {
  // Addressed by offsetof, so the swaps follow the struct if its fields move. Their widths are
  // written out here and must be changed by hand along with the field types.
  SwapN(h + offsetof(RoomEdgeRef, part), 2, 1);
  SwapN(h + offsetof(RoomEdgeRef, wall), 4, 1);
  SwapN(h + offsetof(RoomEdgeRef, pad10), 2, 1);
  SwapN(h + offsetof(RoomEdgeRef, unId), 4, 1);
}
// One entry is two references, arrive and leave, converted alike.
void SwapRoomDataEntry(char* e) {
  SwapRoomDataHalf(e + offsetof(RoomDataEntry, arrive));
  SwapRoomDataHalf(e + offsetof(RoomDataEntry, leave));
}
// 16 bytes: a 4-byte value, two int16, then a double.
void SwapRoofSideEntry(char* e) {
  SwapN(e, 4, 1);
  SwapN(e + 4, 2, 2);
  SwapN(e + 8, 8, 1);
}
// 32 bytes: four int16, two 4-byte values, then two doubles.
void SwapLinkEntry(char* e) {
  SwapN(e, 2, 4);
  SwapN(e + 8, 4, 2);
  SwapN(e + 16, 8, 2);
}

// Header words of each kind (0: nothing is swapped).
constexpr int kHeaderWords[13] = {0, 6, 4, 4, 8, 2, 4, 2, 4, 2, 4, 0, 2};

constexpr int32_t kGrInDoubles = 7;
constexpr int32_t kGrInText = 256;

// Works in four steps: swap the header, collect the arrays and the area it declares, check them
// against length, then convert. It returns 0 on success and -1 for an unknown kind or a block that
// contradicts its own header. The offsets in the header count from p.
int16_t SwapBlockPayload(char* p, int16_t kind, int32_t length) {
  if (kind < 0 || kind > 12) return -1;
  if (kind == 0 || kind == 11) return 0;  // free blocks and CONN blocks stay as they are
  int words = kHeaderWords[kind];
  if (length < 4 * words) return -1;
  SwapN(p, 4, words);
  // Eight words are enough for the longest header, that of kind 4; a kind with more would need a
  // larger array. The same holds for the four entries of arrays below, which kind 4 fills
  // completely.
  int32_t h[8];
  for (int i = 0; i < words; i++) h[i] = GetLongAt(p + 4 * i);

  BlockArray arrays[4];
  int n = 0;
  auto add = [&](int32_t offset, int64_t count, int32_t size, void (*swap)(char*)) {
    arrays[n++] = {offset, count, size, swap};
  };
  // Areas that are checked but not swapped here: offset and byte size.
  int32_t areaOffset = 0;
  // Taken from the header for most kinds; a negative size is refused later by Fits.
  int64_t areaSize = 0;
  bool hasArea = false;
  switch (kind) {
    case 1:  // POLY: n + 1 Coord, c + 1 contour ends, a arcs
      // The counts are tested before 1 is added, because a stored -1 would otherwise become an
      // empty array and pass. With h[0] = 4 the block holds 5 coordinates, 80 bytes.
      if (h[0] < 0 || h[2] < 0 || h[4] < 0) return -1;
      add(h[1], int64_t{h[0]} + 1, 16, SwapCoordEntry);
      add(h[3], int64_t{h[2]} + 1, 4, SwapLongEntry);
      add(h[5], h[4], 16, SwapPolyArcEntry);
      break;
    case 2:  // TEXT: s + 1 line starts; the text bytes are translated with the Word's font later
      if (h[0] < 0) return -1;
      add(h[1], int64_t{h[0]} + 1, 2, SwapShortEntry);
      areaOffset = h[3], areaSize = h[2], hasArea = true;
      break;
    case 3:  // ADDP: parameter records walked below
      areaOffset = h[1], areaSize = h[2], hasArea = true;
      if (h[0] < 0) return -1;
      break;
    case 4:  // NET_
      if (h[0] < 0 || h[2] < 0 || h[4] < 0 || h[6] < 0) return -1;
      add(h[1], int64_t{h[0]} + 1, 16, SwapCoordEntry);
      add(h[3], int64_t{h[2]} + 1, 2, SwapShortEntry);
      add(h[5], int64_t{h[4]} + 1, 2, SwapShortEntry);
      add(h[7], h[6], 4, SwapShortPair);
      break;
    case 5:  // PICT: the picture data stays as stored
    case 7:  // SYIM: converted by the symbol-image swap below
      areaOffset = h[1], areaSize = h[0], hasArea = true;
      break;
    case 6:  // BEZI
      if (h[0] < 0 || h[2] < 0) return -1;
      add(h[1], h[0], 16, SwapCoordEntry);
      add(h[3], h[2], 24, SwapBezierItem);
      break;
    case 8:  // RMDT
      if (h[0] < 0) return -1;
      add(h[1], int64_t{h[0]} + 1, 32, SwapRoomDataEntry);
      break;
    case 9:  // RSID
      if (h[0] < 0) return -1;
      add(h[1], int64_t{h[0]} + 1, 16, SwapRoofSideEntry);
      break;
    case 10:  // LINK
      if (h[0] < 0) return -1;
      add(h[1], h[0], 32, SwapLinkEntry);
      break;
    case 12:  // GRIN: seven doubles, then 256 characters
      // The size is fixed by the format, 8 * 7 + 256 = 312 bytes, so only the offset comes from
      // the header.
      areaOffset = h[1], areaSize = 8 * kGrInDoubles + kGrInText, hasArea = true;
      break;
    default:
      break;
  }
  // Everything the header declares must lie within the block before anything is touched. Empty
  // arrays touch nothing, whatever their offset.
  for (int i = 0; i < n; i++) {
    if (arrays[i].count > 0 && !Fits(arrays[i].offset, arrays[i].count, arrays[i].size, length)) return -1;
  }
  // Unlike the arrays, an empty area must still have an offset within the block.
  if (hasArea && !Fits(areaOffset, areaSize, 1, length)) return -1;

  for (int i = 0; i < n; i++) {
    char* e = p + arrays[i].offset;
    for (int64_t k = 0; k < arrays[i].count; k++, e += arrays[i].size) arrays[i].swap(e);
  }
  switch (kind) {
    case 3: {
      char* rec = p + areaOffset;
      int64_t walked = 0;
      // Ends after the declared number of records or when the area is used up, whichever comes
      // first. SwapAddParRec accepts no length under 16, so each round moves forward.
      for (int32_t done = 0; done < h[0] && walked < areaSize; done++) {
        int32_t recLen = 0;
        // The remaining bytes are passed along, so that a record cannot claim more than the area
        // has left.
        if (SwapAddParRec(rec, static_cast<int32_t>(areaSize - walked), &recLen) < 0) return -1;
        rec += recLen;
        walked += recLen;
      }
      break;
    }
    case 7:
      if (Swap2DRecords(p + areaOffset, static_cast<int32_t>(areaSize), GetSysPlatform()) < 0) return -1;
      break;
    case 12:
      SwapN(p + areaOffset, 8, kGrInDoubles);
      // The whole field of 256 characters is translated, without looking for a terminator.
      TranslateChars(p + areaOffset + 8 * kGrInDoubles, kGrInText);
      break;
    default:
      break;
  }
  return 0;
}

// ---- 3D data block ---------------------------------------------------------------------------------

struct SectConv {
  // True from the other order into the own, false for the way out.
  bool in;
  // Target of the outward text translation; not used inward.
  int16_t platform;
  // Kept in the own order. It decides entry sizes and field positions, so the entry routines and
  // the sizes passed in SwapSect must agree for each version.
  int32_t version;
};

void TranslateText(const SectConv& c, char* p, int32_t length) {
  // An empty text, or a length below zero, leaves the bytes alone.
  if (length <= 0) return;
  if (c.in)
    TranslateChars(p, length);
  else
    TranslateCharsFrom(p, length, c.platform);
}

// A zero-terminated text in an area, or a length-prefixed one.
void TranslateCText(const SectConv& c, char* p, int32_t area) {
  const void* zero = std::memchr(p, 0, static_cast<size_t>(area));
  TranslateText(c, p, zero ? static_cast<int32_t>(static_cast<const char*>(zero) - p) : area);
}

// The first byte is the length and is neither swapped nor translated. It is cut to area - 1, so a
// damaged length of 200 in a 32-byte area translates 31 characters and does not run into the next
// field.
void TranslatePText(const SectConv& c, char* p, int32_t area) {
  int32_t len = static_cast<unsigned char>(p[0]);
  if (len > area - 1) len = area - 1;
  TranslateText(c, p + 1, len);
}

// Bytes 2 to 7 hold a 4-byte value and an int16 in version 4001, and the same two widths the other
// way round later. Both forms fill 8 bytes, so the rest of the 76-byte entry is common.
void SwapEntry1(const SectConv& c, char* e) {
  SwapN(e, 2, 1);
  if (c.version == 4001) {
    SwapN(e + 2, 4, 1);
    SwapN(e + 6, 2, 1);
  } else {
    SwapN(e + 2, 2, 1);
    SwapN(e + 4, 4, 1);
  }
  SwapN(e + 8, 2, 2);
  SwapN(e + 12, 4, 6);
  SwapN(e + 36, 4, 10);
}

// Converts 24 bytes in version 4001 and 28 in the others; the sizes in SwapSect have to match.
void SwapEntry2(const SectConv& c, char* e) {
  SwapN(e, 2, 2);
  SwapN(e + 4, 4, c.version == 4001 ? 5 : 6);
}

void SwapEntry4(const SectConv&, char* e) {
  SwapN(e, 2, 2);
  SwapN(e + 4, 4, 4);
}

// Three values per entry, stored as 8 bytes each in version 4012 and as 4 bytes each before it.
void SwapEntry56(const SectConv& c, char* e) { SwapN(e, c.version == 4012 ? 8 : 4, 3); }

void SwapEntry7(const SectConv&, char* e) {
  SwapN(e, 4, 3);
  SwapN(e + 12, 2, 4);
  SwapN(e + 20, 4, 4);
}

// 60 bytes, with one more 4-byte value at 60 from version 4011 on.
void SwapEntry8(const SectConv& c, char* e) {
  SwapN(e, 2, 4);
  SwapN(e + 8, 4, 13);
  if (c.version >= 4011) SwapN(e + 60, 4, 1);
}

// A negative kind at +14 becomes 3 with +16 cleared, in the own order.
void FixEntry9(char* e) {
  // The sign can only be tested in the own order, so SwapEntry9 calls this before its swaps
  // outward and after them inward.
  if (GetShortAt(e + 14) < 0) {
    PutShortAt(e + 14, 3);
    PutLongAt(e + 16, 0);
  }
}

void SwapEntry9(const SectConv& c, char* e) {
  if (!c.in) {
    FixEntry9(e);
    TranslatePText(c, e + 20, 32);
  }
  // Bytes 12 and 13 are not converted, and the text area from 20 to 51 is handled by the
  // translation alone.
  SwapN(e, 2, 1);
  SwapN(e + 2, 2, 1);
  SwapN(e + 4, 4, 2);
  SwapN(e + 14, 2, 1);
  SwapN(e + 16, 4, 1);
  SwapN(e + 52, 2, 2);
  SwapN(e + 56, 4, 1);
  if (c.in) {
    FixEntry9(e);
    TranslatePText(c, e + 20, 32);
  }
}

void SwapEntry10(const SectConv& c, char* e) {
  TranslateCText(c, e, 32);
  SwapN(e + 32, 2, 2);
  SwapN(e + 36, 4, 2);
}

// The reference at +72 of a 100-byte entry: 0 when negative or beyond the entries of order 9.
void FixEntry11(char* e, int32_t order9Count) {
  int32_t ref = GetLongAt(e + 72);
  // The reference counts from 1 and 0 means none. With 3 entries of order 9, a 3 stays, while 4
  // and -1 become 0.
  if (ref < 0 || ref > order9Count) PutLongAt(e + 72, 0);
}

void SwapEntry11(const SectConv& c, char* e, int32_t order9Count) {
  // This version has a 36-byte entry of 18 int16 and no text, so nothing below applies to it.
  if (c.version == 4001) {
    SwapN(e, 2, 18);
    return;
  }
  TranslateCText(c, e, 32);
  // The reference at +72 exists only from version 4010 on; earlier entries end at 70, and reading
  // it there would touch the next entry.
  if (!c.in && c.version >= 4010) FixEntry11(e, order9Count);
  SwapN(e + 32, 2, 1);
  SwapN(e + 34, 2, 3);
  SwapN(e + 40, 2, 6);
  SwapN(e + 52, 2, 3);
  SwapN(e + 58, 2, 3);
  SwapN(e + 64, 2, 3);
  // Bytes from 84 up to the entry size of 100 stay as stored.
  if (c.version >= 4010) {
    SwapN(e + 70, 2, 1);
    SwapN(e + 72, 4, 1);
    SwapN(e + 76, 4, 2);
    if (c.in) FixEntry11(e, order9Count);
  }
}

// Reads a count or length that decides the walk: in the own order, before an outward swap or after
// an inward one.
int32_t WalkLong(const SectConv& c, char* p) {
  // The value is returned in the own order in both directions, and the bytes are left in the
  // target order. Reading after an outward swap would give a reversed length and send the walk
  // astray.
  if (c.in) SwapN(p, 4, 1);
  int32_t v = GetLongAt(p);
  if (!c.in) SwapN(p, 4, 1);
  return v;
}

int16_t WalkShort(const SectConv& c, char* p) {
  if (c.in) SwapN(p, 2, 1);
  int16_t v = GetShortAt(p);
  if (!c.in) SwapN(p, 2, 1);
  return v;
}

// The variable records of order 12 in [p, p + size).
bool SwapVariableRecords(const SectConv& c, char* p, int32_t size) {
  // Version 4008 has shorter records: 66 fixed bytes and 26 per item, against 80 and 32 later. The
  // item's point count is at +24 in both.
  const bool old = c.version == 4008;
  const int32_t fixed = old ? 66 : 80;
  const int32_t itemSize = old ? 26 : 32;
  int32_t pos = 0;
  while (pos < size) {
    // Makes sure the length and the count can be read before either is looked at.
    if (size - pos < fixed) return false;
    char* r = p + pos;
    // The length and count are checked in the own order before any other field is touched.
    int32_t recLen = c.in ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(GetLongAt(r)))) : GetLongAt(r);
    int16_t countRaw = GetShortAt(r + (old ? 64 : 72));
    int16_t count = c.in ? static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(countRaw))) : countRaw;
    // The length must cover at least the fixed part, which also guarantees that pos advances. The
    // product is taken in 64 bits.
    if (count < 0 || recLen < fixed + int64_t{itemSize} * count || recLen > size - pos) return false;
    // Every item and its doubles must fit the record.
    int64_t itemPos = fixed;
    // This first pass only reads. A later record with two items of 3 and 1 doubles needs 80 + (32
    // + 24) + (32 + 8) = 176 bytes; a larger recLen is accepted and the surplus left alone.
    for (int16_t i = 0; i < count; i++) {
      if (itemPos + itemSize > recLen) return false;
      int16_t nRaw = GetShortAt(r + itemPos + 24);
      int16_t nPts = c.in ? static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(nRaw))) : nRaw;
      if (nPts < 0 || itemPos + itemSize + 8 * int64_t{nPts} > recLen) return false;
      itemPos += itemSize + 8 * int64_t{nPts};
    }
    // Now convert.
    if (!c.in) {
      if (old)
        TranslatePText(c, r + 4, 32);
      else
        TranslateCText(c, r + 4, 32);
    }
    // From here on recLen and count are used from the local copies, since outward the stored ones
    // are now in the other order.
    SwapN(r, 4, 1);
    SwapN(r + 36, 2, 2);
    if (old) {
      SwapN(r + 48, 8, 2);
    } else {
      SwapN(r + 40, 4, 1);
      SwapN(r + 44, 2, 2);
      SwapN(r + 56, 8, 2);
    }
    SwapN(r + (old ? 64 : 72), 2, 1);
    itemPos = fixed;
    for (int16_t i = 0; i < count; i++) {
      char* item = r + itemPos;
      // The count is swapped here and returned in the own order, so it must not be swapped again
      // with the other fields of the item.
      int16_t nPts = WalkShort(c, item + 24);
      SwapN(item, 8, 2);
      SwapN(item + 16, 4, 2);
      SwapN(item + itemSize, 8, nPts);
      itemPos += itemSize + 8 * int64_t{nPts};
    }
    if (c.in) {
      if (old)
        TranslatePText(c, r + 4, 32);
      else
        TranslateCText(c, r + 4, 32);
    }
    // Steps by the declared length, not by the end of the last item, so spare bytes in a record
    // are passed over.
    pos += recLen;
  }
  return true;
}

// Other versions are refused outright, because the entry sizes are known only for these.
bool IsKnownSectVersion(int32_t v) { return v == 4001 || (v >= 4008 && v <= 4012); }

int16_t SwapSect(char* block, int32_t length, bool in, int16_t platform) {
  if (!block || length < 4) return -1;
  int32_t version = GetLongAt(block);
  // Only the local copy is reversed at this point; a block with an unknown version is returned
  // untouched.
  if (in) version = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(version)));
  if (!IsKnownSectVersion(version)) return -1;
  const SectConv c = {in, platform, version};
  const bool later = version >= 4008;
  const int32_t headerSize = later ? 60 : 52;
  if (length < headerSize) return -1;
  // Room for the longer header of 60 bytes.
  int32_t hdr[15];
  // The counts must be in the own order in both directions: outward they are saved before the
  // header is swapped, inward after it.
  if (!in) std::memcpy(hdr, block, static_cast<size_t>(headerSize));
  SwapN(block, 4, later ? 14 : 13);
  if (in) std::memcpy(hdr, block, static_cast<size_t>(headerSize));
  // Takes the byte offset of the header word, so count(8) reads hdr[2].
  auto count = [&](int offset) { return hdr[offset / 4]; };

  int64_t pos = headerSize;
  // The fixed-size arrays, each checked against the length before it is touched.
  auto array = [&](int32_t n, int32_t size, auto&& swap) {
    // Refuses a negative count as well as an array that runs past the block. Each array starts
    // where the one before ended, so the calls below must keep the order of the data.
    if (!Fits(pos, n, size, length)) return false;
    for (int32_t k = 0; k < n; k++) swap(block + pos + int64_t{k} * size);
    pos += int64_t{n} * size;
    return true;
  };
  // Binds the conversion settings to an entry routine, so that array can call it with the entry
  // alone.
  auto entry = [&](void (*f)(const SectConv&, char*)) { return [&c, f](char* e) { f(c, e); }; };
  if (!array(count(8), 76, entry(SwapEntry1))) return -1;
  if (!array(count(12), version == 4001 ? 24 : 28, entry(SwapEntry2))) return -1;
  if (!array(count(16), 4, [](char* e) { SwapN(e, 4, 1); })) return -1;
  if (!array(count(20), 20, entry(SwapEntry4))) return -1;
  // Three values of 8 or 4 bytes, matching SwapEntry56.
  const int32_t triple = version == 4012 ? 24 : 12;
  if (!array(count(24), triple, entry(SwapEntry56))) return -1;
  if (!array(count(28), triple, entry(SwapEntry56))) return -1;
  if (later) {
    if (!array(count(32), 36, entry(SwapEntry7))) return -1;
    if (!array(count(36), version >= 4011 ? 64 : 60, entry(SwapEntry8))) return -1;
    if (!array(count(40), 60, entry(SwapEntry9))) return -1;
    if (!array(count(44), 44, entry(SwapEntry10))) return -1;
  }
  // 36, 70 or 100 bytes, matching the three forms that SwapEntry11 converts.
  const int32_t size11 = version == 4001 ? 36 : version <= 4009 ? 70 : 100;
  // Needed to check the references of the order 11 entries; version 4001 has no order 9 array and
  // no such reference.
  const int32_t order9Count = later ? count(40) : 0;
  if (!array(count(48), size11, [&](char* e) { SwapEntry11(c, e, order9Count); })) return -1;
  if (later) {
    // This header word is a size in bytes, not a number of records; a negative one fails in Fits.
    int32_t varSize = count(52);
    if (!Fits(pos, varSize, 1, length)) return -1;
    if (!SwapVariableRecords(c, block + pos, varSize)) return -1;
    pos += varSize;
    // One chunk follows for each entry of order 9, so the same header word is used again.
    int32_t chunks = count(40);
    if (chunks < 0) return -1;
    for (int32_t k = 0; k < chunks; k++) {
      if (!Fits(pos, 4, 1, length)) return -1;
      // Only the 4-byte length is converted; the bytes of the chunk are passed over unchanged. A
      // chunk of 10 bytes moves pos on by 14.
      int32_t chunk = WalkLong(c, block + pos);
      if (chunk < 0 || !Fits(pos + 4, chunk, 1, length)) return -1;
      pos += 4 + int64_t{chunk};
    }
  }
  // Bytes left over behind the last part are accepted and stay unconverted.
  return pos <= length ? 0 : -1;
}

}  // namespace

int16_t SwapMemoBlock(tb::Handle heap, int32_t dataOffset, int16_t kind, int32_t length) {
  if (!heap || !*heap || dataOffset < 0 || length < 0) return -1;
  // The sum is formed in 64 bits, so an offset near the int32 limit cannot wrap and pass.
  if (int64_t{dataOffset} + length > tb::GetHandleSize(heap)) return -1;
  // The old state is put back at the end instead of simply unlocking, so a handle the caller had
  // locked stays locked. The lock is needed because the payload is worked on through a raw pointer
  // across calls.
  tb::SignedByte state = tb::HGetState(heap);
  tb::HLock(heap);
  int16_t result = SwapBlockPayload(*heap + dataOffset, kind, length);
  tb::HSetState(heap, state);
  return result;
}

// Converts one parameter record inward and reports its size through length, by which the caller
// steps on; it stays 0 on failure. The record's own length comes first, because it bounds
// everything after it, and must lie between 16 and bytesLeft.
int16_t SwapAddParRec(char* rec, int32_t bytesLeft, int32_t* length) {
  *length = 0;
  if (bytesLeft < 4) return -1;
  SwapN(rec, 4, 1);
  int32_t len = GetLongAt(rec);
  if (len < 16 || len > bytesLeft) return -1;
  SwapN(rec + 4, 2, 2);
  SwapN(rec + 8, 8, 1);
  // The name runs from +16 to its zero, or to the end of the record if there is none.
  const void* end = std::memchr(rec + 16, 0, static_cast<size_t>(len - 16));
  int32_t nameLen = end ? static_cast<int32_t>(static_cast<const char*>(end) - (rec + 16)) : len - 16;
  TranslateChars(rec + 16, nameLen);
  // Read after the swap of the two int16 at +4. A value of 12 means that a second text follows the
  // name.
  if (GetShortAt(rec + 4) == 12) {
    // Skips the name's terminator: a name of 5 characters ends at 21 and the second text starts at
    // 22. If the name fills the record, start lies beyond len and there is no second text.
    int32_t start = 16 + nameLen + 1;
    if (start < len) {
      const void* end2 = std::memchr(rec + start, 0, static_cast<size_t>(len - start));
      int32_t textLen = end2 ? static_cast<int32_t>(static_cast<const char*>(end2) - (rec + start)) : len - start;
      TranslateChars(rec + start, textLen);
    }
  }
  *length = len;
  return 0;
}

int16_t SwapSectRecIn(char* block, int32_t length) { return SwapSect(block, length, true, GetSysPlatform()); }

int16_t SwapSectRecOut(char* block, int32_t length, int16_t platform) {
  return SwapSect(block, length, false, platform);
}

// Must run after both the Word records and the TEXT blocks are in the own order, since it uses the
// font number of the one and the length of the other. It must run once only, because a second pass
// would translate characters that are already Windows ones.
int16_t TranslateWordTexts() {
  if (!MemoHeapHdl() || !MemoIndexHdl() || !ElemHdls()[kWordSlot]) return -1;
  const int32_t count = ElemCounts()[kWordSlot];
  // Word records are numbered from 1 up to and including count.
  for (int32_t i = 1; i <= count; i++) {
    Word word;
    // Worked on through a local copy, so no pointer into the element table is held across the
    // calls below.
    std::memcpy(&word, GetWordRec(i), sizeof word);
    // A state of zero or less, or a Word without text, is passed over and is not an error.
    if (word.head.state <= 0 || word.text == 0) continue;
    char* text = GetTextMemoStr(word.text);  // null unless a sound TEXT block
    // Stops at the first bad text; the Words before it are already translated.
    if (!text) return -1;
    TranslateFontChars(text, GetTextMemoLength(word.text), word.font);
  }
  return 0;
}
