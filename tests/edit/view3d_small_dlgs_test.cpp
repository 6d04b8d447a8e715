// The small dialogs of the 3D and Special menus answered as a user would: the model's contents
// (the last body kind stays on, stories swapped), the 3D window settings (proportional size, the
// drawing method that follows the options, the sun-shadow switch), the display counts and the build
// options.
#include "views3d/view3d_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "platform/backend/headless.h"
#include "primitives/model_filter_dlg.h"
#include "primitives/model_prims.h"
#include "base/story_lookups.h"
#include "undo_redo_fixture.h"
#include "views3d/view3d_state.h"
#include "windows/model_windows.h"
#include "windows/window_drag.h"

namespace view3d_small_dlgs_test {

namespace {

constexpr int16_t kFilterDlg = 255, kImageDlg = 232, kCountsDlg = 236, kBuildDlg = 239;

class View3DSmallDlgsTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetFilter3D();
    ResetView3DWin();
    tb::ClearModalLog();
  }
  void TearDown() override {
    ResetFilter3D();
    ResetView3DWin();
    DbOpsFixture::TearDown();
  }
};

// Switching off the last of walls, objects, slabs and roofs switches it on again; doors and windows
// go with the walls.
TEST_F(View3DSmallDlgsTest, SomeBodyKindStaysInTheModel) {
  Filter3D& f = Filter3DRec();
  f.objectsLamps = f.slabs = f.roofs = 0;
  f.wallsColumns = f.doorsWindows = 1;
  tb::AnswerModal(kFilterDlg, {tb::ClickItem(6), tb::ClickItem(1)});
  EXPECT_FALSE(Model3DFilterDlg());  // nothing changed
  EXPECT_EQ(f.wallsColumns, 1);
  EXPECT_EQ(f.doorsWindows, 1);

  tb::AnswerModal(kFilterDlg, {tb::ClickItem(9), tb::ClickItem(6), tb::ClickItem(1)});
  EXPECT_TRUE(Model3DFilterDlg());
  EXPECT_EQ(f.slabs, 1);
  EXPECT_EQ(f.wallsColumns, 0);
  EXPECT_EQ(f.doorsWindows, 0);
  EXPECT_EQ(f.wholeModel, 0);

  tb::AnswerModal(kFilterDlg, {tb::ClickItem(8), tb::ClickItem(10), tb::ClickItem(2)});
  EXPECT_FALSE(Model3DFilterDlg());
  EXPECT_EQ(f.objectsLamps, 0);
}

// A story range typed last-below-first is stored the right way round; every story stores the plan's
// bottom and top stories.
TEST_F(View3DSmallDlgsTest, StoryRangeIsStoredInOrder) {
  MakeStories(-1, 3);
  Filter3D& f = Filter3DRec();
  tb::AnswerModal(kFilterDlg, {tb::ClickItem(14), tb::TypeIntoItem(15, "3"), tb::TypeIntoItem(17, "1"),
                               tb::ClickItem(1)});
  EXPECT_TRUE(Model3DFilterDlg());
  EXPECT_EQ(f.allStories, 0);
  EXPECT_EQ(f.firstStory, StoryFromDispNum(1));
  EXPECT_EQ(f.lastStory, StoryFromDispNum(3));

  tb::AnswerModal(kFilterDlg, {tb::ClickItem(13), tb::ClickItem(1)});
  EXPECT_TRUE(Model3DFilterDlg());
  EXPECT_EQ(f.allStories, 1);
  EXPECT_EQ(f.firstStory, -1);
  EXPECT_EQ(f.lastStory, 3);
}

// With keep proportions the other side follows: 300 x 200 typed 600 wide is 600 x 400 (the size of
// new 3D windows while there is none).
TEST_F(View3DSmallDlgsTest, KeepProportionsScalesTheOtherSide) {
  Set3DWinSize(nullptr, false, 300, 200);
  int16_t w = 0, h = 0;
  Get3DImageSize(&w, &h);
  ASSERT_EQ(w, 300);
  ASSERT_EQ(h, 200);
  tb::AnswerModal(kImageDlg, {tb::TypeIntoItem(3, "600"), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  Get3DImageSize(&w, &h);
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(View3DWin().model3DStale, 1);  // a larger picture needs the model again

  tb::AnswerModal(kImageDlg, {tb::ClickItem(5), tb::TypeIntoItem(3, "500"), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  Get3DImageSize(&w, &h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 400);
}

// The drawing method follows the options: the table of codes, and method 11 becoming 14 when option
// A is chosen 1 in the dialog.
TEST_F(View3DSmallDlgsTest, DrawingMethodFollowsTheOptions) {
  struct Case {
    int16_t method;
    int32_t a, b, c, oldC;
    int16_t want;
    bool changed;
  };
  for (const Case& c : std::vector<Case>{{11, 1, 1, 1, 1, 14, true},  {11, 2, 1, 1, 1, 11, false},
                                         {14, 2, 1, 1, 1, 11, true},  {12, 1, 1, 2, 2, 16, true},
                                         {12, 2, 2, 1, 1, 13, true},  {12, 2, 2, 2, 2, 12, false},
                                         {13, 2, 2, 2, 2, 12, true},  {16, 1, 2, 2, 2, 12, true},
                                         {16, 1, 2, 3, 3, 13, true},  {16, 1, 1, 3, 2, 16, true},
                                         {16, 1, 1, 2, 2, 16, false}, {4, 1, 1, 1, 2, 4, false},
                                         {10, 2, 2, 2, 1, 10, false}}) {
    bool changed = false;
    EXPECT_EQ(MethodForOptions(c.method, c.a, c.b, c.c, c.oldC, &changed), c.want) << c.method << " " << c.a << c.b << c.c;
    EXPECT_EQ(changed, c.changed) << c.method << " " << c.a << c.b << c.c;
  }
  SetView3DMethod(11);
  View3DWin().methodVariantA = 2;
  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(20, 1), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  EXPECT_EQ(View3DWin().methodVariantA, 1);
  EXPECT_EQ(GetView3DMethod(), 14);
  // Option C is shown the other way round for 1 and 2 and stored back so.
  View3DWin().methodShading = 1;
  tb::AnswerModal(kImageDlg, {tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  EXPECT_EQ(View3DWin().methodShading, 1);
  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(22, 2), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  EXPECT_EQ(View3DWin().methodShading, 1);
  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(22, 1), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  EXPECT_EQ(View3DWin().methodShading, 2);
}

// The shadow switch: shadows on set the view's shadow flag and the sun-shadow kinds of the render
// settings, the block's mode, kind and plane height; "none" clears the flag. Cancel changes nothing.
TEST_F(View3DSmallDlgsTest, SunShadowSwitch) {
  SetView3DFlags(static_cast<uint16_t>(GetView3DFlags() & ~0x80));
  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(30, 1), tb::PickPopupEntry(31, 2), tb::TypeIntoItem(33, "0.5"),
                              tb::ClickItem(2)});
  EXPECT_FALSE(Image3DSettingsDlg());
  EXPECT_EQ(GetView3DFlags() & 0x80, 0);

  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(30, 1), tb::PickPopupEntry(31, 2), tb::TypeIntoItem(33, "0.5"),
                              tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  EXPECT_NE(GetView3DFlags() & 0x80, 0);
  EnvSettings env{};
  GetEnvSettings(&env);
  EXPECT_EQ(env.lightFlags & 0x3, 0x3);
  uint8_t block[32] = {};
  GetEnvBlock32(block);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[1], 1);
  float height = 0;
  std::memcpy(&height, &block[4], sizeof height);
  EXPECT_FLOAT_EQ(height, 0.5f);

  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(30, 2), tb::PickPopupEntry(31, 1), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  GetEnvBlock32(block);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  EXPECT_NE(GetView3DFlags() & 0x80, 0);

  tb::AnswerModal(kImageDlg, {tb::PickPopupEntry(30, 3), tb::ClickItem(1)});
  EXPECT_TRUE(Image3DSettingsDlg());
  EXPECT_EQ(GetView3DFlags() & 0x80, 0);
}

// The second display count is typed in hundreds; the switches give the flags.
TEST_F(View3DSmallDlgsTest, DisplayCountsAndBuildOptions) {
  int16_t a = 5, b = 300;
  uint8_t f400 = 0, f200 = 1;
  tb::AnswerModal(kCountsDlg, {tb::TypeIntoItem(4, "2.5"), tb::TypeIntoItem(3, "7"), tb::ClickItem(5),
                               tb::ClickItem(6), tb::ClickItem(1)});
  EXPECT_TRUE(DisplayCountsDlg(&a, &b, &f400, &f200));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 250);
  EXPECT_EQ(f400, 1);
  EXPECT_EQ(f200, 0);
  tb::AnswerModal(kCountsDlg, {tb::TypeIntoItem(4, "1"), tb::ClickItem(2)});
  EXPECT_FALSE(DisplayCountsDlg(&a, &b, &f400, &f200));
  EXPECT_EQ(b, 250);

  uint16_t options = 0xF2;
  tb::AnswerModal(kBuildDlg, {tb::ClickItem(3), tb::ClickItem(4), tb::ClickItem(1)});
  EXPECT_TRUE(BuildOptionsDlg(&options));
  EXPECT_EQ(options, 0xF1);
  tb::AnswerModal(kBuildDlg, {tb::ClickItem(3), tb::ClickItem(2)});
  EXPECT_FALSE(BuildOptionsDlg(&options));
  EXPECT_EQ(options, 0xF1);
}

}  // namespace

}  // namespace view3d_small_dlgs_test
