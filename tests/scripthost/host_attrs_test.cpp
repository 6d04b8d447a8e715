// The host side of script attributes over the attribute store: materials found or made by their
// values, the names of pen materials, lookups by name, and style definitions.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/text_styles.h"
#include "scripthost/host_attrs.h"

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

}  // namespace

}  // namespace host_attrs_test
