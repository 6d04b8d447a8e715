// The rubber of further-point inputs: the wall outline by reference kind and thickness, the line,
// rectangle and corner paths, the thin rubber, and XOR drawing that erases exactly what it drew.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/coord_input.h"
#include "tools/feedback_rig.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"

namespace rubber_wall_test {

namespace {

class RubberWall : public FeedbackRig {
 protected:
  void SetUp() override {
    FeedbackRig::SetUp();
    ResetCoordInput();
    ClearRubberModes();
    ForgetRubber();
    RubberWallOn() = 0;
    saved_ = WallRubberSettings();
  }
  void TearDown() override {
    WallRubberSettings() = saved_;
    RubberWallOn() = 0;
    ForgetRubber();
    PointInputKind() = 0;
    FeedbackRig::TearDown();
  }
  static std::vector<Coord> Outline() {
    std::vector<Coord> out;
    if (CoordBuf() == nullptr) return out;
    const auto* p = reinterpret_cast<const Coord*>(*CoordBuf());
    out.assign(p, p + CoordBufCount());
    return out;
  }
  RubberWallSettings saved_{};
};

void ExpectPoints(const std::vector<Coord>& got, const std::vector<Coord>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
  }
}

TEST_F(RubberWall, OutlineFollowsTheReferenceKindAndThickness) {
  struct Case {
    const char* what;
    uint8_t refKind;
    double thick;
    std::vector<Coord> want;
  };
  // A segment along +x: the left normal is +y. Kind 1 has its first face on the reference line, kind
  // 0 its second, kinds 2 and 3 are centred.
  const Case cases[] = {
      {"first face on the line: an open U", 1, 0.3, {{10, 0}, {10, 0.3}, {0, 0.3}, {0, 0}}},
      {"second face on the line", 0, 0.3, {{0, 0}, {0, -0.3}, {10, -0.3}, {10, 0}}},
      {"centred: the closed band", 2, 0.3, {{0, -0.15}, {10, -0.15}, {10, 0.15}, {0, 0.15}, {0, -0.15}}},
      {"centred, kind 3", 3, 0.4, {{0, -0.2}, {10, -0.2}, {10, 0.2}, {0, 0.2}, {0, -0.2}}},
      {"no thickness: the line", 2, 0.0, {{10, 0}, {0, 0}}},
  };
  PointInputKind() = 0;
  for (const Case& c : cases) {
    WallRubberSettings() = RubberWallSettings{c.refKind, 0, c.thick, 0.0, 0, 0};
    CalcRubberWall(Coord{0, 0}, Coord{10, 0});
    ExpectPoints(Outline(), c.want, c.what);
  }
  // Wall2: the faces run from the begin thickness's offsets to the end thickness's.
  WallRubberSettings() = RubberWallSettings{2, 1, 0, 0, 0.2, 0.4};
  CalcRubberWall(Coord{0, 0}, Coord{10, 0});
  ExpectPoints(Outline(), {{0, -0.1}, {10, -0.2}, {10, 0.2}, {0, 0.1}, {0, -0.1}}, "Wall2 band");
  WallRubberSettings() = RubberWallSettings{1, 1, 0, 0, 0.2, 0.4};
  CalcRubberWall(Coord{0, 0}, Coord{10, 0});
  ExpectPoints(Outline(), {{10, 0}, {10, 0.4}, {0, 0.2}, {0, 0}}, "Wall2 with its first face on the line");
}

TEST_F(RubberWall, RectangleOfWallsHasOneOrTwoLoops) {
  PointInputKind() = 8;
  // Centred walls: the outer and the inner rectangle, 0.15 out and in from the reference rectangle.
  WallRubberSettings() = RubberWallSettings{2, 0, 0.3, 0.0, 0, 0};
  CalcRubberWall(Coord{0, 0}, Coord{10, 5});
  ExpectPoints(Outline(),
               {{-0.15, -0.15}, {10.15, -0.15}, {10.15, 5.15}, {-0.15, 5.15}, {-0.15, -0.15},
                {0.15, 0.15}, {9.85, 0.15}, {9.85, 4.85}, {0.15, 4.85}},
               "two rectangles");
  // The first face on the reference line: one rectangle at the thickness.
  WallRubberSettings() = RubberWallSettings{1, 0, 0.3, 0.0, 0, 0};
  CalcRubberWall(Coord{0, 0}, Coord{10, 5});
  ExpectPoints(Outline(), {{0.3, 0.3}, {9.7, 0.3}, {9.7, 4.7}, {0.3, 4.7}, {0.3, 0.3}}, "one rectangle");
  // In a turned grid the rectangle follows the grid's direction.
  CoordInput().gridCos = 0;
  CoordInput().gridSin = 1;
  Coord c1{}, c2{};
  RectFromDiagonal(Coord{0, 0}, Coord{10, 5}, &c1, &c2);
  EXPECT_NEAR(c1.x, 0, 1e-12);
  EXPECT_NEAR(c1.y, 5, 1e-12);
  EXPECT_NEAR(c2.x, 10, 1e-12);
  EXPECT_NEAR(c2.y, 0, 1e-12);
}

TEST_F(RubberWall, UnitDirection) {
  struct Case {
    Coord from, to, want;
  };
  const Case cases[] = {{{0, 0}, {3, 4}, {0.6, 0.8}}, {{1, 1}, {1, -1}, {0, -1}}, {{2, 2}, {2.00005, 2}, {1, 0}}};
  for (const Case& c : cases) {
    const Coord u = UnitDir(c.from, c.to);
    EXPECT_NEAR(u.x, c.want.x, 1e-12);
    EXPECT_NEAR(u.y, c.want.y, 1e-12);
  }
}

// Every kind of rubber: drawn, moved and erased, the world is as before; erase then draw at the same
// place leaves it unchanged.
TEST_F(RubberWall, EveryKindErasesWhatItDrew) {
  struct Case {
    int16_t kind;
    uint8_t wall;
    uint8_t refKind;
  };
  const Case cases[] = {{0, 0, 2}, {0, 1, 2}, {0, 1, 1}, {8, 0, 2}, {8, 1, 2}, {8, 1, 1}, {9, 0, 2}, {7, 0, 2}, {2, 0, 2}};
  for (const Case& c : cases) {
    Clear();
    const std::vector<uint32_t> blank = Snap();
    PointInputKind() = c.kind;
    RubberWallOn() = c.wall;
    WallRubberSettings() = RubberWallSettings{c.refKind, 0, 6.0, 0.0, 0, 0};
    RubberFixedPt() = Px(20, 90);
    const Coord a = Px(110, 30), b = Px(130, 60);
    auto draw = [&](const Coord* p, bool erase, bool drawIt) {
      if (c.kind == 7) DrawRubberLine(p, erase, drawIt);
      else DrawRubberShape(p, nullptr, erase, drawIt);
    };
    draw(&a, true, true);
    EXPECT_TRUE(IsRubberShown());
    const std::vector<uint32_t> atA = Snap();
    EXPECT_GT(Diff(atA, blank), 50) << c.kind;
    draw(&a, true, true);
    EXPECT_EQ(Diff(Snap(), atA), 0) << "erase and draw at the same place " << c.kind;
    draw(&b, true, true);
    EXPECT_NE(Diff(Snap(), atA), 0) << c.kind;
    draw(nullptr, true, false);
    EXPECT_FALSE(IsRubberShown());
    EXPECT_EQ(Diff(Snap(), blank), 0) << "kind " << int(c.kind) << " wall " << int(c.wall);
    draw(nullptr, true, false);
    EXPECT_EQ(Diff(Snap(), blank), 0) << "erasing twice draws nothing";
    // After a redraw the old rubber is gone with the pixels: drawing without erasing shows one rubber.
    draw(&a, false, true);
    Clear();
    ForgetRubber();
    draw(&a, false, true);
    EXPECT_EQ(Diff(Snap(), atA), 0) << c.kind;
    draw(nullptr, true, false);
  }
}

TEST_F(RubberWall, RectangleKindsAndTheirDegenerateForms) {
  RubberFixedPt() = Px(20, 90);
  struct Case {
    int16_t kind;
    Coord cursor;
    bool topEdge, rightEdge, bottomEdge, leftEdge;
  };
  // The rectangle (20, 30) .. (120, 90) on the screen: the cursor at its top right corner.
  const Case cases[] = {
      {8, Px(120, 30), true, true, true, true},     // the closed rectangle
      {9, Px(120, 30), true, false, false, true},    // the corner: up from the fixed point, then across
      {8, Px(120, 90), false, false, true, false},  // the cursor level with the fixed point: the line
      {9, Px(20, 30), false, false, false, true},   // and straight above it
  };
  for (const Case& c : cases) {
    Clear();
    PointInputKind() = c.kind;
    DrawRubberShape(&c.cursor, nullptr, true, true);
    EXPECT_EQ(InkIn(60, 29, 80, 31) > 0, c.topEdge) << c.kind;
    EXPECT_EQ(InkIn(119, 50, 121, 70) > 0, c.rightEdge) << c.kind;
    EXPECT_EQ(InkIn(60, 89, 80, 91) > 0, c.bottomEdge) << c.kind;
    EXPECT_EQ(InkIn(19, 50, 21, 70) > 0, c.leftEdge) << c.kind;
    EXPECT_EQ(InkIn(40, 40, 100, 80), 0) << "nothing inside " << c.kind;
    DrawRubberShape(nullptr, nullptr, true, false);
  }
}

TEST_F(RubberWall, TwoRectangleOutlineDrawsTwoSeparateLoops) {
  ScreenMapping() = ScreenMappingRec{1, 1, 0, 0};
  PointInputKind() = 8;
  RubberWallOn() = 1;
  WallRubberSettings() = RubberWallSettings{2, 0, 16.0, 0.0, 0, 0};
  RubberFixedPt() = Px(30, 100);
  const Coord cursor = Px(130, 20);
  DrawRubberShape(&cursor, nullptr, true, true);
  ASSERT_EQ(CoordBufCount(), 9);
  // Outer corner (22, 108), inner corner (38, 92): no edge joins them across the wall.
  EXPECT_GT(InkIn(60, 107, 80, 109), 0) << "the outer rectangle";
  EXPECT_GT(InkIn(60, 91, 80, 93), 0) << "the inner rectangle";
  EXPECT_EQ(InkIn(27, 103, 29, 105), 0) << "nothing between the two loops' corners";
  EXPECT_EQ(InkIn(33, 97, 35, 99), 0);
  DrawRubberShape(nullptr, nullptr, true, false);
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(RubberWall, BandKindsLeaveTheLineToTheirFigure) {
  PointInputKind() = 2;
  RubberFixedPt() = Px(20, 60);
  const Coord cursor = Px(140, 60);
  DrawRubberShape(&cursor, nullptr, true, true);
  EXPECT_GT(InkIn(60, 59, 100, 61), 30) << "the plain line";
  DrawRubberShape(nullptr, nullptr, true, false);
  RubberModes().rect = 1;
  RubberFixedPt() = Px(20, 60);
  const Coord corner = Px(140, 100);
  DrawRubberShape(&corner, nullptr, true, true);
  EXPECT_EQ(InkIn(60, 75, 100, 85), 0) << "no line along the rectangle's diagonal";
  EXPECT_GT(InkIn(60, 59, 100, 61), 0) << "the rectangle's top edge";
  DrawRubberShape(nullptr, nullptr, true, false);
  EXPECT_EQ(InkCount(), 0);
}

}  // namespace

}  // namespace rubber_wall_test
