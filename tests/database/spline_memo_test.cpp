// Spline queries on Bezier blocks of the record heap: handle points and the nearest point of open
// and closed splines, and refusal of blocks that cannot be read.
#include "database/spline_memo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/splines.h"
#include "support/core_database_fixture.h"

namespace spline_memo_test {

namespace {

class SplineMemoTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    InitMemoHeap();
  }

  // A straight three-point spline along x: (0,0) (1,0) (2,0), tangents along +x, handles 1/3.
  static int32_t StraightSpline() {
    const Coord pts[3] = {{0, 0}, {1, 0}, {2, 0}};
    const SplineDir dirs[3] = {{0.0, 1.0 / 3, 0.0}, {1.0 / 3, 1.0 / 3, 0.0}, {1.0 / 3, 0.0, 0.0}};
    const int32_t ind = NewBezierMemoInd();
    EXPECT_TRUE(PutBezierMemoPtrs(ind, pts, dirs, sizeof pts, sizeof dirs));
    return ind;
  }
};

TEST_F(SplineMemoTest, HandlePointsLieAlongTheTangent) {
  const int32_t ind = StraightSpline();
  Coord c;
  GetBezierHandlePt(ind, 1, true, &c);
  EXPECT_NEAR(c.x, 1.0 + 1.0 / 3, 1e-12);
  EXPECT_NEAR(c.y, 0.0, 1e-12);
  GetBezierHandlePt(ind, 1, false, &c);
  EXPECT_NEAR(c.x, 1.0 - 1.0 / 3, 1e-12);
  // An index outside the block and a block that does not exist give the origin.
  for (int32_t i : {-1, 3, 1000}) {
    c = Coord{5, 5};
    GetBezierHandlePt(ind, i, true, &c);
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, 0.0);
  }
  c = Coord{5, 5};
  GetBezierHandlePt(ind + 100, 0, true, &c);
  EXPECT_EQ(c.x, 0.0);
}

TEST_F(SplineMemoTest, NearestPointOfAnOpenSpline) {
  const int32_t ind = StraightSpline();
  const Coord probe{1.5, 2.0};
  Coord at{}, tangent{};
  const double t = NearestOnSpline(ind, &probe, &at, &tangent);
  EXPECT_NEAR(at.x, 1.5, 1e-6);
  EXPECT_NEAR(at.y, 0.0, 1e-9);
  EXPECT_NEAR(t, 1.5, 1e-6);  // halfway along the second segment
  EXPECT_NEAR(std::hypot(tangent.x, tangent.y), 1.0, 1e-9);
  EXPECT_GT(tangent.x, 0.99);
}

TEST_F(SplineMemoTest, UnreadableBlockGivesZero) {
  const Coord probe{1, 1};
  Coord at{7, 7}, tangent{7, 7};
  EXPECT_EQ(NearestOnSpline(12345, &probe, &at, &tangent), 0.0);
  EXPECT_EQ(NearestOnSpline(INT32_MIN, &probe, &at, &tangent), 0.0);
}

}  // namespace

}  // namespace spline_memo_test
