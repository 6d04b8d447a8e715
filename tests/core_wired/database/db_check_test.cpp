// The plan database check: walls and their nodes, the per-type record checks with the layer and
// point tests, opening chains and positions, label owners, font renumbering, the conversions of old
// versions, the user break, and the records an undo can still restore.
#include "database/db_check.h"

#include <gtest/gtest.h>

#include "base/text_measure.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "db_check_fixture.h"
#include "database/plan_read_state.h"
#include "platform/toolbox/events.h"
#include "settings/plan_settings.h"

namespace db_check_test {

namespace {

// Sets the limits that the tests' numbers are chosen around: layer 100 and line type 20 are the
// last good ones, 101 and 21 the first bad ones. In the states the tests compare, 1 is a live
// record, 0 a freed one and -1 a deleted one that an undo can still bring back.
class DbCheckTest : public PlanCheckFixture {
 protected:
  void SetUp() override {
    // The base resets the check's state, so the limits must be set after it.
    PlanCheckFixture::SetUp();
    PlanCheck().gCheckLayerCount = 100;
    PlanCheck().gCheckLineTypeCount = 20;
  }
  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  static int32_t AddLine(int16_t layer) {
    const int32_t l = AddLive(kLineType);
    GetElemRec(kLineType, l)->layer = layer;
    // A line type within the limit keeps that repair out of the tests that are about something
    // else.
    R<Line>(kLineType, l)->lineType = 1;
    return l;
  }
  // A window of the given position and width in a wall, its WinDim and notes included.
  static int32_t AddWindowAt(int32_t wall, double pos, double width) {
    // The position is the middle of the window: position 5.3 with width 0.4 covers 5.1 to 5.5.
    const int32_t o = AddOpening(wall, kWindKind);
    R<Wind>(kWindType, o)->pos = pos;
    R<Wind>(kWindType, o)->width = width;
    return o;
  }
};

TEST_F(DbCheckTest, WallOnNodesTooCloseGoesWithItsOpeningsAndLabelButNotItsGables) {
  // The nodes lie 0.00005 apart, too little for a wall, though they are two separate records.
  const int32_t w = AddWallAt({1, 1}, {1.00005, 1});
  const int32_t door = AddOpening(w, kDoorKind);
  const int32_t winDim = R<Door>(kDoorType, door)->winDim;
  const int32_t label = AddLive(kLabelType);
  R<Wall>(kWallType, w)->label = label;
  const int32_t gable = AddGable(w);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kWallType, w), 0);
  EXPECT_EQ(State(kDoorType, door), 0);
  EXPECT_EQ(State(kWinDimType, winDim), 0);
  EXPECT_EQ(State(kLabelType, label), 0);
  EXPECT_EQ(State(kGableType, gable), 1);
  // The wall and what goes with it are removed without being counted as kills.
  EXPECT_EQ(PlanCheck().gCheckKillCount, 0);
  // Its nodes are used by no wall now.
  EXPECT_EQ(State(kNodeType, 1), 0);
  EXPECT_EQ(State(kNodeType, 2), 0);
}

TEST_F(DbCheckTest, WallsNeedTwoDistinctUsedNodes) {
  struct Case {
    const char* name;
    // Damages one thing about the wall whose index it gets, or about one of its nodes.
    void (*spoil)(int32_t wall);
  };
  const Case cases[] = {
      {"node index 0", [](int32_t w) { R<Wall>(kWallType, w)->begNode = 0; }},
      {"node index past the table", [](int32_t w) { R<Wall>(kWallType, w)->endNode = 9999; }},
      {"both ends one node", [](int32_t w) { R<Wall>(kWallType, w)->endNode = R<Wall>(kWallType, w)->begNode; }},
      {"node used by no wall", [](int32_t w) { R<Node>(kNodeType, R<Wall>(kWallType, w)->begNode)->useCount = 0; }},
      {"node of no position", [](int32_t w) {
         // NaN makes every ordered comparison false, so a range test that only looks for values
         // too large or too small would let it pass.
         R<Node>(kNodeType, R<Wall>(kWallType, w)->endNode)->pos.x = std::numeric_limits<double>::quiet_NaN();
       }},
  };
  // The cases share one database, so each adds a new pair of walls. The good wall shows that the
  // damage stays with the bad one: it lives on, and its node still counts one use.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t good = AddWallAt({0, 0}, {3, 0});
    const int32_t bad = AddWallAt({0, 5}, {3, 5});
    k.spoil(bad);
    ASSERT_EQ(RunCheck(), 0);
    EXPECT_EQ(State(kWallType, good), 1);
    EXPECT_EQ(State(kWallType, bad), 0);
    EXPECT_EQ(R<Node>(kNodeType, R<Wall>(kWallType, good)->begNode)->useCount, 1);
  }
}

// A layer number far out of range kills the record, while one just above the layer count, or a cut
// plane's 0, is replaced by layer 1. Layer 100 equals the count and is kept.
TEST_F(DbCheckTest, LayerTests) {
  const int32_t farOut = AddLine(9000);
  const int32_t aboveCount = AddLine(101);
  const int32_t fine = AddLine(100);
  const int32_t cut = AddLive(kCutPlaneType);
  GetElemRec(kCutPlaneType, cut)->layer = 0;
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kLineType, farOut), 0);
  EXPECT_EQ(State(kLineType, aboveCount), 1);
  EXPECT_EQ(GetElemRec(kLineType, aboveCount)->layer, 1);
  EXPECT_EQ(GetElemRec(kLineType, fine)->layer, 100);
  EXPECT_EQ(State(kCutPlaneType, cut), 1);
  EXPECT_EQ(GetElemRec(kCutPlaneType, cut)->layer, 1);
  EXPECT_EQ(PlanCheck().gCheckKillCount, 1);
  // Two layers were corrected, but only one of the corrections is counted as a repair.
  EXPECT_EQ(PlanCheck().gCheckRepaired, 1);
}

// Coordinates of exactly 1e8 in size are still accepted; 2e8 and infinity cost the record its
// life. Unlike the kill for a bad layer, these don't raise the kill count.
TEST_F(DbCheckTest, RecordsWithPointsOutOfReachAreKilledUncounted) {
  const int32_t line = AddLine(1);
  R<Line>(kLineType, line)->end = {2e8, 0};
  const int32_t hot = AddLive(kHotType);
  R<Hot>(kHotType, hot)->pt = {0, std::numeric_limits<double>::infinity()};
  const int32_t keptLine = AddLine(1);
  R<Line>(kLineType, keptLine)->end = {1e8, -1e8};
  R<Line>(kLineType, keptLine)->arrow = 12;       // no such arrow
  R<Line>(kLineType, keptLine)->lineType = 21;    // above the line type count
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kLineType, line), 0);
  EXPECT_EQ(State(kHotType, hot), 0);
  EXPECT_EQ(State(kLineType, keptLine), 1);
  EXPECT_EQ(R<Line>(kLineType, keptLine)->arrow, 0);
  EXPECT_EQ(R<Line>(kLineType, keptLine)->lineType, 1);
  EXPECT_EQ(PlanCheck().gCheckKillCount, 0);
  // Repairing the arrow and the line type changes the record, so its checksum has to be renewed
  // with them.
  EXPECT_TRUE(IsElemCheckSumOK(GetLineRec(keptLine)));
}

// An opening keeps its position as long as part of it lies on the wall, which runs from 0 to 5
// here. The wide window keeps 5.3 although its middle is past the end. The others are set to
// position 0 and stay alive.
TEST_F(DbCheckTest, OpeningPastTheWallEndLosesItsPosition) {
  const int32_t w = AddWallAt({0, 0}, {5, 0});
  const int32_t narrow = AddWindowAt(w, 5.3, 0.4);  // starts at 5.1
  const int32_t wide = AddWindowAt(w, 5.3, 0.8);    // starts at 4.9
  const int32_t before = AddWindowAt(w, -0.5, 0.8); // ends at -0.1
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(R<Wind>(kWindType, narrow)->pos, 0.0);
  EXPECT_EQ(R<Wind>(kWindType, wide)->pos, 5.3);
  EXPECT_EQ(R<Wind>(kWindType, before)->pos, 0.0);
  EXPECT_EQ(State(kWindType, narrow), 1);
}

// Covers three ways an opening can relate to a wall: in a wall's chain, in the chain of a Wall2,
// and in none. Only the last is killed.
TEST_F(DbCheckTest, OpeningsOutsideTheChainsOfLiveWallsAreKilled) {
  const int32_t w = AddWallAt({0, 0}, {5, 0});
  const int32_t a = AddWindowAt(w, 1, 0.5);
  const int32_t b = AddWindowAt(w, 2, 0.5);
  const int32_t c = AddWindowAt(w, 3, 0.5);
  // The chain runs back to its first window; a stray door belongs to no wall.
  R<Wind>(kWindType, c)->nextLink = a;
  const int32_t stray = AddLive(kDoorType);
  // A Wall2's window stays.
  const int32_t w2 = AddLive(kWall2Type);
  R<Wall2>(kWall2Type, w2)->endC = {4, 0};
  R<Wall2>(kWall2Type, w2)->baseOutline.poly = AddSquare();
  R<Wall2>(kWall2Type, w2)->workOutline.poly = AddSquare();
  const int32_t inWall2 = AddLive(kWindType);
  R<Wall2>(kWall2Type, w2)->firstWind = inWall2;
  // The owner link is negative for a Wall2, which tells it from the index of a plain wall.
  R<Wind>(kWindType, inWall2)->ownerLink = -w2;
  ASSERT_EQ(RunCheck(), 0);
  for (int32_t o : {a, b, c, inWall2}) EXPECT_EQ(State(kWindType, o), 1) << o;
  // The loop is cut at the link that leads back to a window already visited, so all three windows
  // stay in the chain. This cut is the one repair counted; killing the stray door isn't one.
  EXPECT_EQ(R<Wind>(kWindType, c)->nextLink, 0);
  EXPECT_EQ(State(kDoorType, stray), 0);
  EXPECT_EQ(PlanCheck().gCheckRepaired, 1);
}

// Neither index names a record: the database holds a single window and no door. The links are set
// to 0 while the wall and its window stay, and the wall's checksum must match its changed record.
TEST_F(DbCheckTest, ChainLinksOutOfRangeAreCleared) {
  const int32_t w = AddWallAt({0, 0}, {5, 0});
  const int32_t a = AddWindowAt(w, 1, 0.5);
  R<Wind>(kWindType, a)->nextLink = 500;
  R<Wall>(kWallType, w)->firstDoor = 77;
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(R<Wind>(kWindType, a)->nextLink, 0);
  EXPECT_EQ(R<Wall>(kWallType, w)->firstDoor, 0);
  EXPECT_EQ(State(kWindType, a), 1);
  EXPECT_TRUE(IsElemCheckSumOK(GetWallRec(w)));
}

TEST_F(DbCheckTest, LabelOfAMissingOwnerBecomesFree) {
  const int32_t col = AddLive(kColuType);
  // State -1 leaves the column's record in its table, so the check has to look at the owner's
  // state and not just at its index.
  SetRecState(kColuType, col, -1);
  const int32_t symb = AddLive(kSymbType);
  const int32_t freed = AddLive(kLabelType);
  R<Label>(kLabelType, freed)->ownerKind = kColuType;
  R<Label>(kLabelType, freed)->owner = col;
  R<Label>(kLabelType, freed)->byte171 = 1;
  const int32_t owned = AddLive(kLabelType);
  R<Label>(kLabelType, owned)->ownerKind = kSymbType;
  R<Label>(kLabelType, owned)->owner = symb;
  ASSERT_EQ(RunCheck(), 0);
  // A freed label stays alive with owner kind 9 and owner 0. The label of the live symbol is left
  // alone, so one label is counted.
  EXPECT_EQ(R<Label>(kLabelType, freed)->ownerKind, 9);
  EXPECT_EQ(R<Label>(kLabelType, freed)->owner, 0);
  EXPECT_EQ(R<Label>(kLabelType, freed)->byte171, 0);
  EXPECT_EQ(State(kLabelType, freed), 1);
  EXPECT_EQ(R<Label>(kLabelType, owned)->owner, symb);
  EXPECT_EQ(PlanCheck().gCheckLabelsFreed, 1);
}

TEST_F(DbCheckTest, DeletedWallStaysRestorableWhileTheUndoLogHoldsIt) {
  const int32_t keep = AddWallAt({0, 0}, {3, 0});
  const int32_t removed = AddWallAt({0, 4}, {3, 4});
  BegUndoStep(1);
  RmveWall(removed);
  EndUndoStep(1);
  // The removal has taken the node's use count to 0, which alone would be enough to get a wall
  // freed. What keeps the wall and both nodes below is therefore the undo log.
  ASSERT_EQ(R<Node>(kNodeType, R<Wall>(kWallType, removed)->begNode)->useCount, 0);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kWallType, removed), -1);
  EXPECT_EQ(State(kNodeType, R<Wall>(kWallType, removed)->begNode), 1);
  EXPECT_EQ(State(kNodeType, R<Wall>(kWallType, removed)->endNode), 1);
  EXPECT_EQ(State(kWallType, keep), 1);
  // A plan read from a file has no log: a deleted wall that lost its nodes is freed then.
  ResetUndoLog();
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kWallType, removed), 0);
}

TEST_F(DbCheckTest, UserBreakStopsTheRecordChecks) {
  AddWallAt({0, 0}, {3, 0});
  const int32_t line = AddLine(9000);
  // 0x1B is the Escape key. It is queued before the check starts, so the check finds it while
  // polling.
  tb::PostEvent(tb::keyDown, 0x1B);
  uint8_t brk = 0;
  // A break isn't an error: the result is still 0 and only the flag tells the caller. The line on
  // layer 9000, which a full check kills, is left untouched.
  ASSERT_EQ(RunCheck(5100, 28, &brk), 0);
  EXPECT_EQ(brk, 1);
  EXPECT_EQ(State(kLineType, line), 1);
  EXPECT_EQ(GetElemRec(kLineType, line)->layer, 9000);
}

// A line on layer 9000 doesn't survive a check that runs, so its survival shows the switch at
// work. The result is 0 here too.
TEST_F(DbCheckTest, SkipSwitchTurnsTheCheckOff) {
  const int32_t line = AddLine(9000);
  SetSkipPlanCheck(1);
  ASSERT_EQ(RunCheck(), 0);
  EXPECT_EQ(State(kLineType, line), 1);
}

TEST_F(DbCheckTest, CountsPastTheTablesAreCutBack) {
  AddLine(1);
  ElemCounts()[GetElemTableInfo(kLineType)->countWord] = 100000;
  ElemCounts()[GetElemTableInfo(kWallType)->countWord] = 7;  // no wall table at all
  ASSERT_EQ(RunCheck(), 0);
  // A table's handle may be larger than its records need, so the test asks only that the counted
  // records fit in it.
  EXPECT_LE(Count(kLineType) * kLineRecSize, GetHdlSize(ElemHdls()[GetElemTableInfo(kLineType)->slot]));
  EXPECT_EQ(Count(kWallType), 0);
}

// Runs the check as for version 4000, revision 0, with one record or more for each conversion.
// CurrentPlansKeepTheirValues is its counterpart and shows that several of the same fields are
// left alone in a current plan.
TEST_F(DbCheckTest, OldPlansAreBroughtUpToDate) {
  const int32_t savedCounter = GetUnIdCounter();
  // The records get their indexes as unique ids, which are small, so an id above 100 can only have
  // been handed out by the check. The counter outlives the test and is put back at the end.
  SetUnIdCounter(100);
  PlanSettings().ArcFitTol = 0.2;
  // Slabs of an old plan: they get the empty fill.
  const int32_t first = AddLive(kCeilType);
  R<Ceil>(kCeilType, first)->poly.poly = AddSquare();
  R<Ceil>(kCeilType, first)->elev = 0.5;
  const int32_t ceil = AddLive(kCeilType);
  // The wall below must name a slab other than the first, because index 1 is the special case.
  ASSERT_GT(ceil, 1);
  R<Ceil>(kCeilType, ceil)->poly.poly = AddSquare();
  R<Ceil>(kCeilType, ceil)->elev = 0.25;
  // A wall resting on the second slab, and one naming the first, which is never a wall's base.
  const int32_t w = AddWallAt({0, 0}, {3, 0});
  R<Wall>(kWallType, w)->oldCeil = ceil;
  R<Wall>(kWallType, w)->bottom = 1.0;
  R<Wall>(kWallType, w)->thick = 0.3;
  R<Wall>(kWallType, w)->height = 2.0;
  const int32_t onFirst = AddWallAt({0, 1}, {3, 1});
  R<Wall>(kWallType, onFirst)->oldCeil = first;
  R<Wall>(kWallType, onFirst)->bottom = 1.0;
  R<Wall>(kWallType, onFirst)->thick = 0.3;
  R<Wall>(kWallType, onFirst)->height = 2.0;
  // An arc of an old revision: angles and radius follow its points.
  const int32_t arc = AddLive(kArcType);
  R<Arc>(kArcType, arc)->lineType = 1;
  // The points lie on a circle about the origin, a quarter turn apart, so radius 2 and end angle
  // pi/2 are expected.
  R<Arc>(kArcType, arc)->beg = {2, 0};
  R<Arc>(kArcType, arc)->end = {0, 2};
  const int32_t cut = AddLive(kCutPlaneType);
  R<CutPlane>(kCutPlaneType, cut)->winId = 15003;
  R<CutPlane>(kCutPlaneType, cut)->SectFlags = 4;
  const int32_t cam = AddLive(kCameraType);
  ASSERT_EQ(RunCheck(4000, 0), 0);
  EXPECT_EQ(PlanSettings().ArcFitTol, 0.01);
  int16_t max = 0;
  ASSERT_EQ(GetAttrMaxInd(kAttrFill, &max), 0);
  // The empty fill is the last one in the fill table, so the slab's fill must equal the highest
  // index.
  EXPECT_EQ(R<Ceil>(kCeilType, ceil)->poly.fillOrComp, max);
  // The slab's elevation is added to the wall's bottom, 1.0 + 0.25 = 1.25, and the link is then
  // cleared, so that a second run can't add it again. The wall on the first slab only loses its
  // link.
  EXPECT_EQ(R<Wall>(kWallType, w)->bottom, 1.25);
  EXPECT_EQ(R<Wall>(kWallType, w)->oldCeil, 0);
  EXPECT_EQ(R<Wall>(kWallType, onFirst)->bottom, 1.0);
  EXPECT_EQ(R<Wall>(kWallType, onFirst)->oldCeil, 0);
  // The cached extents of plans before 4490 are recomputed.
  EXPECT_NEAR(R<Wall>(kWallType, w)->box3D.xMax, 3.0, 1e-9);
  EXPECT_NEAR(R<Arc>(kArcType, arc)->radius, 2.0, 1e-12);
  EXPECT_NEAR(R<Arc>(kArcType, arc)->endAng, M_PI / 2, 1e-12);
  EXPECT_GT(GetElemRec(kCutPlaneType, cut)->unId, 100);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, cut)->winId, 0);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, cut)->SectFlags, 0);
  EXPECT_GT(GetElemRec(kCameraType, cam)->unId, 100);
  EXPECT_TRUE(IsElemCheckSumOK(GetCameraRec(cam)));
  SetUnIdCounter(savedCounter);
}

TEST_F(DbCheckTest, CurrentPlansKeepTheirValues) {
  PlanSettings().ArcFitTol = 0.2;
  const int32_t w = AddWallAt({0, 0}, {3, 0});
  R<Wall>(kWallType, w)->oldCeil = 5;
  const int32_t cut = AddLive(kCutPlaneType);
  R<CutPlane>(kCutPlaneType, cut)->winId = 15003;
  R<Wall>(kWallType, w)->thick = 0.3;
  ASSERT_EQ(RunCheck(), 0);
  // The fixture never computes a wall's extents, so 0 shows that the check didn't either.
  EXPECT_EQ(R<Wall>(kWallType, w)->box3D.xMax, 0.0);
  EXPECT_EQ(PlanSettings().ArcFitTol, 0.2);
  EXPECT_EQ(R<Wall>(kWallType, w)->oldCeil, 5);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, cut)->winId, 15003);
  // A tolerance below the least one is raised.
  PlanSettings().ArcFitTol = 0.0001;
  ASSERT_EQ(RunCheck(), 0);
  // Here the least tolerance is 0.05, whereas the old plan above ends up with 0.01.
  EXPECT_EQ(PlanSettings().ArcFitTol, 0.05);
}

TEST_F(DbCheckTest, FontsAreRenumberedByTheFileTables) {
  const int16_t oldFonts[3] = {0, 3, 5};
  const int16_t newFonts[3] = {0, 30, 50};
  const int32_t note = AddLive(kNoteType);
  R<Note>(kNoteType, note)->font = 5;
  const int32_t label = AddLive(kLabelType);
  R<Label>(kLabelType, label)->font = 4;
  const int32_t word = AddLive(kWordType);
  R<Word>(kWordType, word)->font = 3;
  const int32_t cut = AddLive(kCutPlaneType);
  R<CutPlane>(kCutPlaneType, cut)->font = 3;
  PlanSettings().fonts[1] = 5;
  // The count is 2 for arrays of three, because the entries start at index 1: font 3 becomes 30
  // and font 5 becomes 50. A font that isn't in the table, such as the label's 4, keeps its
  // number. The settings' own fonts are renumbered in the same call.
  RemapFonts(2, oldFonts, newFonts);
  EXPECT_EQ(R<Note>(kNoteType, note)->font, 50);
  EXPECT_EQ(R<Label>(kLabelType, label)->font, 4);
  EXPECT_EQ(R<Word>(kWordType, word)->font, 30);
  EXPECT_EQ(R<CutPlane>(kCutPlaneType, cut)->font, 30);
  EXPECT_EQ(PlanSettings().fonts[1], 50);
  EXPECT_TRUE(IsElemCheckSumOK(GetNoteRec(note)));
}

// An old word's size and spacing are worked out again from its block. The text is shrunk if its
// widest line doesn't fit the width; the spacing is then the height per line less the text size,
// and never below 0.
TEST_F(DbCheckTest, OldWordsGetTheirTextMetricsMeasuredAgain) {
  const double kUpright = 1.5707963267948966;
  auto addWord = [&](double blockWidth, double blockHeight) {
    const int32_t w = AddLive(kWordType);
    Word* r = R<Word>(kWordType, w);
    r->font = -1;
    r->face = 0;
    r->slant = kUpright;
    r->textSize = 2.0;
    // None of the expected results is -1, so a spacing that wasn't worked out again would show.
    r->spacing = -1.0;
    r->lineCount = 2;
    r->blockWidth = blockWidth;
    r->blockHeight = blockHeight;
    r->text = AddText({"Wall", "Kitchen door"});
    return w;
  };
  // Text is measured in the current port: an offscreen world stands for the plan window.
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 100, 100};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(world, nullptr);
  SetDefPlanFont(tb::kFontIDHelvetica);
  // The destructor also runs when an ASSERT leaves the test early. The old port is put back before
  // the world is disposed of, so the current port never points to a freed world.
  struct Restore {
    tb::CGrafPtr port;
    tb::GDHandle device;
    tb::GWorldPtr world;
    ~Restore() {
      tb::SetGWorld(port, device);
      tb::DisposeGWorld(world);
      ResetFractFonts();
    }
  } restore{savedPort, savedDevice, world};

  SetPlanFractFonts(true);
  // "Kitchen door" is the wider of the two lines and so decides whether a word fits its block. It
  // is measured with fractional widths on, and the switch is turned off again afterwards.
  const double widest = MeasureTextWidth(-1, 0, kUpright, 2.0, "Kitchen door");
  SetPlanFractFonts(false);
  ASSERT_GT(widest, 0.0);
  const int32_t narrow = addWord(widest / 2, 100.0);  // too narrow: the size shrinks
  const int32_t tall = addWord(widest * 2, 10.0);     // too tall for its lines: leading grows
  const int32_t flat = addWord(widest * 2, 0.1);      // too flat: no leading, height from the lines
  // This word is both too narrow and too flat, so either correction would be noticed.
  const int32_t newer = addWord(widest / 2, 0.1);

  // A newer plan keeps its words as they are.
  ASSERT_EQ(RunCheck(4161), 0);
  EXPECT_EQ(R<Word>(kWordType, newer)->textSize, 2.0);
  EXPECT_EQ(R<Word>(kWordType, newer)->blockHeight, 0.1);

  ASSERT_EQ(RunCheck(4160), 0);
  const Word* n = R<Word>(kWordType, narrow);
  // Half the needed width halves the size from 2.0 to 1.0. The tolerance allows for text widths
  // that don't scale exactly with the size.
  EXPECT_NEAR(n->textSize, 1.0, 0.1);
  EXPECT_LT(n->textSize, 2.0);
  EXPECT_EQ(n->blockHeight, 100.0);
  // Two lines share a height of 100, so each has 50, less the new text size.
  EXPECT_NEAR(n->spacing, 50.0 - n->textSize, 1e-9);

  const Word* t = R<Word>(kWordType, tall);
  EXPECT_EQ(t->textSize, 2.0);
  // Each line has 10 / 2 = 5, less the unchanged size of 2, which leaves 3.
  EXPECT_NEAR(t->spacing, 5.0 - 2.0, 1e-9);
  EXPECT_EQ(t->blockHeight, 10.0);

  const Word* f = R<Word>(kWordType, flat);
  // Each line has only 0.05, far less than the size of 2, so the spacing stops at 0 and the block
  // grows to the height of its two lines.
  EXPECT_EQ(f->spacing, 0.0);
  double lineHeight = 0.0, baseline = 0.0;
  SetPlanFractFonts(true);
  // The line height is measured with the word's own font, slant and size and with spacing 0, so
  // that it can be compared with the stored block height.
  MeasureTextLine(-1, 0, kUpright, 2.0, 0.0, &lineHeight, &baseline);
  SetPlanFractFonts(false);
  EXPECT_GT(f->blockHeight, 0.1);
  EXPECT_NEAR(f->blockHeight, 2 * lineHeight, 1e-9);
  // The measured words are stored with their checksums.
  for (int32_t w : {narrow, tall, flat}) EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kWordType, w))) << w;
}

}  // namespace

}  // namespace db_check_test
