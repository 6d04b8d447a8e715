// The gap list of a wall: where openings and columns interrupt its faces, how the gaps are sorted and
// merged, and which pieces of a face are left to draw.
#include <cmath>
#include <vector>

#include "geom/elem_record_fields.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_fixture.h"
#include "walls/wall_gaps.h"

namespace wall_gaps_test {

namespace {

class WallGaps : public WallFixture {
 protected:
  void TearDown() override {
    OpeningDispMode() = 1;
    WallFixture::TearDown();
  }
  // A window record (not chained into a wall) of width at pos.
  static Wind Window(double pos, double width, int16_t flags = 0) {
    Wind op{};
    op.head.state = 1;
    op.kind = 2;
    op.pos = pos;
    op.width = width;
    elemfields::Write<int16_t>(&op, kOpeningFlagWord, flags);
    return op;
  }
  static const GapEntry& Gap(int32_t i) { return WallGeom().gapList[static_cast<size_t>(i)]; }
};

TEST_F(WallGaps, IntervalsMergeWhenTheyOverlapOrTouch) {
  struct Case {
    const char* what;
    std::vector<double> in, out;
  };
  const Case cases[] = {
      {"overlapping", {0.2, 0.5, 0.4, 0.6}, {0.2, 0.6}},
      {"touching", {0.2, 0.4, 0.4, 0.6}, {0.2, 0.6}},
      {"apart and unsorted", {0.7, 0.8, 0.1, 0.2}, {0.1, 0.2, 0.7, 0.8}},
      {"a reversed pair inside another", {0.5, 0.3, 0.1, 0.9}, {0.1, 0.9}},
      {"an unpaired value", {0.1, 0.2, 0.5}, {0.1, 0.2}},
  };
  for (const Case& c : cases) {
    std::vector<double> list = c.in;
    MergeIntervals(&list);
    EXPECT_EQ(list, c.out) << c.what;
  }
}

TEST_F(WallGaps, FacePiecesLeaveOutTheGaps) {
  const int32_t wall = WallAt({0, 0}, {1, 0}, 0.0, 0.2);
  gDrawTarget() = kTargetNone;  // segments are collected on every target but 2 and 3
  ASSERT_TRUE(LoadWallWork(wall, true, false, true));
  WallGeomWork& w = WallGeom();
  std::vector<double> gaps{0.2, 0.3, 0.25, 0.4, 0.9, 1.2};
  DrawFaceSegs(w.faceABeg, &gaps, 0.0, 1.0, 3);
  ASSERT_EQ(w.segList.size(), 2u);
  EXPECT_AT(w.segList[0].beg, 0.0, 0.0);
  EXPECT_AT(w.segList[0].end, 0.2, 0.0);
  EXPECT_AT(w.segList[1].beg, 0.4, 0.0);
  EXPECT_AT(w.segList[1].end, 0.9, 0.0);
  EXPECT_EQ(w.segList[1].pen, 3);
  // A face starting inside a gap starts at the gap's end; an empty range draws nothing.
  w.segList.clear();
  DrawFaceSegs(w.faceBBeg, &gaps, 0.3, 1.0, 3);
  ASSERT_EQ(w.segList.size(), 1u);
  EXPECT_AT(w.segList[0].beg, 0.4, 0.2);
  EXPECT_AT(w.segList[0].end, 0.9, 0.2);
  w.segList.clear();
  DrawFaceSegs(w.faceABeg, &gaps, 0.5, 0.5, 3);
  EXPECT_TRUE(w.segList.empty());
  // Nothing is collected when only the outline is computed.
  gDrawTarget() = kTargetWallOutline;
  DrawFaceSegs(w.faceABeg, &gaps, 0.0, 1.0, 3);
  EXPECT_TRUE(w.segList.empty());
}

TEST_F(WallGaps, PairsAreSortedWithNearlyEqualEndsSnapped) {
  const int32_t wall = WallAt({0, 0}, {1, 0}, 0.0, 0.2);
  ASSERT_TRUE(LoadWallWork(wall, true, false, true));
  WallGeomWork& w = WallGeom();
  w.gapList.assign(5, GapEntry{});
  const double ts[5] = {0.0, 0.5, 0.6, 0.1, 0.49995};
  for (int i = 1; i <= 4; ++i) w.gapList[static_cast<size_t>(i)].t = ts[i];
  w.gapList[3].kind = 2;
  SortGapPairs();
  EXPECT_DOUBLE_EQ(Gap(1).t, 0.1);
  EXPECT_EQ(Gap(1).kind, 2) << "the pair moved whole";
  EXPECT_DOUBLE_EQ(Gap(2).t, 0.5) << "snapped onto the next entry";
  EXPECT_DOUBLE_EQ(Gap(3).t, 0.5);
  EXPECT_DOUBLE_EQ(Gap(4).t, 0.6);
}

TEST_F(WallGaps, OpeningGapsFromPositionWidthAndJambs) {
  // Two metres long: a parameter is half a metre.
  const int32_t wall = WallAt({0, 0}, {2, 0}, 0.0, 0.2);
  Rec<Wall>(kWallType, wall)->head.state = 7;
  ASSERT_TRUE(LoadWallWork(wall, true, false, true));
  WallGeomWork& w = WallGeom();

  Wind plain = Window(1.0, 0.4);
  ASSERT_TRUE(AddOpeningGaps(&plain, 2));
  ASSERT_EQ(GapCount(), 2);
  EXPECT_DOUBLE_EQ(Gap(1).t, 0.4);
  EXPECT_DOUBLE_EQ(Gap(2).t, 0.6);
  EXPECT_EQ(Gap(1).twoParams, 0);
  EXPECT_EQ(Gap(1).swapped, 1);
  EXPECT_EQ(Gap(1).jambPen, 0) << "no pen without the flag";

  // A stepped jamb measured from face B: t on face A, t2 stepped in by the shift; the wall's pen.
  Wind stepped = Window(1.0, 0.4, kOpeningGapPenFlag);
  elemfields::Write<uint8_t>(&stepped, elemfields::kOpeningReveal, 1);
  elemfields::Write<uint8_t>(&stepped, elemfields::kOpeningRevealSide, 1);
  stepped.jambStep = 0.1;
  stepped.revealDepth = 0.05;
  w.gapList.clear();
  ASSERT_TRUE(AddOpeningGaps(&stepped, 2));
  EXPECT_EQ(Gap(1).twoParams, 1);
  EXPECT_EQ(Gap(1).swapped, 1);
  EXPECT_DOUBLE_EQ(Gap(1).t2, 0.45);
  EXPECT_DOUBLE_EQ(Gap(2).t2, 0.55);
  EXPECT_DOUBLE_EQ(Gap(2).reveal, 0.05);
  EXPECT_EQ(Gap(1).jambPen, 7);

  // The display mode -1 gives every gap end the wall's pen; an opening narrower than 0.00001 in
  // parameter gets no gap.
  OpeningDispMode() = -1;
  w.gapList.clear();
  Wind forced = Window(1.0, 0.4);
  ASSERT_TRUE(AddOpeningGaps(&forced, 1));
  EXPECT_EQ(Gap(2).jambPen, 7);
  EXPECT_EQ(Gap(2).kind, 1);
  Wind narrow = Window(1.0, 0.000015);
  EXPECT_FALSE(AddOpeningGaps(&narrow, 2));
  EXPECT_EQ(GapCount(), 2);

  // A step and a reveal read as no numbers count as none.
  w.gapList.clear();
  Wind broken = Window(1.0, 0.4);
  elemfields::Write<uint8_t>(&broken, elemfields::kOpeningReveal, 1);
  broken.jambStep = NAN;
  broken.revealDepth = INFINITY;
  ASSERT_TRUE(AddOpeningGaps(&broken, 2));
  EXPECT_DOUBLE_EQ(Gap(1).t2, Gap(1).t);
  EXPECT_DOUBLE_EQ(Gap(1).reveal, 0.0);
}

TEST_F(WallGaps, ColumnOverTheWholeWallMarksBothEnds) {
  const int32_t wall = WallAt({0, 0}, {1, 0}, 0.0, 0.2);
  Column({0.5, 0.1}, 2.0, 2.0);
  ASSERT_TRUE(Resolve(wall));
  WallGeomWork& w = WallGeom();
  for (int i = 0; i < 4; ++i) w.work.polyCorners[i] = FacePoint(i >= 2, i == 1 || i == 2 ? 1.0 : 0.0);
  CollectColuConns();
  ASSERT_EQ(w.coluConnCount, 1);
  ColuConn conn;
  ASSERT_TRUE(GetColuConn(1, &conn));
  conn.flags &= ~(kConnAtBegin | kConnAtEnd);
  PutColuConn(1, &conn);
  ASSERT_TRUE(AddColumnGaps(1));
  ASSERT_TRUE(GetColuConn(1, &conn));
  EXPECT_NE(conn.flags & kConnAtBegin, 0);
  EXPECT_NE(conn.flags & kConnAtEnd, 0);
  ASSERT_EQ(GapCount(), 2);
  EXPECT_LT(Gap(1).t, 0.0);
  EXPECT_GT(Gap(2).t, 1.0);
  EXPECT_EQ(Gap(1).connInd, 1);
  EXPECT_EQ(Gap(1).kind, 0);
  EXPECT_EQ(Gap(1).swapped, 0);
}

}  // namespace

}  // namespace wall_gaps_test
