// The walls joined to a changed wall are entered into the add-on change log with it: walls resting
// on it whatever their height, walls sharing one of its nodes when they overlap it vertically.
#include <algorithm>
#include <vector>

#include "addons/elem_change_log.h"
#include "attributes/attr_store.h"
#include "database/change_notify.h"
#include "walls/wall_fixture.h"
#include "walls/wall_joined_changes.h"

namespace wall_joined_changes_test {

namespace {

class JoinedWallChanges : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    ClearElemChangeNotes();
  }
  void TearDown() override {
    ClearElemChangeNotes();
    WallFixture::TearDown();
  }
  static std::vector<int32_t> Logged() {
    std::vector<int32_t> v;
    for (const ElemChangeNote& n : GetElemChangeNotes()) {
      EXPECT_EQ(n.type, kWallType);
      v.push_back(n.ind);
    }
    return v;
  }
};

TEST_F(JoinedWallChanges, RestingAndNodeSharingWallsAreLoggedOthersNot) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  const int32_t b = Node({0, 0}), e = Node({6, 0});
  const int32_t wall = WallOn(b, e, 0.0, 0.2);
  struct Case {
    const char* what;
    bool logged;
    void (*make)(Wall*, int32_t wall, int16_t hiddenLayer);
  };
  // Each case is a wall from the changed wall's end node (or a free one) up to (6, 3).
  const Case cases[] = {
      {"shares the end node", true, [](Wall*, int32_t, int16_t) {}},
      {"shares the node, overlapping by a little", true, [](Wall* o, int32_t, int16_t) { o->bottom = 2.9; }},
      {"shares the node, only touching from above", false, [](Wall* o, int32_t, int16_t) { o->bottom = 3.0; }},
      {"rests on it with its begin, far above", true,
       [](Wall* o, int32_t w, int16_t) { o->begNode = 0, o->conWall1 = w, o->bottom = 10.0; }},
      {"rests on it with its end, far below", true,
       [](Wall* o, int32_t w, int16_t) { o->begNode = 0, o->conWall2 = w, o->bottom = -10.0; }},
      {"on another story", false, [](Wall* o, int32_t, int16_t) { o->head.story = 1; }},
      {"on a hidden layer", false, [](Wall* o, int32_t, int16_t layer) { o->head.layer = layer; }},
      {"deleted", false, [](Wall* o, int32_t, int16_t) { o->head.state = -1; }},
      {"resting on another wall", false, [](Wall* o, int32_t w, int16_t) { o->begNode = 0, o->conWall1 = w + 100; }},
  };
  for (const Case& c : cases) {
    const int32_t o = WallOn(e, Node({6, 3}), 0.0, 0.2);
    Wall* rec = Rec<Wall>(kWallType, o);
    c.make(rec, wall, hidden);
    if (rec->begNode == 0) rec->begNode = Node({3, 0});
    ClearElemChangeNotes();
    LogJoinedWallChanges(wall, 1234);
    EXPECT_EQ(Logged(), c.logged ? std::vector<int32_t>{o} : std::vector<int32_t>{}) << c.what;
    if (c.logged) {
      EXPECT_EQ(GetElemChangeNotes()[0].stamp, 1234u) << c.what;
    }
    Rec<Wall>(kWallType, o)->head.state = 0;  // out of the way of the next case
  }
}

TEST_F(JoinedWallChanges, AnyOfTheFourNodePairingsJoinsAndTheWallItselfIsNotLogged) {
  const int32_t b = Node({0, 0}), e = Node({6, 0});
  const int32_t wall = WallOn(b, e, 0.0, 0.2);
  const int32_t fromBeg = WallOn(b, Node({0, 3}), 0.0, 0.2);
  const int32_t toBeg = WallOn(Node({-3, 0}), b, 0.0, 0.2);
  const int32_t fromEnd = WallOn(e, Node({9, 0}), 0.0, 0.2);
  const int32_t toEnd = WallOn(Node({6, -3}), e, 0.0, 0.2);
  WallAt({0, 5}, {6, 5}, 0.0, 0.2);  // stands apart
  LogJoinedWallChanges(wall, 0);
  EXPECT_EQ(Logged(), (std::vector<int32_t>{fromBeg, toBeg, fromEnd, toEnd}));
  EXPECT_GT(GetElemChangeNotes()[0].stamp, 0u) << "a zero stamp takes the clock";
  ClearElemChangeNotes();
  LogJoinedWallChanges(wall + 100, 0);
  LogJoinedWallChanges(0, 0);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(JoinedWallChanges, TheChangeNotificationLogsTheJoinedWallsAndLeavesLoadedElevationsAlone) {
  const int32_t n = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), n, 0.0, 0.2);
  const int32_t w2 = WallOn(n, Node({4, 3}), 0.0, 0.2);
  Rec<Wall>(kWallType, w1)->bottom = 1.0;
  WallGeom().botElev = -5.0;
  WallGeom().topElev = 50.0;
  NotifyElemChange(kWallType, w1, true);
  std::vector<int32_t> logged = Logged();
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<int32_t>{w1, w2}));
  EXPECT_EQ(WallGeom().botElev, -5.0);
  EXPECT_EQ(WallGeom().topElev, 50.0);
}

}  // namespace

}  // namespace wall_joined_changes_test
