/*
 * Turns material and fill references from attributes, pens, scripts and model files into indices
 * of the current model's UMAT and UFIL lists, reusing an entry where a lookup finds an equal one
 * and appending otherwise. A MatDef is flattened by UMatFromMatDef, appended with AddUMAT and then
 * given its texture by SetUMatTexture. Fill records are bytes in FIDES, which a UFIL entry points
 * to by start and length. The sign of genfrom decides how a material is named and whether
 * RefreshUMats rebuilds it. When a file is merged, the fill and texture maps must be ready before
 * MergeMatList, which renumbers its records through them.
 */
#include "M/store/model_materials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/model_textures.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"

namespace m3d {

namespace {

constexpr int16_t kLastPen = 99;
// A name is up to 31 characters and a closing zero.
constexpr size_t kNameBytes = 32;
// Used for two things: the difference of texture cosines or sines that still counts as equal, and
// the rotation in degrees that still counts as none.
constexpr double kTolerance = 0.00001;
constexpr double kDegToRad = 0.017453292519943295;
// The bytes of a model material compared as its values: mtype to the emission attenuation, and on to
// the fill pen.
constexpr size_t kValuesFirst = offsetof(UmatRec, mtype);
// The end offsets are exclusive. These ranges rest on the member order of UmatRec, so moving a
// member there changes which materials count as equal.
constexpr size_t kValuesEnd = offsetof(UmatRec, genfrom);
constexpr size_t kFillFirst = offsetof(UmatRec, fill);
constexpr size_t kFillEnd = offsetof(UmatRec, rtxt);
// Texture bits: made for a material, mask bits a renderer cuts holes with.
constexpr int16_t kRtxtForMaterial = 0x10;
// IsUMatSpecial wants both bits, so a texture with just 0x1 or just 0x8 does not count.
constexpr int16_t kRtxtMaskBits = 0x1 | 0x8;

// Clears all 32 bytes first, so at the default limit the copy ends in a zero. The source needs no
// closing zero within the limit, and a null source gives an empty name.
void CopyName(char* to, const char* from, size_t limit = kNameBytes - 1) {
  std::memset(to, 0, kNameBytes);
  if (from != nullptr) std::memcpy(to, from, strnlen(from, limit));
}

// The pattern from ModelNameFormat must take one int. The text is built in 256 bytes and cut to 31
// characters, so name needs 32 bytes of room.
void FormatName(int16_t item, int index, char* name) {
  char format[256];
  ModelNameFormat(item, format);
  char text[256] = {};
  std::snprintf(text, sizeof text, format, index);
  CopyName(name, text);
}

bool SameName(const char* a, const char* b) { return strncasecmp(a, b, kNameBytes - 1) == 0; }

bool SameBytes(const UmatRec& a, const UmatRec& b, size_t first, size_t end) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + first, reinterpret_cast<const char*>(&b) + first,
                     end - first) == 0;
}

// The fill record's length field, or -1 for a record shorter than a fill head.
int32_t FillLength(const void* fill) {
  if (fill == nullptr) return -1;
  int32_t length = 0;
  // memcpy keeps the read valid at any alignment, as a record inside FIDES may start at any byte.
  std::memcpy(&length, fill, sizeof length);
  // The cast keeps the comparison signed; against a plain sizeof a negative length would become a
  // huge unsigned number and pass.
  return length >= static_cast<int32_t>(sizeof(FillRec)) ? length : -1;
}

// The data of UFIL entry index inside FIDES, or nil.
const char* UfilData(const UfilRec& r) {
  // dataStart counts from 1: start 11 with length 40 ends at byte 50, so FIDES must hold at least
  // 50. The sum is made in 64 bits so that large fields cannot wrap past the check.
  if (r.dataStart < 1 || r.dataLength <= 0 || int64_t{r.dataStart} + r.dataLength - 1 > GetFIDESNum()) return nullptr;
  return GetFIDES(nullptr, r.dataStart);
}

tb::RGBColor PenColour(int16_t pen) {
  tb::RGBColor c{};
  GetPenColor(pen, &c);  // white for a missing pen
  return c;
}

// The model materials by name (letter case aside), in list order, so that the finds by name and
// values look at the entries of that name only. The index follows the list's appends; a list that
// shrank, was rebuilt in place or belongs to another model is indexed anew. Candidates are always
// compared whole, so an index that lags a change can miss an entry but never give a wrong one.
struct NameIndex {
  const Model3D* model = nullptr;
  // The handle of the indexed list, kept to be compared and not read through.
  const void* block = nullptr;
  // Entries 1 to seen are in byName; the next call goes on at seen + 1.
  int32_t seen = 0;
  std::unordered_map<std::string, std::vector<int16_t>> byName;
};
// Kept between calls of FindOrAddUMat and FindOrAddUMatRec without a lock, so these must not run
// on two threads at once.
NameIndex gIndex;

// Must fold names just as SameName compares them, 31 bytes with case aside; a key that separated
// two names SameName calls equal would hide entries from the finds. The unsigned char cast keeps
// tolower defined for bytes above 127.
std::string NameKey(const char* name) {
  std::string key(name, strnlen(name, kNameBytes - 1));
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

void ForgetNameIndex() { gIndex = NameIndex{}; }

// The entries named name (letter case aside), in list order.
const std::vector<int16_t>& EntriesNamed(const char* name) {
  static const std::vector<int16_t> kNone;
  const Model3D* m = CurModel();
  const int16_t n = GetUMATNum();
  if (m == nullptr) return kNone;
  if (gIndex.model != m || gIndex.block != m->umat.hdl || n < gIndex.seen) {
    ForgetNameIndex();
    gIndex.model = m;
    gIndex.block = m->umat.hdl;
  }
  try {
    // With seen 5 and n 8 this adds entries 6 to 8; with n 5 it adds none.
    for (int16_t i = static_cast<int16_t>(gIndex.seen + 1); i <= n; ++i) {
      gIndex.byName[NameKey(GetUMAT(nullptr, i)->name)].push_back(i);
    }
    gIndex.seen = n;
    const auto it = gIndex.byName.find(NameKey(name));
    return it != gIndex.byName.end() ? it->second : kNone;
  } catch (const std::bad_alloc&) {
    // A failure half way leaves entries beyond seen in byName, which the next call would add
    // twice, so the whole index goes. The caller finds nothing and appends.
    ForgetNameIndex();
    return kNone;
  }
}

}  // namespace

// ---- Material references ----

int16_t FindUMatByGenfrom(int16_t key) {
  const int16_t n = GetUMATNum();
  for (int16_t i = 1; i <= n; ++i) {
    // One attribute can own several entries, since FindOrAddUMat appends when the values differ;
    // the lowest index wins.
    if (GetUMAT(nullptr, i)->genfrom == key) return i;
  }
  return 0;
}

int16_t AddUMatFromDef(int16_t genfrom, const MatDef& def) {
  UmatRec r{};
  UMatFromMatDef(def, &r, genfrom);
  const int16_t i = AddUMAT(&r);
  // The caller goes on with material 1. Returning here also keeps the texture step from
  // overwriting that entry's texture.
  if (i < 1) return 1;
  SetUMatTexture(def, i);
  return i;
}

int16_t NewUMatFor(int16_t material, int16_t pen) {
  MatDef def{};
  // Appends without looking for an entry of this attribute; ResolveCutMaterial has searched for it
  // before calling.
  if (material > 0 && GetMatAttr(material, &def) == 0) return AddUMatFromDef(material, def);
  // An attribute that cannot be read falls back to the pen. The pen's entry is sought here because
  // ResolveCutMaterial searched by the attribute's key; for material 0 it has already searched for
  // -pen.
  if (material > 0) {
    const int16_t found = FindUMatByGenfrom(static_cast<int16_t>(-pen));
    if (found > 0) return found;
  }
  MatDefFromPen(pen, &def);
  return AddUMatFromDef(static_cast<int16_t>(-pen), def);
}

int16_t ResolveCutMaterial(int16_t pen, int16_t reference, int16_t* out) {
  *out = 0;
  // A negative reference is already an index: -7 gives 7 without consulting the model.
  if (reference < 0) {
    *out = static_cast<int16_t>(-reference);
    return 0;
  }
  if (CurModel() == nullptr) return kFail;
  // Reference 5 searches for genfrom 5; reference 0 with pen 12 searches for genfrom -12.
  const int16_t key = reference > 0 ? reference : static_cast<int16_t>(-pen);
  int16_t i = FindUMatByGenfrom(key);
  if (i == 0) i = NewUMatFor(reference, pen);
  // A list that cannot grow answers 1; without any entry there is nothing to name.
  if (i < 1 || i > GetUMATNum()) return kFail;
  *out = i;
  return 0;
}

void UMatFromMatDef(const MatDef& def, UmatRec* out, int16_t genfrom) {
  *out = UmatRec{};
  // The record has just been reset, so an earlier texture link is gone until SetUMatTexture sets
  // it again.
  CopyName(out->name, def.head.name);
  out->mtype = def.mtype;
  out->red = def.surfaceRGB[0];
  out->green = def.surfaceRGB[1];
  out->blue = def.surfaceRGB[2];
  out->ka = def.ambientPc;
  out->kd = def.diffusePc;
  out->ks = def.specularPc;
  out->kt = def.transpPc;
  out->shine = def.shine;
  out->transpAtten = def.transpAtt;
  out->specRed = def.specularRGB[0];
  out->specGreen = def.specularRGB[1];
  out->specBlue = def.specularRGB[2];
  out->emisRed = def.emissionRGB[0];
  out->emisGreen = def.emissionRGB[1];
  out->emisBlue = def.emissionRGB[2];
  out->emisAtten = def.emissionAtt;
  // Above 0 this is a fill attribute; BindUMatFills later swaps it for the negated UFIL index.
  out->fill = def.ifill;
  out->fillPen = def.fillCol;
  out->genfrom = genfrom;
}

int16_t FindOrAddUMat(int16_t source, const MatDef& def) {
  // 0 is a valid source, the one GetShadowUMat passes; pen materials are made through NewUMatFor
  // instead.
  if (source < 0) return kFail;
  UmatRec want{};
  UMatFromMatDef(def, &want, source);
  for (const int16_t i : EntriesNamed(want.name)) {
    const UmatRec* r = GetUMAT(nullptr, i);
    // genfrom is not compared, so the entry found may come from another source with the same name
    // and values.
    if (r != nullptr && SameName(r->name, want.name) && SameBytes(*r, want, kValuesFirst, kValuesEnd)) return i;
  }
  return AddUMatFromDef(source, def);
}

int16_t AddUMatNamed(const UmatRec& rec) {
  UmatRec r = rec;
  // A stored genfrom is dropped; with 0 RefreshUMats passes the entry over and its stored values
  // stay.
  r.genfrom = 0;
  r.name[kNameBytes - 1] = 0;
  const int16_t i = AddUMAT(&r);
  if (i < 1) return 1;
  // The default name contains the entry's index, which is known only after the append.
  if (r.name[0] == 0) FormatName(kNameQZLMaterial, i, GetUMAT(nullptr, i)->name);
  return i;
}

int16_t FindOrAddUMatRec(const UmatRec& rec) {
  char name[kNameBytes];
  CopyName(name, rec.name);
  for (const int16_t i : EntriesNamed(name)) {
    if (GetUMAT(nullptr, i) == nullptr) continue;
    const UmatRec& r = *GetUMAT(nullptr, i);
    // The name is compared again because the index may be older than the record: a name rewritten
    // in place still sits under its old key.
    if (!SameName(r.name, rec.name) || !SameBytes(r, rec, kValuesFirst, kValuesEnd) ||
        !SameBytes(r, rec, kFillFirst, kFillEnd) || r.rtxt != rec.rtxt) {
      continue;
    }
    if (std::fabs(r.texCos - rec.texCos) > kTolerance || std::fabs(r.texSin - rec.texSin) > kTolerance) continue;
    // Entries of two different sources stay apart, since RefreshUMats may later change one and not
    // the other. A genfrom of 3 matches 3 or 0, but not 5.
    if (r.genfrom == rec.genfrom || r.genfrom == 0 || rec.genfrom == 0) return i;
  }
  return AddUMatNamed(rec);
}

bool TexOfMatDef(const MatDef& def, int32_t* rtxt, float* cosine, float* sine) {
  *rtxt = 0;
  *cosine = 1.0f;
  *sine = 0.0f;
  char name[kNameBytes];
  CopyName(name, def.texName);
  // The outputs already say no texture and no rotation (cosine 1, sine 0), so the early returns
  // leave them usable.
  if (name[0] == 0 || (def.texStatus & kTexNamed) == 0) return false;
  tb::FSSpec picture{};
  if (!FindTexturePicture(name, &picture)) return false;
  const int32_t i = FindOrAddRtxt(def.texStatus, &picture, def.xSize, def.ySize);
  if (i < 1) return false;
  *rtxt = i;
  // An infinite angle or NaN counts as no rotation. 30 degrees gives a cosine of about 0.866 and a
  // sine of 0.5.
  if (std::isfinite(def.rotAng) && std::fabs(def.rotAng) > kTolerance) {
    *cosine = static_cast<float>(std::cos(def.rotAng * kDegToRad));
    *sine = static_cast<float>(std::sin(def.rotAng * kDegToRad));
  }
  return true;
}

int32_t SetUMatTexture(const MatDef& def, int16_t index) {
  int32_t rtxt = 0;
  float c = 1.0f, s = 0.0f;
  // Without a texture the entry is left as it is, so an old link stays unless the record was
  // rebuilt first, as RefreshUMats does.
  if (!TexOfMatDef(def, &rtxt, &c, &s)) return 0;
  // Fetched after the texture work, so nothing done to the lists there can leave the pointer
  // stale.
  UmatRec* r = GetUMAT(nullptr, index);
  if (r == nullptr) return 0;
  r->rtxt = rtxt;
  r->texCos = c;
  r->texSin = s;
  return rtxt;
}

int16_t GetUMatName(int16_t index, char* name) {
  if (name == nullptr) return kFail;
  name[0] = 0;
  const UmatRec* r = GetUMAT(nullptr, index);
  if (r == nullptr) return kFail;
  if (r->genfrom < 0) {
    FormatName(kNamePenMaterial, -r->genfrom, name);
    return 0;
  }
  // The attribute is asked for its present name; the entry's own copy dates from when it was made
  // or last refreshed.
  if (r->genfrom > 0) return GetMatAttrName(r->genfrom, name);
  char own[kNameBytes];
  CopyName(own, r->name);
  if (own[0] == 0) {
    FormatName(kNameQZLMaterial, index, name);
    return 0;
  }
  char format[256];
  ModelNameFormat(kNameQZLMatNamed, format);
  char text[256] = {};
  // 21 characters are what fits: four for the prefix, up to five digits of a 16-bit index, an
  // underscore and 21 more make 31.
  own[21] = 0;
  std::snprintf(text, sizeof text, format, static_cast<int>(index), own);
  CopyName(name, text);
  return 0;
}

namespace {

bool TextureInUse(int32_t rtxt) {
  const int16_t n = GetUMATNum();
  for (int16_t i = 1; i <= n; ++i) {
    if (GetUMAT(nullptr, i)->rtxt == rtxt) return true;
  }
  return false;
}

}  // namespace

void RefreshUMats() {
  ForgetNameIndex();  // names are made again in place
  const int16_t n = GetUMATNum();
  for (int16_t i = 1; i <= n; ++i) {
    UmatRec* r = GetUMAT(nullptr, i);
    const int16_t genfrom = r->genfrom;
    // Materials of scripts and model files have no source to be rebuilt from, so their values
    // stay.
    if (genfrom == 0) continue;
    MatDef def{};
    if (genfrom < 0) {
      MatDefFromPen(static_cast<int16_t>(-genfrom), &def);
      UmatRec made{};
      UMatFromMatDef(def, &made, genfrom);
      *GetUMAT(nullptr, i) = made;
      continue;
    }
    // An attribute that can no longer be read leaves a default material in place. Removing the
    // entry would shift the indices that bodies hold.
    if (GetMatAttr(genfrom, &def) != 0) InitMatDef(&def);
    // Read before the rebuild, which resets the link, to tell afterwards whether the texture
    // changed.
    const int32_t old = r->rtxt;
    UmatRec made{};
    UMatFromMatDef(def, &made, genfrom);
    *GetUMAT(nullptr, i) = made;
    const int32_t now = SetUMatTexture(def, i);
    if (old == now || old < 1) continue;
    RtxtRec* t = GetRtxtRec(old);
    // Pixels go when the texture was made for a material and no entry names it any more. The
    // search must come after the new record is in place, or this entry would still count as a user
    // of its old texture.
    if (t == nullptr || (t->status & kRtxtForMaterial) == 0 || TextureInUse(old)) continue;
    if ((t->status & kRtxtNoPixels) == 0) DisposeRtxtPixels(old);
    // Fetched again after the disposal. The record stays in the list, so other RTXT indices keep
    // their meaning, and the bit prevents a second disposal.
    t = GetRtxtRec(old);
    t->status = static_cast<int16_t>(t->status | kRtxtNoPixels);
    std::memset(&t->picture, 0, sizeof t->picture);
  }
}

bool UMatsUseAttrs(const uint8_t* used, int16_t highest) {
  if (used == nullptr) return false;
  const int16_t n = GetUMATNum();
  for (int16_t i = 1; i <= n; ++i) {
    const int16_t g = GetUMAT(nullptr, i)->genfrom;
    // used is indexed by the attribute number itself, so it needs highest + 1 bytes. The range
    // test comes first and keeps pens, 0 and higher numbers from reading outside it.
    if (g >= 1 && g <= highest && used[g] != 0) return true;
  }
  return false;
}

bool IsUMatType7(int16_t index) {
  const UmatRec* r = GetUMAT(nullptr, index);
  return r != nullptr && r->mtype == 7;
}

int16_t GetMatClass(int16_t index) {
  const UmatRec* r = GetUMAT(nullptr, index);
  if (r == nullptr) return 0;
  const int16_t kt = r->kt;
  // For example 98 and 71 give 3, 70 gives 2, 50 gives 1 and 30 gives 0.
  return kt >= 99 ? 4 : kt > 70 ? 3 : kt > 50 ? 2 : kt > 30 ? 1 : 0;
}

bool IsUMatSpecial(int16_t index, bool transparency, uint8_t texture) {
  const UmatRec* r = GetUMAT(nullptr, index);
  if (r == nullptr) return false;
  // kt is in percent: 10 gives 0.1, which is not above the limit, while 11 is.
  if (transparency && r->kt / 100.0 > 0.1) return true;
  if (texture == 0 || r->rtxt < 1) return false;
  const RtxtRec* t = GetRtxtRec(r->rtxt);
  return t != nullptr && (t->status & kRtxtMaskBits) == kRtxtMaskBits;
}

int16_t GetShadowUMat() {
  char name[256];
  ModelNameFormat(kNameShadowMaterial, name);
  MatDef def{};
  const int16_t attr = FindMatByName(name);
  if (attr < 1 || GetMatAttr(attr, &def) != 0) {
    // Cleared again, as a failed read may have left something in def.
    def = MatDef{};
    def.head.length = kMatDefBytes;
    CopyName(def.head.name, name);
    def.mtype = 2;
    def.surfaceRGB[0] = def.surfaceRGB[1] = def.surfaceRGB[2] = 15000;
    SetMatDefaults(&def);
  }
  // The source is 0 even when the attribute was found, so an entry added here does not follow the
  // attribute in RefreshUMats; a later call compares the new values and adds another if they
  // differ.
  return FindOrAddUMat(0, def);
}

// ---- Fills ----

int16_t AddUFILFromFill(int16_t source, const void* fill, int32_t length) {
  if (fill == nullptr || length < static_cast<int32_t>(sizeof(FillRec))) return kFail;
  // The bytes go in first because the entry needs their start.
  const int32_t start = AddFIDES(length, fill);
  if (start < 1) return kFail;
  char name[kNameBytes];
  CopyName(name, static_cast<const char*>(fill) + offsetof(AttrRecHeader, name));
  const int16_t i = AddUFIL(source, name, start, length);
  return i > 0 ? i : kFail;
}

int16_t FindOrAddUFIL(int16_t source, tb::Ptr fill) {
  if (source < 0) return kFail;
  const int32_t length = FillLength(fill);
  if (length < 0) return kFail;
  const int16_t n = GetUFILNum();
  for (int16_t i = 1; i <= n; ++i) {
    const UfilRec& r = *GetUFIL(nullptr, i);
    // Lengths are compared first, since memcmp reads length bytes on both sides.
    if (r.dataLength != length) continue;
    const char* data = UfilData(r);
    // The entry found keeps its own source, which may differ from the one passed in.
    if (data != nullptr && std::memcmp(data, fill, static_cast<size_t>(length)) == 0) return i;
  }
  return AddUFILFromFill(source, fill, length);
}

int16_t AddUFILFromDesc(const UfilRec& rec, const void* data) {
  int32_t start = 0, length = 0;
  // A record without data still gets an entry, with start 0 and length 0, which UfilData reads as
  // no data.
  if (data != nullptr && rec.dataLength > 0) {
    start = AddFIDES(rec.dataLength, data);
    if (start < 1) return 1;
    length = rec.dataLength;
  }
  char name[kNameBytes];
  CopyName(name, rec.name);
  const int16_t i = AddUFIL(0, name, start, length);
  if (i < 1) return 1;
  if (name[0] == 0) FormatName(kNameQZLFill, i, GetUFIL(nullptr, i)->name);
  return i;
}

int16_t FindOrAddUFILDesc(const UfilRec& rec, const void* data) {
  const int32_t length = data != nullptr && rec.dataLength > 0 ? rec.dataLength : 0;
  const int16_t n = GetUFILNum();
  for (int16_t i = 1; i <= n; ++i) {
    const UfilRec& r = *GetUFIL(nullptr, i);
    if (!SameName(r.name, rec.name)) continue;
    const char* have = UfilData(r);
    // Data that UfilData turns away counts as length 0, so such an entry matches a record without
    // data by name alone.
    const int32_t haveLength = have != nullptr ? r.dataLength : 0;
    if (haveLength != length) continue;
    if (length == 0 || std::memcmp(have, data, static_cast<size_t>(length)) == 0) return i;
  }
  return AddUFILFromDesc(rec, data);
}

int16_t AddUFILForAttr(int16_t index) {
  tb::Ptr block = nullptr;
  int32_t length = 0;
  GetFillAttr(index, &block, &length);
  if (block == nullptr) return kFail;
  const int16_t i = AddUFILFromFill(index, block, length);
  // The block belongs to this method and goes whether the add worked or not.
  DisposeBlock(block);
  return i;
}

int16_t FindUFilByAttr(int16_t index) {
  const int16_t n = GetUFILNum();
  for (int16_t i = 1; i <= n; ++i) {
    // Matched by source and not by content, so an entry still without data is found too; the
    // second pass of BindUMatFills supplies it.
    if (GetUFIL(nullptr, i)->source == index) return i;
  }
  return AddUFILForAttr(index);
}

int16_t BindUMatFills() {
  int16_t result = 0;
  const int16_t n = GetUMATNum();
  for (int16_t i = 1; i <= n; ++i) {
    const int16_t fill = GetUMAT(nullptr, i)->fill;
    // 0 is no fill and below 0 is already bound, so a second run leaves it alone. Fill 4 stored in
    // entry 2 becomes -2.
    if (fill <= 0) continue;
    const int16_t entry = FindUFilByAttr(fill);
    if (entry < 1) {
      // The failure is remembered for the result while the remaining materials are still bound.
      result = kFail;
      continue;
    }
    GetUMAT(nullptr, i)->fill = static_cast<int16_t>(-entry);
  }
  // Runs after the first pass and counts again, since that pass may have added entries.
  const int16_t fills = GetUFILNum();
  for (int16_t i = 1; i <= fills; ++i) {
    // A copy, because the calls below may change the lists while it is in use; w is fetched after
    // them for the same reason.
    const UfilRec r = *GetUFIL(nullptr, i);
    if (r.source <= 0 || UfilData(r) != nullptr) continue;
    tb::Ptr block = nullptr;
    int32_t length = 0;
    GetFillAttr(r.source, &block, &length);
    const int32_t start = block != nullptr ? AddFIDES(length, block) : kFail;
    if (block != nullptr) DisposeBlock(block);
    if (start < 1) {
      result = kFail;
      continue;
    }
    UfilRec* w = GetUFIL(nullptr, i);
    w->dataStart = start;
    w->dataLength = length;
  }
  return result;
}

int16_t UFilRefToFill(int16_t reference) {
  if (reference > 0) return reference;
  // INT16_MIN is turned away because its negation does not fit into 16 bits.
  if (reference == 0 || reference == INT16_MIN) return 0;
  const UfilRec* r = GetUFIL(nullptr, -reference);
  if (r == nullptr) return 0;
  return r->source > 0 ? r->source : 1;
}

int16_t GetUFILData(int16_t index, tb::Ptr* block, int32_t* length) {
  *block = nullptr;
  *length = 0;
  const UfilRec* r = GetUFIL(nullptr, index);
  if (r == nullptr) return kFail;
  const char* data = UfilData(*r);
  // The record's own length must agree with the entry's, so the copy does not claim more bytes
  // than it holds. The size test comes before FillLength, which reads four bytes.
  if (data == nullptr || r->dataLength < static_cast<int32_t>(sizeof(int32_t)) || FillLength(data) != r->dataLength) {
    return kFail;
  }
  tb::Ptr copy = NewBlock(r->dataLength);
  if (copy == nullptr) return kFail;
  std::memcpy(copy, data, static_cast<size_t>(r->dataLength));
  *block = copy;
  *length = r->dataLength;
  return 0;
}

// ---- Lists of a model file ----

int16_t MergeFillList(int16_t mode, int32_t* fillCount, int16_t* map, int16_t defaultValue, int32_t n,
                      const UfilRec* records, const char* fides, int32_t fidesBytes) {
  if (map == nullptr || n < 0 || (n > 0 && records == nullptr)) return kFail;
  const int16_t before = GetUFILNum();
  if (n == 0) map[0] = before > 0 ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    const UfilRec& r = records[i];
    // Data outside the file's bytes is none.
    const bool inside = fides != nullptr && r.dataStart >= 1 && r.dataLength > 0 &&
                        int64_t{r.dataStart} + r.dataLength - 1 <= fidesBytes;
    // Start 1 is fides[0], hence the - 1.
    const char* data = inside ? fides + r.dataStart - 1 : nullptr;
    switch (mode) {
      case 0:
        map[i] = defaultValue;
        break;
      case 1:
        map[i] = FindOrAddUFILDesc(r, data);
        break;
      case 2:
      case 3: {
        char name[kNameBytes];
        CopyName(name, r.name);
        const int16_t attr = FindFillByName(name);
        tb::Ptr block = nullptr;
        int32_t length = 0;
        if (attr > 0) GetFillAttr(attr, &block, &length);
        if (block != nullptr) {
          map[i] = FindOrAddUFIL(0, block);
          DisposeBlock(block);
        } else {
          map[i] = mode == 2 ? defaultValue : FindOrAddUFILDesc(r, data);
        }
        break;
      }
      default:
        // Another mode leaves map[i] as the caller set it.
        break;
    }
  }
  // Counted by the growth of the list, so reused entries do not add: 10 before and 12 after gives
  // 2, however many records were mapped.
  if (fillCount != nullptr) *fillCount += GetUFILNum() - before;
  return 0;
}

// The records are rewritten in place, so a second run over the same ones would renumber them
// twice.
int16_t MergeMatList(int16_t mode, int32_t* matCount, int16_t* map, int32_t n, UmatRec* records,
                     int16_t defaultValue, int32_t* fillCount, int32_t fileFills, const int16_t* fillMap,
                     int32_t* textureCount, int32_t fileTextures, const int32_t* textureMap) {
  if (map == nullptr || n < 0 || (n > 0 && records == nullptr)) return kFail;
  const int16_t mats = GetUMATNum(), fills = GetUFILNum();
  const int32_t textures = GetRTXTNum();
  if (n == 0) map[0] = mats > 0 ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    UmatRec& r = records[i];
    r.name[kNameBytes - 1] = 0;
    if (r.rtxt > 1) {
      // With fileTextures 3 the indices 2 to 4 are known, and 2 takes textureMap[0]. Index 1
      // passes through unchanged.
      const bool known = textureMap != nullptr && r.rtxt <= fileTextures + 1;
      r.rtxt = known ? textureMap[r.rtxt - 2] : 0;
    } else if (r.rtxt < 0) {
      r.rtxt = 0;
    }
    // Mode 0 gives the default without looking at the record, so its fills need no renumbering.
    // Fills above 0 are attributes and pass unchanged.
    if (mode != 0 && r.fill < 0) {
      // -7 looks up fillMap[6].
      const int32_t k = -int32_t{r.fill};
      r.fill = fillMap != nullptr && k <= fileFills ? static_cast<int16_t>(-fillMap[k - 1]) : 0;
    }
    switch (mode) {
      case 0:
        map[i] = defaultValue;
        break;
      case 1:
        map[i] = FindOrAddUMatRec(r);
        break;
      case 2:
      case 3: {
        const int16_t attr = FindMatByName(r.name);
        MatDef def{};
        if (attr > 0 && GetMatAttr(attr, &def) == 0) {
          // The attribute's values replace those of the file, and a new entry keeps attr as
          // genfrom, so RefreshUMats follows it.
          map[i] = FindOrAddUMat(attr, def);
        } else {
          map[i] = mode == 2 ? defaultValue : FindOrAddUMatRec(r);
        }
        break;
      }
      default:
        break;
    }
  }
  if (matCount != nullptr) *matCount += GetUMATNum() - mats;
  if (fillCount != nullptr) *fillCount += GetUFILNum() - fills;
  // A material added from an attribute may bring its texture along, so this list can grow here
  // too.
  if (textureCount != nullptr) *textureCount += GetRTXTNum() - textures;
  return 0;
}

// ---- Pen colours ----

void GetPenColorF(int16_t pen, float rgb[3]) {
  const tb::RGBColor c = PenColour(pen);
  rgb[0] = static_cast<float>(c.red / 65535.0);
  rgb[1] = static_cast<float>(c.green / 65535.0);
  rgb[2] = static_cast<float>(c.blue / 65535.0);
}

int16_t FindNearestPenF(const float rgb[3]) {
  uint16_t c[3];
  for (int k = 0; k < 3; ++k) {
    const double v = static_cast<double>(rgb[k]) * 65535.0;
    // Written as !(v >= 0.0) so that NaN becomes 0 like a negative value; converting either
    // straight to uint16_t would be undefined. 0.5 gives 32767.5, cut to 32767.
    c[k] = static_cast<uint16_t>(!(v >= 0.0) ? 0.0 : v > 65535.0 ? 65535.0 : v);
  }
  return FindPenBySum(c);
}

int16_t FindPenBySum(const uint16_t rgb[3]) {
  int16_t best = 1;
  // 3 * 65535, the largest sum there can be; if no pen comes closer, pen 1 stays.
  int32_t bestSum = 196605;
  for (int16_t pen = 1; pen <= kLastPen; ++pen) {
    const tb::RGBColor c = PenColour(pen);
    const int32_t sum = std::abs(c.red - int32_t{rgb[0]}) + std::abs(c.green - int32_t{rgb[1]}) +
                        std::abs(c.blue - int32_t{rgb[2]});
    if (sum == 0) return pen;
    if (sum < bestSum) {
      bestSum = sum;
      best = pen;
    }
  }
  return best;
}

int16_t FindNearestPenForMat(int16_t index, bool grey) {
  uint16_t c[3];
  GetMatAttrColor(index, c);
  if (grey) {
    // Takes the grey share off: 50000, 30000, 20000 becomes 30000, 10000, 0, and a pure grey
    // becomes black.
    const uint16_t low = std::min({c[0], c[1], c[2]});
    for (uint16_t& v : c) v = static_cast<uint16_t>(v - low);
  }
  return FindNearestPen(c);
}

float ParseAttrValue(int16_t kind, const char* text) {
  // The kind is checked before the text, so an unknown kind gives -1 even with a null text.
  if (kind < 4 || kind > 10) return -1.0f;
  if (text == nullptr) return -4.0f;
  if (kind <= 6) {
    while (*text == ' ' || *text == '\t') ++text;
    const int16_t attr = FindMatByName(text);
    MatDef def{};
    if (attr < 1 || GetMatAttr(attr, &def) != 0) return -4.0f;
    // kind - 4 picks the component: kind 5 reads green.
    return static_cast<float>(def.surfaceRGB[kind - 4] / 65535.0);
  }
  if (kind <= 9) {
    int pen = 0;
    if (std::sscanf(text, "%d", &pen) != 1 || pen < 1 || pen > kLastPen) return -4.0f;
    float rgb[3];
    GetPenColorF(static_cast<int16_t>(pen), rgb);
    return rgb[kind - 7];
  }
  float rgb[3];
  if (std::sscanf(text, "%g %g %g", &rgb[0], &rgb[1], &rgb[2]) != 3) return -4.0f;
  return static_cast<float>(FindNearestPenF(rgb));
}

}  // namespace m3d
