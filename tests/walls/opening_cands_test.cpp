// The walls offered to a new window or door: where a click falls along the clicked wall (straight
// or curved, inside, before or beyond it), the walls met at a clicked wall end, and the walls left
// out there (hidden layer, other story, no pen, a broken link), and a placement whose list is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attributes/attr_store.h"
#include "database/elem_links.h"
#include "settings/lib_default_recs.h"
#include "tools/opening_place.h"
#include "walls/opening_cands.h"
#include "wall_fixture.h"

namespace opening_cands_test {

namespace {

// The direction from a to b in [0, 2 pi), worked out here independently of the geometry library.
double Dir(Coord a, Coord b) {
  const double t = std::atan2(b.y - a.y, b.x - a.x);
  return t < 0.0 ? t + 2.0 * kPi : t;
}

class OpeningCandsTest : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    InitLibDefaultRecs();
    OpeningSettings win{};
    win.width = 1.0;
    SetLibDefault(kWindKind, nullptr, nullptr, &win);
  }
  void TearDown() override {
    EndOpeningPlacement(true);
    DisposeLibDefaultRecs();
    WallFixture::TearDown();
  }
  static OpeningPlacement* Start(Coord click) { return BeginOpeningPlacement(kWindKind, 5, click, kPlaceAtEdge); }
  static int32_t BegNode(int32_t wall) { return Rec<Wall>(kWallType, wall)->begNode; }
  static int32_t EndNode(int32_t wall) { return Rec<Wall>(kWallType, wall)->endNode; }
  static std::vector<int32_t> Walls(const OpeningPlacement* p) {
    std::vector<int32_t> v;
    for (const OpeningCandidate& c : p->cands) v.push_back(c.wallInd);
    return v;
  }
};

TEST_F(OpeningCandsTest, ClickNearOneStraightWall) {
  const Coord b{1.0, 1.0}, e{6.0, 1.0};
  const int32_t wall = WallAt(b, e, 0.0, 0.3);
  struct Case {
    const char* what;
    Coord click;
    Coord foot;
    double along;
  };
  const Case cases[] = {
      {"on the body", {3.0, 1.1}, {3.0, 1.0}, 2.0},
      {"beside the other face", {3.0, 0.6}, {3.0, 1.0}, 2.0},
      {"exactly at the begin", {1.0, 1.0}, {1.0, 1.0}, 0.0},
      {"before the begin", {0.5, 1.2}, {0.5, 1.0}, -0.5},
      {"beyond the end", {6.5, 0.8}, {6.5, 1.0}, 5.5},
      {"far from the wall, above its end", {6.0, 40.0}, {6.0, 1.0}, 5.0},
  };
  for (const Case& c : cases) {
    OpeningPlacement* p = Start(c.click);
    ASSERT_TRUE(AddOpeningCandidate(wall, 0, p)) << c.what;
    ASSERT_EQ(p->cands.size(), 1u) << c.what;
    const OpeningCandidate& k = p->cands[0];
    EXPECT_EQ(k.wallInd, wall) << c.what;
    EXPECT_EQ(k.oneSided, 0) << c.what;
    EXPECT_EQ(k.sideCode, BegNode(wall)) << c.what;
    EXPECT_AT(k.foot, c.foot.x, c.foot.y) << c.what;
    EXPECT_NEAR(k.clickPos, c.along, 1e-9) << c.what;
    // Not found at a node: it may turn towards either end.
    EXPECT_NEAR(k.wallAng[0], Dir(c.click, e), 1e-9) << c.what;
    if (c.click.x != b.x || c.click.y != b.y) {
      EXPECT_NEAR(k.wallAng[1], Dir(c.click, b), 1e-9) << c.what;
    }
    EndOpeningPlacement(false);
  }
  // Two clicks appended in turn keep their order and both entries.
  OpeningPlacement* p = Start({2.0, 1.0});
  ASSERT_TRUE(AddOpeningCandidate(wall, 0, p));
  p->refPt = {4.0, 1.0};
  ASSERT_TRUE(AddOpeningCandidate(wall, EndNode(wall), p));
  ASSERT_EQ(p->cands.size(), 2u);
  EXPECT_NEAR(p->cands[0].clickPos, 1.0, 1e-9);
  EXPECT_NEAR(p->cands[1].clickPos, 3.0, 1e-9);
  EXPECT_NEAR(p->cands[1].wallAng[0], kPi, 1e-9) << "found at its end node: towards its begin";
  EXPECT_EQ(p->cands[1].wallAng[1], 0.0);
}

TEST_F(OpeningCandsTest, NothingIsAddedForAMissingWallOrPlacement) {
  const int32_t wall = WallAt({0.0, 0.0}, {4.0, 0.0}, 0.0, 0.3);
  const int32_t deleted = WallAt({0.0, 2.0}, {4.0, 2.0}, 0.0, 0.3);
  Rec<Wall>(kWallType, deleted)->head.state = -1;
  const int32_t badNode = WallAt({0.0, 4.0}, {4.0, 4.0}, 0.0, 0.3);
  Rec<Wall>(kWallType, badNode)->endNode = 9999;
  OpeningPlacement* p = Start({1.0, 0.1});
  EXPECT_FALSE(AddOpeningCandidate(wall, 0, nullptr));
  for (int32_t w : {0, -3, 9999, deleted, badNode}) EXPECT_FALSE(AddOpeningCandidate(w, 0, p)) << w;
  EXPECT_FALSE(AddOpeningCandidate(wall, 9999, p)) << "node out of the table";
  EXPECT_TRUE(p->cands.empty());
  EXPECT_EQ(AddNodeCandidates(nullptr), 0);
  EXPECT_EQ(AddNodeCandidates(p), 0) << "no first candidate";
  ASSERT_TRUE(AddOpeningCandidate(wall, 0, p));
  EXPECT_EQ(AddNodeCandidates(p), 0) << "first candidate not found at a node";
  EXPECT_EQ(p->cands.size(), 1u);
}

TEST_F(OpeningCandsTest, ClickOnACurvedWall) {
  // Half circles of radius 2 about (2, 10) from (0, 10) to (4, 10): counter-clockwise through
  // (2, 8), clockwise through (2, 12); a quarter circle from (2, 8) to (4, 10) through (3.414, 8.586).
  struct Case {
    const char* what;
    Coord b, e;
    double arc;
    Coord click;
    Coord foot;
    double along;
  };
  const double r2 = std::sqrt(2.0);
  const Case cases[] = {
      {"inside the curve", {0, 10}, {4, 10}, kPi, {2.0, 8.1}, {2.0, 8.0}, kPi},
      {"outside the curve", {0, 10}, {4, 10}, kPi, {2.0, 7.5}, {2.0, 8.0}, kPi},
      {"at the begin", {0, 10}, {4, 10}, kPi, {0.0, 10.0}, {0.0, 10.0}, 0.0},
      {"a quarter along", {0, 10}, {4, 10}, kPi, {2.0 - r2, 10.0 - r2}, {2.0 - r2, 10.0 - r2}, kPi / 2.0},
      {"clockwise, a quarter along", {0, 10}, {4, 10}, -kPi, {1.0, 11.0}, {2.0 - r2, 10.0 + r2}, kPi / 2.0},
      {"clockwise, outside at its top", {0, 10}, {4, 10}, -kPi, {2.0, 13.0}, {2.0, 12.0}, kPi},
      {"just before the begin of a half circle", {0, 10}, {4, 10}, kPi, {-1.0, 10.5}, {2.0 - 3.0 * 2.0 / std::sqrt(9.25), 10.0 + 0.5 * 2.0 / std::sqrt(9.25)}, -2.0 * std::atan2(0.5, 3.0)},
      {"beyond the end of a quarter circle", {2, 8}, {4, 10}, kPi / 2.0, {2.0 + 3.0, 10.0 + 1.0}, {2.0 + 2.0 * 3.0 / std::sqrt(10.0), 10.0 + 2.0 * 1.0 / std::sqrt(10.0)}, 2.0 * (kPi / 2.0 + std::atan2(1.0, 3.0))},
      {"before the begin of a quarter circle", {2, 8}, {4, 10}, kPi / 2.0, {1.0, 7.0}, {2.0 - 2.0 / std::sqrt(10.0), 10.0 - 6.0 / std::sqrt(10.0)}, -2.0 * std::atan2(1.0, 3.0)},
  };
  for (const Case& c : cases) {
    const int32_t wall = WallAt(c.b, c.e, 0.0, 0.3, c.arc);
    OpeningPlacement* p = Start(c.click);
    ASSERT_TRUE(AddOpeningCandidate(wall, 0, p)) << c.what;
    const OpeningCandidate& k = p->cands[0];
    EXPECT_AT(k.foot, c.foot.x, c.foot.y) << c.what;
    EXPECT_NEAR(k.clickPos, c.along, 1e-9) << c.what;
    EXPECT_NEAR(k.wallAng[0], Dir(c.click, c.e), 1e-9) << c.what;
    EndOpeningPlacement(false);
  }
}

TEST_F(OpeningCandsTest, ClickAtANodeBetweenWalls) {
  // Four walls meet at n (0, 0); the clicked wall's begin also rests on a wall running up the y axis
  // through it. Click just inside the corner.
  const int32_t n = Node({0.0, 0.0});
  const int32_t clicked = WallOn(n, Node({5.0, 0.0}), 0.0, 0.3);
  const int32_t carrier = WallAt({0.0, -3.0}, {0.0, 3.0}, 0.0, 0.3);
  const int32_t toIt = WallOn(Node({0.0, 5.0}), n, 0.0, 0.3);      // ends at n
  const int32_t fromIt = WallOn(n, Node({-4.0, 0.0}), 0.0, 0.3);   // begins at n
  WallAt({10.0, 0.0}, {10.0, 5.0}, 0.0, 0.3);  // elsewhere
  // A wall whose end rests on the clicked wall at the same place but on a node of its own.
  const int32_t tee = WallAt({0.0, -5.0}, {0.0, 0.0}, 0.0, 0.3);
  Rec<Wall>(kWallType, tee)->conWall2 = clicked;
  Rec<Wall>(kWallType, clicked)->conWall1 = carrier;

  const Coord click{0.1, 0.1};
  OpeningPlacement* p = Start(click);
  ASSERT_TRUE(AddOpeningCandidate(clicked, n, p));
  EXPECT_EQ(AddNodeCandidates(p), 3);
  EXPECT_EQ(Walls(p), (std::vector<int32_t>{clicked, carrier, toIt, fromIt}));
  struct Want {
    int32_t node;
    double along;
    Coord towards;
  };
  const Want want[] = {
      {n, 0.1, {5.0, 0.0}},    // begins at n: towards its end
      {0, 3.1, {0.0, 3.0}},    // the carrier is not found at a node: its end, and its begin as second
      {n, 4.9, {0.0, 5.0}},    // ends at n: towards its begin
      {n, -0.1, {-4.0, 0.0}},  // the click lies before its begin
  };
  for (size_t i = 0; i < p->cands.size(); ++i) {
    const OpeningCandidate& k = p->cands[i];
    EXPECT_EQ(k.oneSided, want[i].node) << i;
    EXPECT_EQ(k.sideCode, BegNode(k.wallInd)) << i;
    EXPECT_NEAR(k.clickPos, want[i].along, 1e-9) << i;
    EXPECT_NEAR(k.wallAng[0], Dir(click, want[i].towards), 1e-9) << i;
    if (k.oneSided == 0) {
      EXPECT_NEAR(k.wallAng[1], Dir(click, {0.0, -3.0}), 1e-9) << i;
    } else {
      EXPECT_EQ(k.wallAng[1], 0.0) << i;
    }
  }

  // The placement services put an opening found at a node away from that node on both sides.
  OpeningCandidatePositions(0, 0, p);
  EXPECT_NEAR(p->cands[0].centre[0], 0.6, 1e-9);
  EXPECT_NEAR(p->cands[0].centre[1], 0.6, 1e-9);
  EXPECT_NEAR(p->cands[2].centre[0], 4.4, 1e-9);
  EXPECT_NEAR(p->cands[2].centre[1], 4.4, 1e-9);

  // Clicked at the end node of the other wall, the walls at that node come after it in table order.
  EndOpeningPlacement(false);
  p = Start(click);
  ASSERT_TRUE(AddOpeningCandidate(toIt, n, p));
  EXPECT_EQ(AddNodeCandidates(p), 2);
  EXPECT_EQ(Walls(p), (std::vector<int32_t>{toIt, clicked, fromIt}));
}

TEST_F(OpeningCandsTest, WallsLeftOutAtANode) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  struct Case {
    const char* what;
    bool offered;         // the wall beginning at the node
    bool carrierOffered;  // the wall the clicked end rests on: only its pen and layer count
    void (*change)(Wall* other, int16_t hiddenLayer);
  };
  const Case cases[] = {
      {"a shown wall on the same story", true, true, [](Wall*, int16_t) {}},
      {"on a hidden layer", false, false, [](Wall* o, int16_t layer) { o->head.layer = layer; }},
      {"on a layer that does not exist", false, false, [](Wall* o, int16_t) { o->head.layer = 900; }},
      {"on another story", false, true, [](Wall* o, int16_t) { o->head.story = 1; }},
      {"deleted", false, false, [](Wall* o, int16_t) { o->head.state = -1; }},
  };
  for (const Case& c : cases) {
    // The clicked wall's end rests on `carrier`; `other` begins at the clicked node.
    const int32_t n = Node({0.0, 0.0});
    const int32_t clicked = WallOn(Node({-5.0, 0.0}), n, 0.0, 0.3);
    const int32_t carrier = WallAt({0.0, -3.0}, {0.0, 3.0}, 0.0, 0.3);
    const int32_t other = WallOn(n, Node({0.0, 4.0}), 0.0, 0.3);
    Rec<Wall>(kWallType, clicked)->conWall2 = carrier;
    for (int32_t w : {carrier, other}) c.change(Rec<Wall>(kWallType, w), hidden);
    OpeningPlacement* p = Start({-0.1, 0.1});
    ASSERT_TRUE(AddOpeningCandidate(clicked, n, p));
    std::vector<int32_t> want{clicked};
    if (c.carrierOffered) want.push_back(carrier);
    if (c.offered) want.push_back(other);
    EXPECT_EQ(AddNodeCandidates(p), static_cast<int32_t>(want.size()) - 1) << c.what;
    EXPECT_EQ(Walls(p), want) << c.what;
    EndOpeningPlacement(false);
  }
}

TEST_F(OpeningCandsTest, BrokenRestingLinksAreSkipped) {
  const int32_t n = Node({0.0, 0.0});
  const int32_t clicked = WallOn(n, Node({5.0, 0.0}), 0.0, 0.3);
  for (int32_t link : {9999, -2, clicked}) {
    Rec<Wall>(kWallType, clicked)->conWall1 = link;
    OpeningPlacement* p = Start({0.1, 0.1});
    ASSERT_TRUE(AddOpeningCandidate(clicked, n, p));
    EXPECT_EQ(AddNodeCandidates(p), 0) << link;
    EXPECT_EQ(Walls(p), std::vector<int32_t>{clicked}) << link;
    EndOpeningPlacement(false);
  }
}

}  // namespace

}  // namespace opening_cands_test
