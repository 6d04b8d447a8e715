/*
 * Converts blocks of attribute records from the other byte order to the machine's own, in place,
 * along with the character set of their texts. SwapAttrRecs handles the current layouts and
 * SwapOldAttrRecs the older ones, which keep their old layout and get no checksum. Both pick a
 * fixed-length or variable-length walker, which reads each record's length before swapping, then
 * converts the head and hands the rest to the routine for that kind. Counts steer the walk, so
 * each is either read through a swapping reader or read after its field was swapped. An error
 * return leaves the records before it already converted, so the same block cannot be passed in
 * again.
 */
#include "attributes/attr_swap.h"

#include <cstring>

#include "attributes/attr_layouts.h"
#include "base/byte_order.h"
#include "base/code_pages.h"

namespace {

// Reads through memcpy because records and their parts may stand at unaligned offsets, such as the
// 46-byte old cities. The bytes in the record stay as stored, so a length can be checked before
// the record is altered.
int32_t SwappedLong(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(__builtin_bswap32(v));
}
int16_t SwappedShort(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return static_cast<int16_t>(static_cast<uint16_t>((v >> 8) | (v << 8)));
}
int16_t Short(const char* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// A count of zero or less swaps nothing here and in the two helpers below, so callers may pass an
// empty array's count unchecked.
void SwapShorts(char* p, int n) {
  for (int i = 0; i < n; ++i) SwapShort(p + 2 * i);
}
void SwapLongs(char* p, int n) {
  for (int i = 0; i < n; ++i) SwapLong(p + 4 * i);
}
void SwapDoubles(char* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) SwapDouble(p + 8 * i);
}

// A zero-terminated text inside [p, p + room): translated up to its terminator; the length of the
// text with its terminator, or room when it has none.
int32_t TranslateText(char* p, int32_t room) {
  // Room is 0 when an entry ends right after its fixed fields, or when a preceding text used all
  // of it. For "Oak" in 32 bytes the result is 4, the offset at which a following text begins.
  if (room <= 0) return 0;
  const int32_t n = static_cast<int32_t>(strnlen(p, static_cast<size_t>(room)));
  TranslateChars(p, n);
  return n < room ? n + 1 : room;
}

void SwapHead(char* rec) {
  SwapLong(rec);
  TranslateChars(rec + offsetof(AttrRecHeader, name), 32);
  SwapShort(rec + offsetof(AttrRecHeader, index));
  SwapUShort(rec + offsetof(AttrRecHeader, flags));
  // The time goes to ConvMacTime exactly as stored, without a swap beforehand, unlike the other
  // numbers of the head.
  uint32_t t;
  std::memcpy(&t, rec + offsetof(AttrRecHeader, modTime), 4);
  t = ConvMacTime(t);
  std::memcpy(rec + offsetof(AttrRecHeader, modTime), &t, 4);
  SwapUShort(rec + offsetof(AttrRecHeader, checkSum));
  SwapShort(rec + offsetof(AttrRecHeader, version));
}

// Must come last for a record: the sum is calculated over the converted bytes, so any later change
// to the record would make it stale. It replaces the stored sum that SwapHead merely swapped.
void StoreChecksum(char* rec) {
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, 2);
}

// ---- fixed-length kinds: the fields after the head ----

void SwapPenBody(char* r) {
  SwapFloat(r + offsetof(PenRec, width));
  Swap3Shorts(r + offsetof(PenRec, rgb));
  SwapShorts(r + offsetof(PenRec, carousel), 3);
}

void SwapMaterialBody(char* r) {
  SwapShorts(r + offsetof(MaterialRec, mtype), 4);       // mtype, surfaceRGB
  SwapShorts(r + offsetof(MaterialRec, ambientPc), 6);   // ambientPc .. transpAtt
  SwapShorts(r + offsetof(MaterialRec, specularRGB), 8); // specularRGB, emissionRGB, emissionAtt, ifill
  TranslateChars(r + offsetof(MaterialRec, texName), 32);
  SwapShorts(r + offsetof(MaterialRec, texStatus), 2);
  SwapDoubles(r + offsetof(MaterialRec, xSize), 3);
  SwapLongs(r + offsetof(MaterialRec, reserved1), 2);
}

void SwapCityBody(char* r) { SwapShorts(r + offsetof(CityRec, latitude), 4); }

void SwapDimStdBody(char* r) {
  for (int e = 0; e < kDimStdEntries; ++e) SwapShorts(r + offsetof(DimStdRec, entries) + 12 * e, 4);
  SwapShorts(r + offsetof(DimStdRec, angleFormat), 4);
  SwapLongs(r + offsetof(DimStdRec, reserved2), 2);
}

// ---- variable-length kinds: fixed part and repeated part; false when the record is malformed ----

bool SwapLineTypeBody(char* r, int32_t length) {
  SwapDoubles(r + offsetof(LineTypeRec, defineScale), 3);
  SwapShorts(r + offsetof(LineTypeRec, lineType), 2);
  SwapLongs(r + offsetof(LineTypeRec, longOffs), kLineItemTypes + 1 + 3);  // offsets, sum, reserved
  SwapShorts(r + offsetof(LineTypeRec, reserved2), 2);
  const int16_t count = Short(r + offsetof(LineTypeRec, numberOfLItems));
  int32_t off = sizeof(LineTypeRec);
  // A negative count runs no pass and is accepted as a line type without items.
  for (int16_t k = 0; k < count; ++k) {
    if (length - off < static_cast<int32_t>(sizeof(LineItem))) return false;
    // Type and parameter count are read in stored order, so an item is checked in full before any
    // of its bytes change. With 3 parameters the item takes 8 + 8 * 3 = 32 bytes, which must fit
    // in what is left of the record.
    const int16_t type = SwappedShort(r + off + 4);
    const int16_t params = SwappedShort(r + off + 6);
    if (LineItemSize(type) == 0 || params < 1) return false;
    const int32_t itemLen = 8 + 8 * static_cast<int32_t>(params);
    if (itemLen > length - off) return false;
    SwapLong(r + off);
    SwapShorts(r + off + 4, 2);
    SwapDoubles(r + off + 8, params);
    off += itemLen;
  }
  // Needs the items in native order, so it follows the loop, and it changes the record, so it
  // precedes the caller's StoreChecksum.
  SetLineTypeSums(r);
  return true;
}

// The line count sits in the fixed part and is read after that part is swapped, while each line's
// part count is read in stored order, because it decides whether the line fits before the line is
// touched. A line without parts is valid and takes just its HatchLine head.
bool SwapFillBody(char* r, int32_t length) {
  SwapDoubles(r + offsetof(FillRec, hSpac), 2);
  SwapShorts(r + offsetof(FillRec, hLineNumb), 2);
  SwapLong(r + offsetof(FillRec, reserved2));
  const int16_t lines = Short(r + offsetof(FillRec, hLineNumb));
  if (lines < 0) return false;
  int32_t off = sizeof(FillRec);
  for (int16_t k = 0; k < lines; ++k) {
    if (length - off < static_cast<int32_t>(sizeof(HatchLine))) return false;
    const int16_t parts = SwappedShort(r + off + offsetof(HatchLine, lPartNumb));
    if (parts < 0) return false;
    const int32_t lineLen = static_cast<int32_t>(sizeof(HatchLine)) + 8 * static_cast<int32_t>(parts);
    if (lineLen > length - off) return false;
    SwapDoubles(r + off, 2);
    Swap2Floats(r + off + offsetof(HatchLine, lOffsetX));
    SwapShorts(r + off + offsetof(HatchLine, lPartNumb), 2);
    SwapLong(r + off + offsetof(HatchLine, reserved2));
    SwapDoubles(r + off + sizeof(HatchLine), parts);
    off += lineLen;
  }
  return true;
}

bool SwapCompositeBody(char* r, int32_t length) {
  SwapFloat(r + offsetof(CompositeRec, totalThick));
  SwapShorts(r + offsetof(CompositeRec, nVariation), 2);
  const int16_t variations = Short(r + offsetof(CompositeRec, nVariation));
  if (variations < 0) return false;
  int32_t total = sizeof(CompositeRec);
  for (int16_t v = 0; v < variations; ++v) {
    const int32_t at = static_cast<int32_t>(sizeof(CompositeRec)) + static_cast<int32_t>(sizeof(CompVariation)) * v;
    if (length - at < 8) return false;
    const int16_t skins = SwappedShort(r + at + offsetof(CompVariation, nSkins));
    // The running total is the stored rule; the variation's own used slots must also lie inside
    // the record, since variations stand 136 bytes apart whatever their skin counts.
    if (skins < 0 || skins > kMaxSkins) return false;
    // Say two variations have 3 and 2 skins: the running total adds 56 + 40 = 96 bytes, but the
    // second starts 136 bytes in and its used slots end at 136 + 40 = 176. The second test is what
    // keeps the slot loop inside the record. Slots past the skin count keep their stored bytes.
    total += 8 + 16 * skins;
    if (total > length || at + 8 + 16 * skins > length) return false;
    SwapShorts(r + at, 2);
    for (int16_t s = 0; s < skins; ++s) {
      char* slot = r + at + offsetof(CompVariation, skins) + 16 * s;
      SwapShorts(slot, 4);
      SwapFloat(slot + offsetof(SkinSlot, fillThick));
      SwapLong(slot + offsetof(SkinSlot, reserved));
    }
  }
  return true;
}

bool SwapLayerCombBody(char* r, int32_t length) {
  SwapShorts(r + offsetof(LayerCombRec, lNumb), 2);
  SwapLong(r + offsetof(LayerCombRec, reserved2));
  const int16_t n = Short(r + offsetof(LayerCombRec, lNumb));
  // The whole table is checked once before the loop, at 8 bytes an entry: 3 entries need 24 bytes
  // after the fixed part.
  if (n < 0 || static_cast<int32_t>(sizeof(LayerCombRec)) + 8 * static_cast<int32_t>(n) > length) return false;
  for (int16_t e = 0; e < n; ++e) {
    char* entry = r + sizeof(LayerCombRec) + 8 * e;
    SwapShorts(entry, 2);
    SwapLong(entry + 4);
  }
  return true;
}

bool SwapRoomCatBody(char* r, int32_t length) {
  TranslateChars(r + offsetof(RoomCatRec, catCode), 16);
  TranslateChars(r + offsetof(RoomCatRec, stampName), 32);
  Swap3Shorts(r + offsetof(RoomCatRec, rgb));
  SwapShort(r + offsetof(RoomCatRec, reserved));
  int32_t off = sizeof(RoomCatRec);
  // The parameter entries have no count; their own lengths chain them until fewer than 4 bytes
  // remain. Requiring at least sizeof(RoomCatParam) also guarantees that each pass advances. An
  // entry that ends the walk early is not an error: the bytes from there on stay as stored and the
  // record is still accepted.
  while (length - off >= 4) {
    const int32_t entryLen = SwappedLong(r + off);
    // An entry shorter than its own fields, or running past the record, ends the walk.
    if (entryLen < static_cast<int32_t>(sizeof(RoomCatParam)) || entryLen > length - off) break;
    char* p = r + off;
    SwapLong(p);
    SwapShorts(p + offsetof(RoomCatParam, par_dataTyp), 2);
    SwapDouble(p + offsetof(RoomCatParam, par_value));
    const int32_t room = entryLen - static_cast<int32_t>(sizeof(RoomCatParam));
    const int32_t used = TranslateText(p + sizeof(RoomCatParam), room);
    // A text parameter holds a second text right behind the first one's terminator. With 12 bytes
    // of room and "Area" first, 5 are used and the second text gets 7. The type can be read
    // directly because it was swapped above.
    if (Short(p + offsetof(RoomCatParam, par_dataTyp)) == kRoomParamText) {
      TranslateText(p + sizeof(RoomCatParam) + used, room - used);
    }
    off += entryLen;
  }
  return true;
}

using FixedBody = void (*)(char*);
using VarBody = bool (*)(char*, int32_t);

// At most one member is set for a kind. SwapFixed accepts a null routine, but SwapVariable calls
// varBody untested, so each kind whose AttrFixedLength is 0 must have one.
struct SwapRule {
  FixedBody fixedBody;  // fixed-length kinds
  VarBody varBody;      // variable-length kinds
};

// Indexed directly by kind number, so the order of rows must follow the kind constants and row 0
// is a filler.
const SwapRule kRules[kAttrKindCount + 1] = {
    {nullptr, nullptr},
    {nullptr, nullptr},  // layers: the head only
    {nullptr, SwapLineTypeBody},
    {nullptr, SwapFillBody},
    {SwapPenBody, nullptr},
    {nullptr, SwapCompositeBody},
    {SwapMaterialBody, nullptr},
    {SwapCityBody, nullptr},
    {nullptr, SwapLayerCombBody},
    {SwapDimStdBody, nullptr},
    {nullptr, SwapRoomCatBody},
};

// recLen must not be 0. An empty block passes as success. Each record's own length field must also
// equal recLen, which catches a block whose total happens to divide evenly.
int16_t SwapFixed(AttrKind kind, int32_t recLen, int32_t length, char* records) {
  if (length % recLen != 0) return kAttrBadLength;
  for (int32_t off = 0; off < length; off += recLen) {
    char* r = records + off;
    if (SwappedLong(r) != recLen) return kAttrBadFixedLen;
    SwapHead(r);
    if (kRules[kind].fixedBody != nullptr) kRules[kind].fixedBody(r);
    StoreChecksum(r);
  }
  return 0;
}

int16_t SwapVariable(AttrKind kind, int32_t minLen, int32_t length, char* records) {
  int32_t off = 0;
  while (length - off >= minLen) {
    char* r = records + off;
    const int32_t recLen = SwappedLong(r);
    // Comparing with the bytes left, not adding to off, avoids overflow on a huge length. The
    // lower bound rejects negative lengths and keeps the loop moving.
    if (recLen < minLen || recLen > length - off) return kAttrBadLength;
    // Line types are verified in their stored order, head included, before anything is swapped.
    if (kind == kAttrLineType && !LineTypeSums(r, kLineSumsCheckSwapped)) return kAttrBadRecord;
    SwapHead(r);
    if (!kRules[kind].varBody(r, recLen)) return kAttrBadRecord;
    StoreChecksum(r);
    off += recLen;
  }
  // The loop also stops when a tail shorter than the smallest record is left. Records of 100 and
  // 80 bytes in a block of 200 leave 20 over, which is reported as a malformed block end.
  return off != length ? kAttrBadRecord : 0;
}

// ---- old tags ----

constexpr uint32_t OldTag(const char (&t)[5]) {
  // The first character lands in the highest byte, so "LAYE" gives 0x4C415945. The parameter type
  // admits just four characters and a terminator, so shorter tags are padded, as in "PEN ".
  return (static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(t[3]));
}

// The 40-byte old head: length, name (a length byte and up to 31 characters, or a zero-terminated
// text in the same 32 bytes), index, flags.
void SwapOldHead(char* r, bool zeroTerminatedName) {
  SwapLong(r);
  if (zeroTerminatedName) {
    TranslateText(r + 4, 32);
  } else {
    // The length byte is read unsigned, so values from 128 up do not turn negative, and is capped
    // at 31 because the field has 32 bytes including that byte.
    int32_t n = static_cast<unsigned char>(r[4]);
    if (n > 31) n = 31;
    TranslateChars(r + 5, n);
  }
  SwapShort(r + 36);
  SwapShort(r + 38);
}

// The single is reversed as a 4-byte integer, which is the same byte exchange. The six shorts end
// at 44 + 12 = 56, the record length passed for this kind.
void SwapOldPen(char* r) {
  SwapLong(r + 40);  // width, a single
  SwapShorts(r + 44, 6);
}
void SwapOldCity(char* r) { SwapShorts(r + 40, 3); }
// Bytes 48 to 51 lie between the shorts and the long and are left as stored.
void SwapOldDimStd(char* r) {
  SwapShorts(r + 40, 4);
  SwapLong(r + 52);
}
void SwapOldMaterial(char* r) { SwapShorts(r + 40, 18); }
// The fields follow one another without gaps: shorts to 76, name to 108, two shorts to 112, three
// doubles to 136 and two longs to 144, the record length.
void SwapOldMaterialTex(char* r) {
  SwapShorts(r + 40, 18);
  TranslateText(r + 76, 32);
  SwapShorts(r + 108, 2);
  SwapDoubles(r + 112, 3);
  SwapLongs(r + 136, 2);
}

// Without checkLength the length field is ignored and records are stepped through by recLen alone.
// A null body means there is nothing after the 40-byte head.
int16_t SwapOldFixed(int32_t recLen, bool checkLength, bool cName, FixedBody body, int32_t length, char* records) {
  if (length % recLen != 0) return kAttrBadLength;
  for (int32_t off = 0; off < length; off += recLen) {
    char* r = records + off;
    if (checkLength && SwappedLong(r) != recLen) return kAttrBadFixedLen;
    SwapOldHead(r, cName);
    if (body != nullptr) body(r);
  }
  return 0;
}

// Segments are 12 packed bytes with the longs at offset 2, hence byte offsets in place of a
// struct. Two segments need 48 + 24 = 72 bytes.
bool SwapOldSegments(char* r, int32_t length) {
  SwapLong(r + 40);  // scale, a single
  SwapShorts(r + 44, 2);
  const int16_t n = Short(r + 46);
  if (n < 0 || 48 + 12 * static_cast<int32_t>(n) > length) return false;
  for (int16_t i = 0; i < n; ++i) {
    char* seg = r + 48 + 12 * i;
    SwapShort(seg);
    SwapLongs(seg + 2, 2);
    SwapShort(seg + 10);
  }
  return true;
}

bool SwapOldLineType(char* r, int32_t length) {
  SwapDoubles(r + 40, 3);
  SwapShorts(r + 64, 2);
  SwapLongs(r + 68, kLineItemTypes + 4);
  SwapShorts(r + 180, 2);
  const int16_t count = Short(r + 182);
  if (count < 0) return false;
  int32_t off = 184;
  for (int16_t k = 0; k < count; ++k) {
    if (length - off < static_cast<int32_t>(sizeof(LineItem))) return false;
    char* item = r + off;
    SwapLong(item);
    SwapShorts(item + 4, 2);
    const int16_t params = Short(item + 6);
    // Unlike the current layout, an item without parameters is accepted here. The item's head is
    // already swapped when this test fails.
    if (LineItemSize(Short(item + 4)) == 0 || params < 0 || 8 * static_cast<int32_t>(params) > length - off - 8)
      return false;
    SwapDoubles(item + 8, params);
    off += 8 + 8 * params;
  }
  return true;
}

// Bytes 40 to 47 are not swapped. Each line is a packed 26-byte head, with its part count at 24,
// followed by 8 bytes per part, so 2 parts make 42 bytes and the next line may start at any even
// offset.
bool SwapOldFill(char* r, int32_t length) {
  SwapDoubles(r + 48, 2);
  SwapShort(r + 64);
  const int16_t lines = Short(r + 64);
  int32_t off = 66;
  for (int16_t i = 0; i < lines; ++i) {
    if (length - off < 26) return false;
    char* line = r + off;
    SwapDoubles(line, 2);
    SwapLongs(line + 16, 2);
    SwapShort(line + 24);
    const int16_t parts = Short(line + 24);
    if (parts < 0 || 8 * static_cast<int32_t>(parts) > length - off - 26) return false;
    SwapDoubles(line + 26, parts);
    off += 26 + 8 * parts;
  }
  return true;
}

// Entries are 6 packed bytes, a short and then a long, starting at 46; 3 of them need 64 bytes.
bool SwapOldCompositeWall(char* r, int32_t length) {
  SwapLong(r + 40);
  SwapShort(r + 44);
  const int16_t n = Short(r + 44);
  if (n < 0 || 46 + 6 * static_cast<int32_t>(n) > length) return false;
  for (int16_t i = 0; i < n; ++i) {
    SwapShort(r + 46 + 6 * i);
    SwapLong(r + 48 + 6 * i);
  }
  return true;
}

bool SwapOldComposite55(char* r, int32_t length) {
  SwapLong(r + 40);
  SwapShorts(r + 44, 2);
  const int16_t nVar = Short(r + 44);
  // Variations stand 100 bytes apart whatever their skin counts. This one test covers the slots
  // too as long as kMaxSkins is at most 8, since 4 + 12 * 8 = 100.
  if (nVar < 0 || 48 + 100 * static_cast<int32_t>(nVar) > length) return false;
  for (int16_t v = 0; v < nVar; ++v) {
    char* var = r + 48 + 100 * v;
    SwapShorts(var, 2);
    const int16_t nSkins = Short(var + 2);
    if (nSkins < 0 || nSkins > kMaxSkins) return false;
    for (int16_t i = 0; i < nSkins; ++i) {
      SwapShorts(var + 4 + 12 * i, 4);
      SwapLong(var + 4 + 12 * i + 8);
    }
  }
  return true;
}

bool SwapOldLayerComb(char* r, int32_t length) {
  SwapShort(r + 40);
  const int16_t n = Short(r + 40);
  if (n < 0 || 42 + 4 * static_cast<int32_t>(n) > length) return false;
  // Each entry is a pair of shorts, so 5 entries are 10 shorts and the record needs 42 + 20 = 62
  // bytes.
  SwapShorts(r + 42, 2 * n);
  return true;
}

// minLen is the size of the fixed part for the given tag, so a body may read its fixed fields and
// count without checking the length first.
int16_t SwapOldVariable(int32_t minLen, bool cName, VarBody body, int32_t length, char* records) {
  int32_t off = 0;
  while (length - off >= minLen) {
    char* r = records + off;
    const int32_t recLen = SwappedLong(r);
    if (recLen < minLen || recLen > length - off) return kAttrBadLength;
    SwapOldHead(r, cName);
    if (!body(r, recLen)) return kAttrBadRecord;
    off += recLen;
  }
  return off != length ? kAttrBadRecord : 0;
}

}  // namespace

int16_t SwapOldAttrRecs(AttrKind kind, uint32_t oldTag, int32_t length, char* records) {
  if (kind < 1 || kind > kAttrKindCount) return kAttrBadKind;
  if (length < 0 || (length > 0 && records == nullptr)) return kAttrBadLength;
  switch (kind) {
    case kAttrLayer:
      if (oldTag == OldTag("LAYE")) return SwapOldFixed(40, true, false, nullptr, length, records);
      break;
    case kAttrLineType:
      if (oldTag == OldTag("LTYP")) return SwapOldVariable(48, false, SwapOldSegments, length, records);
      if (oldTag == OldTag("LIN1")) return SwapOldVariable(184, true, SwapOldLineType, length, records);
      break;
    case kAttrFill:
      if (oldTag == OldTag("FILL")) return SwapOldVariable(66, false, SwapOldFill, length, records);
      break;
    case kAttrPen:
      if (oldTag == OldTag("PEN ") || oldTag == OldTag("PEN_"))
        return SwapOldFixed(56, false, false, SwapOldPen, length, records);
      break;
    case kAttrComposite:
      if (oldTag == OldTag("CWAL")) return SwapOldVariable(46, false, SwapOldCompositeWall, length, records);
      if (oldTag == OldTag("CW55")) return SwapOldVariable(48, false, SwapOldComposite55, length, records);
      break;
    case kAttrMaterial:
      if (oldTag == OldTag("MAT#") || oldTag == OldTag("MAT_"))
        return SwapOldFixed(76, false, false, SwapOldMaterial, length, records);
      if (oldTag == OldTag("MAT1")) return SwapOldFixed(144, false, true, SwapOldMaterialTex, length, records);
      break;
    case kAttrCity:
      if (oldTag == OldTag("CITY")) return SwapOldFixed(46, false, false, SwapOldCity, length, records);
      break;
    case kAttrLayerComb:
      if (oldTag == OldTag("LCOM")) return SwapOldVariable(42, false, SwapOldLayerComb, length, records);
      break;
    case kAttrDimStandard:
      if (oldTag == OldTag("STND")) return SwapOldFixed(56, false, false, SwapOldDimStd, length, records);
      break;
    default:
      break;
  }
  // Reached when the tag is not an old one of this kind, even if it belongs to another kind. Room
  // categories have no old tag and always end here.
  return kAttrBadTag;
}

// Converts the head alone: the body stays in stored order and the checksum is swapped but not
// recalculated.
void SwapAttrRecHead(char* rec) { SwapHead(rec); }

int16_t SwapAttrRecs(AttrKind kind, uint32_t tag, int32_t length, char* records) {
  if (kind < 1 || kind > kAttrKindCount) return kAttrBadKind;
  if (tag != AttrKindTag(kind)) return kAttrBadTag;
  if (length < 0 || (length > 0 && records == nullptr)) return kAttrBadLength;
  const int32_t fixed = AttrFixedLength(kind);
  // Looks at the first record before SwapFixed tests divisibility, so dimension standards of
  // another record length are reported as kAttrBadFixedLen and not as kAttrBadLength. The test for
  // 4 bytes protects the read of the length field.
  if (kind == kAttrDimStandard && length > 0) {
    if (length < 4 || SwappedLong(records) != fixed) return kAttrBadFixedLen;
  }
  if (fixed != 0) return SwapFixed(kind, fixed, length, records);
  return SwapVariable(kind, AttrMinLength(kind), length, records);
}
