/*
 * Rebuilds blocks of old attribute records in the current layouts. ConvOldAttrBlock picks a
 * converter by kind and tag; each converter steps through the old bytes, appends new records to
 * one growing buffer, and finishes each record with its checksum. The caller's block is replaced
 * only after the whole buffer has been built, so a converter may stop halfway and its partial
 * output is dropped. Old line patterns take the longest way: their segments are walked into
 * drawing elements, which are then grouped by type into items. ConvOldLayerCombs is separate: it
 * takes layer combinations already in the current layout, optionally swaps their bytes, and drops
 * entries whose layer does not exist.
 */
#include "attributes/attr_old_convert.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_swap.h"
#include "base/byte_order.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/datetime.h"

namespace {

// Packs four characters with the first in the highest byte, so Tag("LTYP") is 0x4C545950 on any
// machine.
constexpr uint32_t Tag(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

// Old fields are not aligned (a layer combination has entries from byte 42, for example), so they
// are copied out instead of being read through a cast pointer.
template <typename T>
T Get(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Writes exactly sizeof(T) bytes, so callers name T whenever the value's own type could differ
// from the field's width.
template <typename T>
void Set(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

using Bytes = std::vector<char>;

// Names of the old head: a length byte and up to 31 characters, or (zeroTerminated) a text ending
// within the 32 bytes. false for a zero-terminated name without its zero.
bool OldName(const char* old, bool zeroTerminated, char* name) {
  std::memset(name, 0, 32);
  const char* field = old + 4;
  if (zeroTerminated) {
    const size_t n = strnlen(field, 32);
    if (n >= 32) return false;
    std::memcpy(name, field, n);
    return true;
  }
  size_t n = static_cast<unsigned char>(field[0]);
  // A length byte above 31 is cut, which keeps the copy inside the 32-byte field and leaves a zero
  // at the end of the name.
  if (n > 31) n = 31;
  std::memcpy(name, field + 1, n);
  return true;
}

// Appends a new record of length bytes with the head made from the old one; the record's offset.
size_t NewRecord(Bytes* out, int32_t length, const char* old, const char* name, uint16_t flags,
                 int16_t version) {
  // An offset is returned because the resize may move the buffer: a pointer to a record is valid
  // only until the next record is appended.
  const size_t at = out->size();
  // The new bytes are zero, so the converters write only the fields they have values for; reserved
  // fields stay 0.
  out->resize(at + static_cast<size_t>(length), 0);
  char* r = out->data() + at;
  Set<int32_t>(r, length);
  std::memcpy(r + offsetof(AttrRecHeader, name), name, 32);
  Set<int16_t>(r + offsetof(AttrRecHeader, index), Get<int16_t>(old + 36));
  Set<uint16_t>(r + offsetof(AttrRecHeader, flags), flags);
  // The record gets the time of the conversion as its modification time.
  uint32_t now = 0;
  tb::GetDateTime(&now);
  Set<uint32_t>(r + offsetof(AttrRecHeader, modTime), now);
  Set<int16_t>(r + offsetof(AttrRecHeader, version), version);
  return at;
}

// Must come after the last change to a record, because the checksum is computed from the record's
// contents. For line types that includes their own sums.
void StoreSum(char* rec) { Set<uint16_t>(rec + offsetof(AttrRecHeader, checkSum), CalcAttrChecksum(rec)); }

// The old head is a 4-byte length, a 32-byte name, the index at 36 and the flags at 38; a kind's
// own fields start at 40.
uint16_t OldFlags(const char* old) { return Get<uint16_t>(old + 38); }

// ---- fixed-length old tags: block size / record size records, the rest ignored ----

using FixedConv = bool (*)(const char* old, Bytes* out);

bool ConvLayer(const char* old, Bytes* out) {
  char name[32];
  OldName(old, false, name);
  // Only the hidden and locked bits are kept; old flags of 0x0007 become 0x0003.
  const size_t at = NewRecord(out, 48, old, name, OldFlags(old) & 0x0003, kAttrRecVersion);
  StoreSum(out->data() + at);
  return true;
}

bool ConvPen(const char* old, Bytes* out) {
  char name[32];
  OldName(old, false, name);
  const size_t at = NewRecord(out, sizeof(PenRec), old, name, 0, kAttrRecVersion);
  char* r = out->data() + at;
  // The 16 bytes run from the width (4) over rgb (6) to the three 16-bit fields (6), which fills
  // the 64-byte record exactly.
  std::memcpy(r + offsetof(PenRec, width), old + 40, 16);  // width, rgb, carousel, stock, penResID
  StoreSum(r);
  return true;
}

bool ConvCity(const char* old, Bytes* out) {
  char name[32];
  OldName(old, false, name);
  const size_t at = NewRecord(out, sizeof(CityRec), old, name, 0, kAttrRecVersion);
  char* r = out->data() + at;
  // Latitude, longitude and zone, 2 bytes each; the reserved word stays 0.
  std::memcpy(r + offsetof(CityRec, latitude), old + 40, 6);
  StoreSum(r);
  return true;
}

bool ConvDimStd(const char* old, Bytes* out) {
  char name[32];
  OldName(old, false, name);
  const size_t at = NewRecord(out, sizeof(DimStdRec), old, name, 0, kDimStdRecVersion);
  char* r = out->data() + at;
  const int16_t norm = Get<int16_t>(old + 40);
  // The old record holds a single length format. It is built once here and copied to all eight
  // entries, so every entry starts out alike.
  DimStdEntry e{};
  e.norm = norm;
  e.roundInch = Get<int16_t>(old + 42);
  e.lenDecimals = Get<int16_t>(old + 44);
  e.show0Whole = static_cast<uint8_t>(old[48]);
  e.show0Inch = static_cast<uint8_t>(old[49]);
  // For a norm above 4 the old byte is ignored and the setting is off.
  e.showSmall5 = norm > 4 ? 0 : static_cast<uint8_t>(old[50]);
  for (int i = 0; i < kDimStdEntries; ++i)
    std::memcpy(r + offsetof(DimStdRec, entries) + static_cast<size_t>(i) * sizeof e, &e, sizeof e);
  Set<int16_t>(r + offsetof(DimStdRec, angleFormat), 0);
  Set<int16_t>(r + offsetof(DimStdRec, angleDecimals), Get<int16_t>(old + 46));
  Set<int16_t>(r + offsetof(DimStdRec, angleAccuracy), 2);
  StoreSum(r);
  return true;
}

// Materials: the old fields lie 8 bytes lower than the current ones, in the same order.
bool ConvMaterialWith(const char* old, Bytes* out, bool withTexture) {
  // Checks the record's own length field only for a minimum; the step from record to record is the
  // fixed length passed to ConvFixed.
  if (Get<int32_t>(old) < kOldAttrHeadSize) return false;
  char name[32];
  if (!OldName(old, withTexture, name)) return false;
  // The texture name must end within its 32 bytes, as the current record takes it over unchanged.
  if (withTexture && strnlen(old + 76, 32) >= 32) return false;
  const size_t at = NewRecord(out, sizeof(MaterialRec), old, name, 0, kAttrRecVersion);
  char* r = out->data() + at;
  // With a texture, bytes 40 to 143 go to 48 to 151, the rest of the record. Without one, the copy
  // ends at old byte 75, just before the texture name, and everything from there on stays 0.
  std::memcpy(r + 48, old + 40, withTexture ? 144 - 40 : 76 - 40);
  StoreSum(r);
  return true;
}
bool ConvMaterial(const char* old, Bytes* out) { return ConvMaterialWith(old, out, false); }
bool ConvMaterialTex(const char* old, Bytes* out) { return ConvMaterialWith(old, out, true); }

int16_t ConvFixed(const char* old, int32_t size, int32_t oldLen, FixedConv conv, Bytes* out) {
  // A tail shorter than one record is left out: 130 bytes of 40-byte records give 3 records and 10
  // ignored bytes. The first record a converter refuses fails the whole block.
  for (int32_t off = 0; size - off >= oldLen; off += oldLen)
    if (!conv(old + off, out)) return kAttrBadLength;
  return 0;
}

// ---- variable-length old tags: stepped by their length fields ----

// Checked length of the old record at off: at least minLen and within the block; 0 when bad.
int32_t OldLength(const char* old, int32_t off, int32_t size, int32_t minLen) {
  // Comparing with the bytes left, rather than adding the length to the offset, cannot overflow.
  // Since minLen is above 0, an accepted record moves the caller's loop forward, so a zero length
  // cannot make it run for ever.
  if (size - off < 4) return 0;
  const int32_t length = Get<int32_t>(old + off);
  if (length < minLen || length > size - off) return 0;
  return length;
}

int16_t ConvLayerCombs(const char* old, int32_t size, Bytes* out) {
  for (int32_t off = 0; off < size;) {
    const int32_t length = OldLength(old, off, size, 42);
    if (length == 0) return kAttrBadLength;
    const char* o = old + off;
    const int16_t n = Get<int16_t>(o + 40);
    // The count at byte 40 is followed by 4-byte entries from byte 42. Three entries need 54 old
    // bytes and make a new record of 56 + 24 = 80.
    if (n < 0 || 42 + 4 * static_cast<int32_t>(n) > length) return kAttrBadLength;
    char name[32];
    OldName(o, false, name);
    const size_t at = NewRecord(out, 56 + 8 * n, o, name, 0, kAttrRecVersion);
    char* r = out->data() + at;
    Set<int16_t>(r + offsetof(LayerCombRec, lNumb), n);
    // Copies the layer index and its flags; the reserved half of each 8-byte entry stays 0.
    for (int16_t i = 0; i < n; ++i) std::memcpy(r + 56 + 8 * i, o + 42 + 4 * i, 4);
    StoreSum(r);
    off += length;
  }
  return 0;
}

// Replaces the bit pattern of a fill whose hatch lines cannot be read.
constexpr uint8_t kPlainPattern[8] = {0x70, 0x80, 0x08, 0x10, 0x20, 0x00, 0x20, 0x00};

int16_t ConvFills(const char* old, int32_t size, Bytes* out) {
  for (int32_t off = 0; off < size;) {
    if (size - off < 4) return kAttrBadLength;
    const int32_t length = Get<int32_t>(old + off);
    if (length < 66) return kAttrBadLength;
    if (length > size - off) break;  // a record running past the block ends the conversion
    const char* o = old + off;
    // Size the hatch lines first; one that runs past its record makes the fill a plain pattern.
    const int16_t lines = Get<int16_t>(o + 64);
    bool plain = lines < 0;
    int32_t newLen = sizeof(FillRec);
    // Measures without writing, because the new record's length must be known before it is
    // appended. An old hatch line takes 26 bytes plus 8 per part, a new one 32 plus 8 per part: a
    // fill with one line of two parts goes from 108 to 128 bytes.
    for (int32_t i = 0, p = 66; !plain && i < lines; ++i) {
      if (length - p < 26) {
        plain = true;
        break;
      }
      const int16_t parts = Get<int16_t>(o + p + 24);
      if (parts < 0 || 8 * static_cast<int32_t>(parts) > length - p - 26) {
        plain = true;
        break;
      }
      newLen += 32 + 8 * parts;
      p += 26 + 8 * parts;
    }
    // Drops what was added for lines read before the bad one, so a plain fill has no hatch lines
    // at all.
    if (plain) newLen = sizeof(FillRec);
    char name[32];
    OldName(o, false, name);
    const size_t at = NewRecord(out, newLen, o, name, OldFlags(o) & 0x0007, kAttrRecVersion);
    char* r = out->data() + at;
    std::memcpy(r + offsetof(FillRec, bitPattern), o + 40, 8);
    // Hatch spacing and angle, two doubles. They are copied for a plain fill too; only its pattern
    // is replaced, and its line count stays 0.
    std::memcpy(r + offsetof(FillRec, hSpac), o + 48, 16);
    if (plain) {
      std::memcpy(r + offsetof(FillRec, bitPattern), kPlainPattern, 8);
    } else {
      Set<int16_t>(r + offsetof(FillRec, hLineNumb), lines);
      char* w = r + sizeof(FillRec);
      // Repeats the walk of the measuring loop, whose checks already cover these reads. Both loops
      // must step alike, or the writes would leave the space reserved for the record.
      for (int32_t i = 0, p = 66; i < lines; ++i) {
        const int16_t parts = Get<int16_t>(o + p + 24);
        std::memcpy(w, o + p, 26);  // lFreq, lDir, lOffset, lPartNumb
        std::memcpy(w + sizeof(HatchLine), o + p + 26, 8 * static_cast<size_t>(parts));
        // The 6 bytes between the copied 26 and the parts are the reserved fields, left 0.
        w += sizeof(HatchLine) + 8 * parts;
        p += 26 + 8 * parts;
      }
    }
    StoreSum(r);
    off += length;
  }
  return 0;
}

// The skin with the largest thickness of each variation becomes the core.
void MarkCoreSkins(char* rec) {
  // Works in the new layout and relies on its caller for valid counts, at most 8 skins a
  // variation. It changes a flag, so it has to run before StoreSum.
  const int16_t nVar = Get<int16_t>(rec + offsetof(CompositeRec, nVariation));
  for (int16_t v = 0; v < nVar; ++v) {
    char* var = rec + sizeof(CompositeRec) + static_cast<size_t>(v) * sizeof(CompVariation);
    const int16_t n = Get<int16_t>(var + offsetof(CompVariation, nSkins));
    int best = -1;
    float bestThick = 0;
    int bestDist = 0;
    for (int i = 0; i < n; ++i) {
      const char* skin = var + offsetof(CompVariation, skins) + static_cast<size_t>(i) * sizeof(SkinSlot);
      const float t = Get<float>(skin + offsetof(SkinSlot, fillThick));
      // The distance to the nearer outer face settles ties. Among equal thicknesses the skin
      // nearer the middle wins, and the later one at equal distance: four equal skins have
      // distances 0, 1, 1, 0, so the third is chosen.
      const int dist = i < n - 1 - i ? i : n - 1 - i;
      const bool equal = std::fabs(t - bestThick) < 0.0001f;
      if (best < 0 || (!equal && t > bestThick) || (equal && dist >= bestDist)) {
        best = i;
        bestThick = t;
        bestDist = dist;
      }
    }
    // A variation without skins gets no core.
    if (best < 0) continue;
    char* skin = var + offsetof(CompVariation, skins) + static_cast<size_t>(best) * sizeof(SkinSlot);
    // The bit is added to the flags, so those taken over from the old record are kept.
    Set<uint16_t>(skin + offsetof(SkinSlot, flagBits),
                  static_cast<uint16_t>(Get<uint16_t>(skin + offsetof(SkinSlot, flagBits)) | 0x0002));
  }
}

int16_t ConvCompositesOld(const char* old, int32_t size, Bytes* out) {
  for (int32_t off = 0; off < size;) {
    const int32_t length = OldLength(old, off, size, 46);
    if (length == 0) return kAttrBadLength;
    const char* o = old + off;
    const int16_t n = Get<int16_t>(o + 44);
    // A skin takes 6 bytes here, a fill index and a thickness, starting at byte 46. Three skins
    // need a record of at least 64 bytes. More than 8 would not fit the single variation made
    // below.
    if (n < 0 || n > kMaxSkins || 46 + 6 * static_cast<int32_t>(n) > length) return kAttrBadLength;
    char name[32];
    OldName(o, false, name);
    const size_t at = NewRecord(out, sizeof(CompositeRec) + sizeof(CompVariation), o, name, 0, kAttrRecVersion);
    char* r = out->data() + at;
    std::memcpy(r + offsetof(CompositeRec, totalThick), o + 40, 4);
    Set<int16_t>(r + offsetof(CompositeRec, nVariation), 1);
    char* var = r + sizeof(CompositeRec);
    Set<int16_t>(var + offsetof(CompVariation, nSkins), n);
    for (int16_t i = 0; i < n; ++i) {
      char* skin = var + offsetof(CompVariation, skins) + static_cast<size_t>(i) * sizeof(SkinSlot);
      std::memcpy(skin + offsetof(SkinSlot, fillID), o + 46 + 6 * i, 2);
      // These old skins carry no pens, so both pens are set to the fixed value 2.
      Set<int16_t>(skin + offsetof(SkinSlot, fillPen), 2);
      Set<int16_t>(skin + offsetof(SkinSlot, framePen), 2);
      std::memcpy(skin + offsetof(SkinSlot, fillThick), o + 46 + 6 * i + 2, 4);
    }
    MarkCoreSkins(r);
    StoreSum(r);
    off += length;
  }
  return 0;
}

int16_t ConvComposites55(const char* old, int32_t size, Bytes* out) {
  for (int32_t off = 0; off < size;) {
    const int32_t length = OldLength(old, off, size, 48);
    if (length == 0) return kAttrBadLength;
    const char* o = old + off;
    const int16_t nVar = Get<int16_t>(o + 44);
    // A variation takes 100 bytes: a 4-byte head and places for eight 12-byte skins, present
    // whatever the number in use.
    if (nVar < 0 || 48 + 100 * static_cast<int32_t>(nVar) > length) return kAttrBadLength;
    char name[32];
    OldName(o, false, name);
    const int32_t newLen = static_cast<int32_t>(sizeof(CompositeRec) + sizeof(CompVariation) * static_cast<size_t>(nVar));
    const size_t at = NewRecord(out, newLen, o, name, 0, kAttrRecVersion);
    char* r = out->data() + at;
    std::memcpy(r + offsetof(CompositeRec, totalThick), o + 40, 4);
    Set<int16_t>(r + offsetof(CompositeRec, nVariation), nVar);
    for (int16_t v = 0; v < nVar; ++v) {
      const char* ov = o + 48 + 100 * v;
      char* var = r + sizeof(CompositeRec) + static_cast<size_t>(v) * sizeof(CompVariation);
      const int16_t nSkins = Get<int16_t>(ov + 2);
      // Must be checked before the copy, which would otherwise write past the eight slots. The
      // record already appended does no harm, as the caller drops the whole buffer on an error.
      if (nSkins < 0 || nSkins > kMaxSkins) return kAttrBadLength;
      std::memcpy(var, ov, 4);  // variation, nSkins
      for (int16_t i = 0; i < nSkins; ++i)
        std::memcpy(var + offsetof(CompVariation, skins) + static_cast<size_t>(i) * sizeof(SkinSlot),
                    ov + 4 + 12 * i, 12);  // four 16-bit words and fillThick
    }
    MarkCoreSkins(r);
    StoreSum(r);
    off += length;
  }
  return 0;
}

// 'LIN1': the current layout 8 bytes lower; each record grows by 8 and must pass the sums.
int16_t ConvLineTypes1(const char* old, int32_t size, Bytes* out) {
  constexpr int32_t kOldItems = 184;
  for (int32_t off = 0; off < size;) {
    const int32_t length = OldLength(old, off, size, kOldItems);
    // The upper limit keeps length + 8 within 32 bits.
    if (length == 0 || length > INT32_MAX - 8) return kAttrBadLength;
    const char* o = old + off;
    char name[32];
    // An unterminated name is replaced by an empty one and the line type is kept, whereas a
    // textured material is refused for the same reason.
    if (!OldName(o, true, name)) std::memset(name, 0, 32);
    const size_t at = NewRecord(out, length + 8, o, name, OldFlags(o), kAttrRecVersion);
    char* r = out->data() + at;
    std::memcpy(r + offsetof(LineTypeRec, linePeriod), o + 48, 20);  // period, height, type, flags
    for (int i = 0; i < kLineItemTypes; ++i) {
      // Item offsets count from the start of the record, so they move with the items: 184 becomes
      // 192. An offset of 0 means that the type is absent and must stay 0.
      const uint32_t v = Get<uint32_t>(o + 68 + 4 * i);
      Set<uint32_t>(r + offsetof(LineTypeRec, longOffs) + 4 * i, v != 0 ? v + 8 : 0);
    }
    std::memcpy(r + offsetof(LineTypeRec, numberOfLItems), o + 182, 2);
    // The items are taken over as they are. The old record sum is not copied, since the next step
    // recomputes the sums.
    std::memcpy(r + sizeof(LineTypeRec), o + kOldItems, static_cast<size_t>(length - kOldItems));
    // Fails when the items do not fit together, and then the whole block is refused. It writes
    // into the record, so the checksum has to follow it.
    if (!SetLineTypeSums(r)) return kAttrBadLength;
    StoreSum(r);
    off += length;
  }
  return 0;
}

// ---- 'LTYP': segment lists turned into line items ----

struct OldSegment {
  // The decoded form of a 12-byte stored segment: kind at 0, two singles at 2 and 6, flags at 10.
  // It is filled field by field, as its layout in memory differs.
  int16_t kind;
  float aux;      // the single at offset 2
  double length;  // stored as a single
  int16_t flags;
};

// The elements made so far, per item type, each a run of doubles of that type's size.
struct LineElements {
  // All elements of one type lie in one flat run, ready to be copied behind that type's item head.
  std::vector<double> params[kLineItemTypes];
  int32_t count[kLineItemTypes] = {};

  // The caller must pass exactly as many values as LineItemSize gives for the type, in doubles;
  // TakeBack relies on that to remove one whole element.
  void Make(int16_t type, std::initializer_list<double> values) {
    params[type].insert(params[type].end(), values.begin(), values.end());
    ++count[type];
  }
  // Takes back the last element of a type; its place is free for the next one.
  void TakeBack(int16_t type) {
    if (count[type] == 0) return;
    params[type].resize(params[type].size() - static_cast<size_t>(LineItemSize(type) / 8));
    --count[type];
  }
  int32_t Total() const {
    int32_t n = 0;
    for (int32_t c : count) n += c;
    return n;
  }
};

// The state carried from segment to segment. X is the current position and L the segment's length;
// R and T are the start and length of the run being gathered, P the end of the runs already
// closed, and H the symbol size. A run is a stretch of segments that are all drawn or all blank.
// In prev and cur, bit 8 means drawn, 0x80 a point, and the lower bits and 0x10 to 0x40 which
// outer parts a symbol has reached.
struct LineWalk {
  double X = 0, L = 0, R = 0, T = 0, P = 0, H = 0;
  int32_t symbols = 0;
  uint16_t prev = 0, cur = 0;
  double lastDashT = 0;  // the run of the last dash made
  LineElements el;

  void CloseRun() {
    // Blank runs leave no element. A drawn run becomes a dash (type 3) with its start and length,
    // or a point (type 2) when it has no length.
    if (!(prev & 8)) return;
    if (!(prev & 0x80) && T > 0) {
      el.Make(3, {R, T});
      lastDashT = T;
    } else {
      el.Make(2, {X});
    }
  }
};

// A segment list that draws nothing or holds a segment of no meaning is one long drawn segment.
void NormaliseSegments(std::vector<OldSegment>* segs) {
  bool bad = false;
  bool nothingDrawn = true;
  // Kinds 5 and 6 are plain stretches; kind 6 draws only with flag 0x20. An empty list leaves
  // nothingDrawn true and is replaced as well. A length a hair below 0 is tolerated as rounding.
  for (const OldSegment& g : *segs) {
    if (g.kind < 0 || g.kind > 6 || g.length <= -0.0001) bad = true;
    if (!(g.kind == 5 || (g.kind == 6 && !(g.flags & 0x20)))) nothingDrawn = false;
  }
  if (bad || nothingDrawn) *segs = {OldSegment{6, 0.0f, 1e12, 32}};
}

void WalkSymbol(LineWalk* w, const OldSegment& g) {
  // The first symbol fixes the size for the whole line type; later symbols are drawn with it
  // whatever their own length.
  if (w->symbols == 0) w->H = w->L;
  const double X = w->X, H = w->H, h = H / 2;
  const int16_t f = g.flags;
  // Tells which halves of the previous symbol's right edge exist: 2 for the half from -h to 0,
  // 0x10 for the half from 0 to h. That edge lies where this symbol's left edge would be.
  const uint16_t pv = w->prev & 0x12;
  LineElements& el = w->el;
  switch (g.kind) {
    case 0: {
      // The previous symbol drew one half and this one needs the other, so the half line is
      // replaced by one full vertical. Example with H = 4: a half at x = 4 from -2 to 0 is taken
      // back, and a type 1 element at 4 covers both. If the previous symbol already drew all that
      // is needed, nothing is added.
      if ((pv == 2 && (f & 4)) || (pv == 0x10 && (f & 1))) {
        el.TakeBack(6);
        el.Make(1, {X});
      } else if (pv == 0) {
        switch (f & 5) {
          case 1: el.Make(6, {X, -h, h}); break;
          case 4: el.Make(6, {X, 0, h}); break;
          case 5: el.Make(1, {X}); break;
          default: break;
        }
      }
      // Two flag bits choose the horizontal at height y: 1 the left half, 2 the right half, 3 the
      // full width as one element.
      auto edge = [&](int v, double y) {
        if (v == 1) el.Make(7, {X, y, h});
        else if (v == 2) el.Make(7, {X + h, y, h});
        else if (v == 3) el.Make(7, {X, y, H});
      };
      edge(f & 3, -h);
      edge((f & 12) >> 2, h);
      // The right edge is made last and noted in cur, so that the next symbol can complete it, and
      // TakeBack(6) then removes this very half line.
      switch (f & 10) {
        case 2:
          w->cur |= 3;
          el.Make(6, {X + H, -h, h});
          break;
        case 8:
          w->cur |= 0x50;
          el.Make(6, {X + H, 0, h});
          break;
        case 10:
          w->cur |= 0x53;
          el.Make(1, {X + H});
          break;
        default: break;
      }
      break;
    }
    case 1: {
      // Reorders the flag bits so that neighbours in the array are neighbouring quarters of the
      // circle.
      const bool q[4] = {(f & 8) != 0, (f & 4) != 0, (f & 1) != 0, (f & 2) != 0};
      if (q[0] && q[1] && q[2] && q[3]) {
        el.Make(11, {X + h, 0, h});
        break;
      }
      const double quarter = std::numbers::pi / 2;
      // Joins adjacent quarters into one arc. Flags 12 set the first two quarters and give one arc
      // with the angles 0 and pi; flags 10 set the first and last, which are not joined across the
      // full turn and give two arcs.
      for (int i = 0; i < 4;) {
        if (!q[i]) {
          ++i;
          continue;
        }
        int j = i;
        while (j < 4 && q[j]) ++j;
        el.Make(12, {X + h, 0, h, i * quarter, j * quarter});
        i = j;
      }
      break;
    }
    case 2:
      if (f & 1) el.Make(9, {X, 0, X + h, -h});
      if (f & 2) {
        w->cur |= 4;
        el.Make(9, {X + h, -h, X + H, 0});
      }
      if (f & 4) el.Make(9, {X, 0, X + h, h});
      if (f & 8) {
        w->cur |= 0x20;
        el.Make(9, {X + h, h, X + H, 0});
      }
      break;
    case 3:
      if (f & 1) {
        w->cur |= 1;
        el.Make(7, {X, -h, H});
      }
      if (f & 2) {
        w->cur |= 0x12;
        el.Make(1, {X + H});
      }
      if (f & 4) {
        w->cur |= 0x40;
        el.Make(7, {X, h, H});
      }
      if (f & 8) {
        // As in case 0, a half left by the previous symbol is exchanged for the full vertical;
        // with both halves there, nothing is drawn a second time.
        if (pv == 2 || pv == 0x10) {
          el.TakeBack(6);
          el.Make(1, {X});
        } else if (pv != 0x12) {
          el.Make(1, {X});
        }
      }
      break;
    default: break;
  }
  ++w->symbols;
}

// Builds one current line-type record from an old segment list; false when it cannot be made.
bool ConvSegmentLineType(const char* o, int32_t length, Bytes* out) {
  const int16_t n = Get<int16_t>(o + 46);
  if (n < 0 || 48 + 12 * static_cast<int32_t>(n) > length) return false;
  std::vector<OldSegment> segs;
  for (int16_t i = 0; i < n; ++i) {
    const char* g = o + 48 + 12 * i;
    segs.push_back(OldSegment{Get<int16_t>(g), Get<float>(g + 2), Get<float>(g + 6), Get<int16_t>(g + 10)});
  }
  // Has to precede the walk, which expects at least one segment and kinds from 0 to 6.
  NormaliseSegments(&segs);

  LineWalk w;
  for (const OldSegment& g : segs) {
    w.L = g.length;
    w.cur = (g.flags & 0x20) ? 8 : 0;
    if (g.kind >= 0 && g.kind <= 3) {
      WalkSymbol(&w, g);
    } else if (g.kind == 4) {
      // Kind 4 is a point without length. Inside a drawn run it changes nothing; after a blank one
      // it opens a drawn run marked 0x80, which closes as a point unless a drawn segment extends
      // it.
      w.L = 0;
      w.cur = (w.prev & 8) ? w.prev : static_cast<uint16_t>(w.prev | 0x88);
    }
    // A change between drawn and blank closes the run. Dash 5, gap 3, dash 2: the gap closes the
    // dash {0, 5}, the second dash starts at R = 8, and the end of the list closes {8, 2} with a
    // period of 10.
    if ((w.cur & 8) == (w.prev & 8)) {
      w.T += w.L;
    } else {
      w.CloseRun();
      w.P += w.T;
      w.R = w.P;
      w.T = w.L;
    }
    w.X += w.L;
    w.prev = w.cur;
  }
  // No change of state follows the last segment, so its run is closed here and its length added to
  // the period.
  w.CloseRun();
  w.P += w.T;

  // Size: the items in type order after the fixed part.
  int32_t newLen = sizeof(LineTypeRec);
  int16_t items = 0;
  for (int16_t t = 0; t < kLineItemTypes; ++t) {
    if (w.el.count[t] <= 0) continue;
    const int64_t doubles = static_cast<int64_t>(w.el.params[t].size());
    // The number of doubles is stored in 16 bits, and the record length in 32; a pattern beyond
    // either is refused.
    if (doubles > INT16_MAX || newLen > INT32_MAX - 8 - 8 * doubles) return false;
    // Each type in use makes one item: an 8-byte head and its doubles. The two dashes above are 4
    // doubles, so the record has 192 + 40 = 232 bytes.
    newLen += static_cast<int32_t>(8 + 8 * doubles);
    ++items;
  }
  char name[32];
  OldName(o, false, name);
  const size_t at = NewRecord(out, newLen, o, name, 0, kAttrRecVersion);
  char* r = out->data() + at;
  Set<double>(r + offsetof(LineTypeRec, defineScale), Get<float>(o + 40));
  Set<double>(r + offsetof(LineTypeRec, linePeriod), w.P);
  Set<double>(r + offsetof(LineTypeRec, lineHeight), w.H);
  Set<int16_t>(r + offsetof(LineTypeRec, lineFlags), (OldFlags(o) & 0x0001) ? 1 : 2);
  // Type 3 has symbols, type 1 is a single dash as long as the period, and type 2 is the rest. A
  // lone drawn segment of 7 gives a dash of 7 and a period of 7, hence type 1; a gap behind it
  // lengthens the period and makes it 2.
  int16_t lineType = 2;
  if (w.symbols != 0)
    lineType = 3;
  else if (w.el.Total() == 1 && w.el.count[3] == 1 && w.lastDashT == w.P)
    lineType = 1;
  Set<int16_t>(r + offsetof(LineTypeRec, lineType), lineType);
  Set<int16_t>(r + offsetof(LineTypeRec, numberOfLItems), items);
  int32_t off = sizeof(LineTypeRec);
  // Visits the same types in the same order as the sizing loop, so the last item ends exactly at
  // the record's end.
  for (int16_t t = 0; t < kLineItemTypes; ++t) {
    if (w.el.count[t] <= 0) continue;
    const std::vector<double>& p = w.el.params[t];
    Set<uint32_t>(r + offsetof(LineTypeRec, longOffs) + 4 * t, static_cast<uint32_t>(off));
    Set<int16_t>(r + off + offsetof(LineItem, type), t);
    Set<int16_t>(r + off + offsetof(LineItem, numOfParams), static_cast<int16_t>(p.size()));
    std::memcpy(r + off + sizeof(LineItem), p.data(), 8 * p.size());
    off += static_cast<int32_t>(8 + 8 * p.size());
  }
  if (!SetLineTypeSums(r)) return false;
  StoreSum(r);
  return true;
}

int16_t ConvLineTypesSeg(const char* old, int32_t size, Bytes* out) {
  for (int32_t off = 0; off < size;) {
    const int32_t length = OldLength(old, off, size, 48);
    if (length == 0) return kAttrBadLength;
    if (!ConvSegmentLineType(old + off, length, out)) return kAttrBadLength;
    off += length;
  }
  return 0;
}

}  // namespace

int16_t ConvOldAttrBlock(AttrKind kind, uint32_t oldTag, tb::Handle* block, int32_t* size) {
  if (block == nullptr || *block == nullptr || size == nullptr) return kAttrBadLength;
  const int32_t oldSize = GetHdlSize(*block);
  // The used size may be smaller than the handle, but not larger; only the used bytes are
  // converted.
  if (*size < 0 || *size > oldSize) return kAttrBadLength;
  const int32_t n = *size;
  const char* old = **block;
  Bytes out;
  int16_t err = 0;
  switch (kind) {
    case kAttrLayer: err = ConvFixed(old, n, 40, ConvLayer, &out); break;
    case kAttrLineType:
      err = oldTag == Tag("LTYP") ? ConvLineTypesSeg(old, n, &out) : ConvLineTypes1(old, n, &out);
      break;
    case kAttrFill: err = ConvFills(old, n, &out); break;
    case kAttrPen: err = ConvFixed(old, n, 56, ConvPen, &out); break;
    case kAttrComposite:
      err = oldTag == Tag("CWAL") ? ConvCompositesOld(old, n, &out) : ConvComposites55(old, n, &out);
      break;
    case kAttrMaterial:
      err = oldTag == Tag("MAT#") || oldTag == Tag("MAT_") ? ConvFixed(old, n, 76, ConvMaterial, &out)
                                                           : ConvFixed(old, n, 144, ConvMaterialTex, &out);
      break;
    case kAttrCity: err = ConvFixed(old, n, 46, ConvCity, &out); break;
    case kAttrLayerComb: err = ConvLayerCombs(old, n, &out); break;
    case kAttrDimStandard: err = ConvFixed(old, n, 56, ConvDimStd, &out); break;
    // Room categories end up here too: they have no converter.
    default: return kAttrBadKind;
  }
  if (err != 0) return err;
  if (out.size() > static_cast<size_t>(INT32_MAX)) return kAttrBadLength;
  const int32_t newSize = static_cast<int32_t>(out.size());
  tb::Handle fresh = NewHdl(newSize);
  if (fresh == nullptr) {
    const int16_t memErr = GetMemError();
    return memErr != 0 ? memErr : kNilHandleCode;
  }
  if (newSize > 0) std::memcpy(*fresh, out.data(), out.size());
  // Released only now that the new block is complete; on each error return above, the caller still
  // owns its old block unchanged. After success, any other copy of the old handle is invalid.
  DisposeHdl(*block);
  *block = fresh;
  *size = newSize;
  return 0;
}

int16_t ConvOldLayerCombs(int32_t* length, tb::Handle* block, bool swap) {
  if (length == nullptr || block == nullptr || *block == nullptr) return kAttrBadLength;
  const int32_t size = *length;
  if (size < 0 || size > GetHdlSize(*block)) return kAttrBadLength;
  char* data = **block;
  constexpr int32_t kHead = sizeof(LayerCombRec);
  // Pass 1: check, swap the heads and gather each record's head and entries.
  Bytes work;
  for (int32_t off = 0; off < size;) {
    if (size - off < kHead) return kAttrBadLength;
    char* rec = data + off;
    // The length and entry count are read just below, so the head must be in native order first.
    // The entries are swapped one at a time in the loop, once the count has been checked.
    if (swap) {
      SwapAttrRecHead(rec);
      SwapShort(rec + offsetof(LayerCombRec, lNumb));
      SwapShort(rec + offsetof(LayerCombRec, reserved1));
      SwapLong(rec + offsetof(LayerCombRec, reserved2));
    }
    const int32_t recLen = Get<int32_t>(rec);
    const int16_t n = Get<int16_t>(rec + offsetof(LayerCombRec, lNumb));
    if (recLen < kHead || recLen > size - off || n < 0 || kHead + 8 * static_cast<int32_t>(n) > recLen)
      return kAttrBadLength;
    // Keep the entries naming live layers.
    const size_t at = work.size();
    work.insert(work.end(), rec, rec + kHead);
    int16_t kept = 0;
    for (int16_t i = 0; i < n; ++i) {
      char* e = rec + kHead + 8 * i;
      if (swap) {
        SwapShort(e);
        SwapShort(e + 2);
      }
      const int16_t lInd = Get<int16_t>(e);
      // The layers must be loaded before this runs, otherwise no entry would find its layer and
      // each combination would shrink to the substitute entry below.
      if (GetAttrRec(kAttrLayer, lInd) == nullptr) continue;
      char entry[8] = {};
      std::memcpy(entry, e, 4);
      work.insert(work.end(), entry, entry + 8);
      ++kept;
    }
    // A combination is never left empty: without a live layer it gets one entry for layer 1 with
    // flags 0.
    if (kept == 0) {
      char entry[8] = {};
      Set<int16_t>(entry, 1);
      work.insert(work.end(), entry, entry + 8);
      kept = 1;
    }
    // Taken after the inserts, which may have moved the buffer.
    char* w = work.data() + at;
    // The length is rebuilt from the entries kept, so unused bytes at a record's end vanish too.
    // Five entries with two dropped give 56 + 24 = 80.
    Set<int32_t>(w, kHead + 8 * kept);
    Set<int16_t>(w + offsetof(LayerCombRec, lNumb), kept);
    StoreSum(w);
    off += recLen;
  }
  if (work.size() > static_cast<size_t>(INT32_MAX)) return kAttrBadLength;
  const int32_t newSize = static_cast<int32_t>(work.size());
  // The block is resized before the copy because the result can be longer than the input: a
  // 56-byte record without entries becomes 64 bytes.
  if (newSize != GetHdlSize(*block)) {
    if (SetHdlSize(*block, newSize) != newSize) {
      const int16_t memErr = GetMemError();
      return memErr != 0 ? memErr : kNilHandleCode;
    }
  }
  // The data pointer is fetched again, since resizing may have moved the block.
  if (newSize > 0) std::memcpy(**block, work.data(), work.size());
  *length = newSize;
  return 0;
}
