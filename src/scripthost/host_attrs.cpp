/*
 * Answers a script's questions about named attributes, makes its text style current, stores its
 * line types, and gives add-ons materials, layers and line types. Name lookups pass through
 * FindByName and NameOf, which turn each store failure into -1111. Definitions read their numbers
 * from a handle through DefValues, which lends a pointer, or ReadValues, which copies and refuses
 * values that are not finite. The Conv functions for fills and layers forward to optional
 * receivers and fall back to a fixed answer when one is not set.
 */
#include "scripthost/host_attrs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/model_materials.h"
#include "M/store/script_attr_defs.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/material_colors.h"
#include "base/core_hooks.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/text_styles.h"
#include "platform/emulation/ui_settings.h"
#include "scripthost/model_builder.h"
#include "scripthost/part_receivers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kNameMax = 31;
constexpr int32_t kFontNameSize = 256;
constexpr double kDefaultStyleSize = 5.0;

// Names that scripts compare with NAME_OF_MATERIAL and that exchange files keep: fixed identifiers,
// not texts for the user, so they are the same in every language.
constexpr const char* kImportMaterialFormat = "IMPORT_MATERIAL_%d";

// Advanced only when FindOrMakeMaterial makes a material without a given name, and even if the
// store then refuses it, so a number is not used twice between resets.
int16_t gGenMatCounter = 0;

// The zeroed copy has room for 31 characters and the end mark, so a 40-character name is searched
// by its first 31. An index of 0 or less counts as not found even when the store reports success.
int16_t FindByName(AttrKind kind, const char* name) {
  if (name == nullptr || name[0] == 0) return kFail;
  char copy[kNameMax + 1] = {};
  std::strncpy(copy, name, kNameMax);
  int16_t index = 0;
  if (FindAttrByName(kind, copy, &index) != 0 || index <= 0) return kFail;
  return index;
}

int16_t NameOf(AttrKind kind, int16_t index, char* buffer) {
  if (buffer == nullptr) return kFail;
  char name[32] = {};
  if (index <= 0 || GetAttrName(kind, index, name) != 0) {
    buffer[0] = 0;
    return kFail;
  }
  // Ends the text even if all 32 bytes were filled. The whole array is then copied, so the
  // caller's buffer needs 32 bytes however short the name is.
  name[31] = 0;
  std::memcpy(buffer, name, sizeof name);
  return 0;
}

// n is only the count the script claims, so the handle's real size is tested too: three wanted
// values need 24 bytes. On a false return out may already be overwritten.
bool ReadValues(tb::Handle values, int32_t n, double* out, int32_t want) {
  if (values == nullptr || *values == nullptr || n < want) return false;
  if (GetHdlSize(values) < static_cast<int32_t>(want * sizeof(double))) return false;
  std::memcpy(out, *values, static_cast<size_t>(want) * sizeof(double));
  for (int32_t i = 0; i < want; ++i) {
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

int16_t FontIdByName(const char* name) {
  int16_t id = 0;
  // The font lookup is an optional hook; without it, or for an unknown font, the id is 0.
  const auto find = GetCoreHooks().findFontByName;
  if (name == nullptr || find == nullptr || !find(true, name, &id)) return 0;
  return id;
}

bool SameColour(const uint16_t* rgb, const tb::RGBColor* c) {
  return c != nullptr && rgb[0] == c->red && rgb[1] == c->green && rgb[2] == c->blue;
}

}  // namespace

int16_t ResetGenMatCounter() {
  gGenMatCounter = 0;
  return 0;
}

int16_t FindAttrMaterial(const char* name) { return FindByName(kAttrMaterial, name); }
int16_t FindAttrFill(const char* name) { return FindByName(kAttrFill, name); }
int16_t FindAttrLineType(const char* name) { return FindByName(kAttrLineType, name); }

int16_t GetAttrFillName(int16_t index, char* buffer) { return NameOf(kAttrFill, index, buffer); }
int16_t GetAttrLineTypeName(int16_t index, char* buffer) { return NameOf(kAttrLineType, index, buffer); }

int16_t HostFindMaterial(const char* name) { return FindAttrMaterial(name); }

int16_t HostGetMaterialName(int16_t index, char* buffer) {
  // Index 0 leaves the buffer untouched, while the failures further down empty it.
  if (index == 0 || buffer == nullptr) return kFail;
  if (index < 0) {
    int16_t model = 0;
    if (m3d::ResolveCutMaterial(static_cast<int16_t>(-index), 0, &model) != 0) {
      buffer[0] = 0;
      return kFail;
    }
    return m3d::GetUMatName(model, buffer);
  }
  return NameOf(kAttrMaterial, index, buffer);
}

int16_t HostFindFill(const char* name) { return FindAttrFill(name); }

int16_t HostGetFillName(int16_t index, char* buffer) {
  // A negative index returns with the buffer untouched; 0 goes on to NameOf, which empties it.
  if (index < 0 || buffer == nullptr) return kFail;
  return GetAttrFillName(index, buffer);
}

int16_t HostFindLineType(const char* name) { return FindAttrLineType(name); }

int16_t HostGetLineTypeName(int16_t index, char* buffer) {
  if (index < 0 || buffer == nullptr) return kFail;
  return GetAttrLineTypeName(index, buffer);
}

// The result points into the handle's own block, so it holds only while that block is neither
// moved, resized nor disposed. The limit on n is tested before the size is computed: 100000
// doubles are 800000 bytes, well within 32 bits.
const double* DefValues(int32_t n, tb::Handle values) {
  if (values == nullptr || *values == nullptr || n < 0 || n > kMaxDefValues) return nullptr;
  if (GetHdlSize(values) < static_cast<int32_t>(n * sizeof(double))) return nullptr;
  return reinterpret_cast<const double*>(*values);
}

int16_t CheckQZLLineType(int32_t n, tb::Handle values) {
  const double* v = n >= 2 ? DefValues(n, values) : nullptr;
  if (v == nullptr) return -2;
  return m3d::CheckLineParams(n, v);
}

int16_t HostDefineLineType(int16_t mode, const char* name, int32_t n, tb::Handle values) {
  if (mode == 1) {
    const int16_t c = CheckQZLLineType(n, values);
    return c < 0 ? c : 1;
  }
  if (mode != 2) return 1;
  if (CheckQZLLineType(n, values) != 0) return kFail;
  tb::Ptr rec = nullptr;
  // A definition that cannot be built gives -1111, while one the store refuses gives 0 at the end;
  // the built block is disposed in both outcomes of the store call.
  if (m3d::LineDefFromParams(name, n, DefValues(n, values), &rec) < 0 || rec == nullptr) return kFail;
  const int16_t index = m3d::AddLineTypeAttr(rec);
  DisposeBlock(rec);
  return index > 0 ? index : 0;
}

int16_t HostDefineStyle(int16_t mode, const char* name, int32_t n, tb::Handle values, char* fontName,
                        const char* device1, const char* device2) {
  if (name == nullptr) return 1;
  char font[kFontNameSize] = {};
  if (fontName != nullptr) std::strncpy(font, fontName, kFontNameSize - 1);
  // No values means a return to the default style: the default font's name is written back to the
  // caller, whose fontName must therefore hold 256 bytes.
  if (values == nullptr) {
    emu::GetDefaultWindowsFont(font, kFontNameSize);
    font[kFontNameSize - 1] = 0;
    if (fontName != nullptr) std::memcpy(fontName, font, kFontNameSize);
    SetCurTextStyle(FontIdByName(font), font, 0, 1, 0, kPi / 2.0, kDefaultStyleSize);
    return 0;
  }
  if (mode == 1) {
    // The count is capped before it is narrowed, since 40000 would otherwise turn into a negative
    // 16-bit number.
    const int16_t c = CheckStyleDef(static_cast<int16_t>(n > 32767 ? 32767 : n), values, font);
    if (c < 0) return c;
  }
  double v[3] = {};
  // Written as a negated comparison, so that any size not above 0 is refused; ReadValues has
  // already turned away NaN and infinity.
  if (!ReadValues(values, n, v, 3) || !(v[0] > 0.0)) return -1;
  int16_t fontId = 0;
  // The device names are compared before the font lookup, so a device font wins over an installed
  // font of the same name.
  if (SameText(font, device1)) fontId = kPlotterFontId;
  else if (SameText(font, device2)) fontId = kPagemondeFontId;
  else fontId = FontIdByName(font);
  uint8_t face = 0;
  double slant = kPi / 2.0;
  // The third value has two meanings. For a device font 90 is a slant of pi/2 and the face stays
  // 0; for other fonts it is the face, taken as 0 outside 0..255, and the slant stays upright.
  if (fontId == kPlotterFontId || fontId == kPagemondeFontId) {
    slant = v[2] * kPi / 180.0;
  } else {
    face = static_cast<uint8_t>(v[2] >= 0.0 && v[2] <= 255.0 ? static_cast<int>(v[2]) : 0);
  }
  // Anchors run from 1 to 9 with fractions dropped: 9.7 gives 9, while 0 or 10 gives 1.
  int anchor = v[1] >= 1.0 && v[1] < 10.0 ? static_cast<int>(v[1]) : 1;
  return SetCurTextStyle(fontId, font, face, static_cast<uint8_t>(anchor), 0, slant, v[0]);
}

int16_t HostFindStyle(const char*) { return 0; }

int16_t HostGetStyleName(int16_t index, char* buffer) {
  if (index < 0 && buffer != nullptr) buffer[0] = 0;
  return 0;
}

int16_t ConvNearestMaterial(const tb::RGBColor* colour) {
  if (colour == nullptr) return 1;
  return FindNearestMat(*colour);
}

bool GetMatColor(int16_t index, tb::RGBColor* colour) {
  if (colour == nullptr) return false;
  return GetPenColor(index, colour) == 0;
}

// Tries three ways in turn: an attribute of that name, whatever its values; then the first record
// with the same kind, colours and coefficients; then a new record. A name that is not found can
// therefore still return a material with a different name.
int16_t FindOrMakeMaterial(const char* name, int16_t kind, const tb::RGBColor* colour, const tb::RGBColor* second,
                           float c1, float c2, float c3, float c4, float c5) {
  if (name != nullptr && name[0] != 0) {
    const int16_t found = FindAttrMaterial(name);
    if (found > 0) return found;
  }
  const float coeffs[5] = {c1, c2, c3, c4, c5};
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  for (int16_t i = 1; i <= max; ++i) {
    const char* rec = GetAttrRec(kAttrMaterial, i);
    if (rec == nullptr) continue;
    MaterialRec m{};
    std::memcpy(&m, rec, sizeof m);
    const int16_t have[5] = {m.ambientPc, m.diffusePc, m.specularPc, m.transpPc, m.shine};
    // SameColour is false for a null pointer, so a call lacking either colour matches no record
    // and goes on to make a material.
    bool same = m.mtype == kind && SameColour(m.surfaceRGB, colour) && SameColour(m.specularRGB, second);
    for (int k = 0; same && k < 5; ++k) same = static_cast<float>(have[k]) == coeffs[k];
    if (same) return i;
  }
  char made[32] = {};
  if (name != nullptr && name[0] != 0) {
    std::strncpy(made, name, kNameMax);
  } else {
    std::snprintf(made, sizeof made, kImportMaterialFormat, static_cast<int>(gGenMatCounter));
    ++gGenMatCounter;
  }
  MaterialRec m{};
  m.mtype = kind;
  if (colour != nullptr) {
    m.surfaceRGB[0] = colour->red;
    m.surfaceRGB[1] = colour->green;
    m.surfaceRGB[2] = colour->blue;
  }
  if (second != nullptr) {
    m.specularRGB[0] = second->red;
    m.specularRGB[1] = second->green;
    m.specularRGB[2] = second->blue;
  }
  // Coefficients truncated toward zero, kept within the 16 bits of their fields.
  int16_t* fields[5] = {&m.ambientPc, &m.diffusePc, &m.specularPc, &m.transpPc, &m.shine};
  for (int k = 0; k < 5; ++k) {
    const float c = coeffs[k];
    *fields[k] = static_cast<int16_t>(std::isfinite(c) && c > -32768.0f && c < 32768.0f ? std::trunc(c) : 0.0f);
  }
  m.ifill = 0;
  int16_t index = 0;
  // The name travels separately and the store gets only the part after the record header, so the
  // pointer and the size are both shifted by the header's length.
  if (AddAttrWith(kAttrMaterial, made, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                  static_cast<int32_t>(sizeof m - sizeof(AttrRecHeader)), &index) != 0) {
    return 0;
  }
  return index > 0 ? index : 0;
}

namespace {

// A 256-byte copy of a name of at most 255 characters.
void CopyName(char (&to)[256], const char* from) {
  to[0] = 0;
  if (from == nullptr) return;
  // The search for the end stops after 255 characters, so a longer name is cut and there is still
  // room for the end mark.
  const size_t n = strnlen(from, sizeof to - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

int16_t ConvSolidFill() {
  const PartReceivers& r = GetPartReceivers();
  if (r.GetOutputSolidFill == nullptr) return 1;
  const int16_t fill = r.GetOutputSolidFill();
  return fill > 0 ? fill : 1;
}

int16_t ConvClearLayers() {
  const PartReceivers& r = GetPartReceivers();
  // Without a receiver there is nothing to clear, which counts as success.
  if (r.ClearOutputAttrs == nullptr) return 0;
  return r.ClearOutputAttrs() != 0 ? kFail : 0;
}

int16_t ConvLayerByName(const char* name, int32_t flags) {
  char copy[256];
  CopyName(copy, name);
  const PartReceivers& r = GetPartReceivers();
  const int16_t index = r.FindOrAddOutputLayer != nullptr ? r.FindOrAddOutputLayer(copy, flags) : 0;
  return index > 0 ? index : 1;
}

int16_t ConvLineTypeByName(const char* name, int32_t count, const double* values, double scale) {
  char copy[256];
  CopyName(copy, name);
  const PartReceivers& r = GetPartReceivers();
  // A dash list that is not there is no dash list.
  if (values == nullptr || count < 0) count = 0;
  const int16_t index =
      r.FindOrAddOutputLineType != nullptr ? r.FindOrAddOutputLineType(copy, count, values, scale) : 0;
  return index > 0 ? index : 1;
}

void FillModelTableMaterials(ModelTableMaterials* table) {
  if (table == nullptr) return;
  table->NearestMaterial = ConvNearestMaterial;
  table->MaterialColour = GetMatColor;
  table->FindOrMakeMaterial = FindOrMakeMaterial;
}
