// Edits of dimensions alone (moved or copied without their elements), the story update of linear
// dimensions, and the points of angular and radial dimensions.

#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "dimensions/dim_services.h"

namespace dim_only_edit_test {

namespace {

// Each test builds dimensions from free points (kind 0) or wall references, prepares the edit
// tables with BeginEdit, flags elements, and lets SetDimSelFlags work out the selection before a
// move or copy. The transform is set as shared state beforehand and read by the edit. A moved or
// copied dimension becomes a new record, so the tests find it through the index map and then check
// its points' measured places and feet. The story update and single reference points are tested
// without these tables.
class DimOnlyEdits : public DimChainFixture {
 protected:
  // The selection flags and index maps of the edit, made once the plan's records exist.
  void BeginEdit() {
    ASSERT_EQ(NewSelFlags(), 0);
    ASSERT_TRUE(NewElemIndexMaps());
  }
  void TearDown() override {
    DisposeSelFlags();
    DimChainFixture::TearDown();
  }
  int32_t MapOfDim(int32_t i) { return reinterpret_cast<int32_t*>(*GetElemMarkHdl(kDimType))[i]; }
};

// The quarter turn takes (x, y) to (-y, x): the measured (3, 0) becomes (0, 3), and the feet (0,
// -1) and (3, -1) become (1, 0) and (1, 3).
TEST_F(DimOnlyEdits, FreeDimensionMovesWhole) {
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {3, 0}}});
  BeginEdit();
  SetElemSelFlag(kDimType, d, true);
  SetDimSelFlags();
  SetRotateXform({0, 0}, kPi / 2);
  MoveSelectedDims();
  const int32_t now = MapOfDim(d);
  ASSERT_GT(now, d);
  EXPECT_LT(State(kDimType, d), 0);
  const std::vector<int32_t> pts = Points(now);
  EXPECT_COORD(P(pts[1])->measuredPt, 0, 3);
  EXPECT_COORD(Foot(pts[0]), 1, 0);
  EXPECT_COORD(Foot(pts[1]), 1, 3);
  EXPECT_NEAR(R<Dim>(kDimType, now)->dir.y, 1, 1e-12);
  EXPECT_NEAR(NoteRec(P(pts[1])->note1)->angle, kPi / 2, 1e-12);  // reads along the turned line
}

// Feet are the measured points dropped onto the line, so only the -2 across the line shows: y goes
// from -1 to -3. The 5 along the line changes nothing.
TEST_F(DimOnlyEdits, AttachedDimensionMovesOnlyItsLine) {
  const int32_t w1 = AddWall({0, 0}, {0, 3}), w2 = AddWall({3, 0}, {3, 3});
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w1}, {0, 0}}, {{1, 0, 1, w2}, {3, 0}}});
  BeginEdit();
  SetElemSelFlag(kDimType, d, true);
  SetDimSelFlags();
  SetMoveXform({5, -2});
  MoveSelectedDims();
  const std::vector<int32_t> pts = Points(MapOfDim(d));
  EXPECT_COORD(P(pts[1])->measuredPt, 3, 0);  // still measures the wall
  EXPECT_COORD(Foot(pts[0]), 0, -3);
  EXPECT_COORD(Foot(pts[1]), 3, -3);
}

// Only the outer two points are flagged, so the copy leaves out the one at 2 and its single
// segment measures 3 - 0 = 3.
TEST_F(DimOnlyEdits, CopiedDimensionKeepsTheSourceAndMovesTheCopy) {
  const int32_t d = MakeDim({1, 0}, {0, -1},
                            {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {2, 0}}, {{0, 0, 0, 0}, {3, 0}}});
  const std::vector<int32_t> src = Points(d);
  BeginEdit();
  SetElemSelFlag(kDimElemType, src[0], true);
  SetElemSelFlag(kDimElemType, src[2], true);
  SetDimSelFlags();
  SetMoveXform({0, 4});
  const int32_t dims = GetElemCount(kDimType, nullptr, false);
  CopySelectedDims(dims, 0, 0, 0);
  const int32_t copy = MapOfDim(d);
  ASSERT_EQ(copy, dims + 1);
  EXPECT_GT(State(kDimType, d), 0);
  EXPECT_EQ(Points(d), src);
  const std::vector<int32_t> pts = Points(copy);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_COORD(Foot(pts[0]), 0, 3);
  EXPECT_COORD(Foot(pts[1]), 3, 3);
  EXPECT_DOUBLE_EQ(P(pts[1])->lastValue, 3.0);
}

TEST_F(DimOnlyEdits, StoryUpdateFollowsEveryPoint) {
  const int32_t w1 = AddWall({0, 0}, {0, 3}), w2 = AddWall({3, 0}, {3, 3});
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w1}, {0, 0}}, {{1, 0, 1, w2}, {3, 0}}});
  const int32_t other = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w1}, {0, 0}}, {{1, 0, 1, w2}, {3, 0}}});
  // Both dimensions measure the same walls, so the story number alone decides which of them
  // follows the moved node.
  GetDimRec(other)->story = 4;
  MoveNode(w2, false, {6, 0});
  UpdStoryDims(1, 0, 0, CurDrawScale().denom, 0);
  EXPECT_COORD(P(Points(d)[1])->measuredPt, 6, 0);
  EXPECT_DOUBLE_EQ(P(Points(d)[1])->lastValue, 6.0);
  EXPECT_COORD(P(Points(other)[1])->measuredPt, 3, 0);  // another story
}

TEST_F(DimOnlyEdits, AngularAndRadialPointsFollowOrMoveWhenFree) {
  const int32_t l = AddLine({1, 1}, {2, 2});
  DimRef ref{25, 0, 2, l};
  uint32_t unId = 0;
  Coord pt{0, 0};
  EXPECT_TRUE(UpdRefPoint(&ref, &unId, &pt, false));
  EXPECT_COORD(pt, 2, 2);
  SetMoveXform({1, 0});
  DimRef free{0, 0, 0, 0};
  Coord q{5, 5};
  EXPECT_TRUE(UpdRefPoint(&free, &unId, &q, false));
  EXPECT_COORD(q, 5, 5);
  // The last argument lets a free point take the current transform: (5, 5) stays with false and
  // becomes (6, 5) with true.
  EXPECT_TRUE(UpdRefPoint(&free, &unId, &q, true));
  EXPECT_COORD(q, 6, 5);
}

}  // namespace

}  // namespace dim_only_edit_test
