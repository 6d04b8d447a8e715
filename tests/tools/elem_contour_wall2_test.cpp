// Element contours of Wall2 faces (the face picked by the hit, straight and curved, band faces in a
// chain) and of polygon Wall2s, and the rings of an old roof's net.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/story_lookups.h"
#include "tools/chain_trace.h"
#include "tools/elem_contour.h"
#include "walls/wall2_fixture.h"
#include "walls/wall2_outline.h"

namespace elem_contour_wall2_test {

namespace {

using Pts = std::vector<Coord>;

class ElemContourWall2Test : public Wall2Fixture {
 protected:
  void SetUp() override {
    Wall2Fixture::SetUp();
    ResetContourSettings();
  }
  static int32_t OnPlan(int32_t w) {
    W2(w)->head.layer = 1;
    W2(w)->head.story = GetCurStory();
    return w;
  }
  static Pts Contour(uint8_t kind, int32_t index, int16_t sub, bool closeFlag, bool useOutline) {
    Pts pts;
    const int32_t n = ElemContour(&pts, nullptr, closeFlag, SnapRef{kind, 0, sub, index}, useOutline);
    EXPECT_EQ(n, static_cast<int32_t>(pts.size()));
    return pts;
  }
  static Coord OutlinePt(int32_t w, int k) {
    Wall2Poly poly;
    EXPECT_TRUE(ReadWall2Poly(W2(w)->baseOutline, &poly));
    return poly.pts[static_cast<size_t>(k)];
  }
};

TEST_F(ElemContourWall2Test, TheHitPicksTheFace) {
  // Reference line on face 1 (outline points 1-2), and one on face 2 (points 4-3).
  const int32_t onFirst = OnPlan(Band({{0, 0}, {4, 0}, 0.2, 0.0}));
  const int32_t onSecond = OnPlan(Band({{0, 5}, {4, 5}, 0.2, -0.2}));
  struct Case {
    const char* what;
    int32_t wall;
    uint8_t kind;
    int16_t sub;
    int from, to;  // outline points
  } const cases[] = {
      {"reference line on face 1", onFirst, 21, 1, 1, 2},
      {"reference line on face 2", onSecond, 21, 1, 4, 3},
      {"reference end on face 2", onSecond, 55, 1, 4, 3},
      {"outline vertex 2", onFirst, 56, 2, 1, 2},
      {"outline vertex 3", onFirst, 56, 3, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pts pts = Contour(c.kind, c.wall, c.sub, false, false);
    ASSERT_EQ(pts.size(), 2u);
    const Coord a = OutlinePt(c.wall, c.from), b = OutlinePt(c.wall, c.to);
    EXPECT_TRUE(PointAt(pts[0], a.x, a.y));
    EXPECT_TRUE(PointAt(pts[1], b.x, b.y));
  }
  EXPECT_TRUE(Contour(21, onFirst, 1, true, false).empty()) << "a face alone is no closed contour";
}

TEST_F(ElemContourWall2Test, CurvedFacesAreDividedAboutTheReferenceCentre) {
  // A half circle of radius 2 about (0, 0), counter-clockwise from (2, 0) to (-2, 0).
  const int32_t w = OnPlan(Band({{2, 0}, {-2, 0}, 0.2, 0.0, kPi}));
  const Pts pts = Contour(21, w, 1, false, false);
  ASSERT_EQ(pts.size(), 19u);  // 18 chords of the 36 a full circle has
  const double r = std::hypot(pts[0].x, pts[0].y);
  for (const Coord& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-9);
  EXPECT_GT(pts[9].y, 0.0) << "the upper half";
}

TEST_F(ElemContourWall2Test, PolygonWall2sGiveTheirOutline) {
  const int32_t w = OnPlan(Band({{0, 0}, {4, 0}, 0.2, 0.0}));
  W2(w)->outlineKind = 2;
  const Pts pts = Contour(56, w, 1, true, true);
  ASSERT_EQ(pts.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    const Coord q = OutlinePt(w, k);
    EXPECT_TRUE(PointAt(pts[static_cast<size_t>(k - 1)], q.x, q.y)) << k;
  }
}

TEST_F(ElemContourWall2Test, BandFacesJoinAChain) {
  const int32_t a = OnPlan(Band({{0, 0}, {4, 0}, 0.2, 0.0}));
  OnPlan(Band({{4, 0}, {4, 3}, 0.2, 0.0}));
  const Pts pts = Contour(21, a, 1, false, true);
  ASSERT_EQ(pts.size(), 3u);
  const bool forward = PointAt(pts[0], 4, 3);
  EXPECT_TRUE(PointAt(pts[forward ? 0 : 2], 4, 3));
  EXPECT_TRUE(PointAt(pts[1], 4, 0));
  EXPECT_TRUE(PointAt(pts[forward ? 2 : 0], 0, 0));
}

// An old roof of two rings of four points: the hit's smaller point number names the ring.
TEST_F(ElemContourWall2Test, OldRoofRings) {
  const Pts pts{{0, 0}, {0, 0}, {10, 0}, {10, 8}, {0, 8}, {2, 2}, {8, 2}, {8, 6}, {2, 6}};
  const std::vector<int16_t> ends(9, 0), neighbours{0};
  const int32_t block = NewNetMemoInd();
  const tb::Handle none[4] = {nullptr, nullptr, nullptr, nullptr};
  const void* const data[4] = {pts.data(), ends.data(), neighbours.data(), nullptr};
  const int32_t bytes[4] = {static_cast<int32_t>(pts.size() * sizeof(Coord)), 18, 2, 0};
  ASSERT_TRUE(WriteNetMemo(block, none, data, bytes));
  const int32_t r = AddRecord(kOldRoofType, 1);
  OldRoof* roof = Rec<OldRoof>(kOldRoofType, r);
  roof->pointCount = 8;
  roof->pointBlock = block;
  roof->rsv176[0] = 0;
  roof->rsv176[1] = 4;
  roof->rsv176[2] = 8;
  struct Case {
    int16_t sub;  // two point numbers, low and high byte
    size_t first;
  } const cases[] = {{1 | (2 << 8), 1}, {4 | (8 << 8), 1}, {6 | (7 << 8), 5}, {8, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    const Pts got = Contour(14, r, c.sub, true, true);
    ASSERT_EQ(got.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(PointAt(got[k], pts[c.first + k].x, pts[c.first + k].y));
  }
  EXPECT_TRUE(Contour(14, r, 9, true, true).empty()) << "a point beyond the net";
  roof->rsv176[1] = 40;  // a ring start beyond the points
  EXPECT_TRUE(Contour(14, r, 1, true, true).empty());
}

}  // namespace

}  // namespace elem_contour_wall2_test
