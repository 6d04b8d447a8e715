// Quantities of roofs of stacked levels from their nets: a one-level roof, a two-level hipped roof
// (its trapezoid faces split into triangles, its closed top), a ridge of two vertices reached from a
// common upper neighbour, an excluded connection, and damaged nets.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "listing/old_roof_quantities.h"
#include "support/database_fixture.h"

namespace old_roof_quantities_test {

namespace {

struct Net {
  std::vector<Coord> points;                 // vertex 1 first
  std::vector<std::vector<int16_t>> nbs;     // the neighbours of each vertex
  std::vector<int16_t> pairs;                // excluded connections
  std::vector<int16_t> levelEnds;            // levels 1.. (entry 0 is 0)
  std::vector<double> rises;                 // of levels 2..
};

class OldRoofQty : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
  }
  // The roof of the net, its net in a new memo block.
  static OldRoof Roof(const Net& n) {
    OldRoof r{};
    r.head.state = 1;
    std::vector<Coord> pts{Coord{0, 0}};
    pts.insert(pts.end(), n.points.begin(), n.points.end());
    std::vector<int16_t> ends{0}, conns{0};
    for (const auto& list : n.nbs) {
      conns.insert(conns.end(), list.begin(), list.end());
      ends.push_back(static_cast<int16_t>(conns.size() - 1));
    }
    r.pointCount = static_cast<int16_t>(n.points.size());
    for (size_t j = 0; j < n.levelEnds.size(); ++j) r.rsv176[j + 1] = n.levelEnds[j];
    r.rsv176[6] = static_cast<int16_t>(n.levelEnds.size());
    for (size_t j = 0; j < n.rises.size(); ++j) r.levelHeights[j + 1] = n.rises[j];
    r.pointBlock = NewNetMemoInd();
    const void* p[4] = {pts.data(), ends.data(), conns.data(), n.pairs.empty() ? nullptr : n.pairs.data()};
    const int32_t bytes[4] = {static_cast<int32_t>(pts.size() * sizeof(Coord)), static_cast<int32_t>(ends.size() * 2),
                              static_cast<int32_t>(conns.size() * 2), static_cast<int32_t>(n.pairs.size() * 2)};
    EXPECT_TRUE(WriteNetMemo(r.pointBlock, nullptr, p, bytes));
    return r;
  }
};

// A 4 x 4 base rising 1 to a 2 x 2 top centred above it.
Net Hipped() {
  Net n;
  n.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
  n.nbs = {{2, 4, 5}, {1, 3, 6}, {2, 4, 7}, {3, 1, 8}, {6, 8, 1}, {5, 7, 2}, {6, 8, 3}, {7, 5, 4}};
  n.levelEnds = {4, 8};
  n.rises = {1.0};
  return n;
}

TEST_F(OldRoofQty, AOneLevelRoofIsItsBase) {
  Net n;
  n.points = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  n.nbs = {{2, 4}, {1, 3}, {2, 4}, {3, 1}};
  n.levelEnds = {4};
  const OldRoof r = Roof(n);
  double perimeter = -1, area = -1;
  CalcOldRoofNet(&r, &perimeter, &area);
  EXPECT_NEAR(perimeter, 14.0, 1e-12);
  EXPECT_NEAR(area, 12.0, 1e-12);
}

TEST_F(OldRoofQty, AClosedLShapedOneLevelRoofIsItsBase) {
  Net n;
  n.points = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  n.nbs = {{2, 6}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 1}};
  n.levelEnds = {6};
  const OldRoof r = Roof(n);
  double perimeter = -1, area = -1;
  CalcOldRoofNet(&r, &perimeter, &area);
  EXPECT_NEAR(area, 4 * 1 + 1 * 2, 1e-12);
  EXPECT_NEAR(perimeter, 4 + 1 + 3 + 2 + 1 + 3, 1e-12);
}

TEST_F(OldRoofQty, ATwoLevelRoofAddsItsSlopedFacesAndItsTop) {
  const OldRoof r = Roof(Hipped());
  double perimeter = -1, area = -1;
  CalcOldRoofNet(&r, &perimeter, &area);
  EXPECT_NEAR(perimeter, 16.0, 1e-12);
  EXPECT_NEAR(area, 4 * (4 + 2) / 2.0 * std::sqrt(2.0) + 4, 1e-9);
  EXPECT_EQ(GetNetVertLevel(5, &r), 2);
  EXPECT_EQ(GetNetVertLevel(99, &r), 1);
  // A missing output: nothing at all.
  double untouched = -1;
  CalcOldRoofNet(&r, &untouched, nullptr);
  EXPECT_EQ(untouched, -1);
}

TEST_F(OldRoofQty, ARidgeIsReachedThroughACommonUpperNeighbour) {
  // A 4 x 2 base; a ridge from (1, 1) to (3, 1), 1 high. The long faces are trapezoids, the ends
  // triangles meeting one ridge vertex.
  Net n;
  n.points = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {1, 1}, {3, 1}};
  n.nbs = {{2, 4, 5}, {1, 3, 6}, {2, 4, 6}, {3, 1, 5}, {6, 1, 4}, {5, 2, 3}};
  n.levelEnds = {4, 6};
  n.rises = {1.0};
  const OldRoof r = Roof(n);
  double perimeter = 0, area = 0;
  CalcOldRoofNet(&r, &perimeter, &area);
  // Long faces: (4 + 2) / 2 x sqrt(1 + 1) each; end triangles: 2 x sqrt(1 + 1) / 2 each.
  EXPECT_NEAR(area, 2 * 3 * std::sqrt(2.0) + 2 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(perimeter, 12.0, 1e-12);
}

TEST_F(OldRoofQty, AnExcludedConnectionFormsNoFace) {
  Net n = Hipped();
  n.pairs = {1, 2};
  const OldRoof r = Roof(n);
  double perimeter = 0, area = 0;
  CalcOldRoofNet(&r, &perimeter, &area);
  EXPECT_NEAR(area, 3 * 3 * std::sqrt(2.0) + 4, 1e-9);
}

TEST_F(OldRoofQty, ADamagedNetGivesNoArea) {
  struct Case {
    const char* what;
    void (*damage)(Net* n, OldRoof* r);
    bool basePerimeter;
  } const cases[] = {
      {"a neighbour naming no vertex", [](Net* n, OldRoof*) { n->nbs[0][0] = 40; }, true},
      {"a negative neighbour", [](Net* n, OldRoof*) { n->nbs[2][1] = -3; }, true},
      {"an excluded pair naming no vertex", [](Net* n, OldRoof*) { n->pairs = {1, 300}; }, true},
      {"levels out of order", [](Net*, OldRoof* r) { r->rsv176[2] = 3; }, true},
      {"a level beyond the vertices", [](Net*, OldRoof* r) { r->rsv176[2] = 20; }, true},
      {"six levels", [](Net*, OldRoof* r) { r->rsv176[6] = 6; }, true},
      {"more vertices than the net holds", [](Net*, OldRoof* r) { r->pointCount = 30; }, true},
      {"a base beyond the vertices", [](Net*, OldRoof* r) { r->rsv176[1] = 12; }, false},
  };
  for (const Case& c : cases) {
    Net n = Hipped();
    OldRoof probe{};
    c.damage(&n, &probe);
    OldRoof r = Roof(n);
    for (int j = 1; j <= 6; ++j) {
      if (probe.rsv176[j] != 0) r.rsv176[j] = probe.rsv176[j];
    }
    if (probe.pointCount != 0) r.pointCount = probe.pointCount;
    double perimeter = -1, area = -1;
    CalcOldRoofNet(&r, &perimeter, &area);
    EXPECT_EQ(area, 0.0) << c.what;
    EXPECT_NEAR(perimeter, c.basePerimeter ? 16.0 : 0.0, 1e-12) << c.what;
  }
  // Neighbour ranges running past the list.
  OldRoof r = Roof(Hipped());
  tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
  ASSERT_TRUE(GetNetMemo(r.pointBlock, &h[0], &h[1], &h[2], &h[3]));
  reinterpret_cast<int16_t*>(*h[1])[8] = 500;
  ASSERT_TRUE(PutNetMemo(r.pointBlock, &h[0], &h[1], &h[2], &h[3]));
  double perimeter = -1, area = -1;
  CalcOldRoofNet(&r, &perimeter, &area);
  EXPECT_EQ(area, 0.0);
  EXPECT_NEAR(perimeter, 16.0, 1e-12);
}

}  // namespace

}  // namespace old_roof_quantities_test
