// Loading a wall into the work state and gathering the walls that meet it at its nodes.
#include <cmath>

#include "walls/wall_fixture.h"

namespace wall_neighbours_test {

namespace {

class WallNeighbours : public WallFixture {
 protected:
  static bool Load(int32_t wall) {
    if (!LoadWallWork(wall, false, true, true)) return false;
    CollectWallNeighbours(wall, true);
    return true;
  }
  static std::vector<int32_t> Walls(const std::vector<JunctionEntry>& list) {
    std::vector<int32_t> out;
    for (size_t i = 1; i < list.size(); ++i) out.push_back(list[i].wallInd);
    return out;
  }
};

TEST_F(WallNeighbours, FreeWallHoldsOnlyItselfAtBothEnds) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.1, 0.2);
  ASSERT_TRUE(Load(w));
  const WallGeomWork& g = WallGeom();
  EXPECT_EQ(Walls(g.begJunctions), std::vector<int32_t>{w});
  EXPECT_EQ(Walls(g.endJunctions), std::vector<int32_t>{w});
  EXPECT_EQ(g.begSelf, 1);
  EXPECT_EQ(g.endSelf, 1);
  // Own entries: leaving by the begin as stored, leaving by the end turned round.
  const JunctionEntry& b = g.begJunctions[1];
  const JunctionEntry& e = g.endJunctions[1];
  EXPECT_AT(b.farPt, 4, 0);
  EXPECT_DOUBLE_EQ(b.offset, 0.1);
  EXPECT_AT(e.farPt, 0, 0);
  EXPECT_DOUBLE_EQ(e.offset, -0.3);
  EXPECT_DOUBLE_EQ(g.invLen, 0.25);
  EXPECT_AT(g.faceBEnd, 4, 0.3);
}

TEST_F(WallNeighbours, WallsAtANodeAreEnteredAsLeavingIt) {
  const int32_t mid = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), mid, 0.0, 0.2);
  const int32_t w2 = WallOn(mid, Node({4, 3}), 0.05, 0.3, 0.5);
  ASSERT_TRUE(Load(w1));
  const WallGeomWork& g = WallGeom();
  EXPECT_EQ(Walls(g.endJunctions), (std::vector<int32_t>{w1, w2}));
  EXPECT_EQ(Walls(g.begJunctions), std::vector<int32_t>{w1});
  ASSERT_TRUE(Load(w2));
  const JunctionEntry& other = WallGeom().begJunctions[1];
  EXPECT_EQ(other.wallInd, w1);
  EXPECT_AT(other.farPt, 0, 0);
  EXPECT_DOUBLE_EQ(other.offset, -0.2) << "it leaves the node by its end";
  EXPECT_DOUBLE_EQ(other.arcAng, -0.0);
  const JunctionEntry& self = WallGeom().begJunctions[2];
  EXPECT_DOUBLE_EQ(self.arcAng, 0.5);
  Coord centre;
  const Coord b{4, 0}, e{4, 3};
  CalcArcCenter(&b, &e, 0.5, &centre);
  EXPECT_AT(self.arcCentre, centre.x, centre.y);
}

TEST_F(WallNeighbours, SharedBothNodesCountOnceForStraightWallsTwiceForCurved) {
  const int32_t a = Node({0, 0}), b = Node({4, 0});
  const int32_t s1 = WallOn(a, b, 0.0, 0.2);
  const int32_t s2 = WallOn(b, a, 0.0, 0.2);
  ASSERT_TRUE(Load(s1));
  EXPECT_EQ(Walls(WallGeom().begJunctions), (std::vector<int32_t>{s1, s2}));
  EXPECT_EQ(Walls(WallGeom().endJunctions), std::vector<int32_t>{s1});

  const int32_t c = Node({0, 5}), d = Node({4, 5});
  const int32_t c1 = WallOn(c, d, 0.0, 0.2, 1.0);
  const int32_t c2 = WallOn(d, c, 0.0, 0.2, 1.0);
  ASSERT_TRUE(Load(c1));
  EXPECT_EQ(Walls(WallGeom().begJunctions), (std::vector<int32_t>{c1, c2}));
  EXPECT_EQ(Walls(WallGeom().endJunctions), (std::vector<int32_t>{c1, c2}));
}

TEST_F(WallNeighbours, WallsThatDoNotMeetAreLeftOut) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  const int32_t mid = Node({4, 0});
  const int32_t w = WallOn(Node({0, 0}), mid, 0.0, 0.2);
  struct Case {
    const char* what;
    void (*spoil)(Wall*, int16_t);
  };
  const Case cases[] = {
      {"above, touching", [](Wall* o, int16_t) { o->bottom = 3.0; }},
      {"below, touching", [](Wall* o, int16_t) { o->bottom = -3.0; }},
      {"another story", [](Wall* o, int16_t) { o->head.story = 1; }},
      {"deleted", [](Wall* o, int16_t) { o->head.state = -1; }},
      {"hidden layer", [](Wall* o, int16_t layer) { o->head.layer = layer; }},
      {"damaged node index", [](Wall* o, int16_t) { o->endNode = 7777; }},
  };
  for (const Case& c : cases) {
    const int32_t o = WallOn(mid, Node({4, 3}), 0.0, 0.2);
    c.spoil(Rec<Wall>(kWallType, o), hidden);
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(Walls(WallGeom().endJunctions), std::vector<int32_t>{w}) << c.what;
    Rec<Wall>(kWallType, o)->head.state = 0;  // out of the way of the next case
  }
  // Overlapping by more than the tolerance counts.
  const int32_t o = WallOn(mid, Node({4, 3}), 0.0, 0.2);
  Rec<Wall>(kWallType, o)->bottom = 2.9;
  ASSERT_TRUE(Load(w));
  EXPECT_EQ(Walls(WallGeom().endJunctions), (std::vector<int32_t>{w, o}));
}

TEST_F(WallNeighbours, SharedNodeSupersedesATLinkInTheWorkCopyOnly) {
  const int32_t mid = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), mid, 0.0, 0.2);
  const int32_t w2 = WallOn(mid, Node({4, 3}), 0.0, 0.2);
  Rec<Wall>(kWallType, w1)->conWall2 = w2;
  ASSERT_TRUE(Load(w1));
  EXPECT_EQ(WallGeom().work.conWall2, 0);
  EXPECT_EQ(Rec<Wall>(kWallType, w1)->conWall2, w2);
}

TEST_F(WallNeighbours, LoadingRefusesWhatIsNotToBeProcessed) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  Rec<Wall>(kWallType, w)->head.layer = hidden;
  struct Case {
    uint8_t target;
    bool loads;
  };
  for (const Case& c : {Case{kTargetWallOutline, true}, Case{kTargetExport, true}, Case{kTargetModelPrims, false}}) {
    gDrawTarget() = c.target;
    EXPECT_EQ(LoadWallWork(w, false, true, true), c.loads) << "hidden layer, target " << int(c.target);
    EXPECT_TRUE(LoadWallWork(w, false, false, true)) << "outside draw mode the layer does not matter";
  }
  gDrawTarget() = kTargetWallOutline;
  SetRecState(kWallType, w, -1);
  EXPECT_FALSE(LoadWallWork(w, false, true, true));
  EXPECT_TRUE(LoadWallWork(w, false, true, false));
  EXPECT_FALSE(LoadWallWork(0, false, true, false));
  EXPECT_FALSE(LoadWallWork(99, false, true, false));

  const int32_t dot = WallAt({1, 1}, {1, 1}, 0.0, 0.2);
  ASSERT_TRUE(LoadWallWork(dot, false, true, true));
  EXPECT_EQ(WallGeom().invLen, 0.0) << "a wall of no length";
}

// Within a pass the neighbours come from an index of the walls by node and T-link: every wall's
// junction lists, work copy, face gaps and outline are those the scan of every wall gives, on a
// plan with corners, crossings, curved walls sharing both nodes, walls resting on faces (also where
// a shared node supersedes the link), walls on other stories, hidden or deleted, and damaged node
// and link numbers.
TEST_F(WallNeighbours, APassFindsTheNeighboursTheScanFinds) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  // A 6 x 6 grid of nodes with walls between neighbours, some of them spoilt in turn.
  constexpr int kSide = 6;
  std::vector<int32_t> node;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) node.push_back(Node({4.0 * x, 3.0 * y}));
  }
  auto at = [&](int x, int y) { return node[static_cast<size_t>(y * kSide + x)]; };
  std::vector<int32_t> walls;
  int k = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x, ++k) {
      if (x + 1 < kSide) walls.push_back(WallOn(at(x, y), at(x + 1, y), 0.0, 0.2, k % 7 == 3 ? 0.4 : 0.0));
      if (y + 1 < kSide) walls.push_back(WallOn(at(x, y + 1), at(x, y), 0.05, 0.3));
    }
  }
  walls.push_back(WallOn(at(1, 1), at(2, 1), 0.0, 0.2, 0.8));  // curved twins sharing both nodes
  walls.push_back(WallOn(at(2, 1), at(1, 1), 0.0, 0.2, 0.8));
  // Walls resting on faces: a free one whose begin rests on a grid wall, and one that also shares a
  // node with the wall its link names.
  const int32_t t1 = WallOn(Node({6.0, 1.5}), Node({6.0, 0.2}), -0.1, 0.2);
  Rec<Wall>(kWallType, t1)->conWall2 = walls[2];
  const int32_t t2 = WallOn(at(3, 3), Node({14.0, 10.0}), 0.0, 0.2);
  Rec<Wall>(kWallType, t2)->conWall1 = walls[20];
  Rec<Wall>(kWallType, t2)->conWall2 = 99999;  // damaged
  Rec<Wall>(kWallType, walls[5])->head.story = 1;
  Rec<Wall>(kWallType, walls[6])->head.layer = hidden;
  Rec<Wall>(kWallType, walls[7])->head.state = -1;
  Rec<Wall>(kWallType, walls[8])->endNode = 7777;
  Rec<Wall>(kWallType, walls[9])->bottom = 3.0;  // above its neighbours, touching
  const int32_t count = GetElemCount(kWallType, nullptr, false);

  struct Seen {
    std::vector<int32_t> beg, end;
    int32_t conWall1 = 0, conWall2 = 0;
    std::vector<double> gapA, gapB;
    std::vector<Coord> outline;
  };
  auto see = [&](int32_t w) {
    Seen s;
    if (Resolve(w)) {
      const WallGeomWork& g = WallGeom();
      s.beg = Walls(g.begJunctions);
      s.end = Walls(g.endJunctions);
      s.conWall1 = g.work.conWall1;
      s.conWall2 = g.work.conWall2;
      s.gapA = g.gapAList;
      s.gapB = g.gapBList;
    }
    FreeWallJunctions();
    s.outline = Outline(w);
    return s;
  };
  std::vector<Seen> scanned;
  for (int32_t w = 1; w <= count; ++w) scanned.push_back(see(w));
  {
    WallNeighbourPass pass;
    WallNeighbourPass nested;
    for (int32_t w = 1; w <= count; ++w) {
      const Seen s = see(w);
      const Seen& t = scanned[static_cast<size_t>(w - 1)];
      EXPECT_EQ(s.beg, t.beg) << "wall " << w;
      EXPECT_EQ(s.end, t.end) << "wall " << w;
      EXPECT_EQ(s.conWall1, t.conWall1) << "wall " << w;
      EXPECT_EQ(s.conWall2, t.conWall2) << "wall " << w;
      EXPECT_EQ(s.gapA, t.gapA) << "wall " << w;
      EXPECT_EQ(s.gapB, t.gapB) << "wall " << w;
      for (size_t c = 1; c < s.outline.size(); ++c) {
        EXPECT_EQ(s.outline[c].x, t.outline[c].x) << "wall " << w << " corner " << c;
        EXPECT_EQ(s.outline[c].y, t.outline[c].y) << "wall " << w << " corner " << c;
      }
    }
  }
  // The corner walls of the grid hold more than themselves; the wall a T-linked wall rests on
  // opens a gap in its face.
  EXPECT_GT(scanned[0].beg.size() + scanned[0].end.size(), 2u);
  const Seen& rest = scanned[static_cast<size_t>(walls[2] - 1)];
  EXPECT_FALSE(rest.gapA.empty() && rest.gapB.empty());
}

}  // namespace

}  // namespace wall_neighbours_test
