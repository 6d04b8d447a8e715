// The host side of script attributes over the attribute store: materials found or made by their
// values, the names of pen materials, lookups by name, and style definitions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/attr_bridge.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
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

// The host takes angles in degrees while the records hold radians, so expected values are written
// as degrees x kPi / 180, with 30 degrees giving kPi / 6.
constexpr double kPi = 3.14159265358979323846;

// Packs the numbers as raw doubles into a new handle, 8 bytes each, which is the form the
// HostDefine calls take. The caller owns the handle and must dispose of it after the call under
// test.
tb::Handle Values(std::initializer_list<double> v) {
  tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
  std::memcpy(*h, std::data(v), v.size() * sizeof(double));
  return h;
}

// Gives each test empty attribute tables, an empty model and a fresh material counter. The tests
// compare exact indices, counts and generated names, so anything left by an earlier test would
// change their results.
class HostAttrsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAttrManager(), 0);
    // Each of the three kinds used here gets an empty block, so its highest index starts at 0 and
    // the first stored definition gets an index above 0.
    for (AttrKind k : {kAttrMaterial, kAttrFill, kAttrLineType}) {
      tb::Handle empty = NewHdl(0);
      ASSERT_EQ(InstallAttrBlock(k, 0, &empty), 0);
    }
    ResetModel3D();
    ASSERT_EQ(InitCurStyle(), 0);
    // The counter outlives a single test. Without this reset the first nameless material would not
    // be IMPORT_MATERIAL_0 in every order of tests.
    ResetGenMatCounter();
    // The engine's attribute table, as the engine start fills it.
    const m3d::AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                     FindAttrByName,  GetAttrName, LineItemSize};
    m3d::RegisterAttrAccess(&procs);
  }
  void TearDown() override {
    // The model's way into the attribute store is taken away before the model and the attribute
    // manager are reset.
    m3d::RegisterAttrAccess(nullptr);
    DisposeCurStyle();
    ResetModel3D();
    InitAttrManager();
  }
  // Turns a failed lookup into "?", a text that no expected name equals, so a failure shows up in
  // a plain string comparison.
  static std::string MaterialName(int16_t index) {
    char name[32] = {};
    if (HostGetMaterialName(index, name) != 0) return "?";
    return name;
  }
};

// A nameless request is matched by kind and values. Only when nothing matches does it make a
// material, and only then does the counter move on: the repeated lookup of the first material uses
// up no number, so the next new one is IMPORT_MATERIAL_2.
TEST_F(HostAttrsTest, NamelessMaterialsAreNumberedAndFoundAgainByTheirValues) {
  const tb::RGBColor red{0xFFFF, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF}, blue{0, 0, 0xFFFF};
  const int16_t a = FindOrMakeMaterial(nullptr, 2, &red, &white, 50.9f, 60, 70, 0, 20);
  // An empty name is treated like a null one: both get a generated name.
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
  // Kind 9 and all the other values differ from those of the second material, yet its name alone
  // decides and no new material is made.
  EXPECT_EQ(FindOrMakeMaterial("IMPORT_MATERIAL_1", 9, &red, &red, 1, 1, 1, 1, 1), b);
  // Names are cut to 31 characters, which with the ending zero fill the 32-byte buffers used here.
  const int16_t named = FindOrMakeMaterial("A name longer than thirty-one characters", 2, &red, &red, 1, 1, 1, 1, 1);
  EXPECT_EQ(MaterialName(named), "A name longer than thirty-one c");
  // The add-ons' colour of an index is the pen's: without pens it is white and refused.
  tb::RGBColor got{};
  // The colour is written even when the answer is false, so a caller has to look at the result and
  // not at the colour.
  EXPECT_FALSE(GetMatColor(b, &got));
  EXPECT_EQ(got.red, 0xFFFF);
  EXPECT_FALSE(GetMatColor(100, &got));
  // The counter starts again with every run.
  ResetGenMatCounter();
  const int16_t again = FindOrMakeMaterial(nullptr, 5, &red, &white, 1, 2, 3, 4, 5);
  EXPECT_EQ(MaterialName(again), "?");  // the name IMPORT_MATERIAL_0 is taken: the store refuses it
  EXPECT_EQ(again, 0);
}

// Asking for the name of a negative index has a side effect: the first request for pen 3 adds a
// model material, taking the count from 0 to 1, and the second finds that one again.
TEST_F(HostAttrsTest, APenMaterialIsNamedAndMadeOnce) {
  EXPECT_EQ(GetUMATNum(), 0);
  EXPECT_EQ(MaterialName(-3), "PEN_MATERIAL3");
  EXPECT_EQ(GetUMATNum(), 1);
  EXPECT_EQ(MaterialName(-3), "PEN_MATERIAL3");
  EXPECT_EQ(GetUMATNum(), 1);
  char name[32] = {};
  // Index 0 is neither an attribute nor a pen, so it has no name and makes nothing.
  EXPECT_EQ(HostGetMaterialName(0, name), -1111);
  EXPECT_EQ(HostGetMaterialName(4, nullptr), -1111);
  EXPECT_EQ(HostGetMaterialName(4, name), -1111);  // no such attribute
}

TEST_F(HostAttrsTest, LookupsByNameUseAtMost31Characters) {
  const tb::RGBColor grey{0x8000, 0x8000, 0x8000};
  // This name is exactly 31 characters long, the longest that is kept whole, so it tests the limit
  // itself.
  const int16_t m = FindOrMakeMaterial("Thirty-one characters exactly!!", 1, &grey, &grey, 0, 0, 0, 0, 0);
  ASSERT_GT(m, 0);
  EXPECT_EQ(HostFindMaterial("Thirty-one characters exactly!!"), m);
  // The text searched for is cut to 31 characters before it is compared, so a longer one finds the
  // material whose name equals its first 31.
  EXPECT_EQ(HostFindMaterial("Thirty-one characters exactly!! and more"), m);
  EXPECT_EQ(HostFindMaterial(""), -1111);
  EXPECT_EQ(HostFindMaterial(nullptr), -1111);
  EXPECT_EQ(HostFindFill("none"), -1111);
  EXPECT_EQ(HostFindLineType("none"), -1111);
  char name[32] = "x";
  // Unlike materials, fills have no pen form: a negative index is simply refused.
  EXPECT_EQ(HostGetFillName(-1, name), -1111);
  EXPECT_EQ(HostGetLineTypeName(3, name), -1111);
  // The buffer held "x" before the two refused calls. It ends up empty, so a caller that ignores
  // the result does not read an old name.
  EXPECT_EQ(name[0], 0);
  // Styles have no names on the host side.
  std::strcpy(name, "kept");
  // Both style calls report success, but a positive index leaves the buffer as it was and a
  // negative one empties it.
  EXPECT_EQ(HostGetStyleName(2, name), 0);
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(HostGetStyleName(-2, name), 0);
  EXPECT_EQ(name[0], 0);
  // The answer for a style that is not found is 0, where the other lookups by name give -1111.
  EXPECT_EQ(HostFindStyle("any"), 0);
}

struct StyleRead {
  int16_t font = 0;
  char name[256] = {};
  uint8_t face = 0, anchor = 0;
  int16_t word = 0;
  double slant = 0, size = 0;
};

// Reads the whole current style back through the text style interface, so the tests see what a
// definition really made current and not just its return code.
StyleRead CurrentStyle() {
  StyleRead s;
  GetCurTextStyle(&s.font, s.name, &s.face, &s.anchor, &s.word, &s.slant, &s.size);
  return s;
}

// The three values are the size, the anchor and a third whose meaning depends on the font. For the
// device font it is the slant in degrees (30 gives face 0), while for the installed font it is the
// face (1 gives face 1 and an upright 90 degrees).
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
  // As a signed 16-bit number 0xFE00 is -512, so the cast is needed for the comparison with the
  // int16_t font to hold.
  EXPECT_EQ(CurrentStyle().font, static_cast<int16_t>(0xFE00));
  DisposeHdl(v);

  char installed[256] = "DejaVu Sans";
  v = Values({2.5, 0, 1});
  EXPECT_EQ(HostDefineStyle(0, "s", 3, v, installed, "PLOTTER", "PAGEMONDE"), 1);
  s = CurrentStyle();
  EXPECT_NE(s.font, -1);
  // In mode 0 the anchor 0 given above is raised to 1; the mode 1 check further down refuses the
  // same value with -3.
  EXPECT_EQ(s.anchor, 1);
  EXPECT_EQ(s.face, 1);
  EXPECT_NEAR(s.slant, kPi / 2, 1e-12);
  // Mode 1 checks first: anchor 0 is refused, as are two values (before the font is looked at).
  EXPECT_EQ(HostDefineStyle(1, "s", 3, v, installed, "PLOTTER", "PAGEMONDE"), -3);
  // The handle still holds three values. The count passed in decides, so 2 is refused as too few.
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
  // The third case claims three values for a handle that holds two, so the count is compared with
  // the handle's real size. The fourth gives the honest count, which is still too few.
  const Case cases[] = {{zeroSize, 3}, {notANumber, 3}, {short2, 3}, {short2, 2}};
  for (const Case& c : cases) {
    // A known style of size 7 is set before every case, so that a refused definition that had
    // changed the current style would be noticed.
    ASSERT_EQ(SetCurTextStyle(5, "Kept", 0, 2, 0, 1.0, 7.0), 1);
    EXPECT_EQ(HostDefineStyle(0, "s", c.n, c.values, font, "PLOTTER", "PAGEMONDE"), -1);
    EXPECT_EQ(CurrentStyle().size, 7.0);
  }
  // The handles are disposed of only after the loop because two of the cases share one.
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
  // The values are a scale, the number of lengths, then the lengths. A count of 3 with two lengths
  // given is -2, a count of 1 with two given is -3, and a negative scale is -1.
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
  // The head is copied out of the raw record bytes, so the values checked below do not depend on
  // the record's place in the store.
  std::memcpy(&head, rec, sizeof head);
  EXPECT_EQ(head.lineType, 2);
  // Lengths in the record's units: the scale 1 times 1000 (its defining scale).
  EXPECT_DOUBLE_EQ(head.linePeriod, 750.0);
  EXPECT_DOUBLE_EQ(head.defineScale, 1000.0);
  EXPECT_TRUE(CheckLineTypeSums(const_cast<char*>(rec)));
  // The same definition again (the script run again) is the same line type.
  EXPECT_EQ(HostDefineLineType(2, "dashes", 4, v), index);
  GetAttrMaxInd(kAttrLineType, &now);
  // The highest index is still that of the first definition, so the second run added no record
  // that nothing refers to.
  EXPECT_EQ(now, index);
  DisposeHdl(v);
  // A negative length counts by its size; a count beyond the values handed over stores nothing.
  tb::Handle negative = Values({1.0, 2.0, -0.5, 0.25});
  const int16_t sized = HostDefineLineType(2, "negative", 4, negative);
  ASSERT_GT(sized, 0);
  std::memcpy(&head, GetAttrRec(kAttrLineType, sized), sizeof head);
  // The sizes add up to 0.5 + 0.25, again 750 in record units. A signed sum would have given -250.
  EXPECT_DOUBLE_EQ(head.linePeriod, 750.0);
  // The count 40 is compared with the handle, which holds four doubles, before any value beyond
  // them could be read.
  EXPECT_EQ(HostDefineLineType(2, "bad", 40, negative), -1111);
  EXPECT_EQ(FindAttrLineType("bad"), -1111);
  DisposeHdl(negative);
}

// A plain material (kind k): orange surface, coefficients, white specular, no emission.
std::vector<double> PlainMaterial(double kind) {
  // There are 17 values: kind, surface colour (3), four coefficients, shine, one attenuation,
  // specular colour (3), emission colour (3) and its attenuation. Tests change single places by
  // index, so the order matters.
  return {kind, 1.0, 0.5, 0.0, 0.7, 0.8, 0.3, 0.25, 20.0, 2.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.5};
}

// A vector does not convert to an initializer list, so it needs its own overload; braced lists
// still pick the first one.
tb::Handle Values(const std::vector<double>& v) {
  tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
  std::memcpy(*h, v.data(), v.size() * sizeof(double));
  return h;
}

// Runs one material definition and disposes of both handles afterwards. Without texture values the
// host gets a null handle with a count of 0, as for a script that gives none.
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

// Returns a zeroed record when the index has none, so a missing material fails the comparisons
// instead of reading through a null pointer.
MaterialRec MaterialAt(int16_t index) {
  MaterialRec m{};
  if (const char* rec = GetAttrRec(kAttrMaterial, index)) std::memcpy(&m, rec, sizeof m);
  return m;
}

TEST_F(HostAttrsTest, ScriptMaterialDefinitionsAreCheckedByTheModelStoresRules) {
  struct Check {
    std::vector<double> values;
    int16_t code;
  };
  // The fill pen, at place 5, is 100 here and is refused with -15; the other values of this type
  // 22 material are acceptable.
  std::vector<double> pen100 = {22, 0.5, 0.5, 0.5, 0, 100, 0};
  std::vector<double> kind1 = {1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 10, 1};
  const Check checks[] = {
      {PlainMaterial(0), 0}, {kind1, 0}, {{}, -1}, {std::vector<double>(21, 0.0), -1},
      {{8, 0.5, 0.5, 0.5}, -2}, {{17, 0.5, 0.5, 0.5, 0}, -2}, {{2, 0.5, 0.5}, -5}, {pen100, -15},
      {{2, 1.5, 0.5, 0.5}, -6},
  };
  for (const Check& c : checks) {
    // An empty list gets a handle with one unused value while the count passed is still 0, so the
    // check must refuse it by the count alone.
    tb::Handle h = Values(c.values.empty() ? std::vector<double>{0.0} : c.values);
    EXPECT_EQ(CheckQZLMaterial(static_cast<int32_t>(c.values.size()), h), c.code) << c.values.size();
    DisposeHdl(h);
    if (c.values.empty()) continue;
    // The check answers 0 for good values, but the definition in mode 1 answers 1. Error codes
    // pass through unchanged.
    EXPECT_EQ(DefineMat(1, "m", c.values), c.code < 0 ? c.code : 1);
  }
  // The fill and the texture stand at their places only for the types that take them.
  struct Arg {
    std::vector<double> values;
    int16_t fill, texture;
  };
  // Places count from 0 with the type itself at 0. Type 21 has its fill at 10, the pen at 11 and
  // the texture at 12. The answer -1 means the type takes no such argument, while -1111 means it
  // takes a fill but the list ends before it.
  const Arg args[] = {{PlainMaterial(0), -1, -1},
                      {{21, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 10, 1, 3, 4, 0}, 10, 12},
                      {{12, 0.5, 0.5, 0.5, 3}, 4, -1},
                      {{12, 0.5, 0.5, 0.5}, -1111, -1}};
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
  EXPECT_EQ(GetUMATNum(), 0);
}

TEST_F(HostAttrsTest, AScriptMaterialIn2DBecomesAnAttributeMaterialOnce) {
  // Sixteen values make the smallest fill with a line: eight pattern bytes, spacing, angle, a line
  // count of 1, then five values for a line without dashes.
  const int16_t solid = DefineFillOf(2, "Solid", {255, 255, 255, 255, 255, 255, 255, 255, 1, 0, 1, 1, 0, 0, 0, 0});
  ASSERT_GT(solid, 0);
  // Type 22: a type-2 surface with a fill, a fill pen, a texture index, and the texture's values.
  const std::vector<double> v = {22, 1.0, 0.5, 0.0, static_cast<double>(solid), -5.0, -1.0};
  const int16_t index = DefineMat(2, "Script copper", v, "wood.png", {0.5, 0.25, 3, 90.0});
  ASSERT_GT(index, 0);
  EXPECT_EQ(FindAttrMaterial("Script copper"), index);
  const MaterialRec m = MaterialAt(index);
  EXPECT_EQ(m.mtype, 22);
  EXPECT_EQ(m.surfaceRGB[0], 65535);
  EXPECT_EQ(m.surfaceRGB[1], 32768);  // 0.5 x 65535 + 0.5, truncated
  EXPECT_EQ(m.surfaceRGB[2], 0);
  // Type 2's own factors.
  EXPECT_EQ(m.ambientPc, 100);
  EXPECT_EQ(m.diffusePc, 100);
  EXPECT_EQ(m.specularPc, 0);
  EXPECT_EQ(m.ifill, solid);
  EXPECT_EQ(m.fillCol, -5);
  EXPECT_STREQ(m.texName, "wood.png");
  EXPECT_EQ(m.texStatus, 25 | 0x1000) << "mask 3: bits 3 and 4, bit 0, and the name bit";
  EXPECT_DOUBLE_EQ(m.xSize, 0.5);
  // The texture angle stays in degrees in the record, unlike the angles of a fill, which are
  // stored in radians.
  EXPECT_DOUBLE_EQ(m.rotAng, 90.0);
  // The same definition again is the same material; values that do not check store nothing.
  EXPECT_EQ(DefineMat(2, "Script copper", v, "wood.png", {0.5, 0.25, 3, 90.0}), index);
  int16_t max = 0;
  GetAttrMaxInd(kAttrMaterial, &max);
  EXPECT_EQ(max, index);
  // When storing, values that fail the check give 0 and not their error code; the codes are
  // returned only in mode 1.
  EXPECT_EQ(DefineMat(2, "bad", {0.0, 2.0}), 0);
  EXPECT_EQ(FindAttrMaterial("bad"), -1111);
  EXPECT_EQ(GetUMATNum(), 0) << "a 2D use adds no model material";
}

// In mode 0 a definition goes to the model's own materials and leaves the attribute table alone.
// It is matched by name and values together, so neither alone is enough to reuse a material.
TEST_F(HostAttrsTest, AScriptMaterialIn3DIsAModelMaterialFoundAgainByNameAndValues) {
  const int16_t model = DefineMat(0, "Script red", PlainMaterial(0));
  ASSERT_GT(model, 0);
  EXPECT_EQ(FindAttrMaterial("Script red"), -1111) << "a 3D use adds no attribute";
  const m3d::UmatRec r = *m3d::GetUMAT(nullptr, model);
  EXPECT_EQ(r.genfrom, 0);
  EXPECT_STREQ(r.name, "Script red");
  EXPECT_EQ(r.red, 65535);
  // Shine is kept in hundredths: 20 from the script becomes 2000.
  EXPECT_EQ(r.shine, 2000);
  char name[32] = {};
  ASSERT_EQ(m3d::GetUMatName(model, name), 0);
  // The record holds the plain name, but the name handed out carries a prefix with the model
  // index, such as QZLM1_Script red for index 1. The prefix keeps two materials with the same
  // script name apart.
  EXPECT_EQ(std::string(name), "QZLM" + std::to_string(model) + "_Script red");
  // The upper-case name finds the same material, so names are compared without regard to case.
  EXPECT_EQ(DefineMat(0, "SCRIPT RED", PlainMaterial(0)), model) << "one model material however often it is used";
  // Other values under that name are another material.
  std::vector<double> other = PlainMaterial(0);
  // Place 2 is the green part of the surface colour, so one changed component is enough to make a
  // second material.
  other[2] = 1.0;
  const int16_t second = DefineMat(0, "Script red", other);
  EXPECT_GT(second, model);
  EXPECT_EQ(GetUMATNum(), 2);
  // Modes other than 0, 1 and 2 store nothing.
  EXPECT_EQ(DefineMat(3, "Elsewhere", PlainMaterial(0)), 1);
  EXPECT_EQ(GetUMATNum(), 2);
}

TEST_F(HostAttrsTest, ScriptFillsAreCheckedAndStoredWithTheirHatchLines) {
  // The list has 23 values: eight pattern bytes, spacing, angle and line count at places 8 to 10,
  // seven for the dashed line and five for the solid one. A line's fifth value says how many dash
  // lengths follow it.
  const std::vector<double> hatch = {255, 0, 255, 0, 255, 0, 255, 0, 0.2, 30, 2,
                                     1.0, 45, 0.1, 0.2, 2, 0.3, 0.1,  // a dashed line
                                     2.0, 135, 0, 0, 0};               // a solid one
  struct Check {
    std::vector<double> values;
    int16_t code;
  };
  // Copies the good list and changes one value, so each case differs from a valid fill in a single
  // place.
  auto with = [&hatch](size_t at, double value) {
    std::vector<double> v = hatch;
    v[at] = value;
    return v;
  };
  std::vector<double> shortOne = hatch;
  shortOne.pop_back();
  std::vector<double> longOne = hatch;
  longOne.push_back(1.0);
  std::vector<double> extraLine = hatch;
  extraLine.insert(extraLine.end(), {1.0, 0, 0, 0, 0});
  // Eleven values are the shortest valid fill, one with no lines; a twelfth is left over and gives
  // -1. With 40 dash lengths claimed at place 15 the first line runs past the end (-3). One value
  // too many is -1, but a whole extra line of five is -4.
  const Check checks[] = {
      {hatch, 0},          {std::vector<double>(10, 0.0), -1}, {std::vector<double>(11, 0.0), 0},
      {std::vector<double>(12, 0.0), -1}, {with(3, 256), -5}, {with(10, -1), -2},
      {with(10, 3), -1},   {with(15, 40), -3},                 {shortOne, -3},
      {longOne, -1},       {extraLine, -4},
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
  // The record grows with its lines: two line heads, plus two doubles for the dashes of the first
  // line. The solid line adds no lengths.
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
  // Each line's dash lengths follow its head directly, so the second line is found only by
  // stepping over the first line's lengths.
  std::memcpy(&second, rec + sizeof f + sizeof first + sizeof parts, sizeof second);
  EXPECT_NEAR(first.lDir, kPi / 4.0, 1e-12);
  // The offset is compared as a float because 0.2 is rounded to single precision in the record.
  EXPECT_FLOAT_EQ(first.lOffsetY, 0.2f);
  EXPECT_EQ(first.lPartNumb, 2);
  EXPECT_DOUBLE_EQ(parts[0], 0.3);
  EXPECT_DOUBLE_EQ(parts[1], 0.1);
  EXPECT_DOUBLE_EQ(second.lFreq, 2.0);
  EXPECT_EQ(second.lPartNumb, 0);
  // Run again in 2D, the definition is the same fill.
  EXPECT_EQ(DefineFillOf(2, "Script hatch", hatch), index);
  int16_t max = 0;
  GetAttrMaxInd(kAttrFill, &max);
  EXPECT_EQ(max, index);
  // In 3D it is a model fill holding the same record, found again by its bytes.
  const int16_t model = DefineFillOf(0, "Script hatch", hatch);
  ASSERT_EQ(model, 1);
  EXPECT_EQ(DefineFillOf(0, "Script hatch", hatch), model);
  const m3d::UfilRec u = *m3d::GetUFIL(nullptr, model);
  EXPECT_STREQ(u.name, "Script hatch");
  ASSERT_EQ(u.dataLength, f.head.length);
  FillRec stored{};
  std::memcpy(&stored, m3d::GetFIDES(nullptr, u.dataStart), sizeof stored);
  EXPECT_EQ(stored.hLineNumb, 2);
  // The comparison starts behind the headers, so only the fill data has to be the same in the
  // attribute and the model copy.
  EXPECT_EQ(std::memcmp(m3d::GetFIDES(nullptr, u.dataStart) + sizeof(AttrRecHeader), rec + sizeof(AttrRecHeader),
                        static_cast<size_t>(u.dataLength) - sizeof(AttrRecHeader)),
            0);
}

// A 3D script's own material and fill through the 3D run driver: the faces of both blocks take one
// model material, which names the model fill the definition made; the script run again adds
// neither again.
TEST_F(HostAttrsTest, AScriptsOwnMaterialAndFillAreOneModelMaterialAndFill) {
  ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  // The fill has to be defined before the material, whose last value looks up its index by name.
  const std::string script =
      "DEFINE FILL \"Script dots\" 1, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 1, 1, 0, 0, 0, 0\n"
      "DEFINE MATERIAL \"Glass\" 10, 0.8, 0.4, 0.2, 0.6, 0.7, 0.1, 0, 5, 0, 1, 1, 1, 0, 0, 0, 0,"
      " IND(FILL, \"Script dots\")\n"
      "MATERIAL \"Glass\"\nBLOCK 1, 1, 1\nADDX 2\nBLOCK 1, 1, 1\n";
  double letters[52] = {};
  // Each run gets a new handle with the same text, while the stores are left as they are between
  // runs, so the second run meets the definitions of the first.
  auto run = [&] {
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    const int16_t r = RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr,
                               1, false, "main-id");
    DisposeHdl(h);
    return r;
  };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(run(), 0);
  // Two runs of two blocks end with 2 bodies and not 4.
  ASSERT_EQ(GetBodyNum(), 2);
  std::vector<int16_t> used;
  for (int32_t b = 1; b <= GetBodyNum(); ++b) {
    ModelBody* body = nullptr;
    GetBody(&body, b);
    ModelPgon* pgon = nullptr;
    // The first polygon stands for its whole body, since one MATERIAL statement applies to both
    // blocks.
    GetPgon(&pgon, body->pgonFirst);
    used.push_back(pgon->iumat);
  }
  EXPECT_EQ(std::count(used.begin(), used.end(), used[0]), 2) << "one material for both blocks";
  ASSERT_EQ(GetUMATNum(), 1);
  const m3d::UmatRec glass = *m3d::GetUMAT(nullptr, used[0]);
  EXPECT_STREQ(glass.name, "Glass");
  EXPECT_EQ(glass.mtype, 10);
  // 0.8 x 65535 = 52428, the 16-bit form of the script's red.
  EXPECT_EQ(glass.red, 52428);
  EXPECT_EQ(FindAttrMaterial("Glass"), -1111);
  EXPECT_EQ(m3d::BindUMatFills(), 0);
  ASSERT_EQ(m3d::GetUFILNum(), 1);
  // The material is read again because the copy above was taken before the fills were bound. The
  // sign marks a model fill: -1 is model fill number 1, the one read next.
  EXPECT_EQ(m3d::GetUMAT(nullptr, used[0])->fill, -1) << "the model fill the definition made";
  const m3d::UfilRec dots = *m3d::GetUFIL(nullptr, 1);
  EXPECT_STREQ(dots.name, "Script dots");
  // One line without dashes follows the fixed part, so the data ends right after a single line
  // head.
  ASSERT_EQ(dots.dataLength, static_cast<int32_t>(sizeof(FillRec) + sizeof(HatchLine)));
  FillRec f{};
  std::memcpy(&f, m3d::GetFIDES(nullptr, dots.dataStart), sizeof f);
  EXPECT_EQ(f.head.length, dots.dataLength);
  EXPECT_EQ(f.bitPattern[0], 1);
  EXPECT_DOUBLE_EQ(f.hSpac, 0.5);
  EXPECT_EQ(f.hLineNumb, 1);
  StopQZLEngine(1);
}

}  // namespace

}  // namespace host_attrs_test
