#include "attributes/attr_swap.h"

#include <cstring>

#include "attributes/attr_layouts.h"
#include "base/byte_order.h"
#include "base/code_pages.h"

namespace {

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
  uint32_t t;
  std::memcpy(&t, rec + offsetof(AttrRecHeader, modTime), 4);
  t = ConvMacTime(t);
  std::memcpy(rec + offsetof(AttrRecHeader, modTime), &t, 4);
  SwapUShort(rec + offsetof(AttrRecHeader, checkSum));
  SwapShort(rec + offsetof(AttrRecHeader, version));
}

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
  for (int16_t k = 0; k < count; ++k) {
    if (length - off < static_cast<int32_t>(sizeof(LineItem))) return false;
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
  SetLineTypeSums(r);
  return true;
}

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
    if (Short(p + offsetof(RoomCatParam, par_dataTyp)) == kRoomParamText) {
      TranslateText(p + sizeof(RoomCatParam) + used, room - used);
    }
    off += entryLen;
  }
  return true;
}

using FixedBody = void (*)(char*);
using VarBody = bool (*)(char*, int32_t);

struct SwapRule {
  FixedBody fixedBody;  // fixed-length kinds
  VarBody varBody;      // variable-length kinds
};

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
    if (recLen < minLen || recLen > length - off) return kAttrBadLength;
    // Line types are verified in their stored order, head included, before anything is swapped.
    if (kind == kAttrLineType && !LineTypeSums(r, kLineSumsCheckSwapped)) return kAttrBadRecord;
    SwapHead(r);
    if (!kRules[kind].varBody(r, recLen)) return kAttrBadRecord;
    StoreChecksum(r);
    off += recLen;
  }
  return off != length ? kAttrBadRecord : 0;
}

}  // namespace

void SwapAttrRecHead(char* rec) { SwapHead(rec); }

int16_t SwapAttrRecs(AttrKind kind, uint32_t tag, int32_t length, char* records) {
  if (kind < 1 || kind > kAttrKindCount) return kAttrBadKind;
  if (tag != AttrKindTag(kind)) return kAttrBadTag;
  if (length < 0 || (length > 0 && records == nullptr)) return kAttrBadLength;
  const int32_t fixed = AttrFixedLength(kind);
  if (kind == kAttrDimStandard && length > 0) {
    if (length < 4 || SwappedLong(records) != fixed) return kAttrBadFixedLen;
  }
  if (fixed != 0) return SwapFixed(kind, fixed, length, records);
  return SwapVariable(kind, AttrMinLength(kind), length, records);
}
