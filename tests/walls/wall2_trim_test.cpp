// Trimming Wall2 outlines at their connections: the span lists, mitred corners of joined Wall2s, a
// corner that stays when the faces meet too far away, ends on a body with and without the same fill,
// and a joint of three.
#include <cmath>
#include <vector>

#include "wall2_fixture.h"
#include "walls/wall2_outline.h"
#include "walls/wall2_spans.h"
#include "walls/wall2_trim.h"

namespace wall2_trim_test {

namespace {

using Spans = std::vector<double>;

class Wall2SpanLists : public Wall2Fixture {};

TEST_F(Wall2SpanLists, CutsStartsEndsAndRescaling) {
  struct Case {
    const char* what;
    void (*apply)();
    Spans edge1;  // edge 1 after RescaleSpans
  };
  const Case cases[] = {
      {"untouched", [] {}, {0, 1}},
      {"a cut splits", [] { AddSpanCut(1, 0.6, 0.4); }, {0, 0.4, 0.6, 1}},
      {"a cut shorter than 0.00001 changes nothing", [] { AddSpanCut(1, 0.5, 0.500005); }, {0, 1}},
      {"two cuts, one over both pieces' ends",
       [] {
         AddSpanCut(1, 0.2, 0.3);
         AddSpanCut(1, 0.25, 0.8);
       },
       {0, 0.2, 0.8, 1}},
      {"a cut over the whole edge", [] { AddSpanCut(1, -1, 2); }, {}},
      // The edge lengthened at its start by half: old 0 is new 1/3.
      {"a start moved back", [] { SetSpanStart(1, -0.5); }, {0, 1}},
      {"a start moved back keeps a gap", [] {
         AddSpanCut(1, 0.5, 0.75);
         SetSpanStart(1, -0.5);
       },
       {0, 2.0 / 3.0, 2.5 / 3.0, 1}},
      // Shortened at the start to 0.2 and at the end to 0.6: a cut at 0.3-0.4 maps onto (0.25, 0.5).
      {"both ends moved in",
       [] {
         AddSpanCut(1, 0.3, 0.4);
         SetSpanStart(1, 0.2);
         SetSpanEnd(1, 0.6);
       },
       {0, 0.25, 0.5, 1}},
      {"an end moved before a gap drops what lies after",
       [] {
         AddSpanCut(1, 0.5, 0.7);
         SetSpanEnd(1, 0.6);
       },
       {0, 5.0 / 6.0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ResetSpans(4)) << c.what;
    c.apply();
    RescaleSpans(4);
    const Spans got = GetEdgeSpans(1);
    ASSERT_EQ(got.size(), c.edge1.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.edge1[i], 1e-12) << c.what << " #" << i;
    // The other edges are not touched.
    EXPECT_EQ(GetEdgeSpans(2), (Spans{0, 1})) << c.what;
  }
}

TEST_F(Wall2SpanLists, GrowPastTheirFirstRoomAndIgnoreUnknownEdges) {
  ASSERT_TRUE(ResetSpans(30));
  for (int32_t e = 1; e <= 30; ++e) AddSpanCut(e, 0.1 * (e % 5) + 0.05, 0.1 * (e % 5) + 0.1);
  AddSpanCut(31, 0.2, 0.4);
  AddSpanCut(0, 0.2, 0.4);
  EXPECT_TRUE(GetEdgeSpans(31).empty());
  for (int32_t e = 1; e <= 30; ++e) {
    const double a = 0.1 * (e % 5) + 0.05;
    const Spans want{0, a, a + 0.05, 1};
    const Spans got = GetEdgeSpans(e);
    ASSERT_EQ(got.size(), 4u) << e;
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << e;
  }
}

class Wall2Trim : public Wall2Fixture {
 protected:
  // The trimmed work outline of a Wall2 (spans rescaled for drawing).
  static Wall2Poly Trimmed(int32_t ind) {
    EXPECT_TRUE(MakeWall2WorkOutline(ind));
    TrimWall2Outline(ind);
    Wall2Poly work;
    EXPECT_TRUE(ReadWall2Poly(W2(ind)->workOutline, &work));
    RescaleSpans(work.n() - 1);
    return work;
  }
  static Wall2Poly Base(int32_t ind) {
    Wall2Poly base;
    EXPECT_TRUE(ReadWall2Poly(W2(ind)->baseOutline, &base));
    return base;
  }
};

TEST_F(Wall2Trim, AWall2WithoutLinksKeepsItsOutlineAndAllItsLines) {
  const int32_t w = Band({{0, 0}, {4, 0}, 0.3});
  const Wall2Poly work = Trimmed(w);
  const Wall2Poly base = Base(w);
  ASSERT_EQ(work.n(), 5);
  for (int32_t i = 0; i <= 5; ++i) EXPECT_AT(work.pts[static_cast<size_t>(i)], base.pts[static_cast<size_t>(i)].x, base.pts[static_cast<size_t>(i)].y);
  for (int32_t e = 1; e <= 4; ++e) EXPECT_EQ(GetEdgeSpans(e), (Spans{0, 1})) << e;
  // A second preparation reuses the work block in place.
  const int32_t block = W2(w)->workOutline.poly;
  Trimmed(w);
  EXPECT_EQ(W2(w)->workOutline.poly, block);
}

// An L of two 0.2 bands: along x to (4, 0) with its body above, then up with its body to the left.
TEST_F(Wall2Trim, ARightAngleJointIsMitredAndNeitherCapIsDrawn) {
  const int32_t along = Band({{0, 0}, {4, 0}, 0.2});
  const int32_t up = LinkedBand({{4, 0}, {4, 4}, 0.2});
  const Wall2Poly a = Trimmed(along);
  EXPECT_AT(a.pts[2], 4, 0);
  EXPECT_AT(a.pts[3], 3.8, 0.2);
  EXPECT_AT(a.pts[5], 0, 0);
  EXPECT_TRUE(GetEdgeSpans(2).empty());  // the end cap
  EXPECT_EQ(GetEdgeSpans(3), (Spans{0, 1}));
  const Wall2Poly u = Trimmed(up);
  EXPECT_AT(u.pts[1], 4, 0);
  EXPECT_AT(u.pts[4], 3.8, 0.2);
  EXPECT_TRUE(GetEdgeSpans(4).empty());  // the begin cap
  EXPECT_EQ(GetEdgeSpans(3), (Spans{0, 1}));
}

// A straight Wall2 coming down x = 4 onto the begin of a quarter circle about (6, 2), which leaves
// (4, 0) heading down to the right: the outer faces meet at (4, 0), the inner ones where x = 4.2 meets
// the inner circle.
TEST_F(Wall2Trim, ACurvedWall2JoinedToAStraightOneKeepsItsCentre) {
  BandDef arc{{4, 0}, {8, 0}, 0.2};
  arc.arc = kPi / 2;
  const int32_t curved = Band(arc);
  const int32_t straight = LinkedBand({{4, 4}, {4, 0}, 0.2});
  const Coord centre{6, 2};
  const double r = 2.0 * std::sqrt(2.0);
  const Coord inner{4.2, 2.0 - std::sqrt((r - 0.2) * (r - 0.2) - 1.8 * 1.8)};
  const Wall2Poly c = Trimmed(curved);
  EXPECT_AT(c.pts[1], 4, 0);
  EXPECT_NEAR(c.pts[4].x, inner.x, 1e-9);
  EXPECT_NEAR(c.pts[4].y, inner.y, 1e-9);
  EXPECT_TRUE(GetEdgeSpans(4).empty());
  // The inner edge (3 to 4) keeps its centre: its sweep is the angle between its moved ends.
  double sweep = std::atan2(c.pts[4].y - centre.y, c.pts[4].x - centre.x) -
                 std::atan2(c.pts[3].y - centre.y, c.pts[3].x - centre.x);
  while (sweep > 0) sweep -= kTwoPi;
  EXPECT_NEAR(c.EdgeSweep(3), sweep, 1e-9);
  EXPECT_NEAR(c.EdgeSweep(1), kPi / 2, 1e-12);
  // Trimming again (as the removal pass does) gives the same outline.
  TrimWall2Outline(curved);
  Wall2Poly again;
  ASSERT_TRUE(ReadWall2Poly(W2(curved)->workOutline, &again));
  EXPECT_NEAR(again.EdgeSweep(3), c.EdgeSweep(3), 1e-12);
  EXPECT_AT(again.pts[4], c.pts[4].x, c.pts[4].y);
  const Wall2Poly s = Trimmed(straight);
  EXPECT_AT(s.pts[2], 4, 0);
  EXPECT_NEAR(s.pts[3].x, inner.x, 1e-9);
  EXPECT_NEAR(s.pts[3].y, inner.y, 1e-9);
}

TEST_F(Wall2Trim, NearlyParallelFacesLeaveTheCornerWhereItIs) {
  // The faces on the upper side meet 9 m away along a 1 m face.
  const int32_t a = Band({{0, 0}, {1, 0}, 0.4});
  LinkedBand({{1, 0}, {5, 0.1}, 0.2});
  const Wall2Poly w = Trimmed(a);
  EXPECT_AT(w.pts[2], 1, 0);
  EXPECT_AT(w.pts[3], 1, 0.4);
  // The joint is still closed: the cap is not drawn.
  EXPECT_TRUE(GetEdgeSpans(2).empty());
}

// An arm from above ending on the reference line of a 6 m body along x; both 0.2, bodies on the
// +x / +y side of their lines.
TEST_F(Wall2Trim, AnEndOnABodyStopsAtItsFaceAndTheCapGoesOnlyWithTheSameFill) {
  struct Case {
    const char* what;
    int16_t armFill;
    Spans armCap, bodyFace;
  };
  const Case cases[] = {
      {"same fill", 1, {}, {0, 1 - 3.2 / 6, 0.5, 1}},
      {"another fill", 2, {0, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    const int32_t body = Band({{0, 0}, {6, 0}, 0.2});
    BandDef armDef{{3, 3}, {3, 0}, 0.2};
    armDef.fill = c.armFill;
    const int32_t arm = LinkedBand(armDef);
    const Wall2Poly w = Trimmed(arm);
    EXPECT_AT(w.pts[2], 3, 0.2) << c.what;
    EXPECT_AT(w.pts[3], 3.2, 0.2) << c.what;
    const Spans cap = GetEdgeSpans(2);
    ASSERT_EQ(cap.size(), c.armCap.size()) << c.what;
    Trimmed(body);
    // The body's second face (edge 3, run from its end back to its begin) under the arm.
    const Spans face = GetEdgeSpans(3);
    ASSERT_EQ(face.size(), c.bodyFace.size()) << c.what;
    for (size_t i = 0; i < face.size(); ++i) EXPECT_NEAR(face[i], c.bodyFace[i], 1e-9) << c.what << " #" << i;
    SetRecState(kWall2Type, arm, -1);
    SetRecState(kWall2Type, body, -1);
  }
}

// A T of three 0.2 bands centred on their lines at (4, 0): left and right along x and one up. The
// right one and the upright one are mitred with each other; the left one ends at the upright one's
// face, and the upright one's face stops where the left one's face runs on.
TEST_F(Wall2Trim, AJointOfThreeMitresTwoAndStopsTheThird) {
  const int32_t left = Band({{0, 0}, {4, 0}, 0.2, -0.1});
  const int32_t right = Band({{4, 0}, {8, 0}, 0.2, -0.1});
  const int32_t upright = LinkedBand({{4, 0}, {4, 4}, 0.2, -0.1});
  UpdWall2Links(left, 1, 0);
  UpdWall2Links(right, 1, 0);
  ASSERT_EQ(List(left, kEndJoins).size(), 2u);

  const Wall2Poly l = Trimmed(left);
  EXPECT_AT(l.pts[2], 3.9, -0.1);
  EXPECT_AT(l.pts[3], 3.9, 0.1);
  EXPECT_TRUE(GetEdgeSpans(2).empty());

  const Wall2Poly r = Trimmed(right);
  EXPECT_AT(r.pts[1], 3.9, -0.1);
  EXPECT_AT(r.pts[4], 4.1, 0.1);
  EXPECT_TRUE(GetEdgeSpans(4).empty());

  const Wall2Poly u = Trimmed(upright);
  // Its first face is on the right (x = 4.1), its second on the left (x = 3.9).
  EXPECT_AT(u.pts[1], 4.1, 0.1);
  EXPECT_AT(u.pts[4], 3.9, -0.1);
  // The second face (edge 3, from (3.9, 4) down to (3.9, -0.1)) is hidden below y = 0.1.
  const Spans face = GetEdgeSpans(3);
  ASSERT_EQ(face.size(), 2u);
  EXPECT_NEAR(face[0], 0.0, 1e-9);
  EXPECT_NEAR(face[1], 3.9 / 4.1, 1e-9);
}

}  // namespace

}  // namespace wall2_trim_test
