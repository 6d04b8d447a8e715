// The host side of script attributes over the attribute store: materials found or made by their
// values, the names of pen materials, lookups by name, and style definitions.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/text_styles.h"
#include "scripthost/host_attr_defs.h"
#include "scripthost/host_attrs.h"
#include "scripthost/run_drivers.h"
#include "script/engine.h"

namespace host_attrs_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

tb::Handle Values(std::initializer_list<double> v) {
  tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
  std::memcpy(*h, std::data(v), v.size() * sizeof(double));
  return h;
}

class HostAttrsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAttrManager(), 0);
    for (AttrKind k : {kAttrMaterial, kAttrFill, kAttrLineType}) {
      tb::Handle empty = NewHdl(0);
      ASSERT_EQ(InstallAttrBlock(k, 0, &empty), 0);
    }
    ResetModel3D();
    ASSERT_EQ(InitCurStyle(), 0);
    ResetGenMatCounter();
  }
  void TearDown() override {
    DisposeCurStyle();
    ResetModel3D();
    InitAttrManager();
  }
  static std::string MaterialName(int16_t index) {
    char name[32] = {};
    if (HostGetMaterialName(index, name) != 0) return "?";
    return name;
  }
};

TEST_F(HostAttrsTest, NamelessMaterialsAreNumberedAndFoundAgainByTheirValues) {
  const tb::RGBColor red{0xFFFF, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF}, blue{0, 0, 0xFFFF};
  const int16_t a = FindOrMakeMaterial(nullptr, 2, &red, &white, 50.9f, 60, 70, 0, 20);
  const int16_t b = FindOrMakeMaterial("", 2, &blue, &white, 50, 60, 70, 0, 20);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(MaterialName(a), "IMPORT_MATERIAL_0");
  EXPECT_EQ(MaterialName(b), "IMPORT_MATERIAL_1");
  // The first call's values (the coefficient 50.9 was stored as 50) find the first material.
  EXPECT_EQ(FindOrMakeMaterial(nullptr, 2, &red, &white, 50, 60, 70, 0, 20), a);
  // Another kind is another material; a name finds its material whatever the values.
  const int16_t c = FindOrMakeMaterial(nullptr, 3, &red, &white, 50, 60, 70, 0, 20);
  EXPECT_EQ(MaterialName(c), "IMPORT_MATERIAL_2");
  EXPECT_EQ(FindOrMakeMaterial("IMPORT_MATERIAL_1", 9, &red, &red, 1, 1, 1, 1, 1), b);
  const int16_t named = FindOrMakeMaterial("A name longer than thirty-one characters", 2, &red, &red, 1, 1, 1, 1, 1);
  EXPECT_EQ(MaterialName(named), "A name longer than thirty-one c");
  tb::RGBColor got{};
  ASSERT_TRUE(GetMatColor(b, &got));
  EXPECT_EQ(got.blue, 0xFFFF);
  EXPECT_FALSE(GetMatColor(99, &got));
  // The counter starts again with every run.
  ResetGenMatCounter();
  const int16_t again = FindOrMakeMaterial(nullptr, 5, &red, &white, 1, 2, 3, 4, 5);
  EXPECT_EQ(MaterialName(again), "?");  // the name IMPORT_MATERIAL_0 is taken: the store refuses it
  EXPECT_EQ(again, 0);
}

TEST_F(HostAttrsTest, APenMaterialIsNamedAndMadeOnce) {
  EXPECT_EQ(GetUMATNum(), 0);
  EXPECT_EQ(MaterialName(-3), "PEN_MATERIAL3");
  EXPECT_EQ(GetUMATNum(), 1);
  EXPECT_EQ(MaterialName(-3), "PEN_MATERIAL3");
  EXPECT_EQ(GetUMATNum(), 1);
  char name[32] = {};
  EXPECT_EQ(HostGetMaterialName(0, name), -1111);
  EXPECT_EQ(HostGetMaterialName(4, nullptr), -1111);
  EXPECT_EQ(HostGetMaterialName(4, name), -1111);  // no such attribute
}

TEST_F(HostAttrsTest, LookupsByNameUseAtMost31Characters) {
  const tb::RGBColor grey{0x8000, 0x8000, 0x8000};
  const int16_t m = FindOrMakeMaterial("Thirty-one characters exactly!!", 1, &grey, &grey, 0, 0, 0, 0, 0);
  ASSERT_GT(m, 0);
  EXPECT_EQ(HostFindMaterial("Thirty-one characters exactly!!"), m);
  EXPECT_EQ(HostFindMaterial("Thirty-one characters exactly!! and more"), m);
  EXPECT_EQ(HostFindMaterial(""), -1111);
  EXPECT_EQ(HostFindMaterial(nullptr), -1111);
  EXPECT_EQ(HostFindFill("none"), -1111);
  EXPECT_EQ(HostFindLineType("none"), -1111);
  char name[32] = "x";
  EXPECT_EQ(HostGetFillName(-1, name), -1111);
  EXPECT_EQ(HostGetLineTypeName(3, name), -1111);
  EXPECT_EQ(name[0], 0);
  // Styles have no names on the host side.
  std::strcpy(name, "kept");
  EXPECT_EQ(HostGetStyleName(2, name), 0);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(HostGetStyleName(-2, name), 0);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(HostFindStyle("any"), 0);
}

struct StyleRead {
  int16_t font = 0;
  char name[256] = {};
  uint8_t face = 0, anchor = 0;
  int16_t word = 0;
  double slant = 0, size = 0;
};

StyleRead CurrentStyle() {
  StyleRead s;
  GetCurTextStyle(&s.font, s.name, &s.face, &s.anchor, &s.word, &s.slant, &s.size);
  return s;
}

TEST_F(HostAttrsTest, StylesOfDeviceAndInstalledFontsBecomeCurrent) {
  char plotter[256] = "PLOTTER";
  tb::Handle v = Values({2.5, 3, 30});
  EXPECT_EQ(HostDefineStyle(0, "s", 3, v, plotter, "PLOTTER", "PAGEMONDE"), 1);
  StyleRead s = CurrentStyle();
  EXPECT_EQ(s.font, -1);
  EXPECT_EQ(s.face, 0);
  EXPECT_EQ(s.anchor, 3);
  EXPECT_NEAR(s.slant, 30 * kPi / 180, 1e-12);
  EXPECT_EQ(s.size, 2.5);
  DisposeHdl(v);

  char pagemonde[256] = "PAGEMONDE";
  v = Values({1, 9, 0});
  EXPECT_EQ(HostDefineStyle(0, "s", 3, v, pagemonde, "PLOTTER", "PAGEMONDE"), 1);
  EXPECT_EQ(CurrentStyle().font, static_cast<int16_t>(0xFE00));
  DisposeHdl(v);

  char installed[256] = "DejaVu Sans";
  v = Values({2.5, 0, 1});
  EXPECT_EQ(HostDefineStyle(0, "s", 3, v, installed, "PLOTTER", "PAGEMONDE"), 1);
  s = CurrentStyle();
  EXPECT_NE(s.font, -1);
  EXPECT_EQ(s.anchor, 1);
  EXPECT_EQ(s.face, 1);
  EXPECT_NEAR(s.slant, kPi / 2, 1e-12);
  // Mode 1 checks first: anchor 0 is refused, as are two values (before the font is looked at).
  EXPECT_EQ(HostDefineStyle(1, "s", 3, v, installed, "PLOTTER", "PAGEMONDE"), -3);
  EXPECT_EQ(HostDefineStyle(1, "s", 2, v, installed, "PLOTTER", "PAGEMONDE"), -1);
  DisposeHdl(v);
}

TEST_F(HostAttrsTest, StyleValuesThatCannotMakeAStyleAreRefused) {
  char font[256] = "PLOTTER";
  struct Case {
    tb::Handle values;
    int32_t n;
  };
  tb::Handle zeroSize = Values({0, 1, 1});
  tb::Handle notANumber = Values({std::nan(""), 1, 1});
  tb::Handle short2 = Values({2.5, 1});
  const Case cases[] = {{zeroSize, 3}, {notANumber, 3}, {short2, 3}, {short2, 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetCurTextStyle(5, "Kept", 0, 2, 0, 1.0, 7.0), 1);
    EXPECT_EQ(HostDefineStyle(0, "s", c.n, c.values, font, "PLOTTER", "PAGEMONDE"), -1);
    EXPECT_EQ(CurrentStyle().size, 7.0);
  }
  for (tb::Handle h : {zeroSize, notANumber, short2}) DisposeHdl(h);
  // No name: nothing at all; no values: the default style, current.
  EXPECT_EQ(HostDefineStyle(0, nullptr, 3, nullptr, font, nullptr, nullptr), 1);
  EXPECT_EQ(HostDefineStyle(0, "s", 0, nullptr, font, nullptr, nullptr), 0);
  const StyleRead d = CurrentStyle();
  EXPECT_EQ(d.size, 5.0);
  EXPECT_EQ(d.anchor, 1);
  EXPECT_NEAR(d.slant, kPi / 2, 1e-12);
  EXPECT_STRNE(font, "PLOTTER");  // the default font's name was written back
}

TEST_F(HostAttrsTest, ScriptLineTypesAreCheckedStoredOnceAndNeverIn3D) {
  struct Check {
    std::initializer_list<double> values;
    int16_t result;
  };
  const Check checks[] = {
      {{1.0}, -2}, {{-1.0, 0.0}, -1}, {{1.0, 3.0, 0.5, 0.5}, -2}, {{1.0, 1.0, 0.5, 0.5}, -3}, {{1.0, 2.0, 0.5, 0.25}, 1},
  };
  for (const Check& c : checks) {
    tb::Handle v = Values(c.values);
    EXPECT_EQ(HostDefineLineType(1, "d", static_cast<int32_t>(c.values.size()), v), c.result) << c.values.size();
    DisposeHdl(v);
  }
  int16_t before = 0;
  GetAttrMaxInd(kAttrLineType, &before);
  tb::Handle v = Values({1.0, 2.0, 0.5, 0.25});
  // Mode 0 (a 3D use) and the check store nothing.
  EXPECT_EQ(HostDefineLineType(0, "dashes", 4, v), 1);
  int16_t now = 0;
  GetAttrMaxInd(kAttrLineType, &now);
  EXPECT_EQ(now, before);
  const int16_t index = HostDefineLineType(2, "dashes", 4, v);
  ASSERT_GT(index, 0);
  EXPECT_EQ(FindAttrLineType("dashes"), index);
  char name[32] = {};
  ASSERT_EQ(HostGetLineTypeName(index, name), 0);
  EXPECT_STREQ(name, "dashes");
  const char* rec = GetAttrRec(kAttrLineType, index);
  ASSERT_NE(rec, nullptr);
  LineTypeRec head{};
  std::memcpy(&head, rec, sizeof head);
  EXPECT_EQ(head.lineType, 2);
  EXPECT_DOUBLE_EQ(head.linePeriod, 0.75);
  EXPECT_TRUE(CheckLineTypeSums(const_cast<char*>(rec)));
  // The same definition again (the script run again) is the same line type.
  EXPECT_EQ(HostDefineLineType(2, "dashes", 4, v), index);
  GetAttrMaxInd(kAttrLineType, &now);
  EXPECT_EQ(now, index);
  DisposeHdl(v);
  // Values that cannot be stored are refused.
  tb::Handle bad = Values({1.0, 2.0, -0.5, 0.25});
  EXPECT_EQ(HostDefineLineType(2, "bad", 4, bad), -1111);
  EXPECT_EQ(HostDefineLineType(2, "bad", 40, bad), -1111) << "a count beyond the values handed over";
  DisposeHdl(bad);
}

// A plain material (kind k): orange surface, coefficients, white specular, no emission.
std::vector<double> PlainMaterial(double kind) {
  return {kind, 1.0, 0.5, 0.0, 0.7, 0.8, 0.3, 0.25, 20.0, 2.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.5};
}

tb::Handle Values(const std::vector<double>& v) {
  tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
  std::memcpy(*h, v.data(), v.size() * sizeof(double));
  return h;
}

int16_t DefineMat(int16_t mode, const char* name, const std::vector<double>& v, const char* texture = nullptr,
                  const std::vector<double>& textureValues = {}) {
  tb::Handle h = Values(v);
  tb::Handle t = textureValues.empty() ? nullptr : Values(textureValues);
  const int16_t r = HostDefineMaterial(mode, name, static_cast<int32_t>(v.size()), h, texture,
                                      static_cast<int32_t>(textureValues.size()), t);
  DisposeHdl(h);
  DisposeHdl(t);
  return r;
}

int16_t DefineFillOf(int16_t mode, const char* name, const std::vector<double>& v) {
  tb::Handle h = Values(v);
  const int16_t r = HostDefineFill(mode, name, static_cast<int32_t>(v.size()), h);
  DisposeHdl(h);
  return r;
}

MaterialRec MaterialAt(int16_t index) {
  MaterialRec m{};
  if (const char* rec = GetAttrRec(kAttrMaterial, index)) std::memcpy(&m, rec, sizeof m);
  return m;
}

TEST_F(HostAttrsTest, ScriptMaterialDefinitionsAreChecked) {
  struct Check {
    std::vector<double> values;
    int16_t code;
  };
  auto with = [](double kind, size_t at, double value) {
    std::vector<double> v = PlainMaterial(kind);
    if (kind >= 10) v.push_back(3.0);
    if (kind >= 20) v.insert(v.end(), {-4.0, -1.0});
    v[at] = value;
    return v;
  };
  const Check checks[] = {
      {PlainMaterial(0), 0},
      {with(13, 0, 13), 0},
      {with(27, 0, 27), 0},
      {{}, -1},
      {std::vector<double>(21, 0.0), -1},
      {with(0, 0, 8), -2},
      {with(0, 0, 2.5), -2},
      {with(0, 0, 30), -2},
      {with(0, 0, 10), -3},  // a kind with a fill needs one value more
      {with(0, 2, 1.5), -4},
      {with(0, 4, -0.1), -5},
      {with(0, 8, 101), -9},
      {with(0, 9, std::nan("")), -10},
      {with(0, 12, 2), -11},
      {with(0, 14, -1), -12},
      {with(0, 16, -1), -13},
      {with(10, 17, 0.5), -14},
      {with(20, 18, 300), -15},
      {with(20, 19, 1e9), -16},
  };
  for (const Check& c : checks) {
    tb::Handle h = Values(c.values.empty() ? std::vector<double>{0.0} : c.values);
    EXPECT_EQ(CheckQZLMaterial(static_cast<int32_t>(c.values.size()), h), c.code) << c.values.size();
    DisposeHdl(h);
    if (c.values.empty()) continue;
    EXPECT_EQ(DefineMat(1, "m", c.values), c.code < 0 ? c.code : 1);
  }
  // The fill and the texture stand at their places only for the kinds that take them.
  struct Arg {
    std::vector<double> values;
    int16_t fill, texture;
  };
  const Arg args[] = {{PlainMaterial(0), -1, -1}, {with(15, 0, 15), 17, -1}, {with(21, 0, 21), 17, 19},
                      {with(0, 0, 10), -1, -1}};
  for (const Arg& a : args) {
    tb::Handle h = Values(a.values);
    const auto n = static_cast<int32_t>(a.values.size());
    EXPECT_EQ(HostCheckMaterialArgs(n, h), a.fill) << a.values[0];
    EXPECT_EQ(HostGetMaterialTextureArg(n, h), a.texture) << a.values[0];
    DisposeHdl(h);
  }
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  EXPECT_EQ(max, 0) << "checks store nothing";
}

TEST_F(HostAttrsTest, ScriptMaterialsBecomeAttributeMaterialsOnce) {
  const int16_t solid = DefineFillOf(2, "Solid", {255, 255, 255, 255, 255, 255, 255, 255, 1, 0, 1, 1, 0, 0, 0, 0});
  ASSERT_GT(solid, 0);
  std::vector<double> v = PlainMaterial(22);
  v.insert(v.end(), {static_cast<double>(solid), -5.0, -1.0});
  const int16_t index = DefineMat(2, "Script copper", v, "wood.png", {0.5, 0.25, 0x2003, 90.0});
  ASSERT_GT(index, 0);
  EXPECT_EQ(FindAttrMaterial("Script copper"), index);
  const MaterialRec m = MaterialAt(index);
  EXPECT_EQ(m.mtype, 22);
  EXPECT_EQ(m.surfaceRGB[0], 65535);
  EXPECT_EQ(m.surfaceRGB[1], 32768);
  EXPECT_EQ(m.surfaceRGB[2], 0);
  EXPECT_EQ(m.ambientPc, 70);
  EXPECT_EQ(m.transpPc, 25);
  EXPECT_EQ(m.shine, 2000);
  EXPECT_EQ(m.transpAtt, 200);
  EXPECT_EQ(m.specularRGB[1], 65535);
  EXPECT_EQ(m.emissionAtt, 50);
  EXPECT_EQ(m.ifill, solid);
  EXPECT_EQ(m.fillCol, -5);
  EXPECT_STREQ(m.texName, "wood.png");
  EXPECT_EQ(m.texStatus, 0x1003);
  EXPECT_DOUBLE_EQ(m.xSize, 0.5);
  EXPECT_NEAR(m.rotAng, kPi / 2.0, 1e-12);
  // The same definition again is the same material; other values under that name are refused.
  EXPECT_EQ(DefineMat(2, "Script copper", v, "wood.png", {0.5, 0.25, 0x2003, 90.0}), index);
  v[1] = 0.0;
  EXPECT_EQ(DefineMat(2, "Script copper", v, "wood.png", {0.5, 0.25, 0x2003, 90.0}), 0);
  EXPECT_EQ(MaterialAt(index).surfaceRGB[0], 65535);
  // A fill the script did not resolve (negative) is none of the record.
  std::vector<double> own = PlainMaterial(10);
  own.push_back(-2.0);
  const int16_t withOwn = DefineMat(2, "Own fill", own);
  ASSERT_GT(withOwn, 0);
  EXPECT_EQ(MaterialAt(withOwn).ifill, 0);
  // Values that do not check store nothing.
  EXPECT_EQ(DefineMat(2, "bad", {0.0, 2.0}), 0);
  EXPECT_EQ(FindAttrMaterial("bad"), -1111);
}

TEST_F(HostAttrsTest, AScriptMaterialIn3DIsTheModelsMaterialOfThatAttribute) {
  const int16_t model = DefineMat(0, "Script red", PlainMaterial(0));
  ASSERT_GT(model, 0);
  const int16_t attr = FindAttrMaterial("Script red");
  ASSERT_GT(attr, 0);
  EXPECT_EQ(GetUMAT(model), attr);
  char name[32] = {};
  ASSERT_EQ(GetModelMaterialName(model, name), 0);
  EXPECT_STREQ(name, "Script red");
  EXPECT_EQ(DefineMat(0, "Script red", PlainMaterial(0)), model) << "one model material however often it is used";
  // A project material of that name with other values is the one used.
  std::vector<double> other = PlainMaterial(0);
  other[2] = 1.0;
  EXPECT_EQ(DefineMat(0, "Script red", other), model);
  EXPECT_EQ(MaterialAt(attr).surfaceRGB[1], 32768);
  // Modes other than 0, 1 and 2 store nothing.
  EXPECT_EQ(DefineMat(3, "Elsewhere", PlainMaterial(0)), 1);
  EXPECT_EQ(FindAttrMaterial("Elsewhere"), -1111);
}

TEST_F(HostAttrsTest, ScriptFillsAreCheckedAndStoredWithTheirHatchLines) {
  const std::vector<double> hatch = {255, 0, 255, 0, 255, 0, 255, 0, 0.2, 30, 2,
                                     1.0, 45, 0.1, 0.2, 2, 0.3, 0.1,  // a dashed line
                                     2.0, 135, 0, 0, 0};               // a solid one
  struct Check {
    std::vector<double> values;
    int16_t code;
  };
  auto with = [&hatch](size_t at, double value) {
    std::vector<double> v = hatch;
    v[at] = value;
    return v;
  };
  std::vector<double> shortOne = hatch;
  shortOne.pop_back();
  std::vector<double> longOne = hatch;
  longOne.push_back(1.0);
  const Check checks[] = {
      {hatch, 0},        {std::vector<double>(10, 0.0), -1}, {with(3, 256), -2},   {with(0, 1.5), -2},
      {with(10, -1), -3}, {with(10, 3), -4},                 {with(15, 40), -4},   {shortOne, -4},
      {longOne, -4},     {with(8, 0), -5},                   {with(11, 0), -5},    {with(16, -0.3), -5},
  };
  for (const Check& c : checks) {
    tb::Handle h = Values(c.values);
    EXPECT_EQ(CheckQZLFill(static_cast<int32_t>(c.values.size()), h), c.code) << c.values.size();
    DisposeHdl(h);
    EXPECT_EQ(DefineFillOf(1, "f", c.values), c.code < 0 ? c.code : 1);
  }
  const int16_t index = DefineFillOf(2, "Script hatch", hatch);
  ASSERT_GT(index, 0);
  EXPECT_EQ(FindAttrFill("Script hatch"), index);
  const char* rec = GetAttrRec(kAttrFill, index);
  ASSERT_NE(rec, nullptr);
  FillRec f{};
  std::memcpy(&f, rec, sizeof f);
  EXPECT_EQ(f.head.length, static_cast<int32_t>(sizeof(FillRec) + 2 * sizeof(HatchLine) + 2 * sizeof(double)));
  EXPECT_EQ(f.bitPattern[2], 255);
  EXPECT_EQ(f.bitPattern[3], 0);
  EXPECT_DOUBLE_EQ(f.hSpac, 0.2);
  EXPECT_NEAR(f.hAngle, kPi / 6.0, 1e-12);
  EXPECT_EQ(f.hLineNumb, 2);
  HatchLine first{}, second{};
  std::memcpy(&first, rec + sizeof f, sizeof first);
  double parts[2] = {};
  std::memcpy(parts, rec + sizeof f + sizeof first, sizeof parts);
  std::memcpy(&second, rec + sizeof f + sizeof first + sizeof parts, sizeof second);
  EXPECT_NEAR(first.lDir, kPi / 4.0, 1e-12);
  EXPECT_FLOAT_EQ(first.lOffsetY, 0.2f);
  EXPECT_EQ(first.lPartNumb, 2);
  EXPECT_DOUBLE_EQ(parts[0], 0.3);
  EXPECT_DOUBLE_EQ(parts[1], 0.1);
  EXPECT_DOUBLE_EQ(second.lFreq, 2.0);
  EXPECT_EQ(second.lPartNumb, 0);
  // Run again, in 2D or 3D, the definition is the same fill; other values under that name are not.
  EXPECT_EQ(DefineFillOf(2, "Script hatch", hatch), index);
  EXPECT_EQ(DefineFillOf(0, "Script hatch", hatch), index);
  EXPECT_EQ(DefineFillOf(2, "Script hatch", with(8, 0.5)), 0);
  EXPECT_EQ(DefineFillOf(0, "Script hatch", with(8, 0.5)), index);
  int16_t max = 0;
  GetAttrMaxInd(kAttrFill, &max);
  EXPECT_EQ(max, index);
}

// A 3D script's own material and fill through the 3D run driver: the block's faces take the model
// material made for the material attribute the definition became, which names the fill the
// definition resolved; the script run again adds neither again.
TEST_F(HostAttrsTest, AScriptsOwnMaterialColoursItsBodies) {
  ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  const std::string script =
      "DEFINE FILL \"Script dots\" 1, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 1, 1, 0, 0, 0, 0\n"
      "DEFINE MATERIAL \"Script clay\" 10, 0.8, 0.4, 0.2, 0.6, 0.7, 0.1, 0, 5, 0, 1, 1, 1, 0, 0, 0, 0,"
      " IND(FILL, \"Script dots\")\n"
      "MATERIAL \"Script clay\"\nBLOCK 1, 1, 1\n";
  double letters[52] = {};
  auto run = [&] {
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    const int16_t r = RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr,
                               1, false, "main-id");
    DisposeHdl(h);
    return r;
  };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBody* body = nullptr;
  GetBody(&body, 1);
  ASSERT_NE(body, nullptr);
  ModelPgon* pgon = nullptr;
  GetPgon(&pgon, body->pgonFirst);
  ASSERT_NE(pgon, nullptr);
  const int16_t clay = FindAttrMaterial("Script clay");
  ASSERT_GT(clay, 0);
  EXPECT_EQ(GetUMAT(pgon->iumat), clay);
  const MaterialRec m = MaterialAt(clay);
  EXPECT_EQ(m.mtype, 10);
  EXPECT_EQ(m.surfaceRGB[0], 52428);
  const int16_t dots = FindAttrFill("Script dots");
  ASSERT_GT(dots, 0);
  EXPECT_EQ(m.ifill, dots);
  ResetModel3D();
  ASSERT_EQ(run(), 0);
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  EXPECT_EQ(max, clay);
  GetAttrMaxInd(kAttrFill, &max);
  EXPECT_EQ(max, dots);
  StopQZLEngine(1);
}

}  // namespace

}  // namespace host_attrs_test
