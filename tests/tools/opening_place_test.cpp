// Placing windows and doors in walls: the candidate walls of a click, the opening made from the
// library defaults in the right wall at the right position, the refusals (beyond the wall's ends, no room),
// the hand-over between walls as the mouse moves round a corner, the flip along one wall, and the
// window dimension records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "settings/lib_default_recs.h"
#include "shell/editor_hooks.h"
#include "support/database_fixture.h"
#include "tools/cursor_track.h"
#include "tools/input_steps.h"
#include "tools/opening_place.h"
#include "walls/opening_cands.h"

namespace opening_place_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kCasementPart = 2;

class OpeningPlaceTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitLibDefaultRecs();
    SetOnePointKind(0);
    SetUnIdCounter(100);
    OpeningSettings win{};
    win.width = 1.0;
    win.height = 1.5;
    win.sill = 0.9;
    win.insetDepth = 0.1;
    win.layer = 1;
    const int32_t part = kCasementPart;
    SetLibDefault(kWindKind, nullptr, &part, &win);
    // The window tool's part is "Casement 2" of the loaded list.
    EditorHooks hooks = GetEditorHooks();
    hooks.libPartTitle = [](int32_t libInd, char* out) {
      std::strcpy(out, libInd == kCasementPart ? "Casement 2" : "");
      return libInd == kCasementPart;
    };
    SetEditorHooks(hooks);
  }
  void TearDown() override {
    EndOpeningPlacement(true);
    SetOnePointKind(0);
    DisposeLibDefaultRecs();
    ResetEditorHooks();
    DatabaseFixture::TearDown();
  }

  template <typename T>
  static T* Rec(ElemTypeCode type, int32_t ind) {
    return reinterpret_cast<T*>(GetElemRec(type, ind));
  }
  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    Rec<::Node>(kNodeType, n)->pos = p;
    return n;
  }
  // A live wall 3 high and 0.3 thick on the left of its reference line.
  static int32_t WallOn(int32_t b, int32_t e, double arc = 0.0) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->begNode = b;
    wall->endNode = e;
    wall->thick = 0.3;
    wall->height = 3.0;
    wall->arcAngle = arc;
    UpdWallDir(wall);
    return w;
  }
  static int32_t WallAt(Coord b, Coord e, double arc = 0.0) { return WallOn(Node(b), Node(e), arc); }
  static Wind* Win(int32_t ind) { return Rec<Wind>(kWindType, ind); }

  // The windows of a wall's chain, following its links (at most 20).
  static std::vector<int32_t> Chain(int32_t wall) {
    std::vector<int32_t> out;
    int32_t at = Rec<Wall>(kWallType, wall)->firstWind;
    int32_t prev = -wall;
    while (at > 0 && out.size() < 20) {
      EXPECT_EQ(Win(at)->ownerLink, prev) << "previous link of window " << at;
      out.push_back(at);
      prev = at;
      at = Win(at)->nextLink;
    }
    return out;
  }

  static int32_t Place(int32_t wall, Coord click, int16_t mode) {
    OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, click, mode);
    if (!AddOpeningCandidate(wall, 0, p)) return -1;
    return PlaceNewOpening(p);
  }
};

TEST_F(OpeningPlaceTest, OpeningGoesIntoTheClickedWallFromItsDefaults) {
  SetLibDefaultLayer(kWindKind, 1);
  const int32_t other = WallAt({0.0, 5.0}, {5.0, 5.0});
  const int32_t wall = WallAt({1.0, 1.0}, {6.0, 1.0});
  struct Case {
    Coord click;
    int16_t mode;
    double pos;
  };
  const Case cases[] = {
      {{3.0, 1.1}, kPlaceAtCentre, 2.0},  // centre at the click
      {{3.0, 1.1}, kPlaceAtEdge, 2.5},    // edge at the click, extending towards the wall's end
      {{5.5, 1.2}, kPlaceAtEdge, 4.0},    // no room towards the end: the other side of the click
  };
  std::vector<int32_t> made;
  for (const Case& c : cases) {
    const int32_t op = Place(wall, c.click, c.mode);
    ASSERT_GT(op, 0) << c.pos;
    EndOpeningPlacement(true);
    made.push_back(op);
    EXPECT_NEAR(Win(op)->pos, c.pos, 1e-9);
    EXPECT_EQ(Win(op)->width, 1.0);
    EXPECT_EQ(Win(op)->sillHeight, 0.9);
    EXPECT_EQ(Win(op)->revealDepth, 0.1);
    EXPECT_EQ(Win(op)->kind, kWindKind);
    EXPECT_GT(Win(op)->head.state, 0);
    EXPECT_NE(Win(op)->head.unId, 0);
    EXPECT_EQ(GetOpeningWall(op, kWindKind), wall);
  }
  EXPECT_EQ(Chain(wall), made);
  EXPECT_TRUE(Chain(other).empty());
  EXPECT_NE(Win(made[0])->head.unId, Win(made[1])->head.unId);
}

TEST_F(OpeningPlaceTest, RefusedPlacementsLeaveTheWallAsItWas) {
  const int32_t wall = WallAt({0.0, 0.0}, {5.0, 0.0});
  struct Case {
    const char* what;
    Coord click;
    int16_t mode;
    double width, sill;
  };
  const Case cases[] = {
      {"beyond the end", {5.2, 0.1}, kPlaceAtEdge, 1.0, 0.9},
      {"before the begin", {-0.1, 0.1}, kPlaceAtEdge, 1.0, 0.9},
      {"longer than the wall", {2.5, 0.1}, kPlaceAtCentre, 5.5, 0.9},
      {"centred too near the begin", {0.2, 0.1}, kPlaceAtCentre, 1.0, 0.9},
      {"higher than the wall", {2.5, 0.1}, kPlaceAtCentre, 1.0, 1.6},
  };
  for (const Case& c : cases) {
    OpeningSettings def{};
    GetLibDefault(kWindKind, nullptr, nullptr, &def);
    def.width = c.width;
    def.sill = c.sill;
    SetLibDefault(kWindKind, nullptr, nullptr, &def);
    const int32_t count = GetElemCount(kWindType, nullptr, false);
    OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, c.click, c.mode);
    EXPECT_TRUE(AddOpeningCandidate(wall, 0, p)) << c.what;
    EXPECT_EQ(PlaceNewOpening(p), 0) << c.what;
    EXPECT_EQ(p->opening, 0) << c.what;
    EndOpeningPlacement(false);
    EXPECT_TRUE(Chain(wall).empty()) << c.what;
    // No live window is left behind.
    for (int32_t i = 1; i <= GetElemCount(kWindType, nullptr, false); ++i) {
      EXPECT_LE(Win(i)->head.state, 0) << c.what << " window " << i << " of " << count;
    }
  }
}

TEST_F(OpeningPlaceTest, FitsAndLengthsAtTheirLimits) {
  const int32_t straight = WallAt({0.0, 0.0}, {5.0, 0.0});
  const int32_t curved = WallAt({0.0, 10.0}, {4.0, 10.0}, kPi);  // a half circle of radius 2
  EXPECT_NEAR(WallRefLength(straight), 5.0, 1e-12);
  EXPECT_NEAR(WallRefLength(curved), 2.0 * kPi, 1e-9);
  struct Case {
    double centre, width, sill, height;
    bool fits;
  };
  const Case cases[] = {
      {0.2, 1.0, 0.9, 1.5, false},     // centred: it would start before the wall
      {0.7, 1.0, 0.9, 1.5, true},
      {-0.3, 1.0, 0.9, 1.5, false},
      {4.5, 1.0, 0.9, 1.5, true},      // ends exactly at the wall's end
      {4.5002, 1.0, 0.9, 1.5, false},
      {2.0, 1.0, 1.0, 2.00005, true},  // sill plus height above the wall by less than 0.0001
      {2.0, 1.0, 1.0, 2.0002, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpeningFits(straight, c.centre, c.width, c.sill, c.height), c.fits) << c.centre << " " << c.height;
  }
  EXPECT_FALSE(OpeningFits(0, 1.0, 0.5, 0.0, 1.0));
}

TEST_F(OpeningPlaceTest, CurvedWallCandidateMeasuresAlongTheArc) {
  // Counter-clockwise half circle from (0, 10) to (4, 10) about (2, 10): it bulges downwards.
  const int32_t wall = WallAt({0.0, 10.0}, {4.0, 10.0}, kPi);
  OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, {2.0, 8.1}, kPlaceAtCentre);
  // Above the lowest point of the arc, inside the body: the foot is that lowest point.
  ASSERT_TRUE(AddOpeningCandidate(wall, 0, p));
  EXPECT_NEAR(p->cands[0].clickPos, kPi, 1e-9);
  EXPECT_NEAR(p->cands[0].wallAng[0], std::atan2(1.9, 2.0), 1e-9);  // towards the end point
  EXPECT_NEAR(p->cands[0].wallAng[1], std::atan2(1.9, -2.0), 1e-9);  // towards the begin point
}

TEST_F(OpeningPlaceTest, AngleDistanceTakesTheShorterWayRound) {
  const Coord o{0.0, 0.0};
  struct Case {
    Coord to;
    double angle, dist;
  };
  const Case cases[] = {
      {{1.0, 0.0}, 0.0, 0.0},
      {{1.0, 1.0}, 0.0, kPi / 4.0},
      {{1.0, -0.001}, 0.0, 0.001},              // just below the axis: not nearly 2 pi away
      {{1.0, 0.001}, 2.0 * kPi - 0.001, 0.002},
      {{-1.0, 0.0}, kPi / 2.0, kPi / 2.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDistance(&o, &c.to, c.angle), c.dist, 1e-6) << c.to.x << "," << c.to.y;
}

TEST_F(OpeningPlaceTest, MouseRoundACornerHandsTheOpeningBetweenWalls) {
  const int32_t corner = Node({0.0, 0.0});
  const int32_t along = WallOn(corner, Node({5.0, 0.0}));
  const int32_t up = WallOn(corner, Node({0.0, 5.0}), 0.0);
  Rec<Wall>(kWallType, up)->offset = -0.3;  // its body on the right: inside the corner too
  // One window already in each wall: the placed one must come and go without disturbing them.
  const int32_t first = Place(along, {3.5, 0.1}, kPlaceAtCentre);
  EndOpeningPlacement(true);
  const int32_t second = Place(up, {0.1, 3.5}, kPlaceAtCentre);
  EndOpeningPlacement(true);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);

  const Coord click{0.1, 0.1};
  OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, click, kPlaceAtEdge);
  ASSERT_TRUE(AddOpeningCandidate(along, 0, p));
  ASSERT_TRUE(AddOpeningCandidate(up, 0, p));
  const int32_t op = PlaceNewOpening(p);
  ASSERT_GT(op, 0);
  EXPECT_EQ(Chain(along), (std::vector<int32_t>{first, op}));

  struct Step {
    Coord mouse;
    int32_t wall;
    double pos;
  };
  const Step steps[] = {
      {{0.3, 3.0}, up, 0.6},     // up the second wall
      {{0.2, 4.0}, up, 0.6},     // still there: nothing moves
      {{3.0, 0.4}, along, 0.6},  // back along the first
      {{0.4, 2.0}, up, 0.6},
  };
  for (const Step& s : steps) {
    OpeningFollowMouse(&s.mouse, false);
    EXPECT_EQ(GetOpeningWall(op, kWindKind), s.wall) << s.mouse.x << "," << s.mouse.y;
    EXPECT_NEAR(Win(op)->pos, s.pos, 1e-9);
    const std::vector<int32_t> a = Chain(along), b = Chain(up);
    const std::vector<int32_t> wantA = s.wall == along ? std::vector<int32_t>{first, op} : std::vector<int32_t>{first};
    const std::vector<int32_t> wantB = s.wall == up ? std::vector<int32_t>{second, op} : std::vector<int32_t>{second};
    EXPECT_EQ(a, wantA);
    EXPECT_EQ(b, wantB);
  }
  // Cancelled: the placed window leaves its wall, the others stay.
  EndOpeningPlacement(false);
  EXPECT_EQ(Chain(along), std::vector<int32_t>{first});
  EXPECT_EQ(Chain(up), std::vector<int32_t>{second});
  EXPECT_LE(Win(op)->head.state, 0);
}

TEST_F(OpeningPlaceTest, TrackedCursorCarriesTheOpeningBeingPlaced) {
  const int32_t corner = Node({0.0, 0.0});
  const int32_t along = WallOn(corner, Node({5.0, 0.0}));
  const int32_t up = WallOn(corner, Node({0.0, 5.0}));
  Rec<Wall>(kWallType, up)->offset = -0.3;
  const Coord click{0.1, 0.1};
  OpeningPlacement* p = BeginOpeningPlacement(kWindKind, 5, click, kPlaceAtEdge);
  ASSERT_TRUE(AddOpeningCandidate(along, 0, p));
  ASSERT_TRUE(AddOpeningCandidate(up, 0, p));
  const int32_t op = PlaceNewOpening(p);
  ASSERT_GT(op, 0);
  ResetCursorTrack();
  CursorTrack().firstPointKind = 4;
  CursorCoord() = Coord{0.3, 3.0};
  UpdateCursorFeedback(SnapRef{}, 0, false);
  EXPECT_EQ(GetOpeningWall(op, kWindKind), up);
  CursorTrack().firstPointKind = 0;
  CursorCoord() = Coord{3.0, 0.3};
  UpdateCursorFeedback(SnapRef{}, 0, false);
  EXPECT_EQ(GetOpeningWall(op, kWindKind), up) << "no opening input runs: nothing follows";
  ResetCursorTrack();
}

TEST_F(OpeningPlaceTest, UnlinkKeepsTheOpeningsAfterIt) {
  const int32_t wall = WallAt({0.0, 0.0}, {10.0, 0.0});
  std::vector<int32_t> ops;
  for (double x : {1.0, 4.0, 7.0}) {
    ops.push_back(Place(wall, {x, 0.1}, kPlaceAtCentre));
    EndOpeningPlacement(true);
  }
  ASSERT_EQ(Chain(wall), ops);
  UnlinkOpeningFromWall(wall, ops[0], kWindKind);  // the first of the chain
  EXPECT_EQ(Chain(wall), (std::vector<int32_t>{ops[1], ops[2]}));
  LinkOpeningToWall(wall, ops[0], kWindKind);
  UnlinkOpeningFromWall(wall, ops[2], kWindKind);  // one in the middle
  EXPECT_EQ(Chain(wall), (std::vector<int32_t>{ops[1], ops[0]}));
}

TEST_F(OpeningPlaceTest, AlongOneWallTheCursorPicksTheFace) {
  const int32_t wall = WallAt({0.0, 0.0}, {5.0, 0.0});
  const int32_t op = Place(wall, {2.5, 0.1}, kPlaceAtCentre);
  ASSERT_GT(op, 0);
  SetOnePointKind(kOpeningPointKind);
  struct Step {
    Coord mouse;
    uint8_t flip;
  };
  // The reference face is y = 0, the other face y = 0.3.
  const Step steps[] = {{{2.5, -1.0}, 0}, {{2.5, 2.0}, 1}, {{1.0, 0.2}, 1}, {{2.2, 0.05}, 0}};
  for (const Step& s : steps) {
    OpeningFollowMouse(&s.mouse, false);
    EXPECT_EQ(elemfields::Read<uint8_t>(Win(op), elemfields::kOpeningRevealSide), s.flip) << s.mouse.x << "," << s.mouse.y;
    EXPECT_EQ(CurOpeningPlacement()->sideMarkShown, 1);
  }
  ClearOpeningMarkFlag();
  EXPECT_EQ(CurOpeningPlacement()->sideMarkShown, 0);
}

TEST_F(OpeningPlaceTest, NewWindowDimensionHasPlaceholderTextsAndThePartName) {
  int32_t dim = -1;
  NewWinDimRecords(&dim, 5);
  ASSERT_GT(dim, 0);
  const WinDim* wd = Rec<WinDim>(kWinDimType, dim);
  EXPECT_EQ(wd->head.state, 1);
  EXPECT_NE(wd->head.unId, 0);
  const int32_t notes[4] = {wd->note1, wd->note2, wd->note3, wd->note4};
  for (int role = 1; role <= 4; ++role) {
    const Note* n = Rec<Note>(kNoteType, notes[role - 1]);
    ASSERT_NE(notes[role - 1], 0);
    EXPECT_EQ(n->head.state, 1);
    EXPECT_EQ(n->owner, dim);
    EXPECT_EQ(n->ownerSubKind, role);
    const std::string text(n->text);
    if (role < 4) {
      EXPECT_EQ(text, "????");
    } else {
      EXPECT_EQ(text, std::string("\xFF") + "Casement 2");
    }
  }
  std::vector<int32_t> ids = {wd->head.unId};
  for (int32_t n : notes) ids.push_back(Rec<Note>(kNoteType, n)->head.unId);
  for (size_t i = 0; i < ids.size(); ++i) {
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  }
}

}  // namespace

}  // namespace opening_place_test
