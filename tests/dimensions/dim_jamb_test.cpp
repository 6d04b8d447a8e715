// Window and door widths measured jamb to jamb: the two points refer to the same opening with
// mirror parts, and the second shows the opening's height under the width.

#include "database/elem_head.h"
#include "dim_chain_fixture.h"
#include "geom/elem_ref_points.h"

namespace dim_jamb_test {

namespace {

class DimJambs : public DimChainFixture {
 protected:
  // A window 2 wide at 4 along a wall from (0,0) to (10,0), 1.5 high.
  void Build() {
    wall_ = AddWall({0, 0}, {10, 0});
    win_ = AddRecord(kWindType, 1, NextId());
    Wind* w = R<Wind>(kWindType, win_);
    w->kind = 2;
    w->ownerLink = -wall_;
    w->pos = 4;
    w->width = 2;
    w->height = 1.5;
    R<Wall>(kWallType, wall_)->firstWind = win_;
  }
  Coord Corner(int16_t part) {
    SelItem item{5, 0, part, win_};
    Coord c{};
    GetElemRefCoord(&c, &item);
    return c;
  }
  int32_t wall_ = 0, win_ = 0;
};

TEST_F(DimJambs, SecondJambShowsTheOpeningHeight) {
  Build();
  const Coord a = Corner(0), b = Corner(1);
  ASSERT_GT(std::fabs(a.x - b.x), 1.0);  // the two jambs lie apart along the wall
  const bool aFirst = a.x < b.x;
  const int32_t d = MakeDim({1, 0}, {0, -2},
                            {{{5, 0, int16_t(aFirst ? 0 : 1), win_}, aFirst ? a : b},
                             {{5, 0, int16_t(aFirst ? 1 : 0), win_}, aFirst ? b : a}});
  R<Dim>(kDimType, d)->dimKind = 1;
  R<Dim>(kDimType, d)->openingHeightSrc = 1;
  RecalcDimChain(d);
  const std::vector<int32_t> pts = Points(d);
  const int32_t second = P(pts[1])->note2;
  ASSERT_GT(second, 0);
  EXPECT_EQ(P(pts[1])->ref.index, win_);
  EXPECT_EQ(P(pts[1])->ref.part, OpeningMirrorPart(P(pts[0])->ref.part));
  EXPECT_STREQ(NoteRec(second)->text, "1.50");
  EXPECT_EQ(NoteRec(second)->owner, pts[1]);
  EXPECT_LT(NoteRec(second)->pos.y, -2.0);  // below the dimension line

  // The width text goes above, the height text below, both centred.
  UpdDimTexts(d, 3);
  EXPECT_GT(NoteRec(P(pts[1])->note1)->pos.y, -2.0);
  EXPECT_LT(NoteRec(second)->pos.y, -2.0);

  // A cumulative dimension measures no jambs: the second text goes.
  R<Dim>(kDimType, d)->chainMode = 1;
  RecalcDimChain(d);
  EXPECT_EQ(P(pts[1])->note2, 0);
  EXPECT_EQ(State(kNoteType, second), 0);
}

TEST_F(DimJambs, MirrorPartsPairUp) {
  const int16_t pairs[][2] = {{0, 1}, {2, 3}, {21, 24}, {22, 25}, {23, 26}};
  for (const auto& p : pairs) {
    EXPECT_EQ(OpeningMirrorPart(p[0]), p[1]);
    EXPECT_EQ(OpeningMirrorPart(p[1]), p[0]);
  }
  EXPECT_EQ(OpeningMirrorPart(7), 7);
  EXPECT_EQ(OpeningMirrorPart(-1), -1);
}

}  // namespace

}  // namespace dim_jamb_test
