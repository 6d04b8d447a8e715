/*
 * Checks the value lists that scripts give and builds material, fill and line-type records from
 * them. A material list is led by its type, from which the kind, the expected count and the
 * positions of the fill, pen and texture values follow; the builder converts the values and then
 * lets SetMatDefaults supply what the kind leaves open. Fill and line-type records are single
 * blocks of variable size, a header followed by lines or items, and pass to the caller.
 * LineTypeToDashes reads a line-type block back into dash and gap lengths. MatDefFromParams tests
 * only count and type and clamps the rest, whereas FillDefFromParams runs its checker first.
 */
#include "M/store/script_attr_defs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/string_lists.h"

namespace m3d {

namespace {

constexpr size_t kNameMax = 31;
constexpr double kTolerance = 0.00001;
constexpr double kDegToRad = 0.017453292519943295;
constexpr int16_t kTypeNameList = 2010;
constexpr int32_t kTypeNameCount = 8, kTypeNameSlot = 33;
constexpr int32_t kMaxDashValues = 12;
constexpr double kSolidLength = 200000000000.0;
constexpr double kTiny = 1e-10;

// The whole 32-byte field is cleared first, so a name cut at 31 characters still ends in a zero
// and nothing old remains behind a short one. For the same reason from must not point into to.
void CopyName(char* to, const char* from) {
  std::memset(to, 0, kNameMax + 1);
  if (from == nullptr) return;
  std::memcpy(to, from, strnlen(from, kNameMax));
}

// value truncated toward zero, kept inside lo..hi (NaN gives lo).
int32_t Clamped(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}
// Adding 0.5 before the truncation rounds to the nearest step, so 0.5 gives 32768.
uint16_t Colour(double v) { return static_cast<uint16_t>(Clamped(v * 65535.0 + 0.5, 0, 65535)); }
// The record stores hundredths: 0.25 becomes 25 and a shine of 100 becomes 10000, while anything
// above the 16-bit limit is held at 32767.
int16_t Factor(double v) { return static_cast<int16_t>(Clamped(v * 100.0 + 0.5, -32768, 32767)); }
int16_t Index16(double v) { return static_cast<int16_t>(Clamped(std::trunc(v), -32768, 32767)); }

// NaN fails both comparisons and so counts as out of range.
bool In(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The type of a material list (INT32_MIN for one that is no number).
int32_t TypeOf(const double* v) {
  if (v == nullptr || !std::isfinite(v[0]) || std::fabs(v[0]) > 1e6) return INT32_MIN;
  return static_cast<int32_t>(v[0]);
}
int32_t KindOf(int32_t t) { return t < 10 ? t : t < 20 ? t - 10 : t - 20; }
bool ValidType(int32_t t) { return t >= 0 && t <= 26 && !(t >= 7 && t <= 9) && !(t >= 17 && t <= 19); }
// Values of the kind, the type included.
int32_t KindCount(int32_t k) { return k == 0 ? 17 : k == 1 ? 10 : 4; }
// Types 20 and up add fill, fill pen and texture index, types 10 to 19 the fill alone. Type 20
// makes the longest list, 17 + 3 = 20 values, which is the upper limit for n in CheckMatParams and
// MatDefFromParams.
int32_t ExtraCount(int32_t t) { return t >= 20 ? 3 : t >= 10 ? 1 : 0; }

void SetColour(uint16_t* rgb, uint16_t r, uint16_t g, uint16_t b) {
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

}  // namespace

void ModelNameFormat(int16_t item, char* format) {
  static const char* const kBuiltIn[] = {"",         "i = %d, lastind = %d, %s", "QZL_MATERIAL%d", "PEN_MATERIAL%d",
                                         "",         "ERROR_MATERIAL",           "QZL_FILL%d",     "",
                                         "SHADOW_MATERIAL", "MASTER_QZL",        "QZLM%d_%s",      "IMPORT_MATERIAL_%d",
                                         "MX_STYLE_%d"};
  char text[256] = {};
  if (GetStrfText(text, kModelNameList, item) && text[0] != 0) {
    std::memcpy(format, text, sizeof text);
    return;
  }
  const char* fallback = item >= 1 && item < static_cast<int16_t>(std::size(kBuiltIn)) ? kBuiltIn[item] : "";
  std::snprintf(format, 256, "%s", fallback);
}

int16_t CheckMatParams(int16_t n, const double* values) {
  if (n < 1 || n > 20 || values == nullptr) return -1;
  const double* v = values;
  const int32_t t = TypeOf(v);
  if (!ValidType(t)) return -2;
  const int32_t k = KindOf(t);
  const int32_t base = KindCount(k);
  // Once count and type agree, the indexes used below lie inside the list, so this test must stay
  // ahead of the range tests. Type 12, for example, needs 4 + 1 = 5 values.
  if (n - ExtraCount(t) != base) return static_cast<int16_t>(k == 0 ? -3 : k == 1 ? -4 : -5);
  // Fill pen and texture index of types 20 and up, behind the kind's values and the fill.
  auto penAndTexture = [&]() -> int16_t {
    if (t < 20) return 0;
    // The fill sits at v[base], so pen and texture follow at base + 1 and base + 2; for type 21
    // these are 11 and 12.
    if (!In(v[base + 1], -99.0 - kTolerance, 99.0 + kTolerance)) return -15;
    if (!(v[base + 2] <= kTolerance)) return -16;
    return 0;
  };
  if (k >= 2) {
    if (const int16_t r = penAndTexture(); r != 0) return r;
  }
  for (int i = 1; i <= 3; ++i) {
    if (!In(v[i], 0.0, 1.0)) return -6;
  }
  if (k >= 2) return 0;
  for (int i = 4; i <= 7; ++i) {
    if (!In(v[i], 0.0, 1.0)) return static_cast<int16_t>(-3 - i);  // -7 .. -10
  }
  if (!In(v[8], 0.0, 100.0)) return -11;
  if (!In(v[9], 0.0, 4.0)) return -12;
  if (k == 0) {
    for (int i = 10; i <= 12; ++i) {
      if (!In(v[i], 0.0, 1.0)) return -13;
    }
    for (int i = 13; i <= 15; ++i) {
      if (!In(v[i], 0.0, 1.0)) return -14;
    }
  }
  return penAndTexture();
}

void InitMatDef(MatDef* def) {
  *def = MatDef{};
  char name[256];
  ModelNameFormat(kNameErrorMaterial, name);
  CopyName(def->head.name, name);
  def->mtype = 0;
  SetColour(def->surfaceRGB, 52428, 0, 0);
  def->ambientPc = 100;
  def->diffusePc = 10;
  def->specularPc = 100;
  def->transpPc = 0;
  def->shine = 2000;
  def->transpAtt = 0;
  SetColour(def->specularRGB, 52428, 52428, 52428);
  SetColour(def->emissionRGB, 0, 0, 0);
  def->emissionAtt = 0;
  def->ifill = 0;
}

void SetMatDefaults(MatDef* def) {
  struct Preset {
    int16_t ka, kd, ks, kt, shine, att;
    bool surfaceSpecular;
    uint16_t emission;
    int16_t emissionAtt;
  };
  static const Preset kPresets[] = {
      {50, 50, 50, 0, 300, 0, true, 0, 0},       // 1
      {100, 100, 0, 0, 0, 0, false, 0, 0},       // 2
      {100, 0, 100, 0, 1000, 0, true, 0, 0},     // 3
      {100, 50, 50, 0, 1000, 0, true, 0, 0},     // 4
      {100, 25, 75, 90, 4000, 200, true, 0, 0},  // 5
      {100, 50, 0, 0, 0, 0, false, 65535, 100},  // 6
      {0, 0, 0, 0, 0, 0, false, 0, 0},           // 7
  };
  const int32_t k = KindOf(def->mtype);
  // Type 24 has kind 4 and takes the fourth row. Kind 0 has no row, which is how a definition
  // keeps its own values.
  if (k < 1 || k > 7) return;
  const Preset& p = kPresets[k - 1];
  def->ambientPc = p.ka;
  def->diffusePc = p.kd;
  def->specularPc = p.ks;
  def->transpPc = p.kt;
  def->shine = p.shine;
  def->transpAtt = p.att;
  if (p.surfaceSpecular) {
    // Copies the surface colour as it is now, so surfaceRGB must be set before the call.
    std::memcpy(def->specularRGB, def->surfaceRGB, sizeof def->specularRGB);
  } else {
    SetColour(def->specularRGB, 0, 0, 0);
  }
  SetColour(def->emissionRGB, p.emission, 0, 0);
  def->emissionAtt = p.emissionAtt;
}

int16_t MatDefFromParams(const char* name, int16_t n, const double* values, const char* textureName,
                         int16_t textureCount, const double* textureValues, MatDef* def) {
  InitMatDef(def);
  if (n < 1 || n > 20 || values == nullptr) return kFail;
  const double* v = values;
  const int32_t t = TypeOf(v);
  if (!ValidType(t)) return kFail;
  def->head.length = kMatDefBytes;
  CopyName(def->head.name, name);
  def->head.index = 0;
  def->head.flags = 0;
  def->ifill = 0;
  def->mtype = static_cast<int16_t>(t);
  int32_t count = n;
  if (t >= 20) {
    if (textureCount > 0 && textureCount != 4) return kFail;
    // count is brought down to the kind's own length, which is also the position of the fill value
    // read further down: type 22 with 7 values leaves 4, so v[4] is the fill and v[5] the pen.
    count -= 3;
  } else if (t >= 10) {
    count -= 1;
  }
  const int32_t k = KindOf(t);
  if (count != KindCount(k)) return kFail;
  SetColour(def->surfaceRGB, Colour(v[1]), Colour(v[2]), Colour(v[3]));
  if (k <= 1) {
    def->ambientPc = Factor(v[4]);
    def->diffusePc = Factor(v[5]);
    def->specularPc = Factor(v[6]);
    def->transpPc = Factor(v[7]);
    def->shine = Factor(v[8]);
    def->transpAtt = Factor(v[9]);
  }
  if (k == 0) {
    SetColour(def->specularRGB, Colour(v[10]), Colour(v[11]), Colour(v[12]));
    SetColour(def->emissionRGB, Colour(v[13]), Colour(v[14]), Colour(v[15]));
    def->emissionAtt = Factor(v[16]);
  } else if (k == 1) {
    // The user's own values without specular and emission: the surface colour shines.
    std::memcpy(def->specularRGB, def->surfaceRGB, sizeof def->specularRGB);
    SetColour(def->emissionRGB, 0, 0, 0);
    def->emissionAtt = 0;
    // As kind 0 the definition is passed over by SetMatDefaults; with kind 1 left in mtype, the
    // first preset row would replace the values just read. The tests on t below still see the type
    // the script gave.
    def->mtype = 0;
  }
  if (t >= 10) def->ifill = Index16(v[count]);
  if (t >= 20) {
    def->fillCol = Index16(v[count + 1]);
    if (textureValues != nullptr && textureCount > 0) {
      const double* tv = textureValues;
      def->xSize = std::isfinite(tv[0]) ? tv[0] : 0.0;
      def->ySize = std::isfinite(tv[1]) ? tv[1] : 0.0;
      const int32_t m = Clamped(std::trunc(tv[2]), INT16_MIN, INT16_MAX);
      // The low ten mask bits move up by three, and bit 0 is set when one of the low six is on: a
      // mask of 5 gives 0x28, then 0x29, and 0x1029 with a texture name.
      int32_t status = (m & 0x3FF) << 3;
      if ((m & 0x3F) != 0) status |= 1;
      if (textureName != nullptr && textureName[0] != 0) {
        CopyName(def->texName, textureName);
        status |= kTexNamed;
      }
      def->texStatus = static_cast<int16_t>(status);
      def->rotAng = std::isfinite(tv[3]) ? tv[3] : 0.0;
    }
  }
  SetMatDefaults(def);
  return 0;
}

void MatDefFromPen(int16_t pen, MatDef* def) {
  tb::RGBColor c{};
  GetPenColor(pen, &c);  // a missing pen answers white
  *def = MatDef{};
  def->head.length = kMatDefBytes;
  char format[256];
  ModelNameFormat(kNamePenMaterial, format);
  char name[64] = {};
  std::snprintf(name, sizeof name, format, static_cast<int>(pen));
  CopyName(def->head.name, name);
  def->ifill = 0;
  def->fillCol = 0;
  def->mtype = 2;
  const double scale = 0.6923076923076923;
  // The scaling maps 0 to 10000 and 65535 to 55370, so the sum stays within 16 bits and even a
  // black pen gives a surface that is not black.
  SetColour(def->surfaceRGB, static_cast<uint16_t>(c.red * scale + 10000),
            static_cast<uint16_t>(c.green * scale + 10000), static_cast<uint16_t>(c.blue * scale + 10000));
  SetMatDefaults(def);
}

// Sets only colours, factors and the fill; name, length, type and texture fields keep what the
// caller had in def, unlike in InitGreyMatDef, which clears the record first.
void InitPreviewMatDef(MatDef* def) {
  SetColour(def->surfaceRGB, 65535, 64264, 53345);
  def->ambientPc = 60;
  def->diffusePc = 80;
  def->specularPc = 100;
  def->transpPc = 0;
  def->shine = 6000;
  def->transpAtt = 0;
  SetColour(def->specularRGB, 65535, 64699, 60416);
  SetColour(def->emissionRGB, 0, 0, 0);
  def->emissionAtt = 0;
  def->ifill = 0;
}

void InitGreyMatDef(MatDef* def) {
  *def = MatDef{};
  SetColour(def->surfaceRGB, 14306, 14306, 14306);
  def->ambientPc = 100;
  def->diffusePc = 100;
}

int16_t MatFillParamIndex(int16_t n, const double* values) {
  if (n < 1 || values == nullptr) return kFail;
  const int32_t t = TypeOf(values);
  if (t < 10) return t == INT32_MIN ? kFail : -1;
  const int32_t k = KindOf(t);
  const int32_t pos = k == 0 ? 17 : k == 1 ? 10 : 4;
  return n == pos + (t >= 20 ? 3 : 1) ? static_cast<int16_t>(pos) : kFail;
}

int16_t MatTexParamIndex(int16_t n, const double* values) {
  if (n < 1 || values == nullptr) return kFail;
  const int32_t t = TypeOf(values);
  if (t < 20) return t == INT32_MIN ? kFail : -1;
  const int32_t k = KindOf(t);
  // The texture lies two behind the fill, past the fill pen, and is last in the list, hence the
  // test for n == pos + 1.
  const int32_t pos = k == 0 ? 19 : k == 1 ? 12 : 6;
  return n == pos + 1 ? static_cast<int16_t>(pos) : kFail;
}

namespace {

// The part count of the line whose record starts at value at (-1 when it is no count).
int32_t PartCount(const double* v, int32_t at, int32_t n) {
  // Reads the fifth value of the line, so the caller must have made sure that at + 5 does not pass
  // n. The upper bound n also keeps the conversion to an integer in range.
  const double g = v[at + 4];
  if (!(g >= 0.0) || g > n) return -1;
  return static_cast<int32_t>(g);
}

}  // namespace

int16_t CheckFillParams(int32_t n, const double* values) {
  if (n < 11 || values == nullptr) return -1;
  const double* v = values;
  for (int i = 0; i < 8; ++i) {
    if (!In(v[i], 0.0, 255.0)) return -5;
  }
  if (!(v[10] >= 0.0)) return -2;
  if (v[10] > n) return -1;  // more lines than values could hold
  const int32_t lines = static_cast<int32_t>(v[10]);
  int32_t at = 11;
  for (int32_t l = 0; l < lines; ++l) {
    if (at >= n) return -1;
    if (at + 5 > n) return -3;
    const int32_t g = PartCount(v, at, n);
    if (g < 0 || at + 5 + g > n) return -3;
    at += 5 + g;
  }
  if (at == n) return 0;
  // Values left over: further whole lines, or values no line uses.
  int32_t more = at;
  // The walk goes on as if more lines had been announced: with no lines announced and 16 values,
  // the last of them 0, one further line ends exactly at n and the answer is -4. Each turn moves
  // on by at least 5, so the loop ends.
  while (more + 5 <= n) {
    const int32_t g = PartCount(v, more, n);
    if (g < 0 || more + 5 + g > n) break;
    more += 5 + g;
    if (more == n) return -4;
  }
  return -1;
}

int32_t FillDefFromParams(const char* name, int32_t n, const double* values, tb::Ptr* block) {
  *block = nullptr;
  // After this check PartCount cannot answer -1 in either loop below, and the lines lie wholly
  // within the values.
  if (CheckFillParams(n, values) != 0) return kFail;
  const double* v = values;
  const int32_t lines = static_cast<int32_t>(v[10]);
  int64_t size = sizeof(FillRec);
  for (int32_t l = 0, at = 11; l < lines; ++l) {
    const int32_t g = PartCount(v, at, n);
    size += int64_t{sizeof(HatchLine)} + int64_t{8} * g;
    at += 5 + g;
  }
  if (size > kMaxFillDefBytes || lines > INT16_MAX) return kFail;
  tb::Ptr rec = NewBlockClear(static_cast<int32_t>(size));
  if (rec == nullptr) return kFail;
  FillRec f{};
  f.head.length = static_cast<int32_t>(size);
  CopyName(f.head.name, name);
  f.head.index = 0;
  f.head.flags = 7;
  for (int i = 0; i < 8; ++i) f.bitPattern[i] = static_cast<uint8_t>(v[i]);
  f.hSpac = v[8];
  f.hAngle = v[9] * kDegToRad;
  f.hLineNumb = static_cast<int16_t>(lines);
  std::memcpy(rec, &f, sizeof f);
  size_t pos = sizeof f;
  for (int32_t l = 0, at = 11; l < lines; ++l) {
    const int32_t g = PartCount(v, at, n);
    HatchLine h{};
    h.lFreq = v[at];
    h.lDir = v[at + 1] * kDegToRad;
    h.lOffsetX = static_cast<float>(std::clamp(v[at + 2], -3.0e38, 3.0e38));
    h.lOffsetY = static_cast<float>(std::clamp(v[at + 3], -3.0e38, 3.0e38));
    h.lPartNumb = static_cast<int16_t>(std::min(g, int32_t{INT16_MAX}));
    std::memcpy(rec + pos, &h, sizeof h);
    // The part lengths follow their HatchLine directly, and pos moves on by the amounts the sizing
    // loop added for the line, so the two loops must change together.
    if (g > 0) std::memcpy(rec + pos + sizeof h, v + at + 5, static_cast<size_t>(g) * sizeof(double));
    pos += sizeof h + static_cast<size_t>(g) * sizeof(double);
    at += 5 + g;
  }
  *block = rec;
  return static_cast<int32_t>(size);
}

int16_t CheckLineParams(int32_t n, const double* values) {
  if (n < 2 || values == nullptr) return -2;
  const double* v = values;
  if (!(v[0] >= 0.0)) return -1;
  // The announced count has to equal n - 2: in a list of 6 values, 5 answers -2 and 3 answers -3.
  // A NaN ends here as well.
  if (!(v[1] <= n - 2)) return -2;
  if (v[1] < n - 2 || v[1] < 0.0) return -3;
  return 0;
}

int32_t LineDefFromParams(const char* name, int32_t n, const double* values, tb::Ptr* block) {
  *block = nullptr;
  if (n < 2 || values == nullptr || !std::isfinite(values[0])) return kFail;
  const double c = values[1];
  if (!(c >= 0.0) || c + 2 > n) return kFail;
  // The dashes start at values[2], behind scale and count, and the scale times 1000 becomes their
  // factor: with scale 0.001 they keep the lengths given.
  tb::Ptr rec = NewLineTypeRec(values, 2, 0.0, static_cast<int32_t>(c), 0, name, 1, 1000.0, values[0] * 1000.0);
  if (rec == nullptr) return kFail;
  *block = rec;
  LineTypeRec head{};
  std::memcpy(&head, rec, sizeof head);
  return head.head.length;
}

tb::Ptr NewLineTypeRec(const double* values, int32_t first, double start, int32_t count, int16_t index,
                       const char* name, int16_t scaleMode, double defineScale, double unitFactor) {
  if (count > kMaxDashValues) count = kMaxDashValues;
  // given is how many values may be read, while count becomes how many are stored, which can be
  // one more. A lone value is treated as none and gives a solid line.
  const int32_t given = count < 2 ? 0 : count;
  const bool solid = given == 0;
  if (solid) count = 2;
  if (count % 2 != 0) ++count;
  if (!solid && (values == nullptr || first < 0)) return nullptr;
  const int32_t size = count * 8 + static_cast<int32_t>(sizeof(LineTypeRec) + sizeof(LineItem));
  tb::Ptr rec = NewBlockClear(size);
  if (rec == nullptr) return nullptr;
  std::vector<double> items(static_cast<size_t>(count), 0.0);
  double at = std::isfinite(start) ? start : 0.0;
  bool gaps = false;
  if (solid) {
    items[0] = 0.0;
    items[1] = kSolidLength;
    at = kSolidLength;
  } else {
    const double unit = std::fabs(unitFactor);
    auto value = [&](int32_t i) {
      const double x = i < given ? values[first + i] : 0.0;
      return std::isfinite(x) ? std::fabs(x) * unit : 0.0;
    };
    // Turns dash and gap lengths into pairs of position and length: with a factor of 1 and start
    // 0, the values 3, 2, 1, 2 give (0, 3) and (5, 1), and at ends at 8, which becomes the period.
    for (int32_t i = 0; i < count; i += 2) {
      const double dash = value(i), gap = value(i + 1);
      items[static_cast<size_t>(i)] = at;
      items[static_cast<size_t>(i + 1)] = dash;
      at += dash + gap;
      if (gap > kTiny) gaps = true;
    }
  }
  LineTypeRec head{};
  head.head.length = size;
  CopyName(head.head.name, name);
  head.head.index = index;
  head.defineScale = defineScale;
  head.linePeriod = at;
  head.lineType = gaps ? 2 : 1;
  head.lineFlags = scaleMode;
  head.numberOfLItems = 1;
  // LineTypeToDashes compares this offset with the place where it finds the item and refuses the
  // record when they differ.
  head.longOffs[3] = sizeof(LineTypeRec);
  const LineItem item{0, 3, static_cast<int16_t>(count)};
  std::memcpy(rec, &head, sizeof head);
  std::memcpy(rec + sizeof head, &item, sizeof item);
  std::memcpy(rec + sizeof head + sizeof item, items.data(), items.size() * sizeof(double));
  if (!SetLineTypeSums(rec)) {
    DisposeBlock(rec);
    return nullptr;
  }
  return rec;
}

int32_t LineTypeToDashes(const char* rec, double* out, int32_t room) {
  if (rec == nullptr || out == nullptr || room < 1) return 0;
  std::fill(out, out + room, 0.0);
  LineTypeRec head{};
  std::memcpy(&head, rec, sizeof head);
  const int32_t length = head.head.length;
  if (length < static_cast<int32_t>(sizeof head)) return 0;
  struct Pair {
    double pos, len;
  };
  std::vector<Pair> pairs;
  int32_t off = sizeof head;
  for (int16_t k = 0; k < head.numberOfLItems; ++k) {
    if (length - off < static_cast<int32_t>(sizeof(LineItem))) return 0;
    LineItem item{};
    std::memcpy(&item, rec + off, sizeof item);
    // The range test must come before the index into longOffs. As one offset is kept per type, a
    // second item of the same type fails here too.
    if (item.type < 1 || item.type > 23 || head.longOffs[item.type] != static_cast<uint32_t>(off)) return 0;
    if (item.type != 2 && item.type != 3) return 0;
    const int64_t dataBytes = int64_t{item.numOfParams} * 8;
    if (item.numOfParams < 1 || dataBytes > length - off - static_cast<int64_t>(sizeof item)) return 0;
    const int16_t elemSize = LineItemSize(item.type);
    const int32_t elems = static_cast<int32_t>(dataBytes / elemSize);
    const char* data = rec + off + sizeof item;
    bool overlap = false;
    for (int32_t e = 0; e < elems && !overlap; ++e) {
      Pair p{0.0, 0.0};
      std::memcpy(&p.pos, data + e * elemSize, sizeof(double));
      // Only type 3 elements carry a length; those of type 2 are read as positions and become
      // dashes of length 0.
      if (item.type == 3) std::memcpy(&p.len, data + e * elemSize + 8, sizeof(double));
      if (!std::isfinite(p.pos) || !std::isfinite(p.len) || p.len < 0.0) return 0;
      // pairs stays sorted by position and free of overlap whatever order the elements come in, so
      // only the neighbours on either side need testing.
      auto at = std::lower_bound(pairs.begin(), pairs.end(), p.pos, [](const Pair& a, double x) { return a.pos < x; });
      if (at != pairs.end() && std::fabs(at->pos - p.pos) <= kTiny) {
        at->len = std::max(at->len, p.len);
        continue;
      }
      if (at != pairs.begin() && (at - 1)->pos + (at - 1)->len > p.pos + kTiny) overlap = true;
      if (at != pairs.end() && p.pos + p.len > at->pos + kTiny) overlap = true;
      if (!overlap) pairs.insert(at, p);
    }
    // Reading stops at the first overlap, but the pairs collected before it are still written out.
    if (overlap) break;
    off += static_cast<int32_t>(sizeof item + dataBytes);
  }
  if (pairs.empty()) return 0;
  auto cut = [](double d) { return d < kTiny ? 0.0 : d; };
  int32_t w = 0;
  auto put = [&](double d) {
    if (w < room) out[w++] = d;
  };
  // The output has to begin with a dash, so a first dash at position 5 is preceded by a dash of 0
  // and a gap of 5.
  if (pairs[0].pos > kTiny) {
    put(0.0);
    put(pairs[0].pos);
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const double end = pairs[i].pos + pairs[i].len;
    // The last gap runs up to the period: (0, 3) and (5, 1) with period 8 give back 3, 2, 1, 2. A
    // last dash reaching past the period makes the gap negative, which cut turns into 0.
    const double next = i + 1 < pairs.size() ? pairs[i + 1].pos : head.linePeriod;
    put(cut(pairs[i].len));
    put(cut(next - end));
  }
  return w;
}

void GetMatTypeNames(int16_t* count, tb::Ptr* block) {
  *count = 0;
  *block = NewBlockClear(kTypeNameCount * kTypeNameSlot);
  if (*block == nullptr) return;
  for (int16_t i = 1; i <= kTypeNameCount; ++i) {
    char text[256] = {};
    if (!GetIndStr(text, kTypeNameList, i)) text[0] = 0;
    // A name takes at most 32 characters, and the cleared block supplies its terminating zero. A
    // text that cannot be had leaves an empty slot, and the count is still eight.
    std::memcpy(*block + (i - 1) * kTypeNameSlot, text, strnlen(text, kTypeNameSlot - 1));
  }
  *count = kTypeNameCount;
}

}  // namespace m3d
