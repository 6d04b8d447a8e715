// Column quantities: the box formulas of an uncut column with and without veneer, columns cut by the
// planes of their gables (level, sloped, crossing the top inside the footprint, above the column, or
// cutting it away), the prism cut's vertices, and a gable chain that loops.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "listing/colu_quantities.h"
#include "support/database_fixture.h"

namespace colu_quantities_test {

namespace {

class ColuQty : public DatabaseFixture {
 protected:
  // A gable of the plane a x + b y + c z = d in the column's frame, chained in front of next.
  static int32_t AddGable(double a, double b, double c, double d, int32_t next = 0) {
    const int32_t ind = AddRecord(kGableType, 1);
    Gable g;
    std::memcpy(&g, GetGableRec(ind), sizeof g);
    g.plane[0] = a;
    g.plane[1] = b;
    g.plane[2] = c;
    g.plane[3] = d;
    g.nextLink = next;
    g.ownerKind = 1;
    std::memcpy(GetGableRec(ind), &g, sizeof g);
    return ind;
  }
  static Colu Column(double veneer, int32_t firstGable = 0) {
    Colu c{};
    c.head.state = 1;
    c.coreSizeX = 0.4;
    c.coreSizeY = 0.3;
    c.veneerThick = veneer;
    c.height = 3.0;
    c.firstGable = firstGable;
    return c;
  }
  struct Qty {
    double coreS = -1, coreV = -1, venS = -1, venV = -1;
  };
  static Qty Measure(const Colu& c) {
    Qty q;
    CalcColuQty(&c, &q.coreS, &q.coreV, &q.venS, &q.venV);
    return q;
  }
};

constexpr double kTol = 1e-9;

TEST_F(ColuQty, UncutColumnsTakeTheBoxFormulas) {
  Qty q = Measure(Column(0.0));
  EXPECT_NEAR(q.coreS, 4.2, kTol);
  EXPECT_NEAR(q.coreV, 0.36, kTol);
  EXPECT_EQ(q.venS, 0.0);
  EXPECT_EQ(q.venV, 0.0);
  q = Measure(Column(0.05));
  EXPECT_NEAR(q.coreS, 4.2, kTol);
  EXPECT_NEAR(q.venS, 5.4, kTol);
  EXPECT_NEAR(q.venV, 0.24, kTol);
  // A missing output: nothing is computed.
  double a = -1, b = -1, c = -1;
  const Colu col = Column(0.0);
  CalcColuQty(&col, &a, &b, &c, nullptr);
  EXPECT_EQ(a, -1);
}

TEST_F(ColuQty, GablesCutTheColumn) {
  struct Case {
    const char* what;
    double veneer;
    double a, b, c, d;
    double coreS, coreV, venS, venV;
  } const cases[] = {
      {"level at 2", 0.0, 0, 0, 1, 2, 2.8, 0.24, 0, 0},
      {"level at 2 with veneer", 0.05, 0, 0, 1, 2, 2.8, 0.24, 3.6, 0.4 - 0.24},
      {"above the column", 0.0, 0, 0, 1, 5, 4.2, 0.36, 0, 0},
      // z <= 2 + 0.5 x: 1.9 at x = -0.2, 2.1 at x = 0.2.
      {"sloped across", 0.0, -0.5, 0, 1, 2, 0.3 * (1.9 + 2.1) + 2 * 0.4 * 2, 0.12 * 2, 0, 0},
      // z <= 3.5 - 5 x: the top at 3 up to x = 0.1, then falling to 2.5 at x = 0.2.
      {"sloped through the top", 0.0, 5, 0, 1, 3.5, 0.9 + 0.75 + 2 * (0.3 * 3 + 0.1 * 2.75),
       0.3 * (0.3 * 3 + 0.1 * 2.75), 0, 0},
      // z <= 2.5 - 0.5 x: 2.6 at x = -0.2, 2.4 at x = 0.2; mean height 2.5.
      {"sloped, mean 2.5", 0.0, 0.5, 0, 1, 2.5, 0.78 + 0.72 + 1.0 + 1.0, 0.3, 0, 0},
      // An upright plane x <= 0: half the column.
      {"upright", 0.0, 1, 0, 0, 0, 0.3 * 3 + 2 * 0.2 * 3, 0.18, 0, 0},
      // z <= -1: nothing is left.
      {"below the column", 0.0, 0, 0, 1, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int32_t g = AddGable(c.a, c.b, c.c, c.d);
    const Qty q = Measure(Column(c.veneer, g));
    EXPECT_NEAR(q.coreS, c.coreS, 1e-6) << c.what;
    EXPECT_NEAR(q.coreV, c.coreV, 1e-6) << c.what;
    EXPECT_NEAR(q.venS, c.venS, 1e-6) << c.what;
    EXPECT_NEAR(q.venV, c.venV, 1e-6) << c.what;
  }
}

TEST_F(ColuQty, TwoGablesMakeARidge) {
  // z <= 3 - x and z <= 3 + x over the 0.4 x 0.3 core: a ridge at x = 0, 3 high, 2.8 at the sides.
  const int32_t second = AddGable(-1, 0, 1, 3);
  const int32_t first = AddGable(1, 0, 1, 3, second);
  const Qty q = Measure(Column(0.0, first));
  EXPECT_NEAR(q.coreV, 0.3 * 0.4 * 2.9, 1e-9);
  EXPECT_NEAR(q.coreS, 2 * 0.3 * 2.8 + 2 * 0.4 * 2.9, 1e-9);
}

TEST_F(ColuQty, ALoopingGableChainEnds) {
  const int32_t a = AddGable(0, 0, 1, 2);
  const int32_t b = AddGable(0, 0, 1, 2.5, a);
  Gable g;
  std::memcpy(&g, GetGableRec(a), sizeof g);
  g.nextLink = b;
  std::memcpy(GetGableRec(a), &g, sizeof g);
  const Qty q = Measure(Column(0.0, a));
  EXPECT_NEAR(q.coreV, 0.24, 1e-9);
}

TEST_F(ColuQty, ThePrismCutKeepsThePartBelowThePlane) {
  ColuPrismSet set{{{-1, -1, 2, 0}, {1, -1, 2, 0}, {1, 1, 2, 0}, {-1, 1, 2, 0}}};
  // x <= 0.5: the two vertices at x = 1 go, two come at x = 0.5.
  ASSERT_TRUE(CutColuPrism(&set, 1, 0, 0, 0.5));
  ASSERT_EQ(set.size(), 1u);
  ASSERT_EQ(set[0].size(), 4u);
  double maxX = -10;
  for (const ColuPrismVertex& v : set[0]) maxX = std::max(maxX, v.x);
  EXPECT_NEAR(maxX, 0.5, 1e-12);
  double surface = 0, volume = 0;
  CalcColuPrismQty(set, &surface, &volume, 2, 2);
  EXPECT_NEAR(volume, 1.5 * 2 * 2, 1e-12);
  EXPECT_NEAR(surface, 2 * 2 + 2 * 1.5 * 2, 1e-12) << "the cut face inside the box adds nothing";
  // A plane below everything leaves nothing: the cut fails.
  EXPECT_FALSE(CutColuPrism(&set, 0, 0, 1, -1));
  EXPECT_TRUE(set.empty());
}

}  // namespace

}  // namespace colu_quantities_test
