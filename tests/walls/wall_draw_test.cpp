// Walls drawn on the plan: faces with gaps for windows and columns, bodies filled piece by piece,
// the skins of a composite filled part by part, stepped jambs wrapped by the skins, the wall cut
// around a column, the lines an opening draws across it, and the erase pass. Checked in the pixels
// of the rig (one pixel a centimetre, model y up) and in the display-list records.
#include <cmath>

#include "geom/geom_tolerances.h"
#include "plandraw/export_sinks.h"
#include "walls/wall_draw.h"

#include <string>

#include "addons/exchange_sinks.h"
#include "base/standin_calls.h"
#include "geom/elem_record_fields.h"
#include "plandraw/plan_draw_rig.h"
#include "walls/wall_fixture.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"
#include "support/dxf_sink_recorder.h"
#include "support/pq_sink_recorder.h"

namespace wall_draw_test {

namespace {

using planrig::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

class WallDraw : public planrig::PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    gDrawTarget() = kTargetScreen;
    red_ = AddPen(kRed, 0.0f);
    green_ = AddPen(kGreen, 0.0f);
    blue_ = AddPen(kBlue, 0.0f);
  }
  void TearDown() override {
    OpeningDispMode() = 1;
    FreeWallJunctions();
    PlanDrawRig::TearDown();
  }

  // A wall between two points, filled black in the fill pen (a composite when fill is negative).
  static int32_t WallOn(Coord a, Coord b, double thick, int16_t fill, int16_t fillPen) {
    const int32_t w = AddWall(a, b, thick, 1);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->height = 3.0;
    wall->fillInd = fill;
    wall->fillPen = fillPen;
    wall->skinOrder = 1;
    wall->compPens = 1;
    return w;
  }
  // A window (or door) of width at pos along the wall, chained first into its list.
  static int32_t Opening(int32_t wall, double pos, double width, int16_t kind = 2, int16_t flags = 0) {
    const int32_t o = AddRecord(kind == 2 ? kWindType : kDoorType, 1);
    MakeOpening(wall, o, pos, width, kind, flags);
    return o;
  }
  static int32_t Column(Coord c, double size) {
    const int32_t i = AddRecord(kColuType, 1);
    Colu* colu = Rec<Colu>(kColuType, i);
    colu->centre = c;
    colu->coreSizeX = colu->coreSizeY = size;
    colu->rotCos = 1.0;
    colu->height = 3.0;
    return i;
  }
  // The pixel of a model point.
  Rgb Px(double x, double y) const { return At(XToPix(x), YToPix(y)); }
  bool InkAt(double x, double y) const { return Ink(XToPix(x), YToPix(y)); }
  static size_t Records(uint8_t opcode) { return RecordsOf(gMainDispList(), opcode).size(); }

  int16_t red_ = 0, green_ = 0, blue_ = 0;
};

TEST_F(WallDraw, WindowSplitsTheFacesAndTheBody) {
  // Face A on y 0.5, face B on y 0.7; the window spans x 0.8 .. 1.2.
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag);
  gRecording() = 1;
  DrwWall(wall);
  for (double y : {0.5, 0.7}) {
    EXPECT_TRUE(InkAt(0.5, y)) << "face before the window at y " << y;
    EXPECT_FALSE(InkAt(1.0, y)) << "gap at y " << y;
    EXPECT_TRUE(InkAt(1.5, y)) << "face after the window at y " << y;
  }
  EXPECT_EQ(Px(0.5, 0.6), kRed) << "body before the window";
  EXPECT_EQ(Px(1.5, 0.6), kRed) << "body after the window";
  EXPECT_EQ(Px(1.0, 0.6), planrig::kWhite) << "nothing filled in the opening";
  EXPECT_EQ(Px(0.8, 0.6), planrig::kBlack) << "the jamb line at the window's begin";
  EXPECT_EQ(Px(1.2, 0.6), planrig::kBlack) << "and at its end";
  EXPECT_EQ(Records(kDispWallCutRgn), 2u) << "two body pieces";
  EXPECT_EQ(Records(kDispWall), 1u) << "the window's own item";
  EXPECT_EQ(DiffAfterReplay("window"), 0);
}

TEST_F(WallDraw, JambLinesFollowTheOpeningAndTheDisplayMode) {
  struct Case {
    const char* what;
    int16_t flags;
    int16_t mode;
    bool jambAtEnds;    // the wall's pen closes the faces at the gap's ends
    bool linesAcross;   // the opening's lines across the gap on both faces
  };
  const Case cases[] = {
      {"no flags", 0, 1, false, false},
      {"gap ends in the wall's pen", kOpeningGapPenFlag, 1, true, false},
      {"jamb lines but no depth", kOpeningJambFlag, 1, false, false},
      {"jamb lines forced by the display mode", 0, -1, true, true},
  };
  // One wall per case, 35 cm apart.
  double y = 0.1;
  for (const Case& c : cases) {
    OpeningDispMode() = c.mode;
    const int32_t wall = WallOn({0.2, y}, {1.8, y}, 0.2, kFillBlack, red_);
    Opening(wall, 0.8, 0.4, 2, c.flags);
    DrwWall(wall);
    EXPECT_EQ(Px(0.8, y + 0.1) == planrig::kBlack, c.jambAtEnds) << c.what;
    EXPECT_EQ(InkAt(1.0, y), c.linesAcross) << c.what;
    EXPECT_EQ(InkAt(1.0, y + 0.2), c.linesAcross) << c.what;
    EXPECT_EQ(Px(0.5, y + 0.1), kRed) << c.what;
    y += 0.35;
  }
}

TEST_F(WallDraw, CompositeSkinsAreFilledPartByPart) {
  // Three skins from face A: red 5 cm, green 10 cm, blue 5 cm.
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_}, {kFillBlack, 0.1f, 0, green_}, {kFillBlack, 0.05f, 0, blue_}});
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, static_cast<int16_t>(-comp), 1);
  Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag);
  gRecording() = 1;
  DrwWall(wall);
  for (double x : {0.5, 1.5}) {
    EXPECT_EQ(Px(x, 0.525), kRed) << x;
    EXPECT_EQ(Px(x, 0.6), kGreen) << x;
    EXPECT_EQ(Px(x, 0.675), kBlue) << x;
  }
  EXPECT_EQ(Px(1.0, 0.6), planrig::kWhite);
  EXPECT_EQ(Records(kDispWallCutRgn), 6u) << "three skins in each of two pieces";
}

TEST_F(WallDraw, SkinsWrapTheNoseOfAStepppedJamb) {
  // Nose at face A: the jamb runs in 8 cm at x 0.88 (1.12 at the window's end), steps back by 8 cm to
  // the opening's own width and runs on to face B.
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_}, {kFillBlack, 0.1f, 0, green_}, {kFillBlack, 0.05f, 0, blue_}});
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, static_cast<int16_t>(-comp), 1);
  const int32_t win = Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag);
  Wind* op = Rec<Wind>(kWindType, win);
  elemfields::Write<uint8_t>(op, elemfields::kOpeningReveal, 1);
  op->revealDepth = 0.08;
  op->jambStep = 0.08;
  DrwWall(wall);
  // The first skin runs along the face over the nose and down its end; the second fills the rest.
  EXPECT_EQ(Px(0.845, 0.525), kRed) << "first skin along the face over the nose";
  EXPECT_EQ(Px(0.865, 0.565), kRed) << "first skin down the nose's end";
  EXPECT_EQ(Px(0.815, 0.565), kGreen) << "second skin fills what is left of the nose";
  EXPECT_EQ(Px(0.845, 0.65), planrig::kWhite) << "the opening behind the step";
  EXPECT_EQ(Px(0.9, 0.525), planrig::kWhite) << "the opening beyond the nose";
  // The same mirrored at the window's end.
  EXPECT_EQ(Px(1.155, 0.525), kRed);
  EXPECT_EQ(Px(1.135, 0.565), kRed);
  EXPECT_EQ(Px(1.185, 0.565), kGreen);
  EXPECT_EQ(Px(1.155, 0.65), planrig::kWhite);
}

TEST_F(WallDraw, ColumnCutsTheBodyAndOpensTheFaces) {
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  // Across the whole wall at x 0.85 .. 1.15; and a small one on face A only at x 1.45 .. 1.55.
  Column({1.0, 0.6}, 0.3);
  Column({1.5, 0.5}, 0.1);
  DrwWall(wall);
  EXPECT_EQ(Px(0.5, 0.6), kRed);
  EXPECT_EQ(Px(1.0, 0.6), planrig::kWhite) << "no wall fill under the column";
  EXPECT_EQ(Px(1.3, 0.6), kRed);
  EXPECT_FALSE(InkAt(1.0, 0.5)) << "face A open over the column";
  EXPECT_FALSE(InkAt(1.0, 0.7)) << "face B open over the column";
  EXPECT_TRUE(InkAt(0.7, 0.5));
  EXPECT_FALSE(InkAt(1.5, 0.5)) << "face A open over the small column";
  EXPECT_TRUE(InkAt(1.5, 0.7)) << "face B runs past it";
  EXPECT_EQ(Px(1.5, 0.525), planrig::kWhite) << "inside the small column";
  EXPECT_EQ(Px(1.5, 0.625), kRed) << "the wall beside the small column";
}

TEST_F(WallDraw, ColumnAtAFreeEndKeepsTheEndLineOutsideIt) {
  // The wall ends at x 1.0 between y 0.5 and 0.7; the column covers y 0.45 .. 0.55 of that end.
  const int32_t wall = WallOn({0.2, 0.5}, {1.0, 0.5}, 0.2, kFillBlack, red_);
  Column({1.0, 0.5}, 0.1);
  DrwWall(wall);
  EXPECT_TRUE(InkAt(1.0, 0.65)) << "end line outside the column";
  EXPECT_EQ(Px(0.97, 0.52), planrig::kWhite) << "no fill in the column";
  EXPECT_EQ(Px(0.97, 0.6), kRed);
  EXPECT_EQ(Px(1.0, 0.525), planrig::kWhite) << "no end line inside the column";
}

TEST_F(WallDraw, CornerIsFilledMitredOnTheDefaultScreen) {
  // Along x from (0.2, 0.2) to (1.2, 0.2), then up to (1.2, 1.2); bodies on the inside.
  const int32_t corner = AddNode({1.2, 0.2});
  auto wallOn = [&](int32_t a, int32_t b) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* rec = Rec<Wall>(kWallType, w);
    rec->begNode = a;
    rec->endNode = b;
    rec->thick = 0.1;
    rec->height = 3.0;
    rec->fillInd = kFillBlack;
    rec->fillPen = red_;
    UpdWallDir(rec);
    return w;
  };
  const int32_t along = wallOn(AddNode({0.2, 0.2}), corner);
  const int32_t up = wallOn(corner, AddNode({1.2, 1.2}));
  DrwWall(along);
  DrwWall(up);
  EXPECT_EQ(Px(1.125, 0.275), kRed) << "the corner square is filled";
  EXPECT_EQ(Px(1.175, 0.225), kRed);
  EXPECT_FALSE(InkAt(1.3, 0.25)) << "nothing beyond the outer corner";
  EXPECT_EQ(Px(1.15, 0.3), kRed) << "the inner face stops at the inner corner: fill, no line across the joint";
  EXPECT_EQ(Px(1.05, 0.3), planrig::kBlack) << "the inner face before the corner";
}

TEST_F(WallDraw, ThinWallsAreTwoFaceLinesOpenAtTheOpenings) {
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.005, kFillBlack, red_);
  Opening(wall, 0.8, 0.4);
  gRecording() = 1;
  DrwWall(wall);
  EXPECT_EQ(Records(kDispWallCutRgn), 0u) << "no fill";
  EXPECT_TRUE(InkAt(0.5, 0.5));
  EXPECT_FALSE(InkAt(1.0, 0.5));
  EXPECT_TRUE(InkAt(1.5, 0.5));
}

TEST_F(WallDraw, ErasePassWipesTheWallAndItsRecords) {
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  const int32_t win = Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag);
  gRecording() = 1;
  DrwWall(wall);
  ASSERT_EQ(Records(kDispWallGroup), 1u);
  ASSERT_EQ(Px(0.5, 0.6), kRed);
  EXPECT_EQ(SnapPointsOf(5, win).size(), 5u) << "the window's corners and the middle of its first face";
  gRemoving() = 1;
  DrwWall(wall);
  gRemoving() = 0;
  EXPECT_EQ(Records(kDispWallGroup), 0u);
  EXPECT_EQ(Records(kDispWall), 0u) << "the window's item went too";
  EXPECT_TRUE(SnapPointsOf(5, win).empty());
  EXPECT_TRUE(SnapPointsOf(3, wall).empty());
  EXPECT_EQ(CountInk(world_), 0);
}

TEST_F(WallDraw, OpeningOverTheWallsBeginLeavesThatEndOpen) {
  // The window spans x 0.05 .. 0.45 of a wall that begins at x 0.2.
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  Opening(wall, 0.05, 0.4, 2, kOpeningGapPenFlag);
  DrwWall(wall);
  EXPECT_FALSE(InkAt(0.2, 0.6)) << "no end line at the begin";
  EXPECT_FALSE(InkAt(0.3, 0.5)) << "face A starts at the window's end";
  EXPECT_TRUE(InkAt(0.6, 0.5));
  EXPECT_EQ(Px(0.3, 0.6), planrig::kWhite);
  EXPECT_EQ(Px(0.45, 0.6), planrig::kBlack) << "the jamb at the window's end";
  EXPECT_EQ(Px(0.6, 0.6), kRed);
  EXPECT_TRUE(InkAt(1.8, 0.6)) << "the other end is closed";
}

TEST_F(WallDraw, WhatCoversTheWholeWallLeavesNothingOfIt) {
  struct Case {
    const char* what;
    bool column;
  };
  for (const Case& c : {Case{"a window wider than the wall", false}, Case{"a column over the whole wall", true}}) {
    Clear();
    const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
    if (c.column) {
      Column({1.0, 0.6}, 2.0);
    } else {
      Opening(wall, 0.8, 2.0, 2, kOpeningGapPenFlag);
    }
    DrwWall(wall);
    EXPECT_EQ(CountInk(world_), 0) << c.what;
    Rec<Wall>(kWallType, wall)->head.state = -1;  // out of the next case's way
    if (c.column) SetRecState(kColuType, GetElemCount(kColuType, nullptr, false), -1);
  }
}

TEST_F(WallDraw, CurvedWallIsFilledAlongItsArcsAndOpenAtItsWindow) {
  // Half a circle clockwise over the centre (1, 0.3): face A on radius 0.5, face B on 0.6 outside it.
  const int32_t wall = WallOn({0.5, 0.3}, {1.5, 0.3}, 0.1, kFillBlack, red_);
  Rec<Wall>(kWallType, wall)->arcAngle = -kPi;
  OpeningDispMode() = -1;
  // At the top, 0.2 wide along the reference arc.
  Opening(wall, kPi * 0.5 / 2.0, 0.2);
  DrwWall(wall);
  auto at = [](double deg, double r) {
    const double a = deg * kPi / 180.0;
    return Coord{1.0 + r * std::cos(a), 0.3 + r * std::sin(a)};
  };
  for (double deg : {150.0, 45.0}) {
    const Coord mid = at(deg, 0.55);
    EXPECT_EQ(Px(mid.x, mid.y), kRed) << deg;
    const Coord inner = at(deg, 0.45), outer = at(deg, 0.65);
    EXPECT_FALSE(InkAt(inner.x, inner.y)) << deg;
    EXPECT_FALSE(InkAt(outer.x, outer.y)) << deg;
  }
  const Coord gap = at(90.0, 0.55);
  EXPECT_EQ(Px(gap.x, gap.y), planrig::kWhite) << "the window";
  // The display mode -1 draws the opening's lines across it: arcs on both faces.
  EXPECT_TRUE(InkAt(1.0, 0.8));
  EXPECT_TRUE(InkAt(1.0, 0.9));
}

TEST_F(WallDraw, PlainDrawingShowsTheBandAndItsReferenceLine) {
  // Reference line in the middle of the band (y 0.6), faces at 0.5 and 0.7, no fill.
  const int32_t wall = WallOn({0.2, 0.6}, {1.8, 0.6}, 0.2, kFillBlack, red_);
  Rec<Wall>(kWallType, wall)->offset = -0.1;
  Opening(wall, 0.8, 0.4);
  Coord pts[5];
  DrwWallPlain(wall, pts);
  EXPECT_AT(pts[1], 0.2, 0.5);
  EXPECT_AT(pts[3], 1.8, 0.7);
  EXPECT_TRUE(InkAt(0.5, 0.5));
  EXPECT_TRUE(InkAt(0.5, 0.7));
  EXPECT_FALSE(InkAt(1.0, 0.5)) << "open at the window";
  EXPECT_TRUE(InkAt(0.2, 0.55)) << "both ends closed";
  EXPECT_TRUE(InkAt(1.8, 0.65));
  EXPECT_EQ(Px(0.5, 0.55), planrig::kWhite) << "no fill";
  const int16_t v = YToPix(0.6);
  EXPECT_TRUE(Ink(50, v) && (Ink(50, v + 1) || Ink(50, v - 1))) << "the reference line two pixels wide";
  EXPECT_FALSE(Ink(100, v)) << "and open at the window too";
}

TEST_F(WallDraw, SkinOfAJoiningWallContinuesThroughTheOuterSkin) {
  // Host skins from face A (y 0.3): red, gray-green core, blue; face B at y 0.6. A plain wall of the
  // core's fill rests on face B at x 0.9 .. 1.1.
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_}, {kFillGray, 0.2f, 0, green_}, {kFillBlack, 0.05f, 0, blue_}});
  const int32_t host = WallOn({0.2, 0.3}, {1.8, 0.3}, 0.3, static_cast<int16_t>(-comp), 1);
  const int32_t tee = WallOn({1.0, 0.6}, {1.0, 1.4}, 0.2, kFillGray, green_);
  Rec<Wall>(kWallType, tee)->offset = -0.1;
  Rec<Wall>(kWallType, tee)->conWall1 = host;
  DrwWall(host);
  auto count = [&](double x0, double x1, Rgb colour) {
    int n = 0;
    for (int h = XToPix(x0); h <= XToPix(x1); ++h) {
      for (int v = YToPix(0.59); v <= YToPix(0.56); ++v) n += At(h, v) == colour ? 1 : 0;
    }
    return n;
  };
  EXPECT_GT(count(0.93, 1.07, kGreen), 0) << "the core's fill runs through to face B";
  EXPECT_EQ(count(0.93, 1.07, kBlue), 0) << "the outer skin stops at the joining wall";
  EXPECT_GT(count(0.5, 0.6, kBlue), 0);
  EXPECT_EQ(count(0.5, 0.6, kGreen), 0);
  EXPECT_EQ(Px(0.5, 0.6), kBlue) << "face B in the last skin's pen";
  EXPECT_NE(Px(1.0, 0.6), kBlue) << "face B open where the wall joins";
}

TEST_F(WallDraw, ExchangeTargetsGetTheWallAsGroupsOfPrimitives) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag | kOpeningJambFlag);
  elemfields::Write<double>(Rec<Wind>(kWindType, 1), kOpeningJambDepth, 0.1);
  ClearStandInCalls();
  gDrawTarget() = kTargetPagemonde;
  DrwWall(wall);
  EXPECT_EQ(CountStandInCalls("PutPQBegGroup"), 1);
  EXPECT_EQ(CountStandInCalls("PutPQBegAutoGroup"), 2) << "the body and the window";
  EXPECT_EQ(CountStandInCalls("PutPQEndAutoGroup"), 2);
  EXPECT_EQ(CountStandInCalls("PQPutPolyFill"), 2) << "two body pieces";
  // Four face pieces, two end lines, two jambs at the gap's ends, two lines across the window.
  EXPECT_EQ(CountStandInCalls("PutPQLineRec"), 10);
  EXPECT_EQ(CountInk(world_), 0) << "nothing on the screen";

  ClearStandInCalls();
  gDrawTarget() = kTargetExport;
  DxfElemBracket() = 1;
  DrwWall(wall);
  DxfElemBracket() = 0;
  // The wall's lines are bracketed as one element, closed once after its openings and label.
  EXPECT_EQ(CountStandInCalls("BegExpElem"), 1);
  const std::string seq = StandInCallSequence();
  const size_t beg = seq.find("BegExpElem");
  ASSERT_NE(beg, std::string::npos);
  EXPECT_NE(seq.find("EndExpElem", beg), std::string::npos);
  EXPECT_EQ(seq.find("EndExpElem", beg), seq.rfind("EndExpElem"));
}

TEST_F(WallDraw, CompositeSkinsStopAtAColumn) {
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_}, {kFillBlack, 0.1f, 0, green_}, {kFillBlack, 0.05f, 0, blue_}});
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, static_cast<int16_t>(-comp), 1);
  Column({1.0, 0.6}, 0.3);   // across the whole wall at x 0.85 .. 1.15
  Column({1.5, 0.5}, 0.12);  // over the first skin and its boundary at x 1.44 .. 1.56, y 0.44 .. 0.56
  gRecording() = 1;
  DrwWall(wall);
  EXPECT_EQ(Px(0.5, 0.525), kRed);
  EXPECT_EQ(Px(0.5, 0.675), kBlue);
  for (double y : {0.525, 0.6, 0.675}) EXPECT_EQ(Px(1.0, y), planrig::kWhite) << "under the column at y " << y;
  EXPECT_EQ(Px(1.3, 0.6), kGreen);
  EXPECT_EQ(Px(1.5, 0.52), planrig::kWhite) << "the first skin stops at the small column";
  EXPECT_EQ(Px(1.5, 0.55), planrig::kWhite) << "and so does the line between the first two skins";
  EXPECT_EQ(Px(1.5, 0.6), kGreen) << "the second skin runs past it";
  EXPECT_EQ(Px(1.5, 0.675), kBlue);
  EXPECT_EQ(DiffAfterReplay("column"), 0);
}

TEST_F(WallDraw, CurvedCompositeIsFilledSkinBySkin) {
  const int16_t comp = AddComposite({{kFillBlack, 0.05f, 0, red_}, {kFillBlack, 0.1f, 0, green_}, {kFillBlack, 0.05f, 0, blue_}});
  const int32_t wall = WallOn({0.5, 0.3}, {1.5, 0.3}, 0.2, static_cast<int16_t>(-comp), 1);
  Rec<Wall>(kWallType, wall)->arcAngle = -kPi;
  DrwWall(wall);
  for (double deg : {150.0, 60.0}) {
    const double a = deg * kPi / 180.0;
    auto px = [&](double r) { return Px(1.0 + r * std::cos(a), 0.3 + r * std::sin(a)); };
    EXPECT_EQ(px(0.525), kRed) << deg;
    EXPECT_EQ(px(0.6), kGreen) << deg;
    EXPECT_EQ(px(0.675), kBlue) << deg;
    EXPECT_EQ(px(0.45), planrig::kWhite) << deg;
    EXPECT_EQ(px(0.75), planrig::kWhite) << deg;
  }
}

// What the plan dump's table received while a wall was drawn for it.
struct DumpCalls {
  std::vector<int32_t> walls;
  std::vector<Coord> corners;
  std::vector<std::pair<int16_t, int32_t>> parts;
  std::vector<Coord> partPlaces;
};
DumpCalls gDumpCalls;

TEST_F(WallDraw, PlanDumpGetsTheWallBlockAndThePlacementOfOpeningsWithoutSymbols) {
  const PQSinkRecorder pqSinks;  // the Pagemonde writer must get nothing of the dump's pass
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  const int32_t win = Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag);
  gDumpCalls = DumpCalls{};
  PlanDumpSinks sinks{};
  sinks.dumpWallHead = [](int32_t wallInd, const Coord* corners) {
    gDumpCalls.walls.push_back(wallInd);
    for (int i = 1; i <= 4; ++i) gDumpCalls.corners.push_back(corners[i]);
  };
  sinks.dumpLibPartElem = [](int16_t kind, int32_t elemInd, int32_t, Coord pos, double) {
    gDumpCalls.parts.emplace_back(kind, elemInd);
    gDumpCalls.partPlaces.push_back(pos);
  };
  SetPlanDumpSinks(sinks);
  ClearStandInCalls();
  gDrawTarget() = kTargetDump;
  DrwWall(wall);
  ResetPlanDumpSinks();
  ASSERT_EQ(gDumpCalls.walls, std::vector<int32_t>{wall});
  // The outline's corners: the wall's two faces 0.2 m apart, the reference line on the first.
  ASSERT_EQ(gDumpCalls.corners.size(), 4u);
  for (const Coord& c : gDumpCalls.corners) {
    EXPECT_NEAR(std::fabs(c.y - 0.6), 0.1, 1e-6) << c.x << " " << c.y;
    EXPECT_TRUE(std::fabs(c.x - 0.2) < 1e-6 || std::fabs(c.x - 1.8) < 1e-6) << c.x;
  }
  // The window has no symbol to draw: its block is asked for all the same, at its place on the wall.
  ASSERT_EQ(gDumpCalls.parts.size(), 1u);
  EXPECT_EQ(gDumpCalls.parts[0], std::make_pair(int16_t{2}, win));
  EXPECT_NEAR(gDumpCalls.partPlaces[0].y, 0.6, 0.11);
  EXPECT_GT(gDumpCalls.partPlaces[0].x, 0.2);
  EXPECT_LT(gDumpCalls.partPlaces[0].x, 1.8);
  EXPECT_EQ(CountStandInCalls("PQPutPolyFill"), 0);
  EXPECT_EQ(CountInk(world_), 0) << "the body is not drawn for the dump";
}

TEST_F(WallDraw, ErasingAWallDrawnTwiceTakesBothGroups) {
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  gRecording() = 1;
  DrwWall(wall);
  DrwWall(wall);
  ASSERT_EQ(Records(kDispWallGroup), 2u);
  gRemoving() = 1;
  DrwWall(wall);
  gRemoving() = 0;
  EXPECT_EQ(Records(kDispWallGroup), 0u);
  EXPECT_EQ(Records(kDispWallCutRgn), 0u);
}

TEST_F(WallDraw, OverlappingWindowsLeaveOneOpening) {
  // x 0.6 .. 1.0 and 0.9 .. 1.3 (positions count from the wall's begin at x 0.2).
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  Opening(wall, 0.6, 0.4, 2, kOpeningGapPenFlag);
  Opening(wall, 0.9, 0.4, 2, kOpeningGapPenFlag);
  gRecording() = 1;
  DrwWall(wall);
  EXPECT_EQ(Records(kDispWallCutRgn), 2u) << "the pieces before and after the two";
  for (double x : {0.7, 0.95, 1.2}) {
    EXPECT_EQ(Px(x, 0.6), planrig::kWhite) << x;
    EXPECT_FALSE(InkAt(x, 0.5)) << x;
  }
  EXPECT_EQ(Px(0.6, 0.6), planrig::kBlack);
  EXPECT_EQ(Px(1.3, 0.6), planrig::kBlack);
}

TEST_F(WallDraw, WallEndingOnAFaceJoinsItsFill) {
  // Host along x, faces at y 0.3 and 0.5; a wall of the same fill rests on face B at x 0.9 .. 1.1.
  const int32_t host = WallOn({0.2, 0.3}, {1.8, 0.3}, 0.2, kFillBlack, red_);
  const int32_t tee = WallOn({1.0, 0.5}, {1.0, 1.3}, 0.2, kFillBlack, red_);
  Rec<Wall>(kWallType, tee)->offset = -0.1;
  Rec<Wall>(kWallType, tee)->conWall1 = host;
  DrwWall(host);
  DrwWall(tee);
  EXPECT_EQ(Px(1.0, 0.5), kRed) << "no face line and no end line across the joint";
  EXPECT_EQ(Px(1.0, 0.4), kRed);
  EXPECT_EQ(Px(1.0, 0.7), kRed);
  EXPECT_EQ(Px(0.5, 0.5), planrig::kBlack) << "the host's face beside the joint";
  EXPECT_EQ(Px(0.9, 0.7), planrig::kBlack) << "the resting wall's face";
  EXPECT_EQ(Px(1.0, 0.3), planrig::kBlack) << "the host's other face runs through";
  EXPECT_EQ(Px(1.0, 1.3), planrig::kBlack) << "the resting wall's free end is closed";
}

TEST_F(WallDraw, OneFillWallKeepsTheNoseOfAStepppedJambInItsPiece) {
  // Nose at face B this time (the reveal measured from face B): 8 cm deep, 8 cm long.
  const int32_t wall = WallOn({0.2, 0.5}, {1.8, 0.5}, 0.2, kFillBlack, red_);
  const int32_t win = Opening(wall, 0.8, 0.4, 2, kOpeningGapPenFlag);
  Wind* op = Rec<Wind>(kWindType, win);
  elemfields::Write<uint8_t>(op, elemfields::kOpeningReveal, 1);
  elemfields::Write<uint8_t>(op, elemfields::kOpeningRevealSide, 1);
  op->revealDepth = 0.08;
  op->jambStep = 0.08;
  gRecording() = 1;
  DrwWall(wall);
  EXPECT_EQ(Records(kDispWallCutRgn), 2u) << "each nose belongs to its body piece";
  EXPECT_EQ(Px(0.845, 0.66), kRed) << "the nose at face B";
  EXPECT_EQ(Px(0.845, 0.55), planrig::kWhite) << "the opening on face A's side";
  EXPECT_EQ(Px(1.155, 0.66), kRed);
  EXPECT_EQ(Px(1.0, 0.66), planrig::kWhite);
  EXPECT_TRUE(InkAt(0.5, 0.5));
  EXPECT_FALSE(InkAt(0.845, 0.5)) << "face A open over the whole opening";
  EXPECT_TRUE(InkAt(0.845, 0.7)) << "face B runs over the nose";
}

TEST_F(WallDraw, CurvedWallIsCutAroundAColumn) {
  // Half a circle clockwise over (1, 0.3), faces on radii 0.5 and 0.6; a column over its top.
  const int32_t wall = WallOn({0.5, 0.3}, {1.5, 0.3}, 0.1, kFillBlack, red_);
  Rec<Wall>(kWallType, wall)->arcAngle = -kPi;
  Column({1.0, 0.85}, 0.2);
  DrwWall(wall);
  EXPECT_EQ(Px(1.0, 0.85), planrig::kWhite) << "no fill under the column";
  EXPECT_FALSE(InkAt(1.0, 0.8)) << "face A open under the column";
  EXPECT_FALSE(InkAt(1.0, 0.9)) << "face B too";
  for (double deg : {150.0, 30.0}) {
    const double a = deg * kPi / 180.0;
    EXPECT_EQ(Px(1.0 + 0.55 * std::cos(a), 0.3 + 0.55 * std::sin(a)), kRed) << deg;
  }
}

}  // namespace

}  // namespace wall_draw_test
