// Connection lists of Wall2s: links made on both sides for end-to-end joints and for ends on a body,
// taken back on both sides by unlinking and by a move, the vertical-range and story rules, and the
// list blocks themselves (damaged entries included).
#include <cmath>
#include <string>

#include "database/record_heap.h"
#include "database/record_store.h"
#include "wall2_fixture.h"

namespace wall2_links_test {

namespace {

class Wall2Links : public Wall2Fixture {};

// Two 4 m bands meeting at one point, by which ends; each case says what each side's join list holds.
TEST_F(Wall2Links, EndToEndJointsAreKeptOnBothSides) {
  struct Case {
    const char* what;
    Coord aBeg, aEnd, bBeg, bEnd;
    int aList, bList;
    int aSign, bSign;  // entry signs: +other's index for its begin, - for its end
  };
  const Case cases[] = {
      {"begin on begin", {0, 0}, {4, 0}, {0, 0}, {0, 4}, kBegJoins, kBegJoins, +1, +1},
      {"begin on end", {0, 0}, {4, 0}, {0, 4}, {0, 0}, kBegJoins, kEndJoins, -1, +1},
      {"end on begin", {0, 0}, {4, 0}, {4, 0}, {4, 4}, kEndJoins, kBegJoins, +1, -1},
      {"end on end", {0, 0}, {4, 0}, {4, 4}, {4, 0}, kEndJoins, kEndJoins, -1, -1},
  };
  for (const Case& c : cases) {
    const int32_t b = Band({c.bBeg, c.bEnd});
    const int32_t a = LinkedBand({c.aBeg, c.aEnd});
    EXPECT_EQ(Lists(a), (L{{c.aList, {c.aSign * b}}})) << c.what;
    EXPECT_EQ(Lists(b), (L{{c.bList, {c.bSign * a}}})) << c.what;
    // Unlinking either leaves both without lists, and the blocks are gone.
    const int32_t blockA = W2(a)->conn[c.aList], blockB = W2(b)->conn[c.bList];
    UnlinkWall2(b);
    EXPECT_EQ(Lists(a), L{}) << c.what;
    EXPECT_EQ(Lists(b), L{}) << c.what;
    EXPECT_EQ(GetMemoBlockAddr(blockA), nullptr) << c.what;
    EXPECT_EQ(GetMemoBlockAddr(blockB), nullptr) << c.what;
    SetRecState(kWall2Type, a, -1);
    SetRecState(kWall2Type, b, -1);
  }
}

// An end on the middle of another's reference line or arc, found from either side of the pair.
TEST_F(Wall2Links, EndsOnABodyAreKeptOnBothSides) {
  struct Case {
    const char* what;
    BandDef body;
    Coord armBeg, armEnd;
    bool bodyFirst;  // the body is stored before the arm (the arm's search finds it) or after
    int armList, bodyList;
  };
  const BandDef straight{{0, 0}, {6, 0}};
  BandDef curved{{0, 0}, {4, 0}};
  curved.arc = kPi / 2;  // a quarter circle counter-clockwise about (2, 2): its middle is (2, 2 - 2 sqrt 2)
  const Coord mid{2.0, 2.0 - 2.0 * std::sqrt(2.0)};
  const Case cases[] = {
      {"end on a line", straight, {3, 3}, {3, 0}, true, kEndOnBody, kEndsOnMe},
      {"begin on a line", straight, {3, 0}, {3, 3}, true, kBegOnBody, kBegsOnMe},
      {"end on a line, body searched", straight, {3, 3}, {3, 0}, false, kEndOnBody, kEndsOnMe},
      {"begin on a line, body searched", straight, {3, 0}, {3, 3}, false, kBegOnBody, kBegsOnMe},
      {"end on an arc", curved, {2, -3}, mid, true, kEndOnBody, kEndsOnMe},
      {"begin on an arc, body searched", curved, mid, {2, -3}, false, kBegOnBody, kBegsOnMe},
  };
  for (const Case& c : cases) {
    int32_t body = 0, arm = 0;
    if (c.bodyFirst) {
      body = Band(c.body);
      arm = LinkedBand({c.armBeg, c.armEnd});
    } else {
      arm = Band({c.armBeg, c.armEnd});
      body = LinkedBand(c.body);
    }
    EXPECT_EQ(Lists(arm), (L{{c.armList, {body}}})) << c.what;
    EXPECT_EQ(Lists(body), (L{{c.bodyList, {arm}}})) << c.what;
    SetRecState(kWall2Type, arm, -1);
    SetRecState(kWall2Type, body, -1);
  }
}

TEST_F(Wall2Links, AMoveAwayClearsBothSidesAndAMoveBackLinksAgain) {
  const int32_t body = Band({{0, 0}, {6, 0}});
  const int32_t arm = LinkedBand({{3, 3}, {3, 0}});
  ASSERT_EQ(Lists(body), (L{{kEndsOnMe, {arm}}}));
  // The arm no longer reaches the body.
  W2(arm)->endC = {3, 1};
  UpdWall2Extent(W2(arm));
  UpdWall2Links(arm, 1, 0);
  EXPECT_EQ(Lists(arm), L{});
  EXPECT_EQ(Lists(body), L{});
  // Back onto the body, and a second arm from below: the body keeps both.
  W2(arm)->endC = {3, 0};
  UpdWall2Extent(W2(arm));
  UpdWall2Links(arm, 1, 0);
  const int32_t below = LinkedBand({{4, -3}, {4, 0}});
  EXPECT_EQ(Lists(body), (L{{kEndsOnMe, {arm, below}}}));
  // Searching the body again rebuilds the same links, nothing doubled.
  UpdWall2Links(body, 1, 0);
  EXPECT_EQ(Lists(body), (L{{kEndsOnMe, {arm, below}}}));
  EXPECT_EQ(Lists(arm), (L{{kEndOnBody, {body}}}));
  EXPECT_EQ(Lists(below), (L{{kEndOnBody, {body}}}));
}

// Only one link per pair, the first rule that holds: a shared end point wins over an end on the body.
TEST_F(Wall2Links, APairGetsOneLink) {
  // A closed pair: both ends of b coincide with ends of a.
  const int32_t b = Band({{4, 0}, {0, 0}, 0.2, 0.0, 1.0});
  const int32_t a = LinkedBand({{0, 0}, {4, 0}});
  EXPECT_EQ(Lists(a), (L{{kBegJoins, {-b}}}));
  EXPECT_EQ(Lists(b), (L{{kEndJoins, {a}}}));
}

TEST_F(Wall2Links, VerticalRangesMustOverlap) {
  struct Case {
    const char* what;
    int16_t story;
    double bottom, height;
    bool linked;
  };
  const Case cases[] = {
      {"same story", 0, 0.0, 3.0, true},
      {"story above, touching only", 1, 0.0, 3.0, false},
      {"story above, reaching down", 1, -0.5, 3.0, true},
      {"below the other's bottom", 0, -3.0, 3.0, false},
      {"overlapping from below", 0, -2.0, 3.0, true},
  };
  for (const Case& c : cases) {
    BandDef d{{4, 0}, {4, 4}};
    d.story = c.story;
    d.bottom = c.bottom;
    d.height = c.height;
    const int32_t b = Band(d);
    const int32_t a = LinkedBand({{0, 0}, {4, 0}});
    EXPECT_EQ(!Lists(a).empty(), c.linked) << c.what;
    EXPECT_EQ(!Lists(b).empty(), c.linked) << c.what;
    SetRecState(kWall2Type, a, -1);
    SetRecState(kWall2Type, b, -1);
  }
}

TEST_F(Wall2Links, DeletedAndSkippedWall2sAreNotLinked) {
  const int32_t dead = Band({{4, 0}, {4, 4}});
  SetRecState(kWall2Type, dead, -1);
  const int32_t skipped = Band({{4, 0}, {8, 0}});
  const int32_t a = Band({{0, 0}, {4, 0}});
  UpdWall2Links(a, 1, skipped);
  EXPECT_EQ(Lists(a), L{});
  // Indexes outside the table change nothing.
  UpdWall2Links(a, 0, 0);
  UpdWall2Links(99, 1, 0);
  EXPECT_EQ(Lists(a), L{});
  UpdWall2Links(a, 1, 0);
  EXPECT_EQ(Lists(a), (L{{kEndJoins, {skipped}}}));
}

TEST_F(Wall2Links, ListBlocksGrowShrinkAndGo) {
  int32_t list = AddWall2Link(0, 5);
  ASSERT_GT(list, 0);
  list = AddWall2Link(list, -7);
  list = AddWall2Link(list, 9);
  EXPECT_EQ(GetWall2LinkList(list), (std::vector<int32_t>{5, -7, 9}));
  // The key matches either sign; the first match goes.
  EXPECT_TRUE(RemoveWall2Link(&list, 7));
  EXPECT_EQ(GetWall2LinkList(list), (std::vector<int32_t>{5, 9}));
  EXPECT_FALSE(RemoveWall2Link(&list, 6));
  EXPECT_TRUE(RemoveWall2Link(&list, -5));
  const int32_t block = list;
  EXPECT_TRUE(RemoveWall2Link(&list, 9));
  EXPECT_EQ(list, 0);
  EXPECT_EQ(GetMemoBlockAddr(block), nullptr);
  EXPECT_FALSE(RemoveWall2Link(&list, 9));
}

// Lists read from a plan may name Wall2s that do not exist or blocks of another kind.
TEST_F(Wall2Links, DamagedListsAreUnlinkedWithoutHarm) {
  const int32_t a = Band({{0, 0}, {4, 0}});
  const int32_t b = Band({{4, 0}, {4, 4}});
  W2(a)->conn[kEndJoins] = AddWall2Link(AddWall2Link(AddWall2Link(0, 999), -a), b);
  W2(a)->conn[kBegOnBody] = PolyBlock({{0, 0}, {1, 0}, {1, 1}});
  UnlinkWall2(a);
  EXPECT_EQ(Lists(a), L{});
  EXPECT_EQ(Lists(b), L{});
  // The record is stored with a sound checksum.
  EXPECT_TRUE(IsElemCheckSumOK(W2(a)));
}

TEST_F(Wall2Links, StoryVisibilityFollowsTheVerticalRange) {
  struct Case {
    const char* what;
    int16_t story;
    double bottom, height;
    bool on0, on1, on2;
  };
  const Case cases[] = {
      {"within its own story", 0, 0.0, 3.0, true, false, false},
      {"up into the next story", 0, 0.0, 4.0, true, true, false},
      {"down from the story above", 1, -1.0, 3.0, true, true, false},
      {"through the top story", 1, 0.0, 9.0, false, true, true},
      {"top story's own", 2, 0.0, 3.0, false, false, true},
  };
  for (const Case& c : cases) {
    BandDef d{{0, 0}, {4, 0}};
    d.story = c.story;
    d.bottom = c.bottom;
    d.height = c.height;
    const int32_t w = Band(d);
    EXPECT_EQ(IsWall2OnStory(w, 0), c.on0) << c.what;
    EXPECT_EQ(IsWall2OnStory(w, 1), c.on1) << c.what;
    EXPECT_EQ(IsWall2OnStory(w, 2), c.on2) << c.what;
  }
  EXPECT_FALSE(IsWall2OnStory(0, 0));
  EXPECT_FALSE(IsWall2OnStory(99, 0));
}

}  // namespace

}  // namespace wall2_links_test
