// The walls joined to a changed wall are handed to the element change log with it: walls resting
// on it whatever their height, walls sharing one of its nodes when they overlap it vertically.
#include <algorithm>
#include <vector>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "database/change_notify.h"
#include "shell/editor_hooks.h"
#include "walls/wall_fixture.h"
#include "walls/wall_joined_changes.h"

namespace wall_joined_changes_test {

namespace {

// What reaches the change log's hooks, recorded in place of the log.
struct ChangeNote {
  int32_t ind;
  int16_t type;
  // -1 marks a note from the core hook, which is handed no stamp; notes from the editor hook keep
  // the stamp they came with.
  int64_t stamp;
};
// Shared by both hooks below: their lambdas capture nothing, so they can reach the list only
// because it is global. SetUp and TearDown clear it so that no note carries over into another
// test.
std::vector<ChangeNote> gNotes;

class JoinedWallChanges : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    savedEditor_ = GetEditorHooks();
    // Starts from a copy of the hooks in place, so only the one replaced here changes and the rest
    // keep working.
    EditorHooks e = savedEditor_;
    e.noteElemChange = [](int32_t ind, int16_t type, int16_t, int16_t, int64_t stamp) {
      gNotes.push_back(ChangeNote{ind, type, stamp});
    };
    SetEditorHooks(e);
    savedCore_ = GetCoreHooks();
    CoreHooks c = savedCore_;
    c.elemChanged = [](int32_t ind, int16_t type) { gNotes.push_back(ChangeNote{ind, type, -1}); };
    SetCoreHooks(c);
    gNotes.clear();
  }
  void TearDown() override {
    // The saved hooks go back before the base class takes the database down, so nothing it does
    // there is recorded.
    SetEditorHooks(savedEditor_);
    SetCoreHooks(savedCore_);
    gNotes.clear();
    WallFixture::TearDown();
  }
  // The recorded indices in order of arrival, repeats included. It also checks that each note is
  // about a wall, and it leaves the list as it is, so a test clears gNotes itself between two
  // calls.
  static std::vector<int32_t> Logged() {
    std::vector<int32_t> v;
    for (const ChangeNote& n : gNotes) {
      EXPECT_EQ(n.type, kWallType);
      v.push_back(n.ind);
    }
    return v;
  }

 private:
  EditorHooks savedEditor_{};
  CoreHooks savedCore_{};
};

TEST_F(JoinedWallChanges, RestingAndNodeSharingWallsAreLoggedOthersNot) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  const int32_t b = Node({0, 0}), e = Node({6, 0});
  const int32_t wall = WallOn(b, e, 0.0, 0.2);
  struct Case {
    const char* what;
    bool logged;
    // Gets the wall and the layer as arguments because a plain function pointer cannot carry
    // captures.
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
    // A case that sets begNode to 0 asks for a free begin: it gets a new node at (3, 0), so that
    // only conWall1 or conWall2 can join it to the changed wall.
    if (rec->begNode == 0) rec->begNode = Node({3, 0});
    gNotes.clear();
    LogJoinedWallChanges(wall, 1234);
    EXPECT_EQ(Logged(), c.logged ? std::vector<int32_t>{o} : std::vector<int32_t>{}) << c.what;
    if (c.logged) {
      EXPECT_EQ(gNotes[0].stamp, 1234) << c.what;
    }
    // Every pass adds another wall at node e. Left live, one logged in an earlier case would be
    // logged again and break the comparison with a single index.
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
  // Compared unsorted, so the walls must also arrive in the order they were made, each of them
  // once.
  EXPECT_EQ(Logged(), (std::vector<int32_t>{fromBeg, toBeg, fromEnd, toEnd}));
  EXPECT_EQ(gNotes[0].stamp, 0) << "a zero stamp is handed on: the log takes its clock";
  gNotes.clear();
  // Neither index belongs to a wall made here, so nothing may be logged.
  LogJoinedWallChanges(wall + 100, 0);
  LogJoinedWallChanges(0, 0);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(JoinedWallChanges, TheChangeNotificationLogsTheJoinedWallsAndLeavesLoadedElevationsAlone) {
  const int32_t n = Node({4, 0});
  const int32_t w1 = WallOn(Node({0, 0}), n, 0.0, 0.2);
  const int32_t w2 = WallOn(n, Node({4, 3}), 0.0, 0.2);
  // Lifts w1 to 1..4 while w2 stays at 0..3: they still overlap, and w1's elevations differ from
  // the two values set below.
  Rec<Wall>(kWallType, w1)->bottom = 1.0;
  // Values that neither wall has, so loading either wall's elevations into the shared work state
  // would show.
  WallGeom().botElev = -5.0;
  WallGeom().topElev = 50.0;
  NotifyElemChange(kWallType, w1, true);
  std::vector<int32_t> logged = Logged();
  // Sorted because the order of the changed wall and its neighbour does not matter here; the exact
  // comparison still fails if one is logged twice.
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<int32_t>{w1, w2}));
  EXPECT_EQ(WallGeom().botElev, -5.0);
  EXPECT_EQ(WallGeom().topElev, 50.0);
}

}  // namespace

}  // namespace wall_joined_changes_test
