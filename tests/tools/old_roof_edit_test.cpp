// The merge of two points of an old roof's net: the kept point takes the removed one's neighbours,
// the numbers above the removed one move down, and points of different levels never merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/old_roof_edit.h"
#include "tools/old_roof_tool.h"

namespace old_roof_edit_test {

namespace {

// A square roof of two rings (points 1..4 the outline, 5..8 the inner ring).
RoofNet SquareNet() {
  OldRoofMesh mesh;
  EXPECT_TRUE(BuildOldRoofMesh({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, &mesh));
  RoofNet net;
  net.pts = mesh.points;
  net.ends = mesh.ends;
  net.neighbours = mesh.neighbours;
  net.levelEnds = {0, 4, 8};
  return net;
}

std::vector<int16_t> Neighbours(const RoofNet& net, int32_t p) {
  return std::vector<int16_t>(net.neighbours.begin() + net.ends[p - 1] + 1, net.neighbours.begin() + net.ends[p] + 1);
}

TEST(OldRoofEdit, PointDroppedOnAPointOfItsLevelMerges) {
  RoofNet net = SquareNet();
  net.pts[3] = net.pts[2];  // point 3 dropped onto point 2
  int32_t keep = 0, gone = 0;
  ASSERT_TRUE(MergeNetPoints(&net, 3, &keep, &gone));
  EXPECT_EQ(keep, 2);
  EXPECT_EQ(gone, 3);
  EXPECT_EQ(net.Count(), 7);
  EXPECT_EQ(net.levelEnds, (std::vector<int16_t>{0, 3, 7}));
  // 2 kept its neighbours 1 and 6 (the old 7 moved down) and took 3's: 4 became 3, its inner one 6.
  EXPECT_EQ(Neighbours(net, 2), (std::vector<int16_t>{1, 3, 5, 6}));
  // Every list is sorted, free of repeats and of the point itself, and names points that exist.
  for (int32_t p = 1; p <= net.Count(); ++p) {
    const std::vector<int16_t> l = Neighbours(net, p);
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end())) << p;
    EXPECT_EQ(std::adjacent_find(l.begin(), l.end()), l.end()) << p;
    for (int16_t q : l) {
      EXPECT_NE(q, p);
      EXPECT_GE(q, 1);
      EXPECT_LE(q, net.Count());
    }
  }
}

TEST(OldRoofEdit, TheLowerNumberIsKeptWhicheverPointMoved) {
  RoofNet net = SquareNet();
  net.pts[1] = net.pts[4];  // point 1 dropped onto point 4
  int32_t keep = 0, gone = 0;
  ASSERT_TRUE(MergeNetPoints(&net, 1, &keep, &gone));
  EXPECT_EQ(keep, 1);
  EXPECT_EQ(gone, 4);
  EXPECT_DOUBLE_EQ(net.pts[1].x, 0.0);
  EXPECT_DOUBLE_EQ(net.pts[1].y, 10.0);
}

TEST(OldRoofEdit, PointsOfAnotherLevelOrElsewhereDoNotMerge) {
  RoofNet net = SquareNet();
  net.pts[2] = net.pts[6];  // onto a point of the inner ring
  int32_t keep = 0, gone = 0;
  EXPECT_FALSE(MergeNetPoints(&net, 2, &keep, &gone));
  EXPECT_EQ(net.Count(), 8);
  net.pts[2] = {3, 3};
  EXPECT_FALSE(MergeNetPoints(&net, 2, &keep, &gone));
}

TEST(OldRoofEdit, ExcludedPairsFollowTheRenumbering) {
  RoofNet net = SquareNet();
  net.pairs = {3, 7, 4, 8};
  net.pts[3] = net.pts[2];
  int32_t keep = 0, gone = 0;
  ASSERT_TRUE(MergeNetPoints(&net, 3, &keep, &gone));
  EXPECT_EQ(net.pairs, (std::vector<int16_t>{2, 6, 3, 7}));
}

}  // namespace

}  // namespace old_roof_edit_test
