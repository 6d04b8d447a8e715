// The model's light and texture lists: the kind each light gets from its flags and values, the list
// operations, the questions the views ask about a light, and the textures found or added per picture.
#include "M/store/model_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "base/file_layer.h"

namespace model_lights_test {

namespace {

using namespace m3d;

// Adds lights and textures to the current model's lists and reads the stored records back. Entries
// are numbered from 1, and refused calls answer -1111 or a null pointer. The lists belong to the
// model, so clearing, selecting or dropping a model decides what the next call sees. Textures also
// depend on a registered measuring procedure, which here counts its calls to show when a picture
// was found in the list and not measured again.
constexpr double kDeg = M_PI / 180;

class ModelLists : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override {
    // A registered procedure would otherwise stay in force for the next test, and one of them
    // needs it absent.
    RegisterTexProcs(nullptr);
    ReleaseModelStore();
  }
  // Direction, colour and number are fixed, so the tests vary flags, values and place alone. The
  // result is the index of the new light.
  static int32_t Add(uint8_t flags, LightValues v, const double pos[3] = nullptr) {
    static const double kOrigin[3] = {0, 0, 0};
    const double dir[3] = {1, 0, 0};
    const uint16_t colour[3] = {100, 200, 300};
    return AddLight(pos != nullptr ? pos : kOrigin, dir, colour, flags, v, 7);
  }
};

TEST_F(ModelLists, EachLightTakesItsKindFromItsFlagsAndValues) {
  // The third value is the outer angle, kept as its cosine: 30 degrees gives about 0.866. The
  // ambient row passes an angle too, yet expects 1. The same outer angle gives 9300 without flag 1
  // and 9301 with it.
  struct Case {
    const char* what;
    uint8_t flags;
    LightValues v;
    int16_t type;
    float cosOuter;
  };
  const float c30 = static_cast<float>(std::cos(30 * kDeg));
  const Case cases[] = {
      {"ambient with shadow", 0x5, {2, 0, 0.5f, -3, 0, 0, 0}, 9501, 1.0f},
      {"camera light", 0x2, {0, 0.1f, 30 * kDeg, 2, 0, 0, 0}, 9600, c30},
      {"a radius without cone angles", 0x0, {2, 0, 0, -3, 0, 0, 0}, 9200, 1.0f},
      {"an outer angle", 0x0, {2, 0, 30 * kDeg, 2, 0, 0, 0}, 9300, c30},
      {"an outer angle, casting shadows", 0x1, {0, 0, 30 * kDeg, 2, 0, 0, 0}, 9301, c30},
      {"nothing but a place", 0x0, {0, 0, 0, 4, 0, 0, 0}, 9400, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double pos[3] = {1, 2, 3};
    const int32_t i = Add(c.flags, c.v, pos);
    ASSERT_GT(i, 0);
    const LightRec* r = GetLGHT(i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, c.type);
    EXPECT_FLOAT_EQ(r->cosOuter, c.cosOuter);
    EXPECT_EQ(r->red, 100);
    EXPECT_EQ(r->blue, 300);
    EXPECT_EQ(r->number, 7);
    // The place (1, 2, 3) and direction (1, 0, 0) passed in are replaced by the origin and the z
    // axis.
    if (c.type == 9600) {
      // A camera light goes with the eye.
      EXPECT_EQ(r->pos[0], 0.0f);
      EXPECT_EQ(r->dir[2], 1.0f);
    } else {
      EXPECT_EQ(r->pos[2], 3.0f);
      EXPECT_EQ(r->dir[0], 1.0f);
    }
    if (c.type == 9200 || c.type == 9501) { EXPECT_EQ(r->angleFalloff, 3.0f) << "the falloff is taken positive"; }
    // A falloff of 4 was passed, but this kind does not keep it.
    if (c.type == 9400) { EXPECT_EQ(r->angleFalloff, 0.0f); }
  }
  EXPECT_EQ(GetLGHTNum(), 6);
}

TEST_F(ModelLists, TheListGrowsShrinksAndEmptiesWithTheModel) {
  EXPECT_EQ(GetLGHTNum(), 0) << "a new model has no lights";
  // The radius equals the index at the time of adding, so a light can still be recognised after
  // others are deleted.
  for (int k = 1; k <= 12; ++k) ASSERT_EQ(Add(0, {static_cast<float>(k), 0, 0, 0, 0, 0, 0}), k) << "past a grow step";
  DeleteLight(2);
  ASSERT_EQ(GetLGHTNum(), 11);
  EXPECT_EQ(GetLGHT(2)->radius, 3.0f) << "the third light moved into the second place";
  DeleteLight(0);
  // Eleven lights are left, so 12 is the first index past the end.
  DeleteLight(12);
  EXPECT_EQ(GetLGHTNum(), 11) << "indexes outside the list delete nothing";
  // The count can be lowered but not raised: 12 is refused with 11 lights in the list, while 4
  // cuts it short.
  EXPECT_EQ(SetLGHTNum(12), -1111);
  EXPECT_EQ(SetLGHTNum(-1), -1111);
  ASSERT_EQ(SetLGHTNum(4), 0);
  EXPECT_EQ(GetLGHT(5), nullptr);
  ClearModel(true);
  EXPECT_EQ(GetLGHTNum(), 0) << "a cleared model keeps no lights";
  // Another model has a list of its own.
  ASSERT_EQ(Add(0, {}), 1);
  ASSERT_EQ(SelectModel(3, true), 0);
  EXPECT_EQ(GetLGHTNum(), 0);
  ASSERT_EQ(SelectModel(0, false), 0);
  EXPECT_EQ(GetLGHTNum(), 1);
}

TEST_F(ModelLists, TheViewsAskForPlaceConeAndRange) {
  // The outer angle is 60 degrees, so the slope is its tangent, sqrt(0.75) / 0.5, about 1.732. The
  // last three values come back as the range.
  LightValues spot{1, 0, static_cast<float>(std::acos(0.5)), 0, 2, 20, 1};
  ASSERT_EQ(Add(1, spot), 1);
  double pos[3], dir[3], slope = -1;
  int16_t kind = 0;
  uint8_t shadow = 0;
  ASSERT_EQ(GetLightGeom(1, pos, dir, &slope, &kind, &shadow), 0);
  // The stored kind for this flag is one higher, 9301. Here it is split into the plain kind and a
  // separate shadow mark.
  EXPECT_EQ(kind, 9300);
  EXPECT_EQ(shadow, 1);
  EXPECT_NEAR(slope, std::sqrt(0.75) / 0.5, 1e-5);
  // Past 90 degrees the cosine is negative and the tangent would be too, so a huge slope is given
  // in its place.
  LightValues wide{1, 0, static_cast<float>(M_PI / 2 + 0.1), 0, 0, 0, 0};
  ASSERT_EQ(Add(0, wide), 2);
  ASSERT_EQ(GetLightGeom(2, pos, dir, &slope, &kind, &shadow), 0);
  EXPECT_GT(slope, 1e20) << "a cone opening past a right angle is as steep as can be";
  float d1 = 0, d2 = 0, r = 0;
  ASSERT_EQ(GetLightRange(1, &d1, &d2, &r), 0);
  EXPECT_EQ(d1, 2.0f);
  EXPECT_EQ(d2, 20.0f);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(GetLightGeom(3, pos, dir, &slope, &kind, &shadow), -1111);
  EXPECT_EQ(GetLightRange(3, &d1, &d2, &r), -1111);
  // A missing light still sets both distances, to 1 and 100, besides returning the error.
  EXPECT_EQ(d1, 1.0f);
  EXPECT_EQ(d2, 100.0f);
}

TEST_F(ModelLists, NoModelNoLights) {
  DropModel(0);
  ASSERT_EQ(CurModel(), nullptr);
  EXPECT_EQ(GetLGHTNum(), 0);
  EXPECT_EQ(Add(0, {}), -1111);
  EXPECT_EQ(GetLGHT(1), nullptr);
  const tb::FSSpec pict{1, 2, {1, 'p'}};
  EXPECT_EQ(FindOrAddRtxt(0, &pict, 1, 1), -1111);
}

int gMeasured = 0;
int16_t PictureSize(const tb::FSSpec* picture, int16_t* w, int16_t* h) {
  ++gMeasured;
  // Names start with a length byte, so name[0] == 0 is an empty name and name[1] is the first
  // character.
  if (picture->name[0] == 0 || picture->name[1] == 'x') return -1111;
  *w = 64, *h = 32;
  return 0;
}

tb::FSSpec Picture(char c) {
  tb::FSSpec s{};
  s.vRefNum = -1, s.parID = 10;
  s.name[0] = 1, s.name[1] = static_cast<unsigned char>(c);
  return s;
}

TEST_F(ModelLists, EachPictureAtEachSizeIsOneTextureAfterTheDefault) {
  TexProcs procs{};
  procs.pictureSize = PictureSize;
  RegisterTexProcs(&procs);
  gMeasured = 0;
  const tb::FSSpec a = Picture('a'), b = Picture('b'), missing = Picture('x');
  ASSERT_EQ(FindOrAddRtxt(0, &a, 2, 1), 2) << "entry 1 is the default texture";
  ASSERT_EQ(GetRTXTNum(), 2);
  EXPECT_EQ(GetRtxtRec(1)->status & kRtxtNotRead, kRtxtNotRead);
  const RtxtRec* r = GetRtxtRec(2);
  EXPECT_EQ(r->pixelWidth, 64);
  EXPECT_EQ(r->pixelHeight, 32);
  EXPECT_EQ(r->width, 2.0f);
  EXPECT_EQ(r->bitsPerPixel, 32);
  EXPECT_EQ(r->pixels, nullptr);
  EXPECT_EQ(CompareSpecs(&r->picture, &a), 0);
  // The two differences add up to 0.000008, below the limit of 0.00001. The 0.0001 tried below is
  // over it and makes a new entry.
  EXPECT_EQ(FindOrAddRtxt(0, &a, 2 + 4e-6, 1 + 4e-6), 2) << "sizes within 0.00001 in sum";
  EXPECT_EQ(gMeasured, 1) << "a texture found is not measured again";
  EXPECT_EQ(FindOrAddRtxt(0, &a, 2, 1.0001), 3) << "another size";
  EXPECT_EQ(FindOrAddRtxt(kRtxtMasked, &a, 2, 1), 4) << "other flags";
  EXPECT_EQ(FindOrAddRtxt(static_cast<int16_t>(kRtxtMasked | kRtxtNotRead), &a, 2, 1), 4)
      << "the flags above 0x1FFF do not count";
  EXPECT_EQ(FindOrAddRtxt(0, &b, 2, 1), 5) << "another picture";
  EXPECT_EQ(FindOrAddRtxt(0, &missing, 2, 1), -1111);
  EXPECT_EQ(GetRTXTNum(), 5) << "a picture that cannot be measured is not added";
  // A width that is not a number compares unequal to every stored size, so it could never be found
  // again.
  EXPECT_EQ(FindOrAddRtxt(0, &a, NAN, 1), -1111);
  ClearModel(true);
  EXPECT_EQ(GetRTXTNum(), 0);
}

TEST_F(ModelLists, WithoutAMeasuringServiceThePictureFileItselfIsRead) {
  const tb::FSSpec nowhere = Picture('a');
  // Both start at 5, so the zero checked below must have been written by the failed call.
  int16_t w = 5, h = 5;
  EXPECT_NE(MeasurePictureFile(&nowhere, &w, &h), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(FindOrAddRtxt(0, &nowhere, 1, 1), -1111);
  EXPECT_EQ(GetRTXTNum(), 0) << "nothing is added for a picture that is not there, not even the default";
}

}  // namespace

}  // namespace model_lights_test
