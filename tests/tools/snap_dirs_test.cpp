// Snap directions and guide lines: the normalised, sorted direction list, the guide-line list, and
// the direction snap that locks the cursor through the coordinate lock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/coord_box_values.h"
#include "base/screen_mapping.h"
#include "tools/coord_lock.h"
#include "tools/loop_tools.h"
#include "tools/snap_dirs.h"
#include "tools/snap_inputs.h"

namespace snap_dirs_test {

namespace {

std::vector<double> Angles() {
  std::vector<double> out;
  for (int16_t i = 0; i < SnapDirCount(); ++i) out.push_back(SnapDirAt(i)->angle);
  return out;
}

class SnapDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreenMapping();
    ResetCoordLock();
    ResetCoordBoxValues();
    ResetSnapInputs();
    ASSERT_TRUE(InitSnapDirLists());
  }
  void TearDown() override {
    DisposeSnapDirLists();
    ResetCoordLock();
    ResetCoordBoxValues();
  }
};

TEST_F(SnapDirsTest, AnglesAreFoldedIntoHalfATurnAndKeptOnce) {
  AddSnapDir(kDirUser1, 0, -M_PI / 2, false, true);
  EXPECT_EQ(Angles().size(), 1u);
  EXPECT_NEAR(Angles()[0], M_PI / 2, 1e-12);
  AddSnapDir(kDirUser1, 0, 3 * M_PI / 2, false, true);  // the same direction again
  EXPECT_EQ(Angles().size(), 1u);

  RemoveSnapDirs(kDirUser1, true);
  AddSnapDir(kDirUser1, 0, 0.00005, false, true);  // near 0: both pi and 0
  EXPECT_EQ(Angles(), (std::vector<double>{0.0, M_PI}));

  RemoveSnapDirs(kDirUser1, true);
  AddSnapDir(kDirOrtho, 0, 0.0, true, true);
  AddSnapDir(kDirOrtho, 0, 0.0, true, true);
  EXPECT_EQ(Angles(), (std::vector<double>{0.0, M_PI / 2, M_PI}));
  EXPECT_DOUBLE_EQ(SnapDirAt(0)->midNext, M_PI / 4);
  EXPECT_DOUBLE_EQ(SnapDirAt(1)->midNext, 3 * M_PI / 4);
}

TEST_F(SnapDirsTest, TheCursorDirectionChoosesTheEntryByTheMidpoints) {
  AddSnapDir(kDirOrtho, 0, 0.0, true, true);
  const Coord ref{10, 10};
  CoordLockVars().inputRefCoord = Coord{-5, -5};
  struct Case {
    double cursorAngle;
    double want;
  };
  for (const Case& c : {Case{0.8, M_PI / 2}, Case{2.5, M_PI}, Case{3.1, M_PI}, Case{0.2, 0.0}, Case{0.8 + M_PI, M_PI / 2}}) {
    const Coord m{ref.x + 1000 * std::cos(c.cursorAngle), ref.y + 1000 * std::sin(c.cursorAngle)};
    LoopTools().startPoint = ref;  // without guide lines the rubber band's fixed point is the origin
    SnapToDirection(nullptr, nullptr, nullptr, false);  // no point: nothing
    EXPECT_FALSE(IsDirSnapOn());
    const tb::Point pix = CoordToPt(m);
    SnapToDirection(&pix, nullptr, nullptr, false);
    ASSERT_TRUE(IsDirSnapOn());
    EXPECT_NEAR(DirSnapAngle(), c.want, 1e-12) << c.cursorAngle;
    EXPECT_EQ(CoordLock(), kLockSnapDir);
    EXPECT_NEAR(CoordLockVars().lockValue, c.want * 57.29577951308232, 1e-9);
    // The direction's origin is the reference of the lock while it runs.
    EXPECT_EQ(CoordLockVars().inputRelRef.x, ref.x);
    EndGuideFeedback();
    EXPECT_FALSE(IsDirSnapOn());
    EXPECT_EQ(CoordLock(), kLockNone);
    EXPECT_EQ(CoordLockVars().inputRefCoord.x, -5.0);  // the last point entered is given back
  }
}

TEST_F(SnapDirsTest, GuideLinesHoldFourPointsAndLayTheirDirections) {
  AddGuideLine(Coord{0, 0}, Coord{1, 0}, nullptr, nullptr, true, false, 0);
  AddGuideLine(Coord{0, 0}, Coord{0, 1}, nullptr, nullptr, false, false, 0);
  AddGuideLine(Coord{0, 0}, Coord{1, 1}, nullptr, nullptr, false, false, 0);
  AddGuideLine(Coord{0, 0}, Coord{-1, 1}, nullptr, nullptr, false, false, 0);
  ASSERT_EQ(GuideLineCount(), 1);
  EXPECT_EQ(GuideLineAt(0)->pointCount, 4);
  AddGuideLine(Coord{0, 0}, Coord{5, 5}, nullptr, nullptr, false, false, 0);  // a full entry is left alone
  EXPECT_EQ(GuideLineAt(0)->pointCount, 4);
  EXPECT_EQ(GuideLineAt(0)->points[3].x, -1.0);

  // A pair: the opposite directions of p-q from both ends.
  const Coord3D d1{1, 2, 3}, d2{4, 5, 6};
  AddGuideLine(Coord{10, 0}, Coord{20, 0}, &d1, &d2, true, true, 7);
  ASSERT_EQ(GuideLineCount(), 3);
  EXPECT_EQ(GuideLineAt(1)->origin.x, 20.0);
  EXPECT_EQ(GuideLineAt(1)->points[0].x, 10.0);
  EXPECT_EQ(GuideLineAt(1)->originData.z, 6.0);
  EXPECT_EQ(GuideLineAt(2)->origin.x, 10.0);
  EXPECT_EQ(GuideLineAt(2)->points[0].x, 20.0);
  EXPECT_EQ(GuideLineAt(2)->pointFlags[0], 7);
  EXPECT_EQ(GuideLineAt(2)->originData.z, 3.0);

  AddPerpGuideLine(Coord{0, 0}, Coord{0, -3}, true);
  EXPECT_EQ(GuideLineAt(3)->points[0].x, 3.0);
  EXPECT_EQ(GuideLineAt(3)->points[0].y, 0.0);

  // The cursor near the first origin lays its four directions as kind 4.
  const tb::Point pix = CoordToPt(Coord{0.5, 3});
  SnapToDirection(&pix, nullptr, nullptr, false);
  EXPECT_EQ(SnapDirCount(), 5);  // 0, pi/4, pi/2, 3pi/4 and pi
  EXPECT_TRUE(IsDirSnapOn());
  EXPECT_NEAR(DirSnapAngle(), M_PI / 2, 1e-12);
  ClearGuideLines();
  EXPECT_EQ(GuideLineCount(), 0);
  EXPECT_EQ(SnapDirCount(), 0);
  EXPECT_FALSE(IsDirSnapOn());
}

TEST_F(SnapDirsTest, EmptyListsLeaveTheLockAlone) {
  SetCoordLockValue(kLockX, 3);
  const tb::Point pix{10, 10};
  SnapToDirection(&pix, nullptr, nullptr, false);
  EXPECT_FALSE(IsDirSnapOn());
  EXPECT_EQ(CoordLock(), kLockX);
  EXPECT_EQ(CoordLockVars().lockValue, 3.0);
}

TEST_F(SnapDirsTest, SettingsLayOrthogonalAndUserDirections) {
  SnapDirPrefs() = SnapDirSettings{};
  SnapDirPrefs().user1On = 1;
  SnapDirPrefs().user1Deg = 30;
  SetupSnapDirs();
  const auto a = Angles();
  ASSERT_EQ(a.size(), 5u);
  EXPECT_NEAR(a[1], M_PI / 6, 1e-12);
  EXPECT_NEAR(a[3], 2 * M_PI / 3, 1e-12);
  SnapDirPrefs().orthoOn = 0;
  SnapDirPrefs().user1On = 0;
  SetupSnapDirs();
  EXPECT_EQ(SnapDirCount(), 0);
  SnapDirPrefs() = SnapDirSettings{};
}

}  // namespace

}  // namespace snap_dirs_test
