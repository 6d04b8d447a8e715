// Attribute records from script values: the material, fill and line-type checks in their order, the
// builders with their conversions and type defaults, the pen material and the value positions.
#include "M/store/script_attr_defs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"

namespace script_attr_defs_test {

namespace {

using namespace m3d;

// The count travels beside a bare pointer, so an empty vector arrives as count 0 with a pointer
// that must not be read.
int16_t Check(const std::vector<double>& v) { return CheckMatParams(static_cast<int16_t>(v.size()), v.data()); }

// Kind 0: type, surface, four factors, shine, attenuation, specular, emission, emission attenuation.
std::vector<double> Kind0(double type) {
  // Positions count from 0 with the type at 0: surface 1 to 3, ambient 4, diffuse 5, specular
  // factor 6, transparency 7, shine 8, attenuation 9, specular colour 10 to 12, emission 13 to 15,
  // emission attenuation 16. The cases below damage one value by these positions, so a change of
  // this order moves them too.
  return {type, 1.0, 0.5, 0.0, 0.7, 0.8, 0.3, 0.25, 20.0, 2.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.5};
}

// Each row expects one code. Rows with two faults pin down which test runs first, so reordering
// the checks breaks them even when every single fault is still found.
TEST(CheckMatParams, CodesComeInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int16_t code;
  };
  // Takes the vector by value, so the shared base list stays valid and a row differs from it only
  // at the given position.
  auto set = [](std::vector<double> v, size_t at, double value) {
    v[at] = value;
    return v;
  };
  std::vector<double> type20 = Kind0(20);
  // The fill, fill pen and texture index land at positions 17, 18 and 19, which makes 20 values;
  // the row with 21 values is refused with -1.
  type20.insert(type20.end(), {3, 4, 0});
  // Kind 1 has no specular or emission colours, so its values end at position 9 and the fill
  // follows at 10.
  std::vector<double> type11 = {11, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 10, 1, 3};
  // The last digit of the type is the kind, 0 to 6 here, and the tens add trailing values: 1x a
  // fill, 2x a fill, a fill pen and a texture index. The place of the pen test depends on the
  // kind: type 22 with surface 2.0 and pen 100 gives -15, the pen first, while type 20 with
  // emission -1 and pen 200 gives -14, the colours first.
  const Case cases[] = {
      {"kind 0", Kind0(0), 0},
      {"type 20 with fill, pen and texture", type20, 0},
      {"type 11 with a fill", type11, 0},
      {"no values", {}, -1},
      {"21 values", std::vector<double>(21, 0.5), -1},
      {"type 7", {7, 0.5, 0.5, 0.5}, -2},
      {"type 8", {8, 0.5, 0.5, 0.5}, -2},
      {"type 9", {9, 0.5, 0.5, 0.5}, -2},
      {"type 17", {17, 0.5, 0.5, 0.5, 0}, -2},
      {"type 18", {18, 0.5, 0.5, 0.5, 0}, -2},
      {"type 19", {19, 0.5, 0.5, 0.5, 0}, -2},
      {"type 27", {27, 0.5, 0.5, 0.5}, -2},
      {"type -1", {-1, 0.5, 0.5, 0.5}, -2},
      {"type NaN", {std::nan(""), 0.5, 0.5, 0.5}, -2},
      {"kind 0 short", {0, 0.5, 0.5, 0.5}, -3},
      {"kind 1 short", {1, 0.5, 0.5, 0.5}, -4},
      {"type 12 without its fill", {12, 0.5, 0.5, 0.5}, -5},
      {"type 22 fill pen 100", {22, 0.5, 0.5, 0.5, 0, 100, 0}, -15},
      {"type 22 fill pen -99.000001", {22, 0.5, 0.5, 0.5, 0, -99.000001, 0}, 0},
      {"type 22 texture 1", {22, 0.5, 0.5, 0.5, 0, 3, 1}, -16},
      {"type 22 pen before colour", {22, 2.0, 0.5, 0.5, 0, 100, 0}, -15},
      {"surface", set(Kind0(0), 2, 1.5), -6},
      {"ambient", set(Kind0(0), 4, -0.1), -7},
      {"diffuse", set(Kind0(0), 5, 2), -8},
      {"specular factor", set(Kind0(0), 6, 2), -9},
      {"transparency", set(Kind0(0), 7, 2), -10},
      {"shine", set(Kind0(0), 8, 101), -11},
      {"attenuation", set(Kind0(0), 9, 4.5), -12},
      {"specular colour", set(Kind0(0), 11, 2), -13},
      {"emission colour", set(Kind0(0), 14, -1), -14},
      {"emission attenuation is not tested", set(Kind0(0), 16, 99), 0},
      {"kind 0 type 20 pen after colours", set(set(type20, 18, 200), 14, -1), -14},
      {"kind 0 type 20 pen", set(type20, 18, 200), -15},
      {"kind 1 type 21 texture", {21, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 10, 1, 0, 0, 2}, -16},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.values), c.code) << c.what;
  // A null list is answered like an empty one, even though the count of 4 would be enough for a
  // short kind.
  EXPECT_EQ(CheckMatParams(4, nullptr), -1);
}

TEST(MatDefFromParams, Type1TakesTheSurfaceAsSpecularAndBecomesType0) {
  // Kind 1 order after the colour: ambient 0.4, diffuse 0.6, specular factor 0.8, transparency
  // 0.1, shine 50, attenuation 2.
  const std::vector<double> v = {1, 1.0, 0.5, 0.25, 0.4, 0.6, 0.8, 0.1, 50, 2};
  MatDef d{};
  ASSERT_EQ(MatDefFromParams("Clay", 10, v.data(), nullptr, 0, nullptr, &d), 0);
  EXPECT_EQ(d.head.length, 152);
  EXPECT_STREQ(d.head.name, "Clay");
  EXPECT_EQ(d.mtype, 0);
  EXPECT_EQ(d.surfaceRGB[0], 65535);
  EXPECT_EQ(d.surfaceRGB[1], 32768);  // 0.5 x 65535 + 0.5 truncated
  // 0.25 x 65535 + 0.5 = 16384.25, truncated.
  EXPECT_EQ(d.surfaceRGB[2], 16384);
  // Kind 1 brings no specular colour of its own, so the converted surface colour must be there bit
  // for bit; the stored type 0 then describes a record with its colours filled in.
  EXPECT_EQ(std::memcmp(d.specularRGB, d.surfaceRGB, sizeof d.specularRGB), 0);
  EXPECT_EQ(d.emissionRGB[0] + d.emissionRGB[1] + d.emissionRGB[2], 0);
  EXPECT_EQ(d.ambientPc, 40);
  EXPECT_EQ(d.diffusePc, 60);
  // Factors are stored as whole percents, but shine and attenuation as hundredths: 50 x 100 = 5000
  // and 2 x 100 = 200.
  EXPECT_EQ(d.shine, 5000);
  EXPECT_EQ(d.transpAtt, 200);
}

TEST(MatDefFromParams, FillPenAndTexturePositionsOfType21) {
  // Type 21: kind 1's nine values, then fill, fill pen and texture index (values 11, 12, 13).
  const std::vector<double> v = {21, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 10, 1, 7, -4, 0};
  // The answers are positions counted from 0 with the type included, so they index the value list
  // directly.
  EXPECT_EQ(MatTexParamIndex(13, v.data()), 12);
  EXPECT_EQ(MatFillParamIndex(13, v.data()), 10);
  // With 12 values the texture position 12 lies just past the end. This gives -1111, unlike the -1
  // below for a type that has no such value at all.
  EXPECT_EQ(MatTexParamIndex(12, v.data()), -1111);
  EXPECT_EQ(MatFillParamIndex(0, v.data()), -1111);
  // The third value is the mask that goes into texStatus and the fourth the rotation angle.
  const double texture[4] = {2.0, 1.0, 3, 30.0};
  MatDef d{};
  ASSERT_EQ(MatDefFromParams("Tiles", 13, v.data(), nullptr, 4, texture, &d), 0);
  EXPECT_EQ(d.ifill, 7);
  EXPECT_EQ(d.fillCol, -4);
  EXPECT_EQ(d.texStatus, 25) << "mask 3: (3 << 3) | 1";
  // Without a texture name the status bits are still set from the four values; just the name stays
  // empty.
  EXPECT_EQ(d.texName[0], 0);
  ASSERT_EQ(MatDefFromParams("Tiles", 13, v.data(), "tiles.png", 4, texture, &d), 0);
  // A given name adds the bit 0x1000 and leaves the lower bits as they were: 25 + 4096 = 4121.
  EXPECT_EQ(d.texStatus, 25 | 0x1000);
  EXPECT_STREQ(d.texName, "tiles.png");
  EXPECT_DOUBLE_EQ(d.xSize, 2.0);
  EXPECT_DOUBLE_EQ(d.rotAng, 30.0);
  // A texture of another count than 4 fails; a count of 0 is no texture.
  EXPECT_EQ(MatDefFromParams("Tiles", 13, v.data(), "tiles.png", 3, texture, &d), -1111);
  ASSERT_EQ(MatDefFromParams("Tiles", 13, v.data(), "tiles.png", 0, texture, &d), 0);
  // The name passed with a count of 0 does not count: no status bit is set for it.
  EXPECT_EQ(d.texStatus, 0);
  // Positions of the other types.
  const std::vector<double> t10 = Kind0(10);
  std::vector<double> t10full = t10;
  // Kind 0 fills positions 0 to 16, so the fill of type 10 is value 17 of 18.
  t10full.push_back(3);
  EXPECT_EQ(MatFillParamIndex(18, t10full.data()), 17);
  EXPECT_EQ(MatTexParamIndex(18, t10full.data()), -1);
  // A short kind has just the type and colour before its trailing values: fill 4, fill pen 5,
  // texture 6.
  const double t25[] = {25, 0.5, 0.5, 0.5, 1, 2, 0};
  EXPECT_EQ(MatFillParamIndex(7, t25), 4);
  EXPECT_EQ(MatTexParamIndex(7, t25), 6);
  // Seventeen values are a complete type 0, which has no fill, so the answer is -1 and not the
  // error -1111.
  EXPECT_EQ(MatFillParamIndex(17, Kind0(0).data()), -1);
}

// Kinds 2 to 6 give only a colour, so the other fields must come from the type. The second half
// feeds the builder values that the check would refuse.
TEST(MatDefFromParams, EachKindTakesItsDefaultsAndHugeValuesAreClamped) {
  struct Case {
    double type;
    int16_t ka, kd, ks, kt, shine, att, emissionAtt;
    // True where the specular colour is a copy of the surface colour, false where it stays black.
    bool surfaceSpecular;
  };
  const Case cases[] = {
      {2, 100, 100, 0, 0, 0, 0, 0, false},   {3, 100, 0, 100, 0, 1000, 0, 0, true},
      {4, 100, 50, 50, 0, 1000, 0, 0, true}, {5, 100, 25, 75, 90, 4000, 200, 0, true},
      {6, 100, 50, 0, 0, 0, 0, 100, false},
  };
  for (const Case& c : cases) {
    // Three different components, so a copied colour can be told from a constant one: 0.4 becomes
    // 26214.
    const double v[] = {c.type, 0.2, 0.4, 0.6};
    MatDef d{};
    ASSERT_EQ(MatDefFromParams(nullptr, 4, v, nullptr, 0, nullptr, &d), 0) << c.type;
    // A null name is allowed and leaves an empty one.
    EXPECT_EQ(d.head.name[0], 0);
    EXPECT_EQ(d.ambientPc, c.ka) << c.type;
    EXPECT_EQ(d.diffusePc, c.kd) << c.type;
    EXPECT_EQ(d.specularPc, c.ks) << c.type;
    EXPECT_EQ(d.transpPc, c.kt) << c.type;
    EXPECT_EQ(d.shine, c.shine) << c.type;
    EXPECT_EQ(d.transpAtt, c.att) << c.type;
    EXPECT_EQ(d.emissionAtt, c.emissionAtt) << c.type;
    EXPECT_EQ(d.specularRGB[1], c.surfaceSpecular ? d.surfaceRGB[1] : 0) << c.type;
    // Type 6 emits full white whatever the surface: its first surface component, 0.2, would give
    // 13107.
    EXPECT_EQ(d.emissionRGB[0], c.type == 6 ? 65535 : 0) << c.type;
  }
  // The builder is not the check: values out of their fields' ranges are clamped, never undefined.
  const double wild[] = {12, 1e300, -1e300, std::nan(""), 1e12};
  MatDef d{};
  ASSERT_EQ(MatDefFromParams("Wild name longer than thirty-one characters", 5, wild, nullptr, 0, nullptr, &d), 0);
  EXPECT_EQ(d.surfaceRGB[0], 65535);
  EXPECT_EQ(d.surfaceRGB[1], 0);
  EXPECT_EQ(d.surfaceRGB[2], 0);
  EXPECT_EQ(d.ifill, 32767);
  // The name is cut to 31 characters, which leaves room for the terminating zero.
  EXPECT_EQ(std::string(d.head.name), "Wild name longer than thirty-on");
  const double bad[] = {0, 0.5, 0.5, 0.5};
  EXPECT_EQ(MatDefFromParams("x", 4, bad, nullptr, 0, nullptr, &d), -1111) << "kind 0 needs 16 values";
  // The record held 65535 here from the call before, so the builder writes its defaults before it
  // refuses the values. A caller cannot count on the old contents after a failure.
  EXPECT_EQ(d.surfaceRGB[0], 52428) << "the default colour stays";
}

// The expected colours repeat the same double arithmetic and truncation, component x
// 0.6923076923076923 + 10000: 65535 gives 55370 and 0 gives 10000.
TEST(MatDefFromPen, APenMaterialIsAType2OfThePensColourLightened) {
  // The record added below is read back as pen 1, so no earlier test may have left pens in the
  // store.
  ResetAttrStore();
  char body[16] = {};
  const float width = 0.25f;
  const uint16_t rgb[3] = {65535, 13000, 0};
  std::memcpy(body, &width, 4);
  // The colour's three 16-bit components follow the 4-byte width directly, at bytes 4 to 9.
  std::memcpy(body + 4, rgb, sizeof rgb);
  ASSERT_EQ(AddAttrWith(kAttrPen, "pen 1", 0, body, sizeof body, nullptr), 0);
  MatDef d{};
  MatDefFromPen(1, &d);
  EXPECT_STREQ(d.head.name, "PEN_MATERIAL1");
  EXPECT_EQ(d.head.length, 152);
  EXPECT_EQ(d.mtype, 2);
  EXPECT_EQ(d.surfaceRGB[0], static_cast<uint16_t>(65535 * 0.6923076923076923 + 10000));
  EXPECT_EQ(d.surfaceRGB[1], static_cast<uint16_t>(13000 * 0.6923076923076923 + 10000));
  EXPECT_EQ(d.surfaceRGB[2], 10000);
  EXPECT_EQ(d.diffusePc, 100);
  // A pen without a record reads white.
  MatDefFromPen(42, &d);
  EXPECT_STREQ(d.head.name, "PEN_MATERIAL42");
  // Blue tells the two pens apart: 10000 for pen 1, 55370 for white. A record left over from the
  // call before would show.
  EXPECT_EQ(d.surfaceRGB[2], static_cast<uint16_t>(65535 * 0.6923076923076923 + 10000));
  ResetAttrStore();
}

// Ten head values and a line count come first, then for each line five values, the last being its
// part count, and then its parts. One line with two parts therefore needs 10 + 1 + 5 + 2 = 18
// values.
TEST(CheckFillParams, LinesMustUseTheValuesExactly) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int16_t code;
  };
  std::vector<double> head = {255, 0, 255, 0, 255, 0, 255, 0, 0.2, 30};
  // Copies the head, so the rows can append or overwrite without touching each other.
  auto fill = [&head](std::initializer_list<double> rest) {
    std::vector<double> v = head;
    v.insert(v.end(), rest);
    return v;
  };
  // The codes tell where the walk stops: -3 when a line begins but its head or parts run out, -1
  // when announced lines are missing or a remainder is too short for a line, -4 when a whole
  // further line follows. A part count of 1e9 must end in -3 without reading past the list.
  const Case cases[] = {
      {"0 lines, 11 values", fill({0}), 0},
      {"0 lines, 12 values", fill({0, 1}), -1},
      {"10 values", head, -1},
      {"pattern byte 256", [&] { auto v = fill({0}); v[4] = 256; return v; }(), -5},
      {"negative line count", fill({-1}), -2},
      {"one line with two parts", fill({1, 1, 45, 0, 0, 2, 0.5, 0.5}), 0},
      {"the last line short of a part", fill({1, 1, 45, 0, 0, 2, 0.5}), -3},
      {"the last line short of its head", fill({1, 1, 45, 0}), -3},
      {"announced lines missing", fill({2, 1, 45, 0, 0, 0}), -1},
      {"a line more than announced", fill({1, 1, 45, 0, 0, 0, 1, 45, 0, 0, 0}), -4},
      {"values no line uses", fill({1, 1, 45, 0, 0, 0, 7}), -1},
      {"a part count beyond the values", fill({1, 1, 45, 0, 0, 1e9}), -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFillParams(static_cast<int32_t>(c.values.size()), c.values.data()), c.code) << c.what;
  }
}

TEST(FillDefFromParams, TheRecordHoldsItsLinesAndParts) {
  // Two lines: the first has the three parts 1, 2, 3 and the second none, so the second can only
  // be found by stepping over the first one's parts.
  const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 0.5, 90, 2, 1.0, 45, 0.1, 0.2, 3, 1, 2, 3, 2.0, 0, 0, 0, 0};
  tb::Ptr rec = nullptr;
  const int32_t size = FillDefFromParams(std::string(40, 'f').c_str(), static_cast<int32_t>(v.size()), v.data(), &rec);
  // A head of 80 bytes, 32 for each line and 8 for each part: 168.
  ASSERT_EQ(size, 80 + 32 * 2 + 8 * 3);
  ASSERT_NE(rec, nullptr);
  FillRec f{};
  std::memcpy(&f, rec, sizeof f);
  EXPECT_EQ(f.head.length, size);
  EXPECT_EQ(std::string(f.head.name), std::string(31, 'f'));
  EXPECT_EQ(f.head.flags, 7);
  EXPECT_EQ(f.bitPattern[7], 8);
  // Scripts give degrees, the record holds radians.
  EXPECT_NEAR(f.hAngle, 3.14159265358979 / 2, 1e-12);
  HatchLine second{};
  // Parts lie directly behind their own line: line one at 80, its parts at 112, line two at 136.
  std::memcpy(&second, rec + 80 + 32 + 24, sizeof second);
  EXPECT_DOUBLE_EQ(second.lFreq, 2.0);
  double parts[3];
  std::memcpy(parts, rec + 80 + 32, sizeof parts);
  EXPECT_DOUBLE_EQ(parts[2], 3.0);
  DisposeBlock(rec);
  const double bad[] = {1, 2, 3, 4, 5, 6, 7, 8, 0.5, 90, 1};
  // One line is announced but none follows. The pointer still holds the block disposed above, so
  // the builder must set it to null on failure or a caller could dispose it twice.
  EXPECT_EQ(FillDefFromParams("x", 11, bad, &rec), -1111);
  EXPECT_EQ(rec, nullptr);
}

TEST(LineTypes, DashesAreEvenScaledAndReadBack) {
  struct Check {
    std::vector<double> values;
    int16_t code;
  };
  // The lists hold a scale, a count and then the lengths; a count of 3 with two lengths behind it
  // gives -2.
  const Check checks[] = {{{1}, -2}, {{-1, 0}, -1}, {{1, 3, 0.5, 0.5}, -2}, {{1, 1, 0.5, 0.5}, -3}, {{1, 2, 0.5, 0.25}, 0}};
  for (const Check& c : checks) {
    EXPECT_EQ(CheckLineParams(static_cast<int32_t>(c.values.size()), c.values.data()), c.code) << c.values.size();
  }
  // Three values store four: the last gap 0.
  const double v[] = {2.0, 1.0, 3.0};
  // The stored lengths are the values x 10: the sign of the last argument does not make them
  // negative.
  tb::Ptr rec = NewLineTypeRec(v, 0, 0.0, 3, 5, "Three", 2, 100.0, -10.0);
  ASSERT_NE(rec, nullptr);
  LineTypeRec head{};
  std::memcpy(&head, rec, sizeof head);
  EXPECT_EQ(head.head.length, 4 * 8 + 200);
  EXPECT_EQ(head.head.index, 5);
  EXPECT_EQ(head.lineFlags, 2);
  EXPECT_EQ(head.lineType, 2);
  // 20 + 10 + 30 and the added gap of 0.
  EXPECT_DOUBLE_EQ(head.linePeriod, 60.0);
  LineItem item{};
  std::memcpy(&item, rec + sizeof head, sizeof item);
  EXPECT_EQ(item.type, 3);
  EXPECT_EQ(item.numOfParams, 4);
  double pairs[4];
  std::memcpy(pairs, rec + sizeof head + sizeof item, sizeof pairs);
  // Each pair is the start and the length of a drawn dash: 20 long from 0, then 30 long from 30.
  // The gaps follow from these and the period: 30 - 20 = 10, and 60 - (30 + 30) = 0.
  EXPECT_DOUBLE_EQ(pairs[0], 0.0);
  EXPECT_DOUBLE_EQ(pairs[1], 20.0);
  EXPECT_DOUBLE_EQ(pairs[2], 30.0);
  EXPECT_DOUBLE_EQ(pairs[3], 30.0);
  EXPECT_TRUE(CheckLineTypeSums(rec));
  double dashes[8];
  // The result counts dashes and gaps together; the array is not initialised here, so the zero
  // checked at its end must have been written by the call.
  ASSERT_EQ(LineTypeToDashes(rec, dashes, 8), 4);
  EXPECT_DOUBLE_EQ(dashes[0], 20.0);
  EXPECT_DOUBLE_EQ(dashes[1], 10.0);
  EXPECT_DOUBLE_EQ(dashes[2], 30.0);
  EXPECT_DOUBLE_EQ(dashes[3], 0.0);
  EXPECT_DOUBLE_EQ(dashes[7], 0.0) << "the rest of the room zeroed";
  DisposeBlock(rec);
  // Fewer than two values: a solid line; more than twelve are cut to twelve.
  rec = NewLineTypeRec(v, 0, 0.0, 1, 0, "Solid", 1, 1000.0, 1.0);
  ASSERT_NE(rec, nullptr);
  std::memcpy(&head, rec, sizeof head);
  EXPECT_EQ(head.lineType, 1);
  // A solid line has no pattern to add up and gets this fixed period.
  EXPECT_DOUBLE_EQ(head.linePeriod, 200000000000.0);
  DisposeBlock(rec);
  std::vector<double> many(20, 1.0);
  rec = NewLineTypeRec(many.data(), 0, 0.0, 20, 0, "Many", 1, 1000.0, 1.0);
  ASSERT_NE(rec, nullptr);
  std::memcpy(&head, rec, sizeof head);
  EXPECT_EQ(head.head.length, 12 * 8 + 200);
  DisposeBlock(rec);
  // The script form: scale x 1000 as the unit.
  const double def[] = {0.5, 2, 1, 1};
  // Two stored lengths make 2 x 8 + 200 bytes. The unit is 0.5 x 1000 = 500, so lengths 1 and 1
  // give the period 1000.
  ASSERT_EQ(LineDefFromParams("Def", 4, def, &rec), 216);
  std::memcpy(&head, rec, sizeof head);
  EXPECT_DOUBLE_EQ(head.linePeriod, 1000.0);
  EXPECT_DOUBLE_EQ(head.defineScale, 1000.0);
  DisposeBlock(rec);
  EXPECT_EQ(LineDefFromParams("Def", 3, def, &rec), -1111) << "fewer values than the count";
  // A damaged record gives no dashes.
  char junk[200] = {};
  const int32_t length = 200;
  std::memcpy(junk, &length, 4);
  const int16_t items = 1;
  std::memcpy(junk + offsetof(LineTypeRec, numberOfLItems), &items, 2);
  EXPECT_EQ(LineTypeToDashes(junk, dashes, 8), 0);
}

TEST(GetMatTypeNames, EightNamesInSlotsOf33Bytes) {
  int16_t count = -1;
  tb::Ptr block = nullptr;
  GetMatTypeNames(&count, &block);
  ASSERT_EQ(count, 8);
  ASSERT_NE(block, nullptr);
  // Eight slots of 33 bytes: up to 32 characters and a terminating zero, checked below at the last
  // byte of each slot.
  EXPECT_EQ(tb::GetPtrSize(block), 264);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i * 33 + 32], 0) << i;
  DisposeBlock(block);
}

}  // namespace

}  // namespace script_attr_defs_test
