// Wall quantities: a plain wall, a window taken off or left by the area limit, columns standing in
// the wall (through its whole height, or starting above it), a gable cut, a range of the faces, and
// a looping opening chain.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "listing/wall_quantities.h"
#include "platform/toolbox/memory.h"
#include "support/database_fixture.h"
#include "walls/wall_colu_conns.h"

namespace wall_quantities_test {

namespace {

class WallQty : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    wall_.head.state = 1;
    wall_.begNode = Node({0, 0});
    wall_.endNode = Node({5, 0});
    wall_.height = 3.0;
    wall_.thick = 0.3;
    wall_.dirX = 1.0;
  }
  void TearDown() override {
    if (pieces_ != nullptr) tb::DisposeHandle(pieces_);
    DatabaseFixture::TearDown();
  }
  static int32_t Node(Coord at) {
    const int32_t ind = AddRecord(kNodeType, 1);
    ::Node n;
    std::memcpy(&n, GetElemRec(kNodeType, ind), sizeof n);
    n.pos = at;
    std::memcpy(GetElemRec(kNodeType, ind), &n, sizeof n);
    return ind;
  }
  static int32_t Window(double pos, double width, double height, double sill, int32_t next = 0) {
    const int32_t ind = AddRecord(kWindType, 1);
    Wind w;
    std::memcpy(&w, GetElemRec(kWindType, ind), sizeof w);
    w.kind = 2;
    w.pos = pos;
    w.width = width;
    w.height = height;
    w.sillHeight = sill;
    w.nextLink = next;
    std::memcpy(GetElemRec(kWindType, ind), &w, sizeof w);
    return ind;
  }
  // A column standing in the wall between the parameters, from bottom up by height.
  void Column(double tMin, double tMax, double bottom, double height) {
    const int32_t ind = AddRecord(kColuType, 1);
    Colu c;
    std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
    c.bottom = bottom;
    c.height = height;
    std::memcpy(GetElemRec(kColuType, ind), &c, sizeof c);
    ++pieceCount_;
    const auto size = static_cast<tb::Size>((pieceCount_ + 1) * sizeof(ColuConn));
    if (pieces_ == nullptr) pieces_ = tb::NewHandleClear(size);
    else tb::SetHandleSize(pieces_, size);
    ColuConn conn{};
    conn.tMin = tMin;
    conn.tMax = tMax;
    conn.otherInd = ind;
    std::memcpy(*pieces_ + static_cast<size_t>(pieceCount_) * sizeof conn, &conn, sizeof conn);
  }
  struct Qty {
    double a = -1, b = -1, v = -1;
    int32_t columns = -1;
    bool ok = false;
  };
  Qty Measure(double areaLimit, const double* range = nullptr) {
    const Coord outline[5] = {{0, 0}, {0, 0}, {5, 0}, {5, -0.3}, {0, -0.3}};
    Qty q;
    q.ok = CalcWallQty(&wall_, outline, areaLimit, &q.a, &q.b, &q.v, pieceCount_, pieces_, range, &q.columns);
    return q;
  }
  Wall wall_{};
  tb::Handle pieces_ = nullptr;
  int32_t pieceCount_ = 0;
};

TEST_F(WallQty, APlainWall) {
  const Qty q = Measure(0.0);
  ASSERT_TRUE(q.ok);
  EXPECT_NEAR(q.a, 15, 1e-9);
  EXPECT_NEAR(q.b, 15, 1e-9);
  EXPECT_NEAR(q.v, 15 * 0.3, 1e-9);
  EXPECT_EQ(q.columns, 0);
  const double range[4] = {1, 2, 2, 1};
  const Qty r = Measure(0.0, range);
  EXPECT_NEAR(r.a, 3, 1e-9);
  EXPECT_NEAR(r.b, 3, 1e-9);
}

TEST_F(WallQty, AWindowIsTakenOffFromTheAreaLimitOn) {
  wall_.firstWind = Window(2.5, 1.0, 2.0, 0.9);
  Qty q = Measure(2.0);
  EXPECT_NEAR(q.a, 13, 1e-9) << "2 is not below 2";
  EXPECT_NEAR(q.b, 13, 1e-9);
  EXPECT_NEAR(q.v, 13 * 0.3, 1e-9);
  q = Measure(2.5);
  EXPECT_NEAR(q.a, 15, 1e-9);
}

TEST_F(WallQty, ALoopingOpeningChainEnds) {
  const int32_t second = Window(4.0, 0.5, 1.0, 1.0);
  const int32_t first = Window(1.0, 0.5, 1.0, 1.0, second);
  Wind w;
  std::memcpy(&w, GetElemRec(kWindType, second), sizeof w);
  w.nextLink = first;
  std::memcpy(GetElemRec(kWindType, second), &w, sizeof w);
  wall_.firstWind = first;
  const Qty q = Measure(0.0);
  ASSERT_TRUE(q.ok);
  EXPECT_NEAR(q.a, 15 - 2 * 0.5, 1e-9) << "each opening once: the walk ends after the table's count";
}

TEST_F(WallQty, ColumnsStandingInTheWallMakeHoles) {
  // From below the wall's base to above its top: the whole height of its stretch, 1 to 1.5.
  Column(0.2, 0.3, -1.0, 5.0);
  // Starting above the wall's top: no hole.
  Column(0.6, 0.7, 3.5, 1.0);
  // From 1 above the base up to 2: a hole of 1 over 0.5.
  Column(0.8, 0.9, 1.0, 1.0);
  const Qty q = Measure(0.0);
  ASSERT_TRUE(q.ok);
  EXPECT_EQ(q.columns, 2);
  EXPECT_NEAR(q.a, 15 - 0.5 * 3 - 0.5 * 1, 1e-9);
  EXPECT_NEAR(q.b, 15 - 0.5 * 3 - 0.5 * 1, 1e-9);
}

TEST_F(WallQty, AGableCutsTheFaces) {
  const int32_t g = AddRecord(kGableType, 1);
  Gable gable;
  std::memcpy(&gable, GetGableRec(g), sizeof gable);
  gable.plane[0] = 0;
  gable.plane[1] = 0;
  gable.plane[2] = 1;
  gable.plane[3] = 2;
  std::memcpy(GetGableRec(g), &gable, sizeof gable);
  wall_.firstGable = g;
  const Qty q = Measure(0.0);
  ASSERT_TRUE(q.ok);
  EXPECT_NEAR(q.a, 10, 1e-9);
  EXPECT_NEAR(q.b, 10, 1e-9);
  EXPECT_NEAR(q.v, 10 * 0.3, 1e-9);
}

}  // namespace

}  // namespace wall_quantities_test
