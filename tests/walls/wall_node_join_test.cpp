// Joining a wall with the walls around it: coinciding nodes merged, walls ending on its axis linked
// onto it, its own free ends linked onto the walls they lie on, and what is never joined.
#include <cmath>
#include <utility>
#include <vector>

#include "database/record_store.h"
#include "walls/wall_fixture.h"
#include "walls/wall_node_join.h"

namespace wall_node_join_test {

namespace {

class WallNodeJoin : public WallFixture {
 protected:
  // A node used by count wall ends.
  static int32_t UsedNode(Coord p, int16_t count = 1, int16_t story = 0) {
    const int32_t n = AddRecord(kNodeType, 1, 0, story);
    Rec<::Node>(kNodeType, n)->pos = p;
    Rec<::Node>(kNodeType, n)->useCount = count;
    return n;
  }
  // A wall with a node of its own at each end.
  static int32_t Wall(Coord b, Coord e, double arc = 0.0) {
    return WallOn(UsedNode(b), UsedNode(e), 0.0, 0.2, arc);
  }
  static ::Wall& W(int32_t ind) { return *Rec<::Wall>(kWallType, ind); }
  static ::Node& N(int32_t ind) { return *Rec<::Node>(kNodeType, ind); }
  // Takes a wall and its nodes out of the plan (free slots), out of the way of the next case.
  static void Drop(int32_t w) {
    N(W(w).begNode).head.state = 0;
    N(W(w).endNode).head.state = 0;
    W(w).head.state = 0;
  }
};

TEST_F(WallNodeJoin, AnEndAtAnotherWallsEndTakesOverItsNode) {
  const int32_t old = Wall({0, 0}, {4, 0});
  const int32_t fresh = Wall({4, 0.00005}, {4, 3});  // its begin within the tolerance of old's end
  const int32_t shared = W(old).endNode, dropped = W(fresh).begNode;
  JoinWallNodes(fresh, 1, false);
  EXPECT_EQ(W(fresh).begNode, shared);
  EXPECT_EQ(N(shared).useCount, 2);
  EXPECT_EQ(N(dropped).useCount, 0);
  EXPECT_EQ(W(fresh).conWall1, 0) << "a shared node is no T-link";
  EXPECT_EQ(W(old).conWall2, 0);
  for (const ElemHead* h : {&W(fresh).head, &N(shared).head, &N(dropped).head}) EXPECT_TRUE(IsElemCheckSumOK(h));
}

TEST_F(WallNodeJoin, AnEndAlreadySharedIsNotMergedAgain) {
  // fresh's end node is used by another wall too; a third node lies at the same place.
  const int32_t end = UsedNode({3, 3}, 2);
  const int32_t fresh = WallOn(UsedNode({0, 0}), end, 0.0, 0.2);
  WallOn(end, UsedNode({6, 3}), 0.0, 0.2);
  const int32_t other = Wall({3, 3}, {3, 6});
  const int32_t third = W(other).begNode;
  JoinWallNodes(fresh, 1, false);
  EXPECT_EQ(W(fresh).endNode, end);
  EXPECT_EQ(N(end).useCount, 2);
  EXPECT_EQ(N(third).useCount, 1);
  EXPECT_EQ(W(other).conWall1, 0) << "at the axis' end, not on it";
}

TEST_F(WallNodeJoin, WallsEndingOnTheAxisRestOnIt) {
  // The stem ends on the host's reference line; the host is made (or changed) afterwards and joined:
  // straight along x, straight diagonal, and a half circle whose chord runs along x.
  struct Case {
    const char* what;
    Coord hostBeg, hostEnd;
    double arc;
    Coord on;   // a point on the host's reference line
    Coord off;  // a point off it, inside the host's box
  };
  const Case cases[] = {
      {"along x", {0, 0}, {6, 0}, 0.0, {2, 0}, {2, 0.001}},
      {"diagonal", {0, 0}, {6, 6}, 0.0, {2, 2}, {2, 2.001}},
      {"half circle", {4, 0}, {0, 0}, kPi, {2, 2}, {2, 1}},
  };
  for (const Case& c : cases) {
    const int32_t onStem = Wall({c.on.x + 5, c.on.y - 3}, c.on);
    const int32_t offStem = Wall(c.off, {c.off.x - 5, c.off.y + 5});
    const int32_t host = Wall(c.hostBeg, c.hostEnd, c.arc);
    JoinWallNodes(host, 1, false);
    EXPECT_EQ(W(onStem).conWall2, host) << c.what;
    EXPECT_EQ(W(offStem).conWall1, 0) << c.what;
    EXPECT_TRUE(IsElemCheckSumOK(&W(onStem).head)) << c.what;
    EXPECT_EQ(W(host).conWall1 + W(host).conWall2, 0) << c.what;
    for (int32_t w : {onStem, offStem, host}) Drop(w);
  }
}

TEST_F(WallNodeJoin, OwnFreeEndsRestOnTheWallsTheyLieOn) {
  struct Case {
    const char* what;
    Coord hostBeg, hostEnd;
    double arc;
    Coord on;
  };
  const Case cases[] = {
      {"along y", {0, 0}, {0, 6}, 0.0, {0, 2}},
      {"diagonal", {0, 0}, {6, 6}, 0.0, {3, 3}},
      {"quarter circle", {2, 0}, {0, 2}, kPi / 2, {std::sqrt(2.0), std::sqrt(2.0)}},
  };
  for (const Case& c : cases) {
    const int32_t host = Wall(c.hostBeg, c.hostEnd, c.arc);
    const int32_t both = Wall(c.on, {c.on.x + 5, c.on.y - 7});
    const int32_t ends = Wall({c.on.x + 5, c.on.y - 7}, c.on);
    JoinWallNodes(both, 1, true);
    EXPECT_EQ(W(both).conWall1, 0) << c.what << ": own ends left alone";
    JoinWallNodes(both, 1, false);
    JoinWallNodes(ends, 1, false);
    EXPECT_EQ(W(both).conWall1, host) << c.what;
    EXPECT_EQ(W(both).conWall2, 0) << c.what;
    EXPECT_EQ(W(ends).conWall2, host) << c.what;
    EXPECT_TRUE(IsElemCheckSumOK(&W(ends).head)) << c.what;
    for (int32_t w : {host, both, ends}) Drop(w);
  }
}

TEST_F(WallNodeJoin, WallsAlongTheSameLineOrCircleAreNeverLinked) {
  // Collinear straight walls, and curved walls about the same centre, overlapping on their axes.
  const int32_t host = Wall({0, 0}, {6, 0});
  const int32_t inLine = Wall({3, 0}, {9, 0});
  const int32_t reversed = Wall({8, 0}, {2, 0});
  const int32_t arcHost = Wall({12, 20}, {8, 20}, kPi);  // centre (10, 20)
  const int32_t arcOn = Wall({10, 22}, {8, 20}, kPi / 2);  // the same centre, a shared end
  for (int32_t w : {host, inLine, reversed, arcHost, arcOn}) JoinWallNodes(w, 1, false);
  for (int32_t w : {host, inLine, reversed, arcHost, arcOn}) {
    EXPECT_EQ(W(w).conWall1, 0) << w;
    EXPECT_EQ(W(w).conWall2, 0) << w;
  }
}

TEST_F(WallNodeJoin, WhatIsNotJoined) {
  const int32_t host = Wall({0, 0}, {6, 0});
  struct Case {
    const char* what;
    void (*spoil)(::Wall* stem, ::Node* stemEnd);
    bool ownEndLinks;  // the stem's own end is still linked when the stem is joined
  };
  // Each stem ends on the host's axis at (3, 0).
  const Case cases[] = {
      {"above the host", [](::Wall* s, ::Node*) { s->bottom = 3.0; }, false},
      {"below the host", [](::Wall* s, ::Node*) { s->bottom = -3.0; }, false},
      {"another story", [](::Wall* s, ::Node* n) { s->head.story = 1, n->head.story = 1; }, false},
      {"deleted", [](::Wall* s, ::Node*) { s->head.state = -1; }, false},
      {"node kept out of the joining", [](::Wall*, ::Node* n) { n->useCount = 255; }, true},
  };
  for (const Case& c : cases) {
    const int32_t stem = Wall({3, 4}, {3, 0});
    c.spoil(&W(stem), &N(W(stem).endNode));
    JoinWallNodes(host, 1, false);
    EXPECT_EQ(W(stem).conWall2, 0) << c.what;
    JoinWallNodes(stem, 1, false);
    EXPECT_EQ(W(stem).conWall2, c.ownEndLinks ? host : 0) << c.what;
    Drop(stem);
  }
  // Walls before firstOther take no part; indexes out of range do nothing.
  const int32_t stem = Wall({3, 4}, {3, 0});
  JoinWallNodes(host, stem, false);
  EXPECT_EQ(W(stem).conWall2, host);
  W(stem).conWall2 = 0;
  const int32_t later = Wall({1, 4}, {1, 1});
  JoinWallNodes(stem, later, false);
  EXPECT_EQ(W(stem).conWall2, 0) << "the host lies before firstOther";
  const std::pair<int32_t, int32_t> bad[] = {{0, 1}, {stem, 0}, {later + 1, 1}, {stem, later + 1}, {-4, 1}};
  for (const auto& [w, first] : bad) {
    JoinWallNodes(w, first, false);
    EXPECT_EQ(W(stem).conWall2, 0) << w << " " << first;
  }
  // A node index outside the table.
  W(stem).endNode = 9999;
  JoinWallNodes(stem, 1, false);
  EXPECT_EQ(W(stem).conWall2, 0);
}

TEST_F(WallNodeJoin, AtMostAsManyWallsAsUseTheNodeAreLinked) {
  const int32_t node = UsedNode({3, 0}, 2);
  const int32_t s1 = WallOn(UsedNode({3, 4}), node, 0.0, 0.2);
  const int32_t s2 = WallOn(node, UsedNode({3, -4}), 0.0, 0.2);
  const int32_t host = Wall({0, 0}, {6, 0});
  JoinWallNodes(host, 1, false);
  EXPECT_EQ(W(s1).conWall2, host);
  EXPECT_EQ(W(s2).conWall1, host);
  W(s1).conWall2 = W(s2).conWall1 = 0;
  N(node).useCount = 1;
  JoinWallNodes(host, 1, false);
  EXPECT_EQ(W(s1).conWall2 + W(s2).conWall1, host) << "only the first";
}

}  // namespace

}  // namespace wall_node_join_test
