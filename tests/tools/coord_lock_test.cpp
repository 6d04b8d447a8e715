// The coordinate lock: the lock kinds and values with their mark at the cursor, the coordinate keys,
// the locks from a point, and the reference points with their mark.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tools/coord_box_values.h"
#include "base/screen_mapping.h"
#include "platform/toolbox/events.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/misc.h"
#include "tools/coord_lock.h"
#include "tools/loop_tools.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "windows/coord_box_window.h"
#include "support/cur_win_rig.h"
#include "plandraw/lock_mark.h"
#include "plandraw/window_redraw.h"
#include "platform/toolbox/gworld.h"
#include "tools/cursor_track.h"

namespace coord_lock_test {

namespace {

using qdtest::PixelList;

class CoordLockTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    Clear();
    ResetScreenMapping();
    ResetCoordLock();
    ResetCoordBoxValues();
    GridMode() = 0;
    ResetSnapInputs();
    ResetLockMark();
    cur_.Adopt(20, reinterpret_cast<tb::GrafPtr>(world_));  // the world is the current floor plan window
    SnapInputs().cursorPix = tb::Point{20, 30};
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    for (int16_t k : kCoordKeyPositions) tb::ReleaseKey(static_cast<uint8_t>(k));
    tb::FlushEvents(tb::everyEvent, 0);
    ResetCoordLock();
    ResetCoordBoxValues();
    ResetSnapInputs();
    ResetLockMark();
    cur_.Drop();
    QuickDrawTest::TearDown();
  }
  CurWinRig cur_;
};

TEST_F(CoordLockTest, AngleLockGivesItsCosineAndSine) {
  SetCoordLockValue(kLockAngle, 90);
  EXPECT_NEAR(CoordLockVars().lockCos, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(CoordLockVars().lockSin, 1.0);
  EXPECT_EQ(CoordLockVars().lockValue, 90.0);
  EXPECT_EQ(CoordLock(), kLockAngle);
}

TEST_F(CoordLockTest, TheLockMarkShowsWhileALockHolds) {
  SetCoordLock(kLockX);
  const PixelList mark = Ink();
  EXPECT_EQ(mark, (PixelList{{29, 19}, {30, 19}, {29, 20}, {30, 20}})) << "a 2 x 2 square at the cursor";
  SetCoordLockValue(kLockY, 4);  // from one lock to another: the mark stays
  EXPECT_EQ(Ink(), mark);
  SetCoordLock(kLockY);  // unchanged kind: nothing
  EXPECT_EQ(Ink(), mark);
  SetCoordLock(kLockNone);
  EXPECT_TRUE(Ink().empty());
  // The grid snap holds the cursor as well: one mark while either holds it.
  GridMode() = 1;
  SetCoordLock(kLockDist);
  EXPECT_EQ(Ink(), mark);
  SetCoordLock(kLockNone);
  EXPECT_EQ(Ink(), mark) << "the grid snap still holds the cursor";
  GridMode() = 0;
  MoveLockMark(tb::Point{20, 30});  // at the same pixel, held by nothing now: taken away
  EXPECT_TRUE(Ink().empty());
}

// A lock set while the current window is no plan window shows no mark; the mark shown in the plan is
// taken away there when the lock ends, whatever port is current then.
TEST_F(CoordLockTest, TheLockMarkIsDrawnInThePlanWindowOnly) {
  SetCoordLock(kLockX);
  ASSERT_EQ(Ink().size(), 4u);
  tb::GWorldPtr other = nullptr;
  const tb::Rect bounds{0, 0, 48, 64};
  ASSERT_EQ(tb::NewGWorld(&other, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(other, nullptr);  // another port (a palette's) current when the lock ends
  SetCoordLock(kLockNone);
  tb::SetGWorld(world_, nullptr);
  tb::DisposeGWorld(other);
  EXPECT_TRUE(Ink().empty()) << "the mark is taken away in the plan window";
  CurWinRig text;
  text.Use(39, false);  // a text window current: no mark anywhere
  SetCoordLock(kLockX);
  EXPECT_FALSE(LockMarkShown());
  EXPECT_TRUE(Ink().empty());
  text.Drop();
}

TEST_F(CoordLockTest, CoordinateKeysLockTheShownValuesOnlyInPlanWindows) {
  struct Case {
    char ch;
    int16_t kind;
    double value;
  };
  for (const Case& c : {Case{'x', kLockX, 1.5}, Case{'Y', kLockY, 2.5}, Case{'d', kLockDist, 3.5}, Case{'a', kLockAngle, 45},
                        Case{'q', kLockNone, 45}}) {
    CoordKeyCmd(c.ch, 1.5, 2.5, 3.5, 45);
    EXPECT_EQ(CoordLock(), c.kind) << c.ch;
    if (c.kind != kLockNone) {
      EXPECT_EQ(CoordLockVars().lockValue, c.value) << c.ch;
    }
  }
  // A held key is read from the key map: y's key.
  tb::PressKey(0, kCoordKeyPositions[1]);
  EXPECT_EQ(ReadCoordKey(), 'y');
  CoordKeyCmd(0, 1.5, 2.5, 3.5, 45);
  EXPECT_EQ(CoordLock(), kLockY);
  tb::ReleaseKey(kCoordKeyPositions[1]);
  EXPECT_EQ(ReadCoordKey(), 0);

  // A text window beeps and changes nothing.
  cur_.Use(39, false);
  CoordKeyCmd('x', 9, 9, 9, 9);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(CoordLock(), kLockY);
  SetCoordLockInPlan(kLockX, 7);  // likewise outside a plan window
  EXPECT_EQ(CoordLock(), kLockY);
}

TEST_F(CoordLockTest, LockFromPointTakesThePolarReferenceForItsTime) {
  CoordLockVars().inputRefCoord = Coord{1, 1};
  LockFromPoint(kLockDist, Coord{5, 6}, 2.0);
  EXPECT_EQ(CoordLock(), kLockDist);
  EXPECT_TRUE(IsRelPolar());
  EXPECT_EQ(CoordLockVars().inputRelRef.x, 5.0);
  EXPECT_EQ(GetRelPolarRef().y, 6.0) << "the coordinate box reads the same reference";
  EXPECT_EQ(CoordLockVars().toolDistLock, 1);
  LoopTools().inputPoint = Coord{9, 9};
  UnlockFromPoint();
  EXPECT_EQ(CoordLock(), kLockNone);
  EXPECT_FALSE(IsRelPolar());
  EXPECT_EQ(CoordLockVars().toolDistLock, 0);
  EXPECT_EQ(LoopTools().inputPoint.x, 1.0) << "the point input goes on from the saved reference";
  EXPECT_EQ(LoopTools().inputPoint.y, 1.0);
}

TEST_F(CoordLockTest, UnlockKeepsTheInputPointWithRelativeXY) {
  CoordLockVars().inputRefCoord = Coord{1, 1};
  CoordLockVars().relXYMode = 1;
  LockFromPoint(kLockDist, Coord{5, 6}, 2.0);
  LoopTools().inputPoint = Coord{9, 9};
  UnlockFromPoint();
  EXPECT_EQ(LoopTools().inputPoint.x, 9.0);
}

TEST_F(CoordLockTest, EndingAnInputMethodReleasesTheLock) {
  SetCoordLockValue(kLockX, 2.0);
  SetInputMethod(0);
  EXPECT_EQ(CoordLock(), kLockNone);
}

TEST_F(CoordLockTest, InputReferencePointMovesOnlyWithAFlag) {
  ASSERT_TRUE(NewSnapGridMap());
  const tb::Rect grid{0, 0, 48, 64};
  ASSERT_TRUE(InitSnapGrid(&grid));
  CoordLockVars().inputRefCoord = Coord{3, -3};
  SetInputRefPoint(Coord{10, -10}, nullptr, false, false);
  EXPECT_EQ(CoordLockVars().inputRefCoord.x, 3.0);
  EXPECT_TRUE(Ink().empty());

  SetInputRefPoint(Coord{10, -10}, nullptr, true, false);
  EXPECT_EQ(CoordLockVars().inputRefCoord.x, 10.0);
  EXPECT_EQ(CoordLockVars().inputOrigin.x, 10.0);
  EXPECT_EQ(CoordLockVars().inputRelRef.x, 0.0);
  EXPECT_TRUE(IsInk(10, 10));
  const int32_t cell = SnapGridRow(10) * kSnapCols + SnapGridCol(10);
  EXPECT_EQ(SnapCellAt(cell)->count, 1) << "the mark is a snap point";

  SetInputRefPoint(Coord{40, -20}, nullptr, false, true);
  EXPECT_FALSE(IsInk(10, 10)) << "the old mark is erased";
  EXPECT_TRUE(IsInk(40, 20));
  EXPECT_EQ(SnapCellAt(cell)->count, 0);
  EXPECT_EQ(CoordLockVars().inputRelRef.x, 40.0);
  EXPECT_EQ(CoordLockVars().inputOrigin.x, 10.0);
  DisposeSnapGrid();
  DisposeSnapGridMap();
}

TEST_F(CoordLockTest, TheCoordinateBoxRedrawsItsLockFieldWhenTheLockChanges) {
  tb::GWorldPtr box = nullptr;
  const tb::Rect r{0, 0, 40, 200};
  ASSERT_EQ(tb::NewGWorld(&box, 32, &r, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(world_, nullptr);
  ResetCoordBoxWindow();
  OpenCoordBox(reinterpret_cast<tb::GrafPtr>(box), false);
  // The lock fields drawn since the last call; each in the box's port.
  auto lockDraws = [&]() {
    std::vector<int16_t> out;
    for (const CoordFieldDraw& d : GetCoordFieldDraws()) {
      if (d.slot != kCoordLockField) continue;
      out.push_back(d.style);
      EXPECT_EQ(d.port, reinterpret_cast<tb::GrafPtr>(box));
    }
    ClearCoordFieldDraws();
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int16_t> drawn;
  };
  const Step steps[] = {
      {"x lock", [] { SetCoordLock(kLockX); }, {kLockX}},
      {"the same lock again", [] { SetCoordLock(kLockX); }, {}},
      {"y lock with its value", [] { SetCoordLockValue(kLockY, 4); }, {kLockY}},
      {"distance from a point", [] { LockFromPoint(kLockDist, Coord{1, 1}, 5); }, {kLockDist}},
      {"unlocked", [] { UnlockFromPoint(); }, {kLockNone}},
      {"an angle key", [] { CoordKeyCmd('a', 0, 0, 0, 30); }, {kLockAngle}},
      {"a 3D axis releases the lock", [] { Lock3DAxis(1); }, {kLockNone}},
  };
  for (const Step& s : steps) {
    tb::GrafPtr before = nullptr;
    tb::GetPort(&before);
    s.act();
    EXPECT_EQ(lockDraws(), s.drawn) << s.what;
    EXPECT_EQ(ShownCoordBoxLock(), CoordLock()) << s.what;
    tb::GrafPtr after = nullptr;
    tb::GetPort(&after);
    EXPECT_EQ(after, before) << s.what << ": the port is given back";
  }
  // A closed box draws nothing.
  OpenCoordBox(nullptr, false);
  SetCoordLock(kLockY);
  EXPECT_TRUE(lockDraws().empty());
  EXPECT_EQ(ShownCoordBoxLock(), kLockNone);
  ResetCoordBoxWindow();
  tb::DisposeGWorld(box);
}

}  // namespace

}  // namespace coord_lock_test
