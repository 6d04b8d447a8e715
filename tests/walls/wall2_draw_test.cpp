// Wall2s drawn on the plan: a T of three joined Wall2s with the gap where the upright one meets the
// faces of the other two (and without it in the quick screen form), the display-list group and snap
// points that recording leaves and removing takes back, the thin form, and the trimmed corner asked
// without drawing. Checked in the pixels of the plan drawing rig (one pixel a centimetre, y up).
#include <cmath>
#include <string>

#include "plandraw/plan_draw_rig.h"
#include "wall2_fixture.h"
#include "walls/wall2_draw.h"
#include "walls/wall2_outline.h"

namespace wall2_draw_test {

namespace {

using planrig::Rgb;
constexpr Rgb kRed{255, 0, 0};

class Wall2Draw : public planrig::PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    ASSERT_TRUE(InitWall2Work());
    red_ = AddPen(kRed, 0.0f);
  }
  void TearDown() override {
    FreeWall2Work();
    PlanDrawRig::TearDown();
  }

  // A band in the red pen without fill, centred on its line, its links searched.
  int32_t Band(Coord beg, Coord end) {
    const int32_t i = AddRecord(kWall2Type, static_cast<int8_t>(red_));
    BandDef d{beg, end, 0.2, -0.1};
    d.fillPen = 0;
    MakeWall2Band(i, d);
    UpdWall2Links(i, 1, 0);
    return i;
  }
  // A T at (1, 0.75): left and right along y = 0.75, the upright one up to y = 1.4.
  void MakeT() {
    left_ = Band({0.2, 0.75}, {1.0, 0.75});
    right_ = Band({1.0, 0.75}, {1.8, 0.75});
    up_ = Band({1.0, 0.75}, {1.0, 1.4});
  }
  void DrawAll() {
    for (int32_t w : {left_, right_, up_}) EXPECT_TRUE(DrwWall2(w));
  }
  // The pixel of a model point.
  bool InkAt(double x, double y) const { return Ink(static_cast<int>(std::lround(x * 100)), 150 - static_cast<int>(std::lround(y * 100))); }

  int16_t red_ = 0;
  int32_t left_ = 0, right_ = 0, up_ = 0;
};

TEST_F(Wall2Draw, JointsLeaveGapsWhereTheFacesRunOn) {
  MakeT();
  gDrawTarget() = kTargetScreenAlt;
  DrawAll();
  // The faces along y = 0.85 stop at the upright Wall2's faces (x = 0.9 and 1.1); no cap across it.
  EXPECT_TRUE(InkAt(0.5, 0.85));
  EXPECT_TRUE(InkAt(1.5, 0.85));
  EXPECT_FALSE(InkAt(1.0, 0.85));
  EXPECT_FALSE(InkAt(1.0, 0.80));
  EXPECT_FALSE(InkAt(1.0, 0.70));
  // The faces along y = 0.65 run through as one line; the upright faces reach down to y = 0.85.
  EXPECT_TRUE(InkAt(1.0, 0.65));
  EXPECT_TRUE(InkAt(0.9, 1.0));
  EXPECT_TRUE(InkAt(1.1, 0.9));
  EXPECT_FALSE(InkAt(0.9, 0.75));
  // The reference lines are not drawn on this target.
  EXPECT_FALSE(InkAt(0.5, 0.75));
}

TEST_F(Wall2Draw, TheQuickScreenFormDrawsWholeOutlinesAndTheReferenceLines) {
  MakeT();
  gDrawTarget() = kTargetScreen;
  DrawAll();
  EXPECT_TRUE(InkAt(1.0, 0.80));   // the caps at the joint
  EXPECT_TRUE(InkAt(0.9, 0.75));   // the upright one's cap
  EXPECT_TRUE(InkAt(0.5, 0.75));   // a reference line
}

// The simplified form of a miniature: the base outlines, neither trimmed nor with reference lines.
TEST_F(Wall2Draw, TheSimplifiedFormDrawsTheUntrimmedOutline) {
  MakeT();
  gDrawTarget() = kTargetScreenAlt;
  gMiniature() = 1;
  DrawAll();
  gMiniature() = 0;
  EXPECT_TRUE(InkAt(1.0, 0.80));
  EXPECT_TRUE(InkAt(0.5, 0.85));
  EXPECT_FALSE(InkAt(0.5, 0.75));
}

TEST_F(Wall2Draw, RecordingLeavesAGroupAndSnapPointsThatRemovingTakesBack) {
  MakeT();
  // Snap points are registered on the screen target 0 only.
  gDrawTarget() = kTargetScreen;
  gRecording() = 1;
  DrawAll();
  const auto groups = RecordsOf(gMainDispList(), kDispWall2Group);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].head.key, left_);
  // Each Wall2 keeps its outline pieces and, in a 2 x 2 pen, its reference line.
  EXPECT_EQ(RecordsOf(gMainDispList(), kDispWall2Lines).size(), 6u);
  // The records draw again what was drawn.
  EXPECT_EQ(DiffAfterReplay("t"), 0);
  // Reference ends (55) of each, and the left one's four trimmed outline vertices (56).
  EXPECT_EQ(SnapPointsOf(55, left_).size(), 2u);
  EXPECT_EQ(SnapPointsOf(55, up_).size(), 2u);
  EXPECT_EQ(SnapPointsOf(56, left_).size(), 4u);

  gRemoving() = 1;
  EXPECT_TRUE(DrwWall2(left_));
  gRemoving() = 0;
  for (const auto& f : RecordsOf(gMainDispList(), kDispWall2Group)) EXPECT_NE(f.head.key, left_);
  EXPECT_TRUE(SnapPointsOf(55, left_).empty());
  EXPECT_TRUE(SnapPointsOf(56, left_).empty());
  EXPECT_EQ(SnapPointsOf(55, up_).size(), 2u);
}

TEST_F(Wall2Draw, AThinWall2IsItsReferenceLineUntrimmed) {
  MakeT();
  gDrawTarget() = kTargetScreenAlt;
  // 0.2 m at 0.5 m a pixel is below half a pixel.
  SetView(0.5);
  EXPECT_TRUE(DrwWall2(left_));
  Wall2Poly work;
  ASSERT_TRUE(ReadWall2Poly(Rec<Wall2>(kWall2Type, left_)->workOutline, &work));
  EXPECT_AT(work.pts[2], 1.0, 0.65);
  SetView(0.01);
  EXPECT_TRUE(DrwWall2(left_));
  ASSERT_TRUE(ReadWall2Poly(Rec<Wall2>(kWall2Type, left_)->workOutline, &work));
  EXPECT_AT(work.pts[2], 0.9, 0.65);
}

TEST_F(Wall2Draw, ACornerIsAskedOfTheTrimmedOutline) {
  MakeT();
  Coord c{-1, -1};
  GetWall2PolyCorner(left_, 3, &c);
  EXPECT_AT(c, 0.9, 0.85);
  GetWall2PolyCorner(up_, 4, &c);
  EXPECT_AT(c, 0.9, 0.65);
  // No such corner: out unchanged.
  c = Coord{-1, -1};
  GetWall2PolyCorner(left_, 9, &c);
  GetWall2PolyCorner(99, 1, &c);
  EXPECT_AT(c, -1, -1);
}

// A Wall2 on a hidden layer is neither drawn nor marked; its outline is still trimmed when the target
// only computes it.
TEST_F(Wall2Draw, AWall2OnAHiddenLayerIsOnlyComputed) {
  MakeT();
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  Rec<Wall2>(kWall2Type, left_)->head.layer = hidden;
  gDrawTarget() = kTargetScreen;
  gRecording() = 1;
  EXPECT_TRUE(DrwWall2(left_));
  gRecording() = 0;
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispWall2Group).empty());
  EXPECT_TRUE(SnapPointsOf(55, left_).empty());
  gDrawTarget() = kTargetWallOutline;
  EXPECT_TRUE(DrwWall2(left_));
  Wall2Poly work;
  ASSERT_TRUE(ReadWall2Poly(Rec<Wall2>(kWall2Type, left_)->workOutline, &work));
  EXPECT_AT(work.pts[3], 0.9, 0.85);
  EXPECT_EQ(CountInk(world_), 0);
}

TEST_F(Wall2Draw, AWall2OnAnotherStoryIsNotDrawn) {
  MakeT();
  SetStories(0, 1, 0);
  Rec<Wall2>(kWall2Type, left_)->head.story = 1;
  gDrawTarget() = kTargetScreenAlt;
  EXPECT_FALSE(DrwWall2(left_));
  EXPECT_EQ(CountInk(world_), 0);
}

}  // namespace

}  // namespace wall2_draw_test
