#include "scripthost/host_attr_defs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "scripthost/host_attrs.h"
#include "scripthost/model_builder.h"

namespace {

constexpr int32_t kNameMax = 31;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr int32_t kFillPos = 17, kFillPenPos = 18, kTexturePos = 19;
constexpr int16_t kTextureInUse = 0x1000;

bool In(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool Whole(double v) { return std::isfinite(v) && v == std::trunc(v); }

// The count of values a material kind takes, or 0 for no kind.
int32_t MaterialCount(double kind) {
  if (!Whole(kind) || kind < 0.0 || kind > 27.0) return 0;
  const int k = static_cast<int>(kind);
  if (k % 10 > 7) return 0;
  return k < 10 ? 17 : k < 20 ? 18 : 20;
}

uint16_t Component(double v) { return static_cast<uint16_t>(std::lround(v * 65535.0)); }
int16_t Hundredths(double v) { return static_cast<int16_t>(std::lround(v * 100.0)); }

// A record's bytes after its head equal to body, and the same length.
bool SameBody(AttrKind kind, int16_t index, const char* body, size_t size) {
  const char* rec = GetAttrRec(kind, index);
  if (rec == nullptr) return false;
  AttrRecHeader h{};
  std::memcpy(&h, rec, sizeof h);
  return h.length == static_cast<int32_t>(size + sizeof(AttrRecHeader)) &&
         std::memcmp(rec + sizeof(AttrRecHeader), body, size) == 0;
}

// The stored attribute of that name when it holds the same body; a new one when the name is free;
// for a name taken by other values, that attribute when keepTaken, else 0.
int16_t FindOrAddAttr(AttrKind kind, const char* name, const char* body, size_t size, bool keepTaken) {
  char copy[kNameMax + 1] = {};
  std::strncpy(copy, name, kNameMax);
  int16_t found = 0;
  if (FindAttrByName(kind, copy, &found) == 0 && found > 0) {
    if (SameBody(kind, found, body, size) || keepTaken) return found;
    return 0;
  }
  int16_t index = 0;
  if (AddAttrWith(kind, copy, 0, body, static_cast<int32_t>(size), &index) != 0) return 0;
  return index > 0 ? index : 0;
}

MaterialRec BuildMaterial(const double* v, bool resolvedFill, const char* textureName, int32_t textureCount,
                          const double* texture) {
  MaterialRec m{};
  const int k = static_cast<int>(v[0]);
  m.mtype = static_cast<int16_t>(k);
  for (int i = 0; i < 3; ++i) {
    m.surfaceRGB[i] = Component(v[1 + i]);
    m.specularRGB[i] = Component(v[10 + i]);
    m.emissionRGB[i] = Component(v[13 + i]);
  }
  m.ambientPc = Hundredths(v[4]);
  m.diffusePc = Hundredths(v[5]);
  m.specularPc = Hundredths(v[6]);
  m.transpPc = Hundredths(v[7]);
  m.shine = Hundredths(v[8]);
  m.transpAtt = Hundredths(v[9]);
  m.emissionAtt = Hundredths(v[16]);
  if (k >= 10) {
    // In a 3D use the engine has resolved the script's own fill to the negated number our fill
    // definition gave, which is the fill attribute's index; in a definition stored as it stands a
    // negative fill is the script's own, not resolved, and no fill of the record.
    const double fill = resolvedFill ? std::fabs(v[kFillPos]) : v[kFillPos];
    int16_t max = 0;
    GetAttrMaxInd(kAttrFill, &max);
    m.ifill = fill >= 1.0 && fill <= max ? static_cast<int16_t>(fill) : 0;
  }
  if (k >= 20) {
    m.fillCol = static_cast<int16_t>(v[kFillPenPos]);
    if (textureName != nullptr && textureName[0] != 0 && texture != nullptr && textureCount >= 4) {
      std::strncpy(m.texName, textureName, kNameMax);
      m.xSize = texture[0];
      m.ySize = texture[1];
      m.texStatus = static_cast<int16_t>((static_cast<int32_t>(texture[2]) & 0xfff) | kTextureInUse);
      m.rotAng = texture[3] * kDegToRad;
    }
  }
  return m;
}

// The fill record and its hatch lines, or an empty vector.
std::vector<char> BuildFill(const double* v) {
  FillRec f{};
  for (int i = 0; i < 8; ++i) f.bitPattern[i] = static_cast<uint8_t>(v[i]);
  f.hSpac = v[8];
  f.hAngle = v[9] * kDegToRad;
  f.hLineNumb = static_cast<int16_t>(v[10]);
  std::vector<char> rec(sizeof f);
  int32_t at = 11;
  for (int16_t l = 0; l < f.hLineNumb; ++l) {
    HatchLine line{};
    line.lFreq = v[at];
    line.lDir = v[at + 1] * kDegToRad;
    line.lOffsetX = static_cast<float>(v[at + 2]);
    line.lOffsetY = static_cast<float>(v[at + 3]);
    line.lPartNumb = static_cast<int16_t>(v[at + 4]);
    at += 5;
    const size_t start = rec.size();
    rec.resize(start + sizeof line + static_cast<size_t>(line.lPartNumb) * sizeof(double));
    std::memcpy(rec.data() + start, &line, sizeof line);
    if (line.lPartNumb > 0) {
      std::memcpy(rec.data() + start + sizeof line, v + at, static_cast<size_t>(line.lPartNumb) * sizeof(double));
    }
    at += line.lPartNumb;
  }
  f.head.length = static_cast<int32_t>(rec.size());
  std::memcpy(rec.data(), &f, sizeof f);
  return rec;
}

}  // namespace

int16_t CheckQZLMaterial(int32_t n, tb::Handle values) {
  if (n < 1 || n > 20) return -1;
  const double* v = DefValues(n, values);
  if (v == nullptr) return -1;
  const int32_t want = MaterialCount(v[0]);
  if (want == 0) return -2;
  if (n != want) return -3;
  for (int i = 1; i <= 3; ++i) {
    if (!In(v[i], 0.0, 1.0)) return -4;
  }
  // Ambient, diffuse, specular and transparency are fractions; shininess goes to 100, the
  // transparency attenuation to 4.
  const double top[6] = {1.0, 1.0, 1.0, 1.0, 100.0, 4.0};
  for (int i = 0; i < 6; ++i) {
    if (!In(v[4 + i], 0.0, top[i])) return static_cast<int16_t>(-5 - i);
  }
  for (int i = 10; i <= 12; ++i) {
    if (!In(v[i], 0.0, 1.0)) return -11;
  }
  for (int i = 13; i <= 15; ++i) {
    if (!In(v[i], 0.0, 1.0)) return -12;
  }
  if (!In(v[16], 0.0, 327.0)) return -13;
  if (n > kFillPos && !(Whole(v[kFillPos]) && In(v[kFillPos], -32767.0, 32767.0))) return -14;
  if (n > kFillPenPos && !(Whole(v[kFillPenPos]) && In(v[kFillPenPos], -255.0, 255.0))) return -15;
  if (n > kTexturePos && !(Whole(v[kTexturePos]) && In(v[kTexturePos], -32767.0, 32767.0))) return -16;
  return 0;
}

int16_t HostCheckMaterialArgs(int32_t n, tb::Handle values) {
  const double* v = DefValues(n, values);
  if (v == nullptr || n < 1 || MaterialCount(v[0]) != n || n <= kFillPos) return -1;
  return kFillPos;
}

int16_t HostGetMaterialTextureArg(int32_t n, tb::Handle values) {
  const double* v = DefValues(n, values);
  if (v == nullptr || n < 1 || MaterialCount(v[0]) != n || n <= kTexturePos) return -1;
  return kTexturePos;
}

int16_t HostDefineMaterial(int16_t mode, const char* name, int32_t n, tb::Handle values, const char* textureName,
                           int32_t textureCount, tb::Handle textureValues) {
  if (mode == 1) {
    const int16_t c = CheckQZLMaterial(n, values);
    return c < 0 ? c : 1;
  }
  if (mode != 0 && mode != 2) return 1;
  if (name == nullptr || name[0] == 0 || CheckQZLMaterial(n, values) < 0) return 0;
  const double* texture = textureCount >= 4 ? DefValues(textureCount, textureValues) : nullptr;
  if (texture != nullptr && !(In(texture[0], 1e-9, 1e9) && In(texture[1], 1e-9, 1e9) &&
                              In(texture[2], 0.0, 65535.0) && std::isfinite(texture[3]))) {
    texture = nullptr;
  }
  const MaterialRec m = BuildMaterial(DefValues(n, values), mode == 0, textureName, textureCount, texture);
  const char* body = reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader);
  const int16_t index = FindOrAddAttr(kAttrMaterial, name, body, sizeof m - sizeof(AttrRecHeader), mode == 0);
  if (mode == 2 || index <= 0) return index;
  int16_t model = 0;
  if (ResolveMaterial(0, index, &model) != 0) return 0;
  return model;
}

int16_t CheckQZLFill(int32_t n, tb::Handle values) {
  if (n < 11) return -1;
  const double* v = DefValues(n, values);
  if (v == nullptr) return -1;
  for (int i = 0; i < 8; ++i) {
    if (!Whole(v[i]) || v[i] < 0.0 || v[i] > 255.0) return -2;
  }
  if (!Whole(v[10]) || v[10] < 0.0 || v[10] > 32767.0) return -3;
  if (!(v[8] > 0.0) || !std::isfinite(v[8]) || !std::isfinite(v[9])) return -5;
  int32_t at = 11;
  for (int32_t l = 0; l < static_cast<int32_t>(v[10]); ++l) {
    if (at + 5 > n) return -4;
    const double parts = v[at + 4];
    if (!Whole(parts) || parts < 0.0 || parts > 32767.0) return -4;
    if (!(v[at] > 0.0) || !std::isfinite(v[at])) return -5;
    for (int i = 1; i <= 3; ++i) {
      if (!std::isfinite(v[at + i])) return -5;
    }
    at += 5;
    if (at + static_cast<int32_t>(parts) > n) return -4;
    for (int32_t p = 0; p < static_cast<int32_t>(parts); ++p) {
      if (!In(v[at + p], 0.0, 1e9)) return -5;
    }
    at += static_cast<int32_t>(parts);
  }
  return at == n ? 0 : -4;
}

int16_t HostDefineFill(int16_t mode, const char* name, int32_t n, tb::Handle values) {
  if (mode == 1) {
    const int16_t c = CheckQZLFill(n, values);
    return c < 0 ? c : 1;
  }
  if (mode != 0 && mode != 2) return 1;
  if (name == nullptr || name[0] == 0 || CheckQZLFill(n, values) < 0) return 0;
  const std::vector<char> rec = BuildFill(DefValues(n, values));
  if (rec.empty()) return 0;
  return FindOrAddAttr(kAttrFill, name, rec.data() + sizeof(AttrRecHeader), rec.size() - sizeof(AttrRecHeader),
                       mode == 0);
}
