// The model's materials and fills: references resolved by origin, materials found again by name and
// values, names, classes, fills bound to their records, lists of a model file merged, pen colours,
// render materials, the shade ramp and the texture samplers.
#include "M/store/model_materials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/render_mats.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"

namespace model_materials_test {

namespace {

using namespace m3d;

// Builds the pen's body by hand: the width as a float in bytes 0 to 3, the three colour values in
// bytes 4 to 9, the rest zero. The name carries the next free index, so the first pen is "pen 1".
// It returns void because ASSERT_EQ can only be used in such a function.
void AddPen(uint16_t r, uint16_t g, uint16_t b) {
  char body[16] = {};
  const float width = 0.25f;
  const uint16_t rgb[3] = {r, g, b};
  std::memcpy(body, &width, 4);
  std::memcpy(body + 4, rgb, sizeof rgb);
  int16_t max = 0;
  GetAttrMaxInd(kAttrPen, &max);
  ASSERT_EQ(AddAttrWith(kAttrPen, ("pen " + std::to_string(max + 1)).c_str(), 0, body, sizeof body, nullptr), 0);
}

// The attribute store takes the name and the body apart, so the record is passed from just behind
// its header and the size is shortened to match. The check is an EXPECT because the function
// returns a value.
int16_t AddMaterialAttr(const char* name, int16_t mtype, uint16_t red, int16_t fill = 0) {
  MaterialRec m{};
  m.mtype = mtype;
  m.surfaceRGB[0] = red;
  m.ifill = fill;
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                        sizeof m - sizeof(AttrRecHeader), &index),
            0);
  return index;
}

// A hatch fill is longer than FillRec: one HatchLine per line follows the fixed part, and
// hLineNumb has to agree with how many there are.
int16_t AddFillAttr(const char* name, int16_t lines, double spacing) {
  std::vector<char> body(sizeof(FillRec) - sizeof(AttrRecHeader) + lines * sizeof(HatchLine), 0);
  FillRec f{};
  f.bitPattern[0] = 0xAA;
  f.hSpac = spacing;
  f.hLineNumb = lines;
  // Only the fixed part is copied; the hatch lines behind it stay zero.
  std::memcpy(body.data(), reinterpret_cast<const char*>(&f) + sizeof(AttrRecHeader),
              sizeof f - sizeof(AttrRecHeader));
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrFill, name, 0, body.data(), static_cast<int32_t>(body.size()), &index), 0);
  return index;
}

// Sets up an empty attribute store and a new model store, and links the two, so indices in both
// start afresh in each test. The texture tests build on the same fixture.
class ModelMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAttrStore();
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    const AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                FindAttrByName,  GetAttrName, LineItemSize};
    // Directs the model code's attribute lookups to the store that the helpers above fill.
    RegisterAttrAccess(&procs);
  }
  void TearDown() override {
    // The registrations are withdrawn before the stores behind them are released.
    RegisterAttrAccess(nullptr);
    RegisterTexProcs(nullptr);
    ReleaseModelStore();
    ResetAttrStore();
  }
};

TEST_F(ModelMaterials, ReferencesResolveByOriginAndAreMadeOnce) {
  for (int p = 1; p <= 12; ++p) AddPen(static_cast<uint16_t>(p * 1000), 0, 65535);
  int16_t out = -1;
  // Nothing checks that material 5 exists: the list is still empty afterwards.
  ASSERT_EQ(ResolveCutMaterial(1, -5, &out), 0);
  EXPECT_EQ(out, 5) << "a model material given as -5 is 5, without searching";
  EXPECT_EQ(GetUMATNum(), 0);
  int16_t first = 0, second = 0;
  // With 0 for the material, the pen decides. The second call must find the first one's entry, so
  // the list holds one material.
  ASSERT_EQ(ResolveCutMaterial(12, 0, &first), 0);
  ASSERT_EQ(ResolveCutMaterial(12, 0, &second), 0);
  EXPECT_EQ(first, second);
  ASSERT_EQ(GetUMATNum(), 1);
  // Copied out of the list, because a later append may move the entries and leave a pointer into
  // them stale.
  const UmatRec pen = *GetUMAT(nullptr, first);
  // The sign of genfrom tells the origins apart: pen 12 gives -12, a material attribute gives its
  // own positive index.
  EXPECT_EQ(pen.genfrom, -12);
  EXPECT_STREQ(pen.name, "PEN_MATERIAL12");
  // The pen colour is squeezed and lifted: red 12000 gives 8307.7 + 10000, cut to 18307. Even
  // 65535 gives only 55370, so the result cannot overflow 16 bits.
  EXPECT_EQ(pen.red, static_cast<uint16_t>(12000 * 0.6923076923076923 + 10000));
  EXPECT_EQ(pen.blue, static_cast<uint16_t>(65535 * 0.6923076923076923 + 10000));
  // A material attribute is its own model material; an unreadable one takes the pen's.
  const int16_t brick = AddMaterialAttr("Brick", 2, 40000);
  int16_t fromAttr = 0, missing = 0;
  ASSERT_EQ(ResolveCutMaterial(3, brick, &fromAttr), 0);
  EXPECT_EQ(GetUMAT(nullptr, fromAttr)->genfrom, brick);
  EXPECT_EQ(GetUMAT(nullptr, fromAttr)->red, 40000);
  ASSERT_EQ(ResolveCutMaterial(12, 99, &missing), 0);
  EXPECT_EQ(missing, first) << "material 99 cannot be read: the material of pen 12";
  char name[32] = {};
  ASSERT_EQ(GetUMatName(fromAttr, name), 0);
  EXPECT_STREQ(name, "Brick");
  ASSERT_EQ(GetUMatName(first, name), 0);
  EXPECT_STREQ(name, "PEN_MATERIAL12");
  // The buffer still holds "PEN_MATERIAL12" from the call before; a refused index must empty it.
  EXPECT_EQ(GetUMatName(9, name), -1111);
  EXPECT_EQ(name[0], 0);
}

TEST_F(ModelMaterials, ScriptMaterialsAreFoundByNameAndValuesAndNamedWithTheirIndex) {
  MatDef def{};
  const double v[] = {2, 0.5, 0.5, 0.5};
  ASSERT_EQ(MatDefFromParams("A material name of many letters", 4, v, nullptr, 0, nullptr, &def), 0);
  // Three blank materials go first, so that the one under test gets index 4 and the index in its
  // made name can be recognised.
  for (int i = 0; i < 3; ++i) {
    UmatRec filler{};
    ASSERT_GT(AddUMAT(&filler), 0);
  }
  // A refused call adds nothing, which is why the next one still gets index 4.
  EXPECT_EQ(FindOrAddUMat(-1, def), -1111);
  const int16_t m = FindOrAddUMat(0, def);
  ASSERT_EQ(m, 4);
  std::strcpy(def.head.name, "A MATERIAL NAME OF MANY LETTERS");
  EXPECT_EQ(FindOrAddUMat(0, def), 4) << "names compare without letter case";
  def.diffusePc = 7;
  EXPECT_EQ(FindOrAddUMat(0, def), 5) << "other values are another material";
  char name[32] = {};
  ASSERT_EQ(GetUMatName(4, name), 0);
  // The prefix with the index takes 6 characters and 21 of the name follow: "QZLM4_A material name
  // of ma", 27 in all.
  EXPECT_EQ(std::string(name), "QZLM4_" + std::string("A material name of many letters").substr(0, 21));
  // The filler has no name, so one is made from its index alone.
  ASSERT_EQ(GetUMatName(1, name), 0);
  EXPECT_STREQ(name, "QZL_MATERIAL1");
  // A record of a model file: found when equal, else added with genfrom 0 and a made name.
  UmatRec rec = *GetUMAT(nullptr, 4);
  EXPECT_EQ(FindOrAddUMatRec(rec), 4);
  // Another texture makes the record unequal to entry 4, and the emptied name calls for a made
  // one. Five materials exist, so it becomes the sixth.
  rec.rtxt = 3;
  rec.name[0] = 0;
  const int16_t added = FindOrAddUMatRec(rec);
  EXPECT_EQ(added, 6);
  EXPECT_EQ(std::string(GetUMAT(nullptr, added)->name), "QZL_MATERIAL6");
}

TEST_F(ModelMaterials, ClassesAndSpecialMaterialsFollowTransparencyAndTextures) {
  struct Case {
    int16_t kt, cls;
  };
  // The values sit on both sides of each step: 30 and 31, 50 and 51, 70 and 71, 98 and 99.
  const Case cases[] = {{0, 0}, {30, 0}, {31, 1}, {50, 1}, {51, 2}, {70, 2}, {71, 3}, {98, 3}, {99, 4}, {100, 4}};
  for (const Case& c : cases) {
    UmatRec r{};
    r.kt = c.kt;
    const int16_t i = AddUMAT(&r);
    EXPECT_EQ(GetMatClass(i), c.cls) << c.kt;
    // This limit is separate from the classes: a kt of 30 is still class 0 but already special.
    EXPECT_EQ(IsUMatSpecial(i, true, 0), c.kt > 10) << c.kt;
    EXPECT_FALSE(IsUMatSpecial(i, false, 1)) << "no texture";
  }
  // An index outside the list answers 0, the same as an opaque material, so the class alone does
  // not show that a material exists.
  EXPECT_EQ(GetMatClass(0), 0);
  EXPECT_EQ(GetMatClass(99), 0);
  EXPECT_FALSE(IsUMatType7(99));
  ASSERT_EQ(AddDefaultRtxt(), 0);
  const int32_t masked = AddRtxtRec(4, 4, 1, 1, nullptr, 0x9);
  UmatRec t{};
  t.mtype = 7;
  t.rtxt = masked;
  const int16_t i = AddUMAT(&t);
  EXPECT_TRUE(IsUMatType7(i));
  EXPECT_TRUE(IsUMatSpecial(i, false, 1));
  // The third argument switches the texture test: with 0 the same material is not special, and its
  // kt of 0 does not make it so either.
  EXPECT_FALSE(IsUMatSpecial(i, false, 0));
}

TEST_F(ModelMaterials, FillsAreBoundToTheirRecordsAndReadBack) {
  const int16_t hatch = AddFillAttr("Hatch", 1, 0.5);
  const int16_t uses = AddMaterialAttr("Uses hatch", 12, 1000, hatch);
  int16_t m = 0;
  ASSERT_EQ(ResolveCutMaterial(1, uses, &m), 0);
  // Before binding, fill is positive and names the fill attribute. BindUMatFills replaces it with
  // a negative number that names an entry of the model's own fill list, here -1 for entry 1.
  EXPECT_EQ(GetUMAT(nullptr, m)->fill, hatch);
  EXPECT_TRUE(NeedsPgonPasses()) << "a hatched attribute fill needs the passes";
  ASSERT_EQ(BindUMatFills(), 0);
  ASSERT_EQ(GetUFILNum(), 1);
  EXPECT_EQ(GetUMAT(nullptr, m)->fill, -1);
  const UfilRec u = *GetUFIL(nullptr, 1);
  EXPECT_EQ(u.source, hatch);
  EXPECT_STREQ(u.name, "Hatch");
  // Goes the other way: -1 leads through entry 1 to its source attribute, a positive number is
  // passed through, and -2 gives 0 because there is no entry 2.
  EXPECT_EQ(UFilRefToFill(-1), hatch);
  EXPECT_EQ(UFilRefToFill(4), 4);
  EXPECT_EQ(UFilRefToFill(-2), 0);
  EXPECT_EQ(FindUFilByAttr(hatch), 1) << "found again, not added";
  tb::Ptr copy = nullptr;
  int32_t length = 0;
  // Hands out a block that the caller owns and must dispose of, as is done below once the copy has
  // been used.
  ASSERT_EQ(GetUFILData(1, &copy, &length), 0);
  EXPECT_EQ(length, u.dataLength);
  FillRec f{};
  std::memcpy(&f, copy, sizeof f);
  // The attribute was added with a spacing of 0.5, and 0.5 x 100 = 50.
  EXPECT_DOUBLE_EQ(f.hSpac, 50.0) << "the engine's copy keeps the spacing in hundredths";
  EXPECT_TRUE(NeedsPgonPasses());
  // The same record is the same entry; a refused source adds nothing.
  EXPECT_EQ(FindOrAddUFIL(0, copy), 1);
  EXPECT_EQ(FindOrAddUFIL(-1, copy), -1111);
  DisposeBlock(copy);
  EXPECT_EQ(GetUFILData(2, &copy, &length), -1111);
  EXPECT_EQ(FindUFilByAttr(77), -1111) << "a fill attribute that cannot be read";
  // An entry whose data does not carry its own length is refused.
  const int16_t odd = AddUFIL(0, "odd", 1, 8);
  EXPECT_EQ(GetUFILData(odd, &copy, &length), -1111);
  // copy still held the address of the block disposed of above; the refusal has to replace it with
  // null.
  EXPECT_EQ(copy, nullptr);
}

TEST_F(ModelMaterials, MergedFileListsMapReferencesOutsideTheFileToNothing) {
  // The file: fill 1 with its data, a material naming fill 1 and one naming fill 5 (beyond the file).
  FillRec fill{};
  // The record must state its own length, and dataLength below has to agree with it.
  fill.head.length = sizeof fill;
  std::strcpy(fill.head.name, "File fill");
  std::vector<char> fides(sizeof fill);
  std::memcpy(fides.data(), &fill, sizeof fill);
  UfilRec fileFill{};
  std::strcpy(fileFill.name, "File fill");
  fileFill.dataStart = 1;
  fileFill.dataLength = sizeof fill;
  UfilRec outside = fileFill;
  outside.dataStart = 9;  // runs past the bytes: no data
  const UfilRec fileFills[] = {fileFill, outside};
  int16_t fillMap[2] = {};
  int32_t fills = 0;
  // The map is indexed from 0 by the file's order and filled with the model's indices, which count
  // from 1.
  ASSERT_EQ(MergeFillList(1, &fills, fillMap, 0, 2, fileFills, fides.data(), static_cast<int32_t>(fides.size())), 0);
  EXPECT_EQ(fills, 2);
  EXPECT_EQ(fillMap[0], 1);
  // The fill is still entered, without data, so the file's second fill has a place in the map.
  EXPECT_EQ(GetUFIL(nullptr, fillMap[1])->dataLength, 0) << "data outside the file's bytes is none";
  AddMaterialAttr("Named", 2, 30000);
  // The records are built anew in each round because the merge rewrites their fill and rtxt in
  // place.
  for (int16_t mode = 1; mode <= 3; ++mode) {
    UmatRec recs[2] = {};
    std::strcpy(recs[0].name, "Near");
    recs[0].fill = -1;
    std::strcpy(recs[1].name, "Far");
    recs[1].fill = -5;
    recs[1].rtxt = 9;
    int16_t map[2] = {};
    int32_t mats = 0, textures = 0, more = 0;
    ASSERT_EQ(MergeMatList(mode, &mats, map, 2, recs, 0, &more, 2, fillMap, &textures, 0, nullptr), 0) << mode;
    // The file's -1 becomes minus the model's index for that fill. Here that is -1 again, since
    // the model had no fills before.
    EXPECT_EQ(recs[0].fill, -fillMap[0]) << mode;
    EXPECT_EQ(recs[1].fill, 0) << "fill 5 of a file of two fills: " << mode;
    EXPECT_EQ(recs[1].rtxt, 0) << "a texture the file does not have: " << mode;
    if (mode == 2) {
      EXPECT_EQ(map[0], 0) << "mode 2 without an attribute of the name: the default";
    } else {
      // Modes 1 and 3 give the record a model material even though no attribute has its name.
      ASSERT_GT(map[1], 0) << mode;
      EXPECT_EQ(GetUMAT(nullptr, map[1])->fill, 0) << mode;
    }
  }
  // Mode 2 with an attribute of the name maps to that attribute's model material; mode 0 to the default.
  UmatRec named{};
  std::strcpy(named.name, "Named");
  int16_t map[1] = {};
  int32_t mats = 0;
  ASSERT_EQ(MergeMatList(2, &mats, map, 1, &named, 0, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(GetUMAT(nullptr, map[0])->red, 30000);
  // The argument after the records is the default: 0 in the calls above, 7 here, and mode 0
  // answers it without regard to the name.
  ASSERT_EQ(MergeMatList(0, &mats, map, 1, &named, 7, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(map[0], 7);
  // The first slot of the map is written even for zero records, so the map needs room for one. The
  // answer is 1, not the default 7.
  ASSERT_EQ(MergeMatList(1, &mats, map, 0, nullptr, 7, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(map[0], 1) << "no records: 1 for a list that has materials";
}

TEST_F(ModelMaterials, PensAreFoundByColour) {
  for (int p = 1; p <= 10; ++p) AddPen(static_cast<uint16_t>(p * 5000), 0, 0);
  AddPen(35000, 0, 0);  // pen 11 equals pen 7
  const uint16_t seven[3] = {35000, 0, 0};
  // Pens 7 and 11 match equally well, and the lower number wins.
  EXPECT_EQ(FindPenBySum(seven), 7);
  const uint16_t between[3] = {37500, 0, 0};  // as near to pen 7 as to pen 8
  // 37500 lies 2500 from both 35000 and 40000; this tie also goes to the lower pen.
  EXPECT_EQ(FindPenBySum(between), 7);
  EXPECT_EQ(FindNearestPen(between), 7);
  const uint16_t white[3] = {65535, 65535, 65535};
  // The eleven pens are shades of red without green or blue, so pen 12, the first that does not
  // exist, is nearest to white.
  EXPECT_EQ(FindNearestPen(white), 12) << "missing pens read as white";
  float rgb[3];
  GetPenColorF(2, rgb);
  EXPECT_FLOAT_EQ(rgb[0], 10000 / 65535.0f);
  const float f[3] = {10000 / 65535.0f, 0, 0};
  EXPECT_EQ(FindNearestPenF(f), 2);
  EXPECT_FLOAT_EQ(ParseAttrValue(7, "2"), 10000 / 65535.0f);
  // 0.0763 x 65535 is about 5000, the red of pen 1, so the answer is 1. Text that is not a colour
  // gives -4.
  EXPECT_FLOAT_EQ(ParseAttrValue(10, "0.0763 0 0"), 1.0f);
  EXPECT_FLOAT_EQ(ParseAttrValue(10, "red"), -4.0f);
  EXPECT_FLOAT_EQ(ParseAttrValue(3, "1"), -1.0f);
  AddMaterialAttr("Rust", 2, 65535);
  // Blanks before the name are skipped. Rust is the first material attribute, hence 1.
  EXPECT_FLOAT_EQ(ParseAttrValue(4, "  Rust"), 1.0f);
  EXPECT_FLOAT_EQ(ParseAttrValue(4, "Nothing"), -4.0f);
  // Pen 10 differs by 15535 in red only, while a missing pen read as white differs by 65535 in
  // both green and blue.
  EXPECT_EQ(FindNearestPenForMat(1, false), 10) << "rust (65535, 0, 0) is nearest to pen 10's red";
  EXPECT_EQ(FindNearestPenForMat(1, true), 10);
}

TEST_F(ModelMaterials, ShadowsAndRenderMaterials) {
  const int16_t shadow = GetShadowUMat();
  ASSERT_GT(shadow, 0);
  const UmatRec s = *GetUMAT(nullptr, shadow);
  EXPECT_STREQ(s.name, "SHADOW_MATERIAL");
  EXPECT_EQ(s.red, 15000);
  EXPECT_EQ(GetShadowUMat(), shadow) << "found again";
  RenderMat r{};
  RenderMatFromUMat(shadow, &r);
  EXPECT_FLOAT_EQ(r.colour[0], 15000 / 65535.0f);
  EXPECT_FLOAT_EQ(r.kd, 1.0f);
  EXPECT_EQ(r.flags, 0);
  UmatRec glowing{};
  // The smallest value that is not zero is enough to count as emitting, and a kt of 11 is the
  // first above the limit of 10 for transparent.
  glowing.emisRed = 1;
  glowing.kt = 11;
  RenderMatFromUMat(AddUMAT(&glowing), &r);
  EXPECT_EQ(r.flags, kRenderEmits | kRenderTransparent);
  MatDef d{};
  d.mtype = 7;
  d.ifill = 3;
  d.surfaceRGB[1] = 65535;
  const float light[3] = {0.5f, 0.5f, 0.5f};
  RenderMatFromDef(d, light, nullptr, &r);
  EXPECT_EQ(r.flags, kRenderType7);
  EXPECT_EQ(r.fill, 3);
  EXPECT_FLOAT_EQ(r.colour[1], 1.0f) << "type 7 keeps the plain colour";
  d.mtype = 0;
  d.ambientPc = 50;
  RenderMatFromDef(d, light, nullptr, &r);
  EXPECT_FLOAT_EQ(r.colour[1], 0.5f);
  EXPECT_FLOAT_EQ(r.ambient[1], 0.5f);
  uint16_t c[3];
  GetUMatColor(99, c);
  // The three values are added as int and cannot wrap, so a sum of 0 means that each of them is 0:
  // a missing material reads as black.
  EXPECT_EQ(c[0] + c[1] + c[2], 0);
  float rgb[3];
  EXPECT_EQ(GetMatColorByName("none", rgb), -1111);
}

TEST(BuildShadeRamp, BlackRisesInFifteenEqualSteps) {
  DynArr list{};
  ASSERT_EQ(InitDynArr(&list, 16, 8), 0);
  const uint16_t black[3] = {0, 0, 0};
  ASSERT_EQ(BuildShadeRamp(black, &list), 0);
  ASSERT_EQ(list.count, 15);
  for (int32_t i = 1; i <= 15; ++i) {
    uint16_t e[4];
    std::memcpy(e, DynArrItemPtr(&list, i), sizeof e);
    // A step is 16383.75 / 14, about 1170.27: entry 1 is 0, entry 2 is 1170 and entry 15 is 16383,
    // each cut to a whole number.
    EXPECT_EQ(e[0], static_cast<uint16_t>((i - 1) * (16383.75 / 14))) << i;
    EXPECT_EQ(e[0], e[2]);
    EXPECT_EQ(e[3], 0);
  }
  uint16_t last[4];
  std::memcpy(last, DynArrItemPtr(&list, 15), sizeof last);
  EXPECT_EQ(last[0], 16383);
  // White stays within white.
  const uint16_t white[3] = {65535, 65535, 65535};
  // The second ramp is added behind the first in the same list, so its entries are 16 to 30.
  ASSERT_EQ(BuildShadeRamp(white, &list), 0);
  for (int32_t i = 16; i <= 30; ++i) {
    uint16_t e[4];
    std::memcpy(e, DynArrItemPtr(&list, i), sizeof e);
    // A value that ran past 65535 would wrap round to a small number, so a lower bound is what
    // reveals it.
    EXPECT_GE(e[0], 37767);
  }
  FreeDynArr(&list);
}

// A 4 x 2 texture whose pixels carry their column and row: mask = 10 x row + column.
class TextureSamples : public ModelMaterials {
 protected:
  void SetUp() override {
    // The base SetUp must run first, since the textures are added to the model store it makes.
    ModelMaterials::SetUp();
    ASSERT_EQ(AddDefaultRtxt(), 0);
    index_ = AddRtxtRec(4, 2, 1, 1, nullptr, 0x1);
    RtxtRec* r = GetRtxtRec(index_);
    // Eight pixels of four bytes each, row 0 first; the last one, column 3 of row 1, starts at
    // byte 28.
    r->pixels = tb::NewHandleClear(4 * 2 * 4);
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 4; ++col) {
        unsigned char* px = reinterpret_cast<unsigned char*>(*r->pixels) + (row * 4 + col) * 4;
        px[0] = static_cast<unsigned char>(10 * row + col);
        // Red rises with the column as 0, 85, 170, 255, and blue is 0 in row 0 and 255 in row 1,
        // so a colour read back shows which pixel it came from.
        px[1] = static_cast<unsigned char>(255 * col / 3);
        px[3] = static_cast<unsigned char>(255 * row);
      }
    }
    GetRtxtRec(index_)->status = 0x1;
  }
  int32_t index_ = 0;
};

TEST_F(TextureSamples, SamplesAreKeptInsideThePicture) {
  struct Case {
    double u, v;
    int16_t result;  // 255 - the mask of the pixel read
  };
  // u runs to the right and v upwards, while rows count downwards, so v = 0 reads row 1. A u of
  // 0.999 gives 3.996 and so column 3; a u of 1.0 would give column 4, which does not exist, and
  // is held at 3.
  const Case cases[] = {
      {0, 0, 255 - 10},        // bottom-left: row 1
      {0.999, 0, 255 - 13},    // last column
      {1.0, 0, 255 - 13},      // u = 1 is the last column too
      {0, 1.0, 255 - 0},       // v = 1 is the top row
      {-5, 7, 255 - 0},        // outside: clamped
      {std::nan(""), 0.5, 255},
  };
  for (const Case& c : cases) {
    float rgb[3];
    EXPECT_EQ(SampleTexColor(index_, rgb, c.u, c.v), c.result) << c.u << " " << c.v;
  }
  float rgb[3];
  SampleTexColor(index_, rgb, 0.999, 0);
  // This is column 3 of row 1, where red and blue are both 255; colours come back scaled to 0 to
  // 1.
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  // Answers the mask itself, 10 x 1 + 3, not 255 minus it, and takes the row counted from the top.
  // Column 4 is refused with -1, not clamped.
  EXPECT_EQ(GetTexPixel(index_, 3, 1, rgb), 13);
  EXPECT_EQ(GetTexPixel(index_, 4, 0, rgb), -1);
  EXPECT_EQ(SampleTexColor(99, rgb, 0, 0), 0);
  // The masks 0 to 3 and 10 to 13 add up to 52; 52 / 8 = 6.5 is rounded to 7, which gives 248.
  EXPECT_EQ(AverageTexColor(index_, rgb, 0.5, 0.5, 1.0), 255 - 7) << "the mean of all eight masks, 6.5";
  uint8_t mask[9];
  EXPECT_FALSE(GetTexMask3x3(index_, mask, 0.5, 0.5)) << "two rows only";
  // A handle shorter than its sizes is not read.
  SetHdlSize(GetRtxtRec(index_)->pixels, 8);
  EXPECT_EQ(SampleTexColor(index_, rgb, 0, 0), 0);
  // Worked out from the recorded sizes, 4 x 2 x 4 = 32, while GetRtxtMemory counts the 8 bytes the
  // handle really has.
  EXPECT_EQ(GetRtxtPixelBytes(), 32);
  EXPECT_EQ(GetRtxtMemory(), 8);
  // Released pixels are marked; kept ones survive the plain release.
  GetRtxtRec(index_)->status |= 0x40;
  FreeRtxtPixels();
  EXPECT_NE(GetRtxtRec(index_)->pixels, nullptr);
  FreeAllRtxtPixels();
  EXPECT_EQ(GetRtxtRec(index_)->pixels, nullptr);
  EXPECT_NE(GetRtxtRec(index_)->status & 0x20, 0);
  EXPECT_EQ(GetRtxtMemory(), 0);
  EXPECT_EQ(ResetRtxt(index_, 8, 2, 2, 8, nullptr, 0), index_);
  EXPECT_EQ(ResetRtxt(99, 8, 2, 2, 8, nullptr, 0), -1111);
}

}  // namespace

}  // namespace model_materials_test
