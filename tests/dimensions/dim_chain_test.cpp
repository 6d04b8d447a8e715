// The chain of one linear dimension: points whose elements are gone leave the chain, points are
// sorted and merged along the line, chains are duplicated into new records, and whole dimensions
// move with the edit transformation.

#include "dim_chain_fixture.h"

namespace dim_chain_test {

namespace {

// Builds short dimension chains from records, changes an element, a point or the edit
// transformation, runs a chain routine and reads the records back. Points lists a chain's point
// records in order and P opens one, so a list taken before the call shows afterwards which records
// survived and where they stand. The first point of a chain carries the negated point count in
// prevLink and has no text, while a later point names its predecessor there and owns the text for
// the segment between them. Most checks follow from that asymmetry, since a change of first point
// must move both roles.
class DimChain : public DimChainFixture {};

TEST_F(DimChain, PointOfADeletedElementLeavesTheChain) {
  // Three walls side by side, each measured at its begin; dimension line y = -1.
  const int32_t w1 = AddWall({0, 0}, {0, 3}), w2 = AddWall({2, 0}, {2, 3}), w3 = AddWall({5, 0}, {5, 3});
  const int32_t d = MakeDim({1, 0}, {0, -1},
                            {{{1, 0, 1, w1}, {0, 0}}, {{1, 0, 1, w2}, {2, 0}}, {{1, 0, 1, w3}, {5, 0}}});
  const std::vector<int32_t> pts = Points(d);
  // Both text numbers are read before the update: one must still be in use afterwards, the other
  // must be released together with its point.
  const int32_t thirdNote = P(pts[2])->note1, middleNote = P(pts[1])->note1;
  SetRecState(kWallType, w2, 0);
  UpdDimPoints(d, true, true, false, false);
  const std::vector<int32_t> now = Points(d);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[1], pts[2]);
  EXPECT_EQ(P(now[1])->note1, thirdNote);
  EXPECT_EQ(P(now[1])->prevLink, pts[0]);
  EXPECT_EQ(P(now[0])->prevLink, -2);
  EXPECT_EQ(State(kDimElemType, pts[1]), 0);
  EXPECT_EQ(State(kNoteType, middleNote), 0);
  // The third point now measures from the first: 5 - 0 = 5, where it was 5 - 2 = 3 with the middle
  // point in place.
  EXPECT_DOUBLE_EQ(P(now[1])->lastValue, 5.0);  // the text measures the new segment
  EXPECT_STREQ(NoteRec(thirdNote)->text, "5.00");
}

TEST_F(DimChain, DeletedFirstElementHandsTheFirstRoleOn) {
  const int32_t w1 = AddWall({0, 0}, {0, 3}), w2 = AddWall({2, 0}, {2, 3}), w3 = AddWall({5, 0}, {5, 3});
  const int32_t d = MakeDim({1, 0}, {0, -1},
                            {{{1, 0, 1, w1}, {0, 0}}, {{1, 0, 1, w2}, {2, 0}}, {{1, 0, 1, w3}, {5, 0}}});
  const std::vector<int32_t> pts = Points(d);
  const int32_t secondNote = P(pts[1])->note1;
  // State -1 counts as gone just as state 0 does in the test above.
  SetRecState(kWallType, w1, -1);
  UpdDimPoints(d, true, true, false, false);
  const std::vector<int32_t> now = Points(d);
  ASSERT_EQ(now, (std::vector<int32_t>{pts[1], pts[2]}));
  EXPECT_EQ(R<Dim>(kDimType, d)->firstDimElem, pts[1]);
  // The new first point has no segment before it, so its text is dropped; the remaining one
  // measures 5 - 2 = 3.
  EXPECT_EQ(P(pts[1])->note1, 0);
  EXPECT_EQ(State(kNoteType, secondNote), 0);
  EXPECT_EQ(P(pts[1])->prevLink, -2);
  EXPECT_DOUBLE_EQ(P(pts[2])->lastValue, 3.0);
}

TEST_F(DimChain, TwoPointDimensionWithADetachedPointIsDropped) {
  const int32_t w1 = AddWall({0, 0}, {0, 3}), w2 = AddWall({2, 0}, {2, 3});
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w1}, {0, 0}}, {{1, 0, 1, w2}, {2, 0}}});
  const std::vector<int32_t> pts = Points(d);
  const int32_t note = P(pts[1])->note1;
  SetRecState(kWallType, w2, 0);
  UpdDimPoints(d, true, true, false, false);
  // One remaining point measures nothing, so the whole dimension goes, including the point whose
  // wall still exists.
  EXPECT_EQ(State(kDimType, d), 0);
  EXPECT_EQ(State(kDimElemType, pts[0]), 0);
  EXPECT_EQ(State(kDimElemType, pts[1]), 0);
  EXPECT_EQ(State(kNoteType, note), 0);
}

TEST_F(DimChain, PointsCloserThanTheMergeDistanceBecomeOne) {
  struct Case {
    double gap;
    size_t points;
  };
  // The two gaps bracket the merge distance: 0.0003 joins the first two points, 0.0004 keeps all
  // three. The points refer to no element, so distance alone decides.
  for (const Case& c : {Case{0.0003, 2}, Case{0.0004, 3}}) {
    const int32_t d = MakeDim({1, 0}, {0, -1},
                              {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {c.gap, 0}}, {{0, 0, 0, 0}, {2, 0}}});
    // The result is true whether or not points were merged, so it can't be used to tell the two
    // cases apart.
    EXPECT_TRUE(SortDimChain(d));
    EXPECT_EQ(Points(d).size(), c.points) << c.gap;
    EXPECT_EQ(P(Points(d)[0])->prevLink, -static_cast<int32_t>(c.points)) << c.gap;
  }
}

TEST_F(DimChain, PointsOutOfOrderAreSortedAndTheNewFirstHandsOnItsNote) {
  // The chain lists 3, 1, 5 along the line.
  const int32_t d = MakeDim({1, 0}, {0, -1},
                            {{{0, 0, 0, 0}, {3, 0}}, {{0, 0, 0, 0}, {1, 0}}, {{0, 0, 0, 0}, {5, 0}}});
  const std::vector<int32_t> pts = Points(d);
  // The point at 1 becomes the first and must give up its text; the point at 3, until now first
  // and without one, takes over this same record.
  const int32_t note1 = P(pts[1])->note1;
  P(pts[2])->linkChanged = 1;
  UpdDimPoints(d, false, false, false, false);
  const std::vector<int32_t> now = Points(d);
  ASSERT_EQ(now, (std::vector<int32_t>{pts[1], pts[0], pts[2]}));
  EXPECT_EQ(P(pts[1])->note1, 0);
  EXPECT_EQ(P(pts[0])->note1, note1);
  EXPECT_EQ(NoteRec(note1)->owner, pts[0]);
  EXPECT_EQ(P(pts[1])->prevLink, -3);
  EXPECT_EQ(P(pts[1])->prevLink2, -32767);
  EXPECT_EQ(P(pts[0])->prevLink, pts[1]);
  // Every text is renewed for its new segment.
  EXPECT_DOUBLE_EQ(P(pts[0])->lastValue, 2.0);
  // Measured from its new neighbour: 5 - 3 = 2, where the old order gave 5 - 1 = 4.
  EXPECT_DOUBLE_EQ(P(pts[2])->lastValue, 2.0);
  EXPECT_STREQ(NoteRec(note1)->text, "2.00");
}

TEST_F(DimChain, DuplicateCopiesMarkedPointsIntoNewRecords) {
  const int32_t d = MakeDim({1, 0}, {0, -1},
                            {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {1, 0}}, {{0, 0, 0, 0}, {3, 0}}});
  const std::vector<int32_t> pts = Points(d);
  Mark(pts[0]);
  Mark(pts[2]);
  // The argument is both input and output: it goes in as the source dimension and comes back as
  // the copy.
  int32_t copy = d;
  DupDimChain(&copy, false, false, true);
  ASSERT_NE(copy, d);
  ASSERT_GT(copy, 0);
  const std::vector<int32_t> cp = Points(copy);
  ASSERT_EQ(cp.size(), 2u);
  EXPECT_EQ(P(cp[0])->prevLink, -2);
  EXPECT_EQ(P(cp[1])->prevLink, cp[0]);
  EXPECT_EQ(P(cp[1])->prevLink2, -1000);  // a point was left out before it: its text is renewed
  EXPECT_EQ(P(cp[0])->note1, 0);
  const int32_t n = P(cp[1])->note1;
  ASSERT_GT(n, 0);
  // The copied point needs a text of its own; a shared one could name only one of the two points
  // as its owner.
  EXPECT_NE(n, P(pts[2])->note1);
  EXPECT_EQ(NoteRec(n)->owner, cp[1]);
  EXPECT_NE(R<Dim>(kDimType, copy)->head.unId, R<Dim>(kDimType, d)->head.unId);
  EXPECT_NE(P(cp[1])->head.unId, P(pts[2])->head.unId);
  for (int32_t e : cp) EXPECT_EQ(P(e)->dim, copy);
  // The source is untouched.
  EXPECT_EQ(Points(d), pts);

  // Without undo logging nothing is copied.
  SetUndoLogging(false);
  // The record count is compared as well, because an unchanged number in the argument would not
  // reveal a stray new record.
  const int32_t dims = GetElemCount(kDimType, nullptr, false);
  int32_t same = d;
  DupDimChain(&same, false, true, false);
  EXPECT_EQ(same, d);
  EXPECT_EQ(GetElemCount(kDimType, nullptr, false), dims);
}

TEST_F(DimChain, FacePointsSurviveOnlyParallelTransforms) {
  struct Case {
    const char* what;
    void (*setup)();
    bool rigid;
    bool kept;
  };
  const Case cases[] = {
      {"quarter turn", [] { SetRotateXform({2, 0}, kPi / 2); }, false, false},
      {"half turn", [] { SetRotateXform({2, 0}, kPi); }, false, true},
      {"half turn within tolerance", [] { SetRotateXform({2, 0}, kPi + 0.0009); }, false, true},
      {"full turn", [] { SetRotateXform({2, 0}, 2 * kPi - 0.0005); }, false, true},
      {"mirror across the dimension line", [] { SetMirrorXform({0, 5}, 0.0); }, false, true},
      {"mirror along the dimension line", [] { SetMirrorXform({2, 0}, kPi / 2); }, false, true},
      {"oblique mirror", [] { SetMirrorXform({2, 0}, kPi / 4); }, false, false},
      {"quarter turn with the dimension", [] { SetRotateXform({2, 0}, kPi / 2); }, true, true},
  };
  // Records are built afresh for each case, since a point dropped by one transformation could not
  // serve the next.
  for (const Case& c : cases) {
    // The wall runs along x; its face point is measured across it (dimension along y).
    const int32_t w = AddWall({0, 0}, {4, 0});
    const int32_t d = MakeDim({0, 1}, {-1, 0}, {{{0, 0, 0, 0}, {2, -2}}, {{2, 0, 10, w}, {2, 0.1}}});
    const int32_t face = Points(d)[1];
    c.setup();
    const bool alive = UpdDimPoint(P(face), false, true, c.rigid);
    // A point counts as kept only if the call returns true and its record is still live; failing
    // either one means dropped.
    EXPECT_EQ(alive && State(kDimElemType, face) > 0, c.kept) << c.what;
  }
}

TEST_F(DimChain, MirrorSwapsTheMeasuredFace) {
  const int32_t w = AddWall({0, 0}, {4, 0});
  const int32_t d = MakeDim({0, 1}, {-1, 0}, {{{0, 0, 0, 0}, {2, -2}}, {{2, 0, 10, w}, {2, 0.1}}});
  const int32_t face = Points(d)[1];
  // The mirror line is y = 1, so the face point at 0.1 lands at 2 - 0.1 = 1.9. The wall record
  // itself stays at y = 0, so the new position has to come from the transformation.
  SetMirrorXform({0, 1}, 0.0);
  ASSERT_TRUE(UpdDimPoint(P(face), false, true, false));
  EXPECT_EQ(P(face)->ref.part, 20);
  EXPECT_COORD(P(face)->measuredPt, 2, 1.9);
}

TEST_F(DimChain, CircleQuadrantStaysAxisAlignedAfterARotation) {
  const int32_t c = AddRecord(kCircType, 1, NextId());
  R<Circ>(kCircType, c)->centre = {0, 0};
  R<Circ>(kCircType, c)->radius = 1;
  const int32_t d = MakeDim({1, 0}, {0, -3}, {{{0, 0, 0, 0}, {-2, 0}}, {{29, 0, 1, c}, {1, 0}}});
  const int32_t q = Points(d)[1];
  // The circle was turned about (5, 0) by a quarter turn: its centre moved, its quadrant point is
  // the one to the right of the new centre.
  SetRotateXform({5, 0}, kPi / 2);
  // The centre is set by hand to where the turn takes it. Merely rotating the old point (1, 0)
  // would give (5, -4), the top of the circle; the expected (6, -5) is the new centre plus the
  // radius along x.
  R<Circ>(kCircType, c)->centre = {5, -5};
  ASSERT_TRUE(UpdDimPoint(P(q), false, true, false));
  EXPECT_COORD(P(q)->measuredPt, 6, -5);
}

TEST_F(DimChain, WholeDimensionMovesWithItsElementsOrOnlyAcross) {
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{0, 0, 0, 0}, {0, 0}}, {{0, 0, 0, 0}, {3, 0}}});
  std::vector<int32_t> pts = Points(d);
  for (int32_t e : pts) Mark(e);
  SetMoveXform({2, 1});
  XformWholeDim(d, true, false);
  // The line started at y = -1, so the move by (2, 1) takes the feet from (0, -1) and (3, -1) to
  // (2, 0) and (5, 0).
  EXPECT_COORD(Foot(pts[0]), 2, 0);
  EXPECT_COORD(Foot(pts[1]), 5, 0);
  EXPECT_COORD(P(pts[1])->measuredPt, 5, 1);
  EXPECT_EQ(P(pts[1])->linkChanged, 0);

  // Without its points only the line moves, and only across itself.
  SetMoveXform({7, 2});
  XformWholeDim(d, false, false);
  // Of the move (7, 2) only the 2 across the line counts: the feet keep x = 2 and 5, and the
  // measured point stays where it was.
  EXPECT_COORD(Foot(pts[0]), 2, 2);
  EXPECT_COORD(Foot(pts[1]), 5, 2);
  EXPECT_COORD(P(pts[1])->measuredPt, 5, 1);

  // A rotation turns the line and its points.
  SetRotateXform({0, 0}, kPi / 2);
  for (int32_t e : pts) Mark(e);
  XformWholeDim(d, true, false);
  EXPECT_NEAR(R<Dim>(kDimType, d)->dir.x, 0, 1e-12);
  EXPECT_NEAR(R<Dim>(kDimType, d)->dir.y, 1, 1e-12);
  pts = Points(d);
  // A quarter turn about the origin maps (x, y) to (-y, x), so (2, 2) becomes (-2, 2) and (5, 2)
  // becomes (-2, 5).
  EXPECT_COORD(Foot(pts[0]), -2, 2);
  EXPECT_COORD(Foot(pts[1]), -2, 5);
}

}  // namespace

}  // namespace dim_chain_test
