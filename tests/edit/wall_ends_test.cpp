// Moving one end of a wall: the openings along it, its gables, a Wall2's widths and outline, and the
// refusal of an end moved onto the other.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "edit/wall_ends.h"
#include "support/undo_fixture.h"

namespace wall_ends_test {

namespace {

class WallEndsTest : public UndoFixture {
 protected:
  // A straight wall from (0, 0) to (len, 0).
  static int32_t StraightWall(double len) {
    const int32_t w = AddWall();
    Wall* r = R<Wall>(kWallType, w);
    R<Node>(kNodeType, r->begNode)->pos = Coord{0, 0};
    R<Node>(kNodeType, r->endNode)->pos = Coord{len, 0};
    r->dirX = 1;
    r->height = 3;
    return w;
  }
  static int32_t Opening(int32_t wall, int16_t kind, double pos, double width) {
    const int32_t o = AddOpening(wall, kind);
    Wind* r = R<Wind>(kind == 2 ? kWindType : kDoorType, o);
    r->pos = pos;
    r->width = width;
    return o;
  }
  static int32_t GableAt(int32_t wall, double x) {
    const int32_t g = AddGable(wall);
    Gable* r = R<Gable>(kGableType, g);
    r->plane[0] = 1;
    r->plane[3] = x;
    return g;
  }
};

TEST_F(WallEndsTest, ShorteningAtTheBeginShiftsOrRemovesOpenings) {
  const int32_t w = StraightWall(5);
  const int32_t a = Opening(w, 1, 2.0, 0.9);
  const int32_t gone = Opening(w, 1, 0.3, 0.9);
  const int32_t b = Opening(w, 2, 4.0, 1.2);
  int16_t status = -1;
  MoveWallEnd(w, 1, Coord{1, 0}, false, false, false, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(R<Node>(kNodeType, R<Wall>(kWallType, w)->begNode)->pos.x, 1.0);
  EXPECT_NEAR(R<Wind>(kDoorType, a)->pos, 1.0, 1e-12);
  EXPECT_NEAR(R<Wind>(kWindType, b)->pos, 3.0, 1e-12);
  EXPECT_LT(State(kDoorType, gone), 0);  // removed undoably
  EXPECT_GT(State(kDoorType, a), 0);
  EXPECT_TRUE(IsElemCheckSumOK(R<Wind>(kDoorType, a)));
  EXPECT_NEAR(R<Wall>(kWallType, w)->dirX, 1.0, 1e-12);
}

TEST_F(WallEndsTest, EndOntoBeginIsRefusedAndChangesNothing) {
  const int32_t w = StraightWall(5);
  Opening(w, 1, 2.0, 0.9);
  Wall before;
  std::memcpy(&before, R<Wall>(kWallType, w), sizeof before);
  const Node endBefore = *R<Node>(kNodeType, before.endNode);
  int16_t status = 0;
  MoveWallEnd(w, 2, Coord{0.00005, 0}, false, false, false, &status);
  EXPECT_EQ(status, kWallEndTooShort);
  EXPECT_EQ(std::memcmp(&before, R<Wall>(kWallType, w), sizeof before), 0);
  EXPECT_EQ(std::memcmp(&endBefore, R<Node>(kNodeType, before.endNode), sizeof endBefore), 0);
}

TEST_F(WallEndsTest, GablesCuttingInsideGoTheOthersStay) {
  const int32_t w = StraightWall(5);
  const int32_t nearEnd = GableAt(w, 0.00005);
  const int32_t middle = GableAt(w, 2.0);
  const int32_t beyond = GableAt(w, 4.5);
  int16_t status = 0;
  MoveWallEnd(w, 2, Coord{4, 0}, false, false, false, &status);
  ASSERT_EQ(status, 0);
  EXPECT_GT(State(kGableType, nearEnd), 0);
  EXPECT_EQ(State(kGableType, middle), 0);
  EXPECT_GT(State(kGableType, beyond), 0);
  EXPECT_EQ(R<Gable>(kGableType, nearEnd)->nextLink, beyond);
  EXPECT_EQ(R<Gable>(kGableType, beyond)->prevLink, nearEnd);
  // A moved begin moves the planes' offsets with the local origin.
  MoveWallEnd(w, 1, Coord{-1, 0}, false, false, false, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(R<Gable>(kGableType, beyond)->plane[3], 5.5, 1e-12);
}

TEST_F(WallEndsTest, CurvedWallDraggedAcrossReverses) {
  const int32_t w = StraightWall(2);
  Wall* r = R<Wall>(kWallType, w);
  r->arcAngle = 3.14159265358979323846 / 2;  // a quarter circle, counter-clockwise
  const int32_t n1 = r->begNode, n2 = r->endNode;
  int16_t status = 0;
  // The centre of the quarter arc from (0, 0) to (2, 0) lies at (1, 1). With the direction flag a moved
  // begin turns clockwise (the transformation's clockwise flag is clear): its begin taken round the
  // centre to (1 - sqrt 2, 1) gives a clockwise sweep to the end, so the wall turns round.
  MoveWallEnd(w, 1, Coord{1 - std::sqrt(2.0), 1}, false, true, true, &status);
  EXPECT_EQ(R<Wall>(kWallType, w)->begNode, n2);
  EXPECT_EQ(R<Wall>(kWallType, w)->endNode, n1);
  EXPECT_NEAR(R<Wall>(kWallType, w)->arcAngle, 1.25 * 3.14159265358979323846, 1e-9);
  // Now from (2, 0) round to (1 - sqrt 2, 1).
  const double dx = -1 - std::sqrt(2.0), dy = 1;
  EXPECT_NEAR(R<Wall>(kWallType, w)->dirX, dx / std::hypot(dx, dy), 1e-9);
}

TEST_F(WallEndsTest, Wall2WidthsStayLinear) {
  const int32_t w = AddElem(kWall2Type);
  Wall2* r = R<Wall2>(kWall2Type, w);
  r->begC = Coord{0, 0};
  r->endC = Coord{4, 0};
  r->begThick = 0.2;
  r->endThick = 0.4;
  r->begOffset = 0;
  r->endOffset = 0;
  r->baseOutline.poly = AddPolyBlock(5, 0, 0);
  int16_t status = 0;
  MoveWall2End(w, 2, Coord{2, 0}, false, false, false, true, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(R<Wall2>(kWall2Type, w)->endThick, 0.3, 1e-12);
  EXPECT_NEAR(R<Wall2>(kWall2Type, w)->begThick, 0.2, 1e-12);
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(R<Wall2>(kWall2Type, w)->baseOutline.poly, &pts, &ends, &arcs));
  double maxX = 0;
  for (size_t k = 1; k < pts.size(); ++k) maxX = std::max(maxX, pts[k].x);
  EXPECT_NEAR(maxX, 2.0, 1e-9);
  MoveWall2End(w, 2, Coord{0, 0}, false, false, false, true, &status);
  EXPECT_EQ(status, kWallEndTooShort);
  EXPECT_NEAR(R<Wall2>(kWall2Type, w)->endC.x, 2.0, 1e-12);
}

TEST(ReverseBandPoly, ReversesPointsAndArcs) {
  // A band ring 1..5 with arcs 1-2 and 3-4.
  Coord c[6] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 0}};
  PolyArc arcs[2] = {{1, 2, 0.5}, {3, 4, -0.5}};
  ReverseBandPoly(5, c, 2, arcs);
  EXPECT_EQ(c[1].x, 4.0);
  EXPECT_EQ(c[2].x, 3.0);
  EXPECT_EQ(c[3].x, 2.0);
  EXPECT_EQ(c[4].x, 1.0);
  EXPECT_EQ(c[5].x, 4.0);
  // 3-4 becomes 1-2 and comes first; 1-2 becomes 3-4; the angles are untouched.
  EXPECT_EQ(arcs[0].begInd, 1);
  EXPECT_EQ(arcs[0].endInd, 2);
  EXPECT_EQ(arcs[0].arcAng, -0.5);
  EXPECT_EQ(arcs[1].begInd, 3);
  EXPECT_EQ(arcs[1].endInd, 4);
}

}  // namespace

}  // namespace wall_ends_test
