// The model arrays: primary and current sets, scratch records for bad indexes, and the edge-polygon
// links.
#include "M/store/model_arrays.h"

#include <gtest/gtest.h>

namespace model_arrays_test {

namespace {

// Resetting before and after each test lets the tests count on record numbers starting at 1 and
// keeps a leftover working copy from reaching the next one.
class ModelArrays : public ::testing::Test {
 protected:
  void SetUp() override { ResetModel3D(); }
  void TearDown() override { ResetModel3D(); }
};

TEST_F(ModelArrays, CurrentArraysFollowTheSecondarySwitch) {
  ASSERT_EQ(AddModelVert(false, 1, 2, 3), 1);
  ModelVert* v;
  EXPECT_EQ(GetCurVert(&v, 1)->x, 1.0) << "without a working copy the current arrays are the primary ones";
  SetSecondaryArrays(true);
  EXPECT_EQ(GetCurVertNum(), 0) << "the working copy starts without vertices";
  // The working copy numbers its vertices from 1 again, so vertex 1 now exists twice and the
  // getter decides which one is read.
  ASSERT_EQ(AddModelVert(true, 7, 8, 9), 1);
  EXPECT_EQ(GetCurVert(&v, 1)->x, 7.0);
  EXPECT_EQ(GetVert(&v, 1)->x, 1.0) << "the primary getter always reads the primary arrays";
  SetSecondaryArrays(false);
  EXPECT_EQ(GetCurVert(&v, 1)->x, 1.0);
  EXPECT_FALSE(HasSecondaryArrays());
}

TEST_F(ModelArrays, BadIndexGivesAZeroedScratchRecord) {
  AddModelVert(false, 1, 2, 3);
  ModelVert* v;
  GetVert(&v, 2);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->x, 0.0);
  v->x = 99.0;  // a careless write lands in the scratch record, not in vertex 1
  EXPECT_EQ(GetVert(&v, 1)->x, 1.0);
  EXPECT_EQ(GetVert(&v, 0)->x, 0.0) << "the scratch record is zeroed again";
}

TEST_F(ModelArrays, SetEdgePgonsFillsFreeSlotsAndCountsFullEdges) {
  for (int i = 0; i < 3; i++) {
    // -2 in both polygon fields marks a free slot, unlike the -1 of edge 4 below, which is an open
    // side and must not be filled.
    ModelEdge e{0, 0, i, i + 1, -2, -2};
    AddModelEdge(false, &e);
  }
  ModelEdge open{0, 0, 3, 4, -1, -1};  // edge 4: open on both sides
  AddModelEdge(false, &open);
  // The sign is ignored and 0 is skipped, so these entries name edges 1, 2 and 3.
  int32_t entries[] = {1, -2, 0, 3};
  EXPECT_EQ(SetEdgePgons(4, 0, 4, entries, GetEdge), 0);
  EXPECT_EQ(SetEdgePgons(4, 0, 4, entries, GetEdge), 0) << "the same polygon is not recorded twice";
  EXPECT_EQ(SetEdgePgons(5, 0, 2, entries, GetEdge), 0);
  // Polygon 5 took the second slot of edges 1 and 2 only, so polygon 6 still fits on edge 3 while
  // the other two are counted as full.
  EXPECT_EQ(SetEdgePgons(6, 0, 4, entries, GetEdge), 2) << "edges 1 and 2 already had two polygons";
  ModelEdge* e;
  EXPECT_EQ(GetEdge(&e, 1)->pgon1, 4);
  EXPECT_EQ(e->pgon2, 5);
  EXPECT_EQ(GetEdge(&e, 3)->pgon2, 6);
  const int32_t fourth[] = {4};
  EXPECT_EQ(SetEdgePgons(7, 0, 1, fourth, GetEdge), 1) << "an open side is not a free one";
  EXPECT_EQ(GetEdge(&e, 4)->pgon1, -1);
  EXPECT_EQ(e->pgon2, -1);
  EXPECT_EQ(SetEdgePgons(-1, 0, 4, entries, GetEdge), -1111);
  EXPECT_EQ(SetEdgePgons(1, 0, 0, entries, GetEdge), -1111);
}

TEST_F(ModelArrays, FindPgonOfEdgeSkipsTheGivenPolygon) {
  // Edge 3 occurs in both polygons, negated in the first; the 0 in entry 4 belongs to neither
  // range.
  const int32_t pedg[] = {1, 2, -3, 0, 3, 4, 5};
  for (int32_t v : pedg) AddModelPedg(false, v);
  ModelPgon a{0, 0, 0, 1, 0, 2, 0, 0};  // entries 1..3
  ModelPgon b{0, 0, 0, 1, 4, 6, 0, 0};  // entries 5..7
  AddModelPgon(false, &a);
  AddModelPgon(false, &b);
  // The result counts polygons from 0, as does the one to skip, where -1 skips none. Edge 5 lies
  // only in the second polygon, so skipping that one finds nothing.
  EXPECT_EQ(FindPgonOfEdge(3, 1, 2, -1, GetPgon, GetPedg, 1), 0);
  EXPECT_EQ(FindPgonOfEdge(-3, 1, 2, 0, GetPgon, GetPedg, 1), 1);
  EXPECT_EQ(FindPgonOfEdge(5, 1, 2, 1, GetPgon, GetPedg, 1), -1);
}

}  // namespace

}  // namespace model_arrays_test
