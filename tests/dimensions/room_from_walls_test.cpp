// Room polygons traced from the walls around a clicked point: a closed ring, a U closed across its
// opening, a curved wall's share of an arc, walls running on in line, clicks inside walls.
#include <algorithm>
#include <cmath>
#include <vector>

#include "attributes/attr_store.h"
#include "base/story_lookups.h"
#include "base/room_edge_ref.h"
#include "dimensions/room_fixture.h"
#include "dimensions/room_from_walls.h"
#include "platform/toolbox/misc.h"

namespace room_from_walls_test {

namespace {

class RoomFromWalls : public RoomFixture {
 protected:
  void TearDown() override {
    FreeRoomTrace();
    RoomFixture::TearDown();
  }

  struct Made {
    bool ok = false;
    std::vector<Coord> pts;  // the distinct vertices (the closing repeat left off)
    std::vector<PolyArc> arcs;
    std::vector<RoomDataEntry> data;
  };

  static Made Make(Coord click) {
    Made m;
    ElemPolyRef poly{};
    tb::Handle rmdt = nullptr;
    m.ok = MakeRoomPolyFromWalls(&click, &poly, &rmdt);
    if (!m.ok) return m;
    std::vector<int32_t> ends;
    std::vector<Coord> coords;
    EXPECT_TRUE(ReadPolyMemo(poly.poly, &coords, &ends, &m.arcs));
    EXPECT_EQ(ends, (std::vector<int32_t>{0, poly.pointCount}));
    EXPECT_EQ(static_cast<int32_t>(coords.size()), poly.pointCount + 1);
    EXPECT_EQ(poly.arcCount, static_cast<int32_t>(m.arcs.size()));
    m.pts.assign(coords.begin() + 1, coords.end() - 1);
    EXPECT_TRUE(PointAt(coords.back(), coords[1].x, coords[1].y)) << "the contour closes";
    m.data = Records<RoomDataEntry>(rmdt);
    EXPECT_EQ(m.data.size(), coords.size());
    KillHandle(&rmdt);
    return m;
  }

  // True when the polygon's vertices are the given points, in either order around, from any start.
  static ::testing::AssertionResult SameRing(const std::vector<Coord>& got, std::vector<Coord> want) {
    auto near = [](Coord a, Coord b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; };
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t s = 0; s < want.size() && got.size() == want.size(); ++s) {
        bool all = true;
        for (size_t i = 0; i < got.size() && all; ++i) all = near(got[i], want[(s + i) % want.size()]);
        if (all) return ::testing::AssertionSuccess();
      }
      std::reverse(want.begin(), want.end());
    }
    auto r = ::testing::AssertionFailure() << "vertices:";
    for (const Coord& p : got) r << " (" << p.x << ", " << p.y << ")";
    return r;
  }
};

TEST_F(RoomFromWalls, ClickInsideARingOfFourWallsGivesTheInnerFaceCorners) {
  const auto walls = WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  const Made m = Make({2, 1.5});
  ASSERT_TRUE(m.ok);
  EXPECT_TRUE(SameRing(m.pts, {{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}));
  EXPECT_TRUE(m.arcs.empty());
  // Every vertex names a corner of both walls that meet there.
  for (size_t i = 1; i < m.data.size(); ++i) {
    const RoomDataEntry& e = m.data[i];
    EXPECT_EQ(e.arrive.kind, kRoomRefCorner) << i;
    EXPECT_EQ(e.leave.kind, kRoomRefCorner) << i;
    EXPECT_NE(e.arrive.wall, e.leave.wall) << i;
    EXPECT_EQ(e.arrive.unId, Rec<Wall>(kWallType, e.arrive.wall)->head.unId);
    EXPECT_EQ(e.arrive.cornerFlag, e.arrive.part == 1 || e.arrive.part == 4 ? 1 : 0);
  }
  EXPECT_EQ(std::count(walls.begin(), walls.end(), m.data[1].arrive.wall), 1);
}

TEST_F(RoomFromWalls, ACrossingRightAtTheClickEndsTheWalkThereAtTheWallCorner) {
  // The click's foot on the bottom face lies 0.005 from the left wall's face, where the walk along
  // the bottom face (leftward) would turn: too short a stretch, so the walk stops there and runs to
  // the corner; the other way round it still finds the whole ring.
  WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  const Made m = Make({0.205, 0.2012});
  ASSERT_TRUE(m.ok);
  EXPECT_TRUE(SameRing(m.pts, {{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}));
}

TEST_F(RoomFromWalls, AStretchUpToOneCentimetreBeforeTheNextCrossingEndsTheWalk) {
  // The bottom wall's inner face runs at y = 0.2 between the side walls' faces at x = 0.2 and 3.8.
  // A walk starting on it at the click's foot takes the next crossing only when the stretch to it
  // is longer than 0.01; otherwise there is no next step and the stretch stays as it was.
  WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  ASSERT_TRUE(BuildWallEdges());
  struct Case {
    double gap;  // from the click's foot to the side wall's face the walk comes to
    bool next;
  };
  const Case cases[] = {{0.005, false}, {0.0099, false}, {0.0101, true}, {0.5, true}};
  for (const bool backward : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (backward ? "backward " : "forward ") << c.gap);
      // Which side wall a walk reaches depends on its direction: try the click beside each.
      bool tried = false;
      for (const double x : {0.2 + c.gap, 3.8 - c.gap}) {
        const Coord click{x, 0.201};  // nearer the bottom face than the side wall's
        RoomWalk cur{};
        ASSERT_TRUE(FindStartEdge(&cur, &click));
        const bool headsLeft = (cur.dir == 1) == (cur.end.x < cur.beg.x);
        if ((headsLeft != (x < 2.0)) != backward) continue;
        tried = true;
        const RoomWalk start = cur;
        RoomWalk next{};
        EXPECT_EQ(FollowRoomEdges(&cur, &next, backward), c.next);
        if (c.next) {
          EXPECT_NEAR(std::fabs(cur.t2 - cur.t1), c.gap, 1e-9) << "the stretch runs to the crossing";
        } else {
          EXPECT_EQ(cur.t1, start.t1);
          EXPECT_EQ(cur.t2, start.t2);
        }
      }
      EXPECT_TRUE(tried);
    }
  }
}

TEST_F(RoomFromWalls, ClickInAUOfThreeWallsClosesItAcrossTheOpening) {
  const int32_t corner1 = Node({0, 0}), corner2 = Node({4, 0});
  WallOn(corner1, corner2, 0.0, 0.2);
  const int32_t right = WallOn(corner2, Node({4, 3}), 0.0, 0.2);
  const int32_t left = WallOn(Node({0, 3}), corner1, 0.0, 0.2);
  for (int32_t w = 1; w <= 3; ++w) Outline(w);
  const Made m = Make({2, 1.5});
  ASSERT_TRUE(m.ok);
  // The two inner corners and the two free wall ends of the inner faces.
  EXPECT_TRUE(SameRing(m.pts, {{0.2, 0.2}, {3.8, 0.2}, {3.8, 3}, {0.2, 3}}));
  // The free ends are corners of their walls; across the opening each vertex has one empty half.
  int32_t freeEnds = 0;
  for (size_t i = 1; i + 1 < m.data.size(); ++i) {
    const RoomDataEntry& e = m.data[i];
    if (e.arrive.kind != kRoomRefNone && e.leave.kind != kRoomRefNone) continue;
    ++freeEnds;
    const RoomEdgeRef& ref = e.arrive.kind != kRoomRefNone ? e.arrive : e.leave;
    EXPECT_EQ(ref.kind, kRoomRefCorner);
    EXPECT_TRUE(ref.wall == left || ref.wall == right) << ref.wall;
  }
  EXPECT_EQ(freeEnds, 2);
}

TEST_F(RoomFromWalls, CurvedWallGivesAnArcOfItsShareOfTheFace) {
  // A straight wall along x and a half-circle wall back over it; their inner faces meet where
  // y = 0.2 crosses the circle of radius 1.8 about (2, 0).
  const int32_t a = Node({0, 0}), b = Node({4, 0});
  const int32_t straight = WallOn(a, b, 0.0, 0.2);
  const int32_t curved = WallOn(b, a, 0.0, 0.2, kPi);
  Outline(straight);
  Outline(curved);
  const Made m = Make({2, 1});
  ASSERT_TRUE(m.ok);
  const double dx = std::sqrt(1.8 * 1.8 - 0.2 * 0.2);
  ASSERT_EQ(m.pts.size(), 2u);
  EXPECT_TRUE(SameRing(m.pts, {{2 - dx, 0.2}, {2 + dx, 0.2}}));
  ASSERT_EQ(m.arcs.size(), 1u);
  EXPECT_NEAR(std::fabs(m.arcs[0].arcAng), kPi - 2 * std::asin(0.2 / 1.8), 1e-9);
  // The arc bulges upward, away from the straight side.
  Coord centre;
  const Coord p = m.pts[static_cast<size_t>(m.arcs[0].begInd - 1)];
  const Coord q = m.pts[static_cast<size_t>(m.arcs[0].begInd) % m.pts.size()];
  ASSERT_TRUE(CalcArcCenter(&p, &q, m.arcs[0].arcAng, &centre));
  EXPECT_NEAR(centre.x, 2.0, 1e-9);
  EXPECT_NEAR(centre.y, 0.0, 1e-9);
}

TEST_F(RoomFromWalls, WallsRunningOnInLineGiveAVertexOnTheStraightSide) {
  // Free walls 0.2 thick whose second faces (left of their direction) face the room
  // x 0.4 .. 3.6, y 0.2 .. 2.6; the bottom is two walls whose faces overlap from x 1 to 2.
  WallAt({0, 0}, {2, 0}, 0.0, 0.2);
  WallAt({1, 0}, {4, 0}, 0.0, 0.2);
  WallAt({3.8, -0.5}, {3.8, 3.5}, 0.0, 0.2);
  WallAt({4, 2.8}, {-0.5, 2.8}, 0.0, 0.2);
  WallAt({0.2, 3.2}, {0.2, -0.5}, 0.0, 0.2);
  for (int32_t w = 1; w <= 5; ++w) Outline(w);
  const Made m = Make({2, 1.5});
  ASSERT_TRUE(m.ok);
  ASSERT_EQ(m.pts.size(), 5u);
  // The walk comes down the right wall's face and runs left along the second wall's face; where
  // that face ends (x = 1) it passes onto the first wall's face, which reaches on beyond: a vertex
  // on the straight bottom side. The first wall's face ending at x = 2, inside the second's, is
  // not taken there (it would lead straight back).
  EXPECT_TRUE(SameRing(m.pts, {{0.4, 0.2}, {1, 0.2}, {3.6, 0.2}, {3.6, 2.6}, {0.4, 2.6}}));
  // Where two faces cross, neither reference is kept.
  for (size_t i = 1; i < m.data.size(); ++i) {
    if (!PointAt(m.pts[(i - 1) % m.pts.size()], 3.6, 2.6)) continue;
    EXPECT_EQ(m.data[i].arrive.kind, kRoomRefNone);
    EXPECT_EQ(m.data[i].leave.kind, kRoomRefNone);
  }
}

TEST_F(RoomFromWalls, ClickInsideAWallDoesNotStartOnItsFaces) {
  const auto walls = WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  ASSERT_TRUE(BuildWallEdges());
  RoomWalk start;
  const Coord inWall{2, 0.1}, aboveWall{2, 0.5};
  ASSERT_TRUE(FindStartEdge(&start, &inWall));
  EXPECT_NE(start.wall, walls[0]);
  ASSERT_TRUE(FindStartEdge(&start, &aboveWall));
  EXPECT_EQ(start.wall, walls[0]) << "just above it the bottom wall's face is the nearest";
  EXPECT_EQ(start.side, 2);
}

TEST_F(RoomFromWalls, NothingToEncloseGivesNoRoom) {
  struct Case {
    const char* what;
    Coord click;
  } cases[] = {{"a single wall", {1, 1}}, {"inside the wall", {1, 0.1}}, {"beside its end", {5, 1}}};
  Outline(WallAt({0, 0}, {2, 0}, 0.0, 0.2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::ResetSysBeepCount();
    EXPECT_FALSE(Make(c.click).ok);
  }
  // One wall's face alone makes a side and its closing side: too few for a room, with a beep.
  tb::ResetSysBeepCount();
  EXPECT_FALSE(Make({1, 1}).ok);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

TEST_F(RoomFromWalls, WallsOfOtherStoriesAndHiddenLayersAreNotFollowed) {
  const auto walls = WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  Rec<Wall>(kWallType, walls[2])->head.story = static_cast<int16_t>(GetCurStory() + 1);
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", 1, nullptr, 0, &hidden), 0);
  Rec<Wall>(kWallType, walls[3])->head.layer = hidden;
  const Made m = Make({2, 1.5});
  ASSERT_TRUE(m.ok);
  // Only the bottom and the right wall are followed: their inner faces, run out to the wall ends,
  // and the closing side between those ends.
  EXPECT_TRUE(SameRing(m.pts, {{0, 0.2}, {3.8, 0.2}, {3.8, 3}}));
}

}  // namespace

}  // namespace room_from_walls_test
