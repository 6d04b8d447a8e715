// The script globals filled for placed openings and objects, and for the tools' defaults: the wall
// an opening sits in (its side materials by skin order and opening side, or the wall tool's defaults
// when there is no wall, also for a damaged opening chain), the story values of an object on another
// story, and the slots the fill leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "library/script_globals.h"
#include "settings/default_settings.h"
#include "support/stories_fixture.h"

namespace script_globals_test {

namespace {

class ScriptGlobalsTest : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    MakeStories(0, 2);
    savedDenom_ = CurDrawScale().denom;
    CurDrawScale().denom = 50;
    WallSettings& w = ToolDefaults().wall;
    saved_ = w;
    w.thick = 0.3;
    w.height = 2.7;
    w.pen = 5;
    w.fillPen = 6;
    w.material[0] = 21;
    w.material[1] = 22;
    w.material[2] = 23;
  }
  void TearDown() override {
    ToolDefaults().wall = saved_;
    CurDrawScale().denom = savedDenom_;
    StoriesFixture::TearDown();
  }

  static Wall* WallAt(int32_t ind) { return reinterpret_cast<Wall*>(GetElemRec(kWallType, ind)); }
  static Wind* OpeningAt(ElemTypeCode type, int32_t ind) { return reinterpret_cast<Wind*>(GetElemRec(type, ind)); }

  // A wall with side materials 31 (+154) and 32 (+156), 33 (+158), and a door in it.
  int32_t DoorInWall(uint8_t skinOrder, uint8_t flipped) {
    const int32_t wall = AddRecord(kWallType, 3);
    Wall* w = WallAt(wall);
    w->skinOrder = skinOrder;
    w->material1 = 31;
    w->material2 = 32;
    w->material3 = 33;
    w->thick = 0.25;
    w->height = 3.1;
    w->fillPen = 7;
    w->fillInd = 4;
    const int32_t door = AddRecord(kDoorType, 2);
    Wind* d = OpeningAt(kDoorType, door);
    d->ownerLink = -wall;
    d->depthFlag = flipped;
    d->sillHeight = 0.1;
    d->revealDepth = 0.05;
    d->pos = 1.5;
    d->material = 9;
    return door;
  }

  WallSettings saved_{};
  int32_t savedDenom_ = 0;
};

TEST_F(ScriptGlobalsTest, ADoorTakesItsWallsValuesWithTheSideMaterialsByItsSide) {
  struct Case {
    uint8_t skinOrder;
    uint8_t flipped;
    double slot6, slot7;
  };
  // Skin order 0 or 2 with the door flipped: +156 then +154; not flipped the other way; another
  // skin order reverses both.
  const Case cases[] = {{2, 1, 32, 31}, {2, 0, 31, 32}, {0, 1, 32, 31}, {1, 1, 31, 32}, {1, 0, 32, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "skin order " << int(c.skinOrder) << " flipped " << int(c.flipped));
    const int32_t door = DoorInWall(c.skinOrder, c.flipped);
    double* g = ScriptGlobals();
    for (int32_t i = 0; i < kScriptGlobalCount; ++i) g[i] = 7.5;
    FillScriptGlobals(1, 0, OpeningAt(kDoorType, door), false, false, 2, false);
    EXPECT_EQ(g[6], c.slot6);
    EXPECT_EQ(g[7], c.slot7);
    EXPECT_EQ(g[0], 50.0);   // the plan scale
    EXPECT_EQ(g[2], 0.25);   // the wall's thickness, height, pen and fill pen
    EXPECT_EQ(g[3], 3.1);
    EXPECT_EQ(g[4], 3.0);
    EXPECT_EQ(g[5], 7.0);
    EXPECT_EQ(g[8], 33.0);
    EXPECT_EQ(g[26], 4.0);   // a plain fill index is its own resolution
    EXPECT_EQ(g[9], 0.1);
    EXPECT_EQ(g[11], 2.0);   // the door's pen
    EXPECT_EQ(g[12], 9.0);
    EXPECT_EQ(g[13], -1.0);
    EXPECT_EQ(g[16], 3.0);   // story 0 of stories 3 m apart
    EXPECT_EQ(g[45], 2.0);
    EXPECT_EQ(g[49], 1.5);
    // A flipped door looks from the other face: its depth is measured from there.
    EXPECT_EQ(g[48], c.flipped ? 0.0 : 180.0);
    EXPECT_DOUBLE_EQ(g[51], c.flipped ? 0.05 - 0.25 : 0.05);
    for (int32_t i = 18; i <= 25; ++i) EXPECT_EQ(g[i], 7.5) << "slot " << i;
    EXPECT_EQ(g[32], 0.0);
  }
}

TEST_F(ScriptGlobalsTest, WithoutItsWallAnOpeningTakesTheWallToolsDefaults) {
  const int32_t wall = AddRecord(kWallType, 3);
  WallAt(wall)->thick = 0.9;
  const int32_t window = AddRecord(kWindType, 1);
  const int32_t loopA = AddRecord(kWindType, 1);
  const int32_t loopB = AddRecord(kWindType, 1);
  // Beyond the wall table; a chain whose links point at each other for ever; a link past the table.
  OpeningAt(kWindType, window)->ownerLink = -(wall + 5);
  OpeningAt(kWindType, loopA)->ownerLink = loopB;
  OpeningAt(kWindType, loopB)->ownerLink = loopA;
  const int32_t dangling = AddRecord(kWindType, 1);
  OpeningAt(kWindType, dangling)->ownerLink = 99;
  for (int32_t ind : {window, loopA, dangling}) {
    SCOPED_TRACE(ind);
    FillScriptGlobals(2, 0, OpeningAt(kWindType, ind), false, false, 0, false);
    const double* g = ScriptGlobals();
    EXPECT_EQ(g[2], 0.3);
    EXPECT_EQ(g[3], 2.7);
    EXPECT_EQ(g[4], 5.0);
    EXPECT_EQ(g[5], 6.0);
    EXPECT_EQ(g[6], 21.0);
    EXPECT_EQ(g[7], 22.0);
    EXPECT_EQ(g[8], 23.0);
    EXPECT_EQ(g[48], 180.0);
  }
  // Through a chain that ends at the wall, the wall's values.
  const int32_t second = AddRecord(kWindType, 1);
  OpeningAt(kWindType, window)->ownerLink = -wall;
  OpeningAt(kWindType, second)->ownerLink = window;
  FillScriptGlobals(2, 0, OpeningAt(kWindType, second), false, false, 0, false);
  EXPECT_EQ(ScriptGlobals()[2], 0.9);
}

TEST_F(ScriptGlobalsTest, AnObjectOnAnotherStoryGetsItsOwnAndTheCurrentStorysValues) {
  CurStoryInfo().current = 2;
  const int32_t ind = AddOn(kSymbType, 1);
  Symb* s = reinterpret_cast<Symb*>(GetElemRec(kSymbType, ind));
  s->elev = 0.4;
  s->angle = M_PI / 2;
  s->pos = Coord{2.0, -1.0};
  s->mirror = 1;
  FillScriptGlobals(3, 0, s, false, false, 0, false);
  const double* g = ScriptGlobals();
  EXPECT_EQ(g[1], 3.0);   // its story's level
  EXPECT_EQ(g[16], 3.0);
  EXPECT_EQ(g[42], 6.0);  // the current story's level and height
  EXPECT_EQ(g[43], 3.0);
  EXPECT_EQ(g[44], 1.0);  // stories between
  EXPECT_DOUBLE_EQ(g[48], 90.0);
  EXPECT_EQ(g[47], 1.0);
  EXPECT_EQ(g[49], 2.0);
  EXPECT_EQ(g[50], -1.0);
  EXPECT_DOUBLE_EQ(g[51], 3.4);
  // On the current story the story slots repeat its own values.
  s->head.story = 2;
  FillScriptGlobals(3, 0, s, false, false, 0, false);
  EXPECT_EQ(g[1], 6.0);
  EXPECT_EQ(g[42], 6.0);
  EXPECT_EQ(g[44], 0.0);
}

TEST_F(ScriptGlobalsTest, APreviewsHostIsTheGivenWallOrTheWallToolsDefaults) {
  const int32_t door = DoorInWall(2, 0);
  const int32_t wall = -OpeningAt(kDoorType, door)->ownerLink;
  CurStoryInfo().current = 2;
  double* g = ScriptGlobals();
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) g[i] = 7.5;
  struct Case {
    int32_t wallIndex;
    double thick, height, fillPen, material3, fill;
  };
  // A live wall gives its own values; none, or an index past the table, the wall tool's defaults.
  const Case cases[] = {{wall, 0.25, 3.1, 7.0, 33.0, 4.0}, {0, 0.3, 2.7, 6.0, 23.0, -1.0}, {wall + 9, 0.3, 2.7, 6.0, 23.0, -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallIndex);
    SetOpeningHostGlobals(c.wallIndex, 1);
    EXPECT_EQ(g[0], 50.0);
    EXPECT_EQ(g[1], 3.0);  // the element's story
    EXPECT_EQ(g[16], 3.0);
    EXPECT_EQ(g[2], c.thick);
    EXPECT_EQ(g[3], c.height);
    EXPECT_EQ(g[5], c.fillPen);
    EXPECT_EQ(g[8], c.material3);
    if (c.fill >= 0.0) { EXPECT_EQ(g[26], c.fill); }
    EXPECT_EQ(g[42], 6.0);  // the current story is another
    EXPECT_EQ(g[44], 1.0);
    for (int32_t i = 36; i <= 41; ++i) EXPECT_EQ(g[i], 0.0) << i;
    // What the host does not describe is the caller's.
    EXPECT_EQ(g[9], 7.5);
    EXPECT_EQ(g[45], 7.5);
  }
  SetInsetGlobals(0.1, 0.2, 0.3);
  EXPECT_EQ(g[27], 0.1);
  EXPECT_EQ(g[28], 0.2);
  EXPECT_EQ(g[29], 0.3);
  EXPECT_EQ(g[30], 7.5);
}

TEST_F(ScriptGlobalsTest, TheObjectToolsDefaultsWithoutAnElement) {
  SymbSettings& obj = ToolDefaults().obj[0];
  const SymbSettings saved = obj;
  obj.pen = -4;
  obj.material = 12;
  obj.elev = 0.8;
  obj.angle = M_PI;
  FillScriptGlobals(3, 0, nullptr, false, false, 0, false);
  const double* g = ScriptGlobals();
  EXPECT_EQ(g[9], 0.8);
  EXPECT_EQ(g[11], 4.0);
  EXPECT_EQ(g[12], 12.0);
  EXPECT_DOUBLE_EQ(g[48], 180.0);
  EXPECT_DOUBLE_EQ(g[51], 0.8);
  obj = saved;
}

}  // namespace

}  // namespace script_globals_test
