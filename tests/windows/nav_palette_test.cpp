// The navigation palettes' values: the folded angle, the kinds of the kind pop-up, the selected
// cameras they count and the values they take from a camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "support/database_fixture.h"
#include "windows/nav_palette.h"
#include "windows/palette_dispatch.h"
#include "database/undo_log.h"

namespace nav_palette_test {

namespace {

// Whole turns come off only while the angle is above 360, so 360 itself stays. 720 therefore ends
// at 360 and not at 0, while 725 goes through 365 to 5. Negative angles are left alone, however
// large.
TEST(NavPaletteValues, FoldAngleTakesOffWholeTurnsAbove360) {
  struct Case {
    double in, out;
  } cases[] = {{725, 5}, {360, 360}, {-10, -10}, {720, 360}, {360.5, 0.5}, {0, 0}, {-725, -725}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FoldAngle(c.in), c.out) << c.in;
}

// The pop-up's order is not the order of the kind numbers: items 1, 2 and 3 stand for kinds 0, 11
// and 10. Items outside 1 to 3 give -1, because 0 is already a valid kind.
TEST(NavPaletteValues, KindPopupValues) {
  EXPECT_EQ(CamSetKindOfPopup(1), 0);
  EXPECT_EQ(CamSetKindOfPopup(2), 11);
  EXPECT_EQ(CamSetKindOfPopup(3), 10);
  EXPECT_EQ(CamSetKindOfPopup(0), -1);
  EXPECT_EQ(CamSetKindOfPopup(4), -1);
}

// The selection and the current camera set refer to records by number. They are cleared before the
// database goes, so that neither names a record that no longer exists.
class NavPaletteTest : public DatabaseFixture {
 protected:
  void TearDown() override {
    ClearSelList();
    PlanStoryInfo().curCamSet = 0;
    DatabaseFixture::TearDown();
  }
};

TEST_F(NavPaletteTest, TheChosenCameraIsTheSetsCurrentOneWhenSelected) {
  const int32_t set = AddRecord(kCamSetType, 1);
  const int32_t a = AddRecord(kCameraType, 1), b = AddRecord(kCameraType, 1), c = AddRecord(kCameraType, 1);
  PlanStoryInfo().curCamSet = static_cast<int16_t>(set);
  reinterpret_cast<CamSet*>(GetCamSetRec(set))->lastCam = a;
  // The start value of -1 shows that the function writes 0 itself when no camera is selected.
  int32_t chosen = -1;
  EXPECT_EQ(CountSelCameras(&chosen), 0);
  EXPECT_EQ(chosen, 0);
  ASSERT_EQ(AppendSelEntry(kSelKindCamera, b, 1), 0);
  ASSERT_EQ(AppendSelEntry(kSelKindCamera, c, 1), 0);
  EXPECT_EQ(CountSelCameras(&chosen), 2);
  EXPECT_EQ(chosen, c);  // the last selected
  // The selection is now b, c, a, b. The second b counts again, which gives 4, and a is chosen
  // although b was selected last, because a is the set's lastCam. Before a was selected, the
  // choice fell on the last entry, c.
  ASSERT_EQ(AppendSelEntry(kSelKindCamera, a, 1), 0);
  ASSERT_EQ(AppendSelEntry(kSelKindCamera, b, 1), 0);
  EXPECT_EQ(CountSelCameras(&chosen), 4);
  EXPECT_EQ(chosen, a);  // the set's current camera
}

TEST_F(NavPaletteTest, PaletteValuesOfAPathAndANetworkCamera) {
  const int32_t cam = AddRecord(kCameraType, 3);
  Camera* r = reinterpret_cast<Camera*>(GetCameraRec(cam));
  // The distance is measured in plan: the offsets 3 and 4 give exactly 5, and the height
  // difference of 0.3 does not enter. The angle is atan2(4, 3) in degrees, about 53.13. The two
  // heights are delivered separately as values 6 and 7.
  r->pos = Coord3D{1, 1, 1.5};
  r->target = Coord3D{4, 5, 1.2};
  r->kind = 0;
  std::strcpy(r->name, "Hall");
  elemfields::Write<double>(r, elemfields::kCameraViewAngle, 50.0);
  NavPaletteRec rec{};
  ASSERT_TRUE(GetCamPaletteData(cam, &rec));
  EXPECT_DOUBLE_EQ(rec.value[0], 5.0);
  EXPECT_NEAR(rec.value[1], std::atan2(4.0, 3.0) * 57.29577951308232, 1e-12);
  EXPECT_EQ(rec.value[6], 1.5);
  EXPECT_EQ(rec.value[7], 1.2);
  EXPECT_EQ(rec.value[5], 50.0);
  // The record is named "Hall", but a camera of kind 0 does not pass its name on.
  EXPECT_EQ(rec.name[0], 0);
  // The same rec is used again on purpose: it still holds 5 and 1.2 from the first call, so the
  // zeros below show that a camera of kind 10 overwrites these values.
  r->kind = 10;
  ASSERT_TRUE(GetCamPaletteData(cam, &rec));
  EXPECT_STREQ(rec.name, "Hall");
  EXPECT_EQ(rec.value[7], 0);
  EXPECT_EQ(rec.value[0], 0);
  EXPECT_FALSE(GetCamPaletteData(cam + 1, &rec));
  EXPECT_FALSE(GetCamPaletteData(0, &rec));
}

}  // namespace

}  // namespace nav_palette_test

namespace nav_palette_dispatch_test {

namespace {

// Changed receives nothing but an item number, so the list of changed items reaches it through
// this variable, which has to be set before each NavChangeMask call.
std::vector<int16_t> gChanged;
bool Changed(int16_t item) {
  for (int16_t i : gChanged) {
    if (i == item) return true;
  }
  return false;
}

// The bits of the changed items are combined, whatever their order in the list. The same item
// number can mean different bits in different palettes: item 17 lies within 0x600 in the path
// palette but within 0x1800 in the orbit palette. An unknown dialog gives 0 even for a listed
// item.
TEST(NavPaletteMask, ChangedItemsGiveTheirBits) {
  struct Case {
    int16_t dialog;
    std::vector<int16_t> items;
    uint32_t mask;
  } cases[] = {
      {kNavPathPalette, {13}, 0x10},              // only the distance
      {kNavPathPalette, {18, 17}, 0x600},         // both angles
      {kNavPathPalette, {30}, 0x1},               // the projection choice
      {kNavPathPalette, {}, 0},
      {kNavNetworkPalette, {11}, 0x20000},        // the name
      {kNavOrbitPalette, {36}, 0x10000},          // the flags check box
      {kNavOrbitPalette, {17, 21}, 0x1800},
      {4001, {13}, 0},                            // no navigation palette
  };
  for (const Case& c : cases) {
    gChanged = c.items;
    EXPECT_EQ(NavChangeMask(c.dialog, Changed), c.mask) << c.dialog;
  }
  EXPECT_EQ(NavPaletteIdOfKind(0), kNavPathPalette);
  EXPECT_EQ(NavPaletteIdOfKind(10), kNavNetworkPalette);
  EXPECT_EQ(NavPaletteIdOfKind(11), kNavOrbitPalette);
  EXPECT_EQ(NavPaletteIdOfKind(3), 0);
}

int32_t gApplied = 0;
uint32_t gMask = 0;

// The seam table and the view values are shared by the whole program. Both are saved in SetUp and
// put back in TearDown, or the replaced applyCameraValues would stay in place for later tests.
class NavApplyTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    saved_ = PaletteSeamTable();
    PaletteSeamTable().applyCameraValues = [](int32_t count, int32_t, uint32_t mask, const NavPaletteRec&) {
      gApplied = count;
      gMask = mask;
    };
    gApplied = 0;
    gMask = 0;
    keptView_ = ViewNavValues();
  }
  void TearDown() override {
    PaletteSeamTable() = saved_;
    ViewNavValues() = keptView_;
    ClearSelList();
    DatabaseFixture::TearDown();
  }
  PaletteSeams saved_{};
  NavPaletteRec keptView_{};
};

TEST_F(NavApplyTest, WithoutASelectedCameraTheViewValuesChangeWithoutAnUndoStep) {
  const int32_t stepsBefore = CurUndoLog().count;
  NavPaletteRec rec{};
  rec.value[0] = 12.5;
  // Mask 0x10 is the distance bit, and value[0] is the distance. With nothing selected the value
  // goes to the view, the seam is not called and the undo log does not grow.
  ApplyNavValues(kNavPathPalette, rec, 0x10);
  EXPECT_EQ(ViewNavValues().value[0], 12.5);
  EXPECT_EQ(gApplied, 0);
  EXPECT_EQ(CurUndoLog().count, stepsBefore);

  const int32_t cam = AddRecord(kCameraType, 1);
  ASSERT_EQ(AppendSelEntry(kSelKindCamera, cam, 1), 0);
  // A different distance is used, so 12.5 in the view afterwards proves that the 3 went only to
  // the camera seam, with its mask unchanged.
  rec.value[0] = 3;
  ApplyNavValues(kNavPathPalette, rec, 0x10);
  EXPECT_EQ(gApplied, 1);
  EXPECT_EQ(gMask, 0x10u);
  EXPECT_EQ(ViewNavValues().value[0], 12.5);  // the view values stay
}

TEST_F(NavApplyTest, DeleteIsEnabledOnlyWithMoreThanOneLiveSet) {
  EXPECT_FALSE(NavDeleteEnabled());
  const int32_t a = AddRecord(kCamSetType, 1);
  EXPECT_FALSE(NavDeleteEnabled());  // one set: item 5 dimmed
  const int32_t b = AddRecord(kCamSetType, 1);
  EXPECT_TRUE(NavDeleteEnabled());
  // A state of -1 marks the record as deleted, and such a set no longer counts: of the two sets,
  // one live one is left.
  SetRecState(kCamSetType, b, -1);  // deleted
  EXPECT_FALSE(NavDeleteEnabled());
  (void)a;
}

}  // namespace

}  // namespace nav_palette_dispatch_test
