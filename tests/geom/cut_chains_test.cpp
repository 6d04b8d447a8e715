// Box tests against cutting lines, chain counting and the reconnection of cut chains.
#include "geom/cut_chains.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/memory_blocks.h"

namespace cut_chains_test {

namespace {

TEST(PreclassifyBox2D, AllInAllOutAndMixed) {
  const Box box{0, 0, 2, 2};
  struct Case {
    std::vector<double> lines;
    uint8_t allOut, allIn;
  } cases[] = {
      {{1, 0, 5}, 0, 1},            // x <= 5 keeps every corner
      {{1, 0, 2}, 0, 1},            // a side on the line still counts as kept
      {{1, 0, -1}, 1, 0},           // x <= -1 keeps none
      {{1, 0, 1}, 0, 0},            // through the middle
      {{1, 0, 5, 0, 1, -3}, 1, 0},  // the second line keeps none
      {{1, 0, 1, 0, 1, 5}, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t allOut = 9, allIn = 9;
    PreclassifyBox2D(static_cast<int32_t>(c.lines.size() / 3), c.lines.data(), &box, &allOut, &allIn);
    EXPECT_EQ(allOut, c.allOut);
    EXPECT_EQ(allIn, c.allIn);
  }
}

TEST(NeedsCutRepair2D, CountsExitsAndEnds) {
  int32_t links[] = {0, 1, -2, 3, -4, 0, 5, 6, 0};
  int32_t nExits = 0, nEnds = 0;
  EXPECT_TRUE(NeedsCutRepair2D(8, links, &nExits, &nEnds));
  EXPECT_EQ(nExits, 2);
  EXPECT_EQ(nEnds, 2);
  int32_t one[] = {0, 1, -2, 3, 0};
  EXPECT_FALSE(NeedsCutRepair2D(4, one, &nExits, &nEnds));
  EXPECT_EQ(nExits, 1);
  EXPECT_FALSE(NeedsCutRepair2D(3, links, &nExits, &nEnds)) << "three entries never need joining";
}

// The chain of a U whose leg tops are kept (y >= 2): one walk links each exit to the wrong entry.
TEST(RepairConcaveCut2D, SplitsTheWalkIntoOneChainPerPiece) {
  const Coord pts[] = {{0, 0}, {3, 2}, {3, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 3}, {0, 3}, {0, 2}};
  const int32_t init[] = {0, 1, 2, 3, -4, 5, 6, 7, -8, 0};
  auto* list = reinterpret_cast<int32_t*>(NewBlock(20 * sizeof(int32_t)));
  for (int i = 0; i < 10; i++) list[i] = init[i];
  int32_t count = 9;
  int32_t nExits = 0, nEnds = 0;
  ASSERT_TRUE(NeedsCutRepair2D(count, list, &nExits, &nEnds));
  uint8_t flag = 0;
  ASSERT_EQ(RepairConcaveCut2D(20, &count, &list, pts, nExits, nEnds, &flag, ComparePt2DX, SortCrossX, CompareCutSeg2DX), 0);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(count, 10);
  const int32_t want[] = {1, 2, 3, -4, 0, 5, 6, 7, -8, 0};
  for (int i = 0; i < 10; i++) EXPECT_EQ(list[i + 1], want[i]) << i;
  DisposeBlock(reinterpret_cast<tb::Ptr>(list));
}

TEST(RepairConcaveCut2D, UnpairableCrossingsLeaveTheChainsAndRaiseTheFlag) {
  // Two exits in a row along the line: no consistent pairing.
  const int32_t init[] = {0, -1, 2, -3, 4, 0};
  auto* list = reinterpret_cast<int32_t*>(NewBlock(12 * sizeof(int32_t)));
  for (int i = 0; i < 6; i++) list[i] = init[i];
  int32_t* before = list;
  int32_t count = 5;
  uint8_t flag = 0;
  const Coord swapped[] = {{0, 0}, {0, 0}, {3, 0}, {1, 0}, {2, 0}};
  ASSERT_EQ(RepairConcaveCut2D(12, &count, &list, swapped, 2, 1, &flag, ComparePt2DX, SortCrossX, CompareCutSeg2DX), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(list, before);
  EXPECT_EQ(count, 5);
  for (int i = 0; i < 6; i++) EXPECT_EQ(list[i], init[i]);
  DisposeBlock(reinterpret_cast<tb::Ptr>(list));
}

// A comb's walk along y = 1 (teeth kept above): the single chain holds three cut segments, each
// leading into the next tooth, and the repair must exchange links between all of them.
TEST(RepairConcaveCut2D, ThreeTeethBecomeThreeChainsByExchangesAlongTheLine) {
  // Teeth over x in [0,1], [2,3], [4,5]; crossings at y = 1.
  const Coord pts[] = {{0, 0},                          // unused 0
                       {5, 1}, {5, 2}, {4, 2}, {4, 1},  // tooth 3: entry 1, exit 4
                       {3, 1}, {3, 2}, {2, 2}, {2, 1},  // tooth 2: entry 5, exit 8
                       {1, 1}, {1, 2}, {0, 2}, {0, 1}}; // tooth 1: entry 9, exit 12
  const int32_t init[] = {0, 1, 2, 3, -4, 5, 6, 7, -8, 9, 10, 11, -12, 0};
  auto* list = reinterpret_cast<int32_t*>(NewBlock(30 * sizeof(int32_t)));
  for (int i = 0; i < 14; i++) list[i] = init[i];
  int32_t count = 13, nExits = 0, nEnds = 0;
  ASSERT_TRUE(NeedsCutRepair2D(count, list, &nExits, &nEnds));
  EXPECT_EQ(nExits, 3);
  uint8_t flag = 0;
  ASSERT_EQ(RepairConcaveCut2D(30, &count, &list, pts, nExits, nEnds, &flag, ComparePt2DX, SortCrossX,
                               CompareCutSeg2DX), 0);
  EXPECT_EQ(flag, 0);
  const int32_t want[] = {1, 2, 3, -4, 0, 5, 6, 7, -8, 0, 9, 10, 11, -12, 0};
  ASSERT_EQ(count, 15);
  for (int i = 0; i < 15; i++) EXPECT_EQ(list[i + 1], want[i]) << i;
  DisposeBlock(reinterpret_cast<tb::Ptr>(list));
}

TEST(CompareCutSeg2D, ByStartThenLongerFirst) {
  auto seg = [](double x1, double x2, int32_t entry) {
    return CutSegment2D{1, 0, entry, Coord{x1, 5 - x1}, Coord{x2, 5 - x2}};
  };
  struct Case {
    CutSegment2D a, b;
    int x;
  } cases[] = {
      {seg(0, 1, -1), seg(2, 3, -2), -1},  // starts first
      {seg(2, 3, -1), seg(0, 1, -2), 1},
      {seg(0, 3, -1), seg(0, 1, -2), -1},  // same start: the longer first
      {seg(0, 1, -1), seg(0, 3, -2), 1},
      {seg(0, 1, -1), seg(1e-12, 1, -1), 0},  // within the tolerance, the same entry
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCutSeg2DX(&c.a, &c.b), c.x);
    // Along y the same segments start in the other order (y = 5 - x).
    EXPECT_EQ(CompareCutSeg2DY(&c.a, &c.b), -c.x);
  }
  const CutSegment2D lowY{1, 0, -1, Coord{9, 0}, Coord{9, 2}}, highY{1, 0, -2, Coord{0, 1}, Coord{0, 2}};
  EXPECT_EQ(CompareCutSeg2DY(&lowY, &highY), -1);
  EXPECT_EQ(CompareCutSeg2DX(&lowY, &highY), 1);
}

TEST(SwapCutLinks2D, ExchangesSuccessorsOfTwoExitsOnly) {
  const int32_t list[] = {0, 1, -2, 3, -4, 0};
  int32_t succ[] = {0, 2, 3, 4, 1, 0};
  ASSERT_EQ(SwapCutLinks2D(5, list, succ, 2, 4), 0);
  EXPECT_EQ(succ[2], 1);
  EXPECT_EQ(succ[4], 3);
  const int32_t after[] = {0, 2, 1, 4, 3, 0};
  for (int32_t bad : {1, 3, 5, 0, 6}) {  // not an exit, a chain end, outside the list
    ASSERT_EQ(SwapCutLinks2D(5, list, succ, 2, bad), -1) << bad;
    for (int i = 0; i < 6; i++) EXPECT_EQ(succ[i], after[i]) << "a refused exchange changes nothing";
  }
}

}  // namespace

}  // namespace cut_chains_test
