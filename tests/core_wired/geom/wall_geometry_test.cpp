// Wall faces and bands, column corners, openings in straight and curved walls with their reveal
// outlines, window dimension points, the walk from an opening to its wall and the room points on
// walls.
#include "geom/wall_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "support/fake_lib_part_geom.h"
#include "platform/toolbox/misc.h"
#include "geom/elem_geometry_test_support.h"
#include "support/core_database_fixture.h"
#include "database/window_services.h"

namespace wall_geometry_test {

namespace ef = elemfields;

namespace {

constexpr double kTol = 1e-9;

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// ---------------------------------------------------------------------------------------------
// Pure band geometry

TEST(BandGeometry, StraightBandCornersLieOnTheLeftNormal) {
  Coord b{1, 1}, e{5, 1}, c1, c2, c3, c4;
  CalcBandCorners(&b, &e, &c1, &c2, &c3, &c4, 0.5, 0.25, 0.0);
  EXPECT_COORD(c1, (Coord{1, 1.5}));
  EXPECT_COORD(c2, (Coord{5, 1.5}));
  EXPECT_COORD(c3, (Coord{1, 1.75}));
  EXPECT_COORD(c4, (Coord{5, 1.75}));
}

TEST(BandGeometry, ArcAngleThresholdSeparatesStraightFromCurved) {
  Coord b{0, 0}, e{4, 0}, c1, c2, c3, c4;
  CalcBandCorners(&b, &e, &c1, &c2, &c3, &c4, 1.0, 0.5, 0.00009);
  EXPECT_COORD(c1, (Coord{0, 1}));  // straight: the normal at the begin
  CalcBandCorners(&b, &e, &c1, &c2, &c3, &c4, 1.0, 0.5, 0.0001);
  // Curved: the first face lies on a circle about the arc centre, radius R - offset.
  Coord c;
  CalcArcCenter(&b, &e, 0.0001, &c);
  const double r = Dist(b, c);
  EXPECT_NEAR(Dist(c1, c), r - 1.0, 1e-6);
  EXPECT_NEAR(Dist(c3, c), r - 1.5, 1e-6);
}

TEST(BandGeometry, ClockwiseBandEqualsTheReversedCounterClockwiseOne) {
  Coord b{0, 0}, e{4, 0};
  Coord a1, a2, a3, a4, r1, r2, r3, r4;
  CalcBandCorners(&b, &e, &a1, &a2, &a3, &a4, 0.3, 0.2, -1.2);
  CalcBandCorners(&e, &b, &r1, &r2, &r3, &r4, -0.3, -0.2, 1.2);
  EXPECT_COORD(a1, r2);
  EXPECT_COORD(a2, r1);
  EXPECT_COORD(a3, r4);
  EXPECT_COORD(a4, r3);
}

TEST(BandGeometry, BandPolyOfAShortArcMatchesTheBandCorners) {
  Coord b{0, 0}, e{4, 1}, out[6];
  for (double arc : {0.0, 1.0, -2.0}) {
    for (uint8_t side : {0, 1}) {
      out[0] = {7, 7};
      CalcBandPoly(&b, &e, out, 0.2, 0.2, 0.3, 0.3, arc, side);
      Coord c1, c2, c3, c4;
      CalcBandCorners(&b, &e, &c1, &c2, &c3, &c4, 0.2, 0.3, arc);
      EXPECT_COORD(out[0], (Coord{0, 0}));
      EXPECT_COORD(out[1], c1);
      EXPECT_COORD(out[2], c2);
      EXPECT_COORD(out[3], c4);
      EXPECT_COORD(out[4], c3);
      EXPECT_COORD(out[5], out[1]);
    }
  }
}

TEST(BandGeometry, StraightBandPolyTapers) {
  Coord b{0, 0}, e{10, 0}, out[6];
  CalcBandPoly(&b, &e, out, -0.1, -0.4, 0.2, 0.8, 0.0, 0);
  EXPECT_COORD(out[1], (Coord{0, -0.1}));
  EXPECT_COORD(out[2], (Coord{10, -0.4}));
  EXPECT_COORD(out[3], (Coord{10, 0.4}));
  EXPECT_COORD(out[4], (Coord{0, 0.1}));
}

TEST(BandGeometry, LongArcRebuildsOneEndOnTheWallsOwnCircle) {
  // Three quarters of a circle of radius 2 about the origin, counter-clockwise and clockwise.
  for (double arc : {1.5 * kPi, -1.5 * kPi}) {
    const double s = arc > 0 ? 1.0 : -1.0;
    Coord b{2, 0}, e{2 * std::cos(arc), 2 * std::sin(arc)};
    Coord exact[6];
    // The exact faces: offset 0.25 and thickness 0.5 towards the centre (away from it clockwise).
    const double r1 = 2 - 0.25, r2 = 2 - 0.75;
    exact[1] = {r1, 0};
    exact[2] = {r1 * std::cos(arc), r1 * std::sin(arc)};
    exact[3] = {r2 * std::cos(arc), r2 * std::sin(arc)};
    exact[4] = {r2, 0};
    if (s < 0) {
      const double q1 = 2 + 0.25, q2 = 2 + 0.75;
      exact[1] = {q1, 0};
      exact[2] = {q1 * std::cos(arc), q1 * std::sin(arc)};
      exact[3] = {q2 * std::cos(arc), q2 * std::sin(arc)};
      exact[4] = {q2, 0};
    }
    for (uint8_t side : {0, 1}) {
      Coord out[6];
      CalcBandPoly(&b, &e, out, 0.25, 0.25, 0.5, 0.5, arc, side);
      for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(out[i].x, exact[i].x, 1e-9) << "arc " << arc << " side " << int(side) << " pt " << i;
        EXPECT_NEAR(out[i].y, exact[i].y, 1e-9) << "arc " << arc << " side " << int(side) << " pt " << i;
      }
      EXPECT_COORD(out[5], out[1]);
    }
  }
}

TEST(BandGeometry, ArcSweepByDirection) {
  struct Case {
    Coord beg, end;
    bool cw;
    double sweep;
  } cases[] = {
      {{1, 0}, {0, 1}, false, kHalfPi},
      {{1, 0}, {0, 1}, true, -1.5 * kPi},
      {{0, 1}, {1, 0}, true, -kHalfPi},
      {{0, 1}, {1, 0}, false, 1.5 * kPi},
      {{1, 0}, {2, 0}, false, 0.0},
      {{1, 0}, {2, 0}, true, 0.0},
  };
  Coord c{0, 0};
  for (const Case& k : cases) EXPECT_NEAR(CalcArcSweep(&c, &k.beg, &k.end, k.cw), k.sweep, 1e-12);
}

TEST(BandGeometry, OffsetArcPointMovesRadiallyOrTurns) {
  Coord c{1, 1}, p{4, 1}, out;
  OffsetArcPoint(&c, &p, &out, 1.0, true);
  EXPECT_COORD(out, (Coord{3, 1}));
  OffsetArcPoint(&c, &p, &out, kHalfPi, false);
  EXPECT_COORD(out, (Coord{1, 4}));
}

// ---------------------------------------------------------------------------------------------
// Records

class WallGeometryTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    InitMemoHeap();
    ClearLibPartGeoms();
    savedScale_ = CurDrawScale();
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    ClearLibPartGeoms();
    CurDrawScale() = savedScale_;
    CoreDatabaseFixture::TearDown();
  }

  // An opening of the table type in wall w (owner link minus the wall index).
  static int32_t AddOpening(ElemTypeCode type, int32_t w, double pos, double width) {
    int32_t o = AddRecord(type, 1);
    Wind* op = Rec<Wind>(type, o);
    op->ownerLink = -w;
    op->pos = pos;
    op->width = width;
    return o;
  }

  DrawScaleRec savedScale_{};

  static Wall WallCopy(int32_t w) {
    Wall wall;
    std::memcpy(&wall, GetWallRec(w), sizeof wall);
    return wall;
  }
};

TEST_F(WallGeometryTest, WallCornersFormTheRingAndGiveTheReferenceLine) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, 0.1, 0.3, 0.0);
  Coord corners[4];
  LineSeg ref;
  CalcWallCorners(Rec<Wall>(kWallType, w), corners, &ref);
  EXPECT_COORD(ref.beg, (Coord{0, 0}));
  EXPECT_COORD(ref.end, (Coord{4, 0}));
  EXPECT_COORD(corners[0], (Coord{0, 0.1}));
  EXPECT_COORD(corners[1], (Coord{4, 0.1}));
  EXPECT_COORD(corners[2], (Coord{4, 0.4}));
  EXPECT_COORD(corners[3], (Coord{0, 0.4}));
}

TEST_F(WallGeometryTest, UpdWallDirNeedsTwoDistinctNodesInTheTable) {
  int32_t w = AddWallAt({0, 0}, {0, 3}, 0, 0.2, 0);
  Wall* wall = Rec<Wall>(kWallType, w);
  EXPECT_NEAR(wall->dirX, 0.0, kTol);
  EXPECT_NEAR(wall->dirY, 1.0, kTol);
  Rec<Node>(kNodeType, wall->endNode)->pos = {0.00005, 0};  // closer than 0.0001 to the begin
  UpdWallDir(wall);
  EXPECT_NEAR(wall->dirY, 1.0, kTol);
  wall->endNode = 99;
  Rec<Node>(kNodeType, wall->begNode)->pos = {5, 5};
  UpdWallDir(wall);
  EXPECT_NEAR(wall->dirY, 1.0, kTol);
}

TEST_F(WallGeometryTest, OffsetLineIsTheFirstFace) {
  for (double arc : {0.0, 0.8, -0.8}) {
    int32_t w = AddWallAt({1, 2}, {5, 3}, 0.3, 0.2, arc);
    Coord b, e, corners[4];
    GetWallOffsetLine(Rec<Wall>(kWallType, w), &b, &e);
    CalcWallCorners(Rec<Wall>(kWallType, w), corners, nullptr);
    EXPECT_COORD(b, corners[0]);
    EXPECT_COORD(e, corners[1]);
  }
}

TEST_F(WallGeometryTest, FaceMidpointsOfBothWallKinds) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, -0.1, 0.3, 0.0);
  Coord out;
  EXPECT_COORD(GetWallFaceMid(w, 0, &out), (Coord{2, -0.1}));
  EXPECT_COORD(GetWallFaceMid(w, 1, &out), (Coord{2, 0.2}));

  int32_t w2 = AddRecord(kWall2Type, 1);
  Wall2* rec = Rec<Wall2>(kWall2Type, w2);
  rec->begC = {0, 0};
  rec->endC = {0, 4};
  ef::Write<double>(rec, ef::kWall2BegOffset, -0.2);
  ef::Write<double>(rec, ef::kWall2EndOffset, -0.4);
  ef::Write<double>(rec, ef::kWall2BegThick, 0.2);
  ef::Write<double>(rec, ef::kWall2EndThick, 0.6);
  // Left of a wall running up is -x.
  EXPECT_COORD(GetWall2FaceMid(w2, 0, &out), (Coord{0.3, 2}));
  EXPECT_COORD(GetWall2FaceMid(w2, 1, &out), (Coord{-0.1, 2}));
}

TEST_F(WallGeometryTest, MidCoordOfACurvedWallLiesHalfwayAlongItsArc) {
  for (double arc : {kHalfPi, -kHalfPi}) {
    int32_t w = AddWallAt({2, 0}, {0.0, arc > 0 ? 2.0 : -2.0}, 0, 0.2, arc);
    Coord m;
    GetWallMidCoord(Rec<Wall>(kWallType, w), &m);
    const double k = std::sqrt(2.0);
    EXPECT_COORD(m, (Coord{k, arc > 0 ? k : -k}));
    Wall2 w2{};
    w2.begC = {2, 0};
    w2.endC = {0.0, arc > 0 ? 2.0 : -2.0};
    w2.arcAngle = arc;
    GetWall2MidCoord(&w2, &m);
    EXPECT_COORD(m, (Coord{k, arc > 0 ? k : -k}));
  }
}

TEST_F(WallGeometryTest, FacePointOfAStraightWall) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, 0.1, 0.3, 0.0);
  Coord out;
  EXPECT_COORD(CalcWallFacePoint(w, 0, &out, 1.0, 0.5, 0.2), (Coord{1.5, -0.1}));
  EXPECT_COORD(CalcWallFacePoint(w, 1, &out, 1.0, 0.0, 0.2), (Coord{1.0, 0.6}));
  EXPECT_COORD(CalcWallFacePoint(w, 0, &out, 9.0, 0.0, 0.0), (Coord{4.0, 0.1}));  // along capped
}

TEST_F(WallGeometryTest, FacePointOfACurvedWallFollowsTheArcInItsOwnDirection) {
  // Quarter circles of radius 2 about the origin, counter-clockwise and clockwise, with the face at
  // offset 0.25 and the point a quarter of the length along.
  for (double arc : {kHalfPi, -kHalfPi}) {
    const double g = arc > 0 ? 1.0 : -1.0;
    int32_t w = AddWallAt({2, 0}, {0, 2 * g}, 0.25, 0.5, arc);
    const double len = kHalfPi * 2.0;
    Coord out;
    CalcWallFacePoint(w, 0, &out, len / 4.0, 0.0, 0.1);
    const double r0 = 2.0 - g * (0.25 - 0.1);
    const double t = g * kPi / 8.0;
    EXPECT_NEAR(out.x, r0 * std::cos(t), 1e-9) << arc;
    EXPECT_NEAR(out.y, r0 * std::sin(t), 1e-9) << arc;
    CalcWallFacePoint(w, 1, &out, len / 4.0, 0.0, 0.1);
    const double r1 = 2.0 - g * (0.25 + 0.5 + 0.1);
    EXPECT_NEAR(Dist(out, {0, 0}), r1, 1e-9) << arc;
    // Tangential moves on along the wall's direction of travel.
    Coord moved;
    CalcWallFacePoint(w, 0, &moved, len / 4.0, 0.3, 0.1);
    Coord expect{out.x, out.y};
    CalcWallFacePoint(w, 0, &expect, len / 4.0, 0.0, 0.1);
    Coord tangent{-std::sin(t) * g, std::cos(t) * g};
    EXPECT_NEAR(moved.x, expect.x + 0.3 * tangent.x, 1e-9);
    EXPECT_NEAR(moved.y, expect.y + 0.3 * tangent.y, 1e-9);
  }
}

// ---------------------------------------------------------------------------------------------
// Columns

TEST_F(WallGeometryTest, ColumnCornersAndVeneer) {
  Colu colu{};
  colu.centre = {10, 20};
  colu.coreSizeX = 4;  // along the rotation
  colu.coreSizeY = 2;  // across
  colu.rotCos = 0;
  colu.rotSin = 1;  // turned by 90 degrees
  colu.veneerThick = 0.5;
  Coord core[4], veneer[4];
  EXPECT_TRUE(CalcColuCorners(&colu, core, veneer));
  EXPECT_COORD(core[0], (Coord{11, 18}));
  EXPECT_COORD(core[1], (Coord{11, 22}));
  EXPECT_COORD(core[2], (Coord{9, 22}));
  EXPECT_COORD(core[3], (Coord{9, 18}));
  EXPECT_COORD(veneer[0], (Coord{11.5, 17.5}));
  EXPECT_COORD(veneer[2], (Coord{8.5, 22.5}));

  colu.veneerThick = 0.00009;
  veneer[0] = {0, 0};
  EXPECT_FALSE(CalcColuCorners(&colu, core, veneer));
  EXPECT_COORD(veneer[0], core[0]);
  EXPECT_FALSE(CalcColuCorners(&colu, core, nullptr));
}

TEST_F(WallGeometryTest, ColumnPointsByNumber) {
  int32_t c = AddRecord(kColuType, 1);
  Colu* colu = Rec<Colu>(kColuType, c);
  colu->centre = {1, 1};
  colu->coreSizeX = 2;
  colu->coreSizeY = 2;
  colu->rotCos = 1;
  Coord out;
  EXPECT_COORD(GetColuPoint(c, 0, &out), (Coord{1, 1}));
  EXPECT_COORD(GetColuPoint(c, 5, &out), (Coord{1, 1}));
  EXPECT_COORD(GetColuPoint(c, 1, &out), (Coord{0, 0}));  // no veneer: the core corner
  colu->veneerThick = 1;
  EXPECT_COORD(GetColuPoint(c, 3, &out), (Coord{3, 3}));
  EXPECT_COORD(GetColuPoint(c + 1, 0, &out), (Coord{0, 0}));
  EXPECT_COORD(GetColuPoint(0, 0, &out), (Coord{0, 0}));
}

// ---------------------------------------------------------------------------------------------
// The wall of an opening

TEST_F(WallGeometryTest, OpeningWallFollowsOwnerLinksWithinTheTables) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, 0, 0.2, 0);
  int32_t d1 = AddOpening(kDoorType, w, 1, 0.9);
  int32_t d2 = AddOpening(kDoorType, w, 2, 0.9);
  Rec<Wind>(kDoorType, d2)->ownerLink = d1;  // the second door of the chain
  int32_t win = AddOpening(kWindType, w + 1, 1, 1);  // a wall beyond the table
  EXPECT_EQ(GetDoorWall(d1), w);
  EXPECT_EQ(GetDoorWall(d2), w);
  EXPECT_EQ(GetOpeningWall(d2, 1), w);
  EXPECT_EQ(GetWindWall(win), 0);
  EXPECT_EQ(GetOpeningWall(d2, 2), 0);  // door index read as a window
  EXPECT_EQ(GetOpeningWall(d2, 3), 0);
  EXPECT_EQ(GetDoorWall(d2 + 1), 0);
  Rec<Wind>(kDoorType, d1)->ownerLink = 7;  // beyond the door table
  EXPECT_EQ(GetDoorWall(d2), 0);
  Rec<Wind>(kDoorType, d1)->ownerLink = d2;  // a circle
  EXPECT_EQ(GetDoorWall(d2), 0);
  Rec<Wind>(kDoorType, d1)->ownerLink = INT32_MIN;
  EXPECT_EQ(GetDoorWall(d1), 0);
}

TEST_F(WallGeometryTest, OpeningWallOfTheFloorPlanWhileAnotherDatabaseIsCurrent) {
  // Layers up to 7 exist (the fixture made layer 1), so that the wall on layer 7 can be edited.
  for (int16_t layer = 1; layer != 7;) {
    const std::string name = "Layer " + std::to_string(layer + 1);
    ASSERT_EQ(AddAttrWith(kAttrLayer, name.c_str(), 0, nullptr, 0, &layer), 0);
  }
  int32_t w1 = AddWallAt({0, 0}, {4, 0}, 0, 0.2, 0);
  int32_t w2 = AddWallAt({0, 5}, {4, 5}, 0, 0.2, 0);
  GetWallRec(w2)->layer = 7;
  int32_t win = AddOpening(kWindType, w2, 1, 1);
  int32_t door = AddOpening(kDoorType, w1, 1, 1);
  GetWindRec(win)->unId = 555;
  BeginOtherDatabase();
  EXPECT_EQ(GetWindWall(win), 0);  // the section's own tables are empty
  EXPECT_EQ(GetOpeningWallCtx(win, 2), w2);
  EXPECT_EQ(GetOpeningWallCtx(door, 1), w1);
  EXPECT_EQ(GetOpeningWallCtx(win, 3), 0);
  ASSERT_NE(GetOpeningWallRec(win, 2), nullptr);
  EXPECT_EQ(GetOpeningWallRec(win, 2)->head.layer, 7);
  EXPECT_EQ(GetOpeningWallRec(win + 1, 2), nullptr);
  EXPECT_EQ(GetOpeningWallLayer(kWindType, win), 7);
  EXPECT_EQ(GetOpeningWallLayer(kDoorType, win + 3), 1);
  int32_t opening = -1, wall = -1;
  const Wall* rec = GetEditableOpeningWall(kWindType, 555, &opening, &wall);
  EXPECT_EQ(opening, win);
  EXPECT_EQ(wall, w2);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->head.layer, 7);
  EndOtherDatabase();
}

TEST_F(WallGeometryTest, EditableOpeningWallNeedsLiveElementsOfAnOpeningType) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, 0, 0.2, 0);
  int32_t d = AddOpening(kDoorType, w, 1, 1);
  GetDoorRec(d)->unId = 77;
  int32_t opening = -1, wall = -1;
  EXPECT_NE(GetEditableOpeningWall(kDoorType, 77, &opening, &wall), nullptr);
  EXPECT_EQ(GetEditableOpeningWall(kWallType, 77, &opening, &wall), nullptr);
  EXPECT_EQ(opening, 0);
  EXPECT_EQ(wall, 0);
  EXPECT_EQ(GetEditableOpeningWall(kDoorType, 78, &opening, &wall), nullptr);
  SetRecState(kWallType, w, -1);
  EXPECT_EQ(GetEditableOpeningWall(kDoorType, 77, &opening, &wall), nullptr);
  EXPECT_EQ(opening, d);
  EXPECT_EQ(wall, w);
  SetRecState(kWallType, w, 1);
  Rec<Wind>(kDoorType, d)->ownerLink = -(w + 1);
  EXPECT_EQ(GetEditableOpeningWall(kDoorType, 77, &opening, &wall), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Openings in straight walls

TEST_F(WallGeometryTest, OpeningCornersInAStraightWallWithFrames) {
  int32_t w = AddWallAt({0, 0}, {10, 0}, 0.1, 0.3, 0);
  int32_t win = AddOpening(kWindType, w, 4, 1);
  Rec<Wind>(kWindType, win)->libInd = 3;
  LibPartGeom g{};
  g.sizes[0] = 0.1;  // F1
  g.sizes[1] = 0.2;  // F2
  SetLibPartGeom(3, g);
  Wall wall = WallCopy(w);
  Coord corners[4];
  int16_t count = -1;
  Coord reveal[8];
  CalcOpeningCorners(win, &wall, corners, &count, reveal, 2);
  // mirror == side: from pos - w/2 - F2 to pos + w/2 + F1.
  EXPECT_COORD(corners[0], (Coord{3.3, 0.1}));
  EXPECT_COORD(corners[1], (Coord{4.6, 0.1}));
  EXPECT_COORD(corners[2], (Coord{4.6, 0.4}));
  EXPECT_COORD(corners[3], (Coord{3.3, 0.4}));
  EXPECT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_COORD(reveal[i], corners[i]);

  ef::Write<uint8_t>(GetWindRec(win), ef::kOpeningMirror, 1);
  CalcOpeningCorners(win, &wall, corners, nullptr, nullptr, 2);
  EXPECT_COORD(corners[0], (Coord{3.4, 0.1}));
  EXPECT_COORD(corners[1], (Coord{4.7, 0.1}));
}

TEST_F(WallGeometryTest, RevealOutlinesFromEitherFace) {
  int32_t w = AddWallAt({0, 0}, {10, 0}, 0, 0.4, 0);
  int32_t d = AddOpening(kDoorType, w, 5, 2);
  Wind* op = Rec<Wind>(kDoorType, d);
  op->revealDepth = 0.1;
  op->jambStep = 0.05;
  ef::Write<uint8_t>(op, ef::kOpeningReveal, 1);
  Wall wall = WallCopy(w);
  Coord corners[4], reveal[8];
  int16_t count = 0;
  CalcOpeningCorners(d, &wall, corners, &count, reveal, 1);
  ASSERT_EQ(count, 8);
  const Coord fromFirst[8] = {{4.05, 0}, {4.05, 0.1}, {4, 0.1},   {4, 0.4},
                              {5.95, 0}, {5.95, 0.1}, {6, 0.1}, {6, 0.4}};
  for (int i = 0; i < 8; ++i) EXPECT_COORD(reveal[i], fromFirst[i]);

  ef::Write<uint8_t>(GetDoorRec(d), ef::kOpeningRevealSide, 1);
  CalcOpeningCorners(d, &wall, corners, &count, reveal, 1);
  const Coord fromSecond[8] = {{4, 0},    {4, 0.3},    {4.05, 0.3}, {4.05, 0.4},
                               {6, 0}, {6, 0.3}, {5.95, 0.3}, {5.95, 0.4}};
  for (int i = 0; i < 8; ++i) EXPECT_COORD(reveal[i], fromSecond[i]);
}

TEST_F(WallGeometryTest, OpeningCornersOfAnotherKindTouchNothing) {
  int32_t w = AddWallAt({0, 0}, {10, 0}, 0, 0.4, 0);
  int32_t d = AddOpening(kDoorType, w, 5, 2);
  Wall wall = WallCopy(w);
  Coord corners[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
  int16_t count = 5;
  CalcOpeningCorners(d, &wall, corners, &count, nullptr, 3);
  EXPECT_EQ(count, 0);
  EXPECT_COORD(corners[0], (Coord{9, 9}));
}

// ---------------------------------------------------------------------------------------------
// Openings in curved walls

TEST_F(WallGeometryTest, OpeningInACurvedWallSpansItsWidthAsAChord) {
  // Half circles of radius 5 about the origin; an opening of width 2 in the middle, no library
  // part, no frames: its corners on the reference line lie exactly its width apart, in the order of
  // travel, whichever way the wall turns.
  for (double arc : {kPi, -kPi}) {
    int32_t w = AddWallAt({5, 0}, {-5, 0}, 0, 0.3, arc);
    const double len = kPi * 5.0;
    int32_t win = AddOpening(kWindType, w, len / 2, 2);
    Wall wall = WallCopy(w);
    double p1 = -1, p2 = -1, depth = 0;
    Wind op;
    std::memcpy(&op, GetWindRec(win), sizeof op);
    CalcOpeningPos(&op, &wall, &p1, &p2, &depth, true);
    EXPECT_NEAR(p1 + p2, 1.0, 1e-12) << arc;
    EXPECT_LT(p1, p2) << arc;
    Coord corners[4];
    CalcOpeningCorners(win, &wall, corners, nullptr, nullptr, 2);
    EXPECT_NEAR(Dist(corners[0], corners[1]), 2.0, 1e-9) << arc;
    EXPECT_NEAR(Dist(corners[0], {0, 0}), 5.0, 1e-9);
    EXPECT_NEAR(Dist(corners[3], {0, 0}), arc > 0 ? 4.7 : 5.3, 1e-9);
    // The begin-side corner lies towards the wall's begin (x > 0 side).
    EXPECT_GT(corners[0].x, corners[1].x) << arc;
    // On the wall's own half of the circle: above the x axis when it turns counter-clockwise.
    EXPECT_GT(corners[0].y * arc, 0.0) << arc;
    EXPECT_GT(corners[1].y * arc, 0.0) << arc;
    // The plane of the opening: the chord's distance from the centre, negated for the first face.
    EXPECT_NEAR(depth, -std::sqrt(25.0 - 1.0), 1e-9);
  }
}

TEST_F(WallGeometryTest, OpeningNearTheWallEndIsClampedToTheWall) {
  for (double arc : {1.0, -1.0}) {
    int32_t w = AddWallAt({5, 0}, {5 * std::cos(arc), 5 * std::sin(arc)}, 0, 0.3, arc);
    int32_t win = AddOpening(kWindType, w, 0.2, 2);
    Wall wall = WallCopy(w);
    Wind op;
    std::memcpy(&op, GetWindRec(win), sizeof op);
    double p1 = -1, p2 = -1;
    CalcOpeningPos(&op, &wall, &p1, &p2, nullptr, true);
    EXPECT_EQ(p1, 0.0) << arc;
    EXPECT_GT(p2, 0.0);
    EXPECT_LT(p2, 1.0);
  }
}

TEST_F(WallGeometryTest, OpeningPlaneDepthWithALibraryPart) {
  int32_t w = AddWallAt({5, 0}, {-5, 0}, 0.1, 0.4, kPi);
  int32_t win = AddOpening(kWindType, w, kPi * 2.5, 0.0);
  Wind* rec = Rec<Wind>(kWindType, win);
  rec->libInd = 2;
  rec->revealDepth = 0.15;
  LibPartGeom g{};
  g.hdrValue = 0.05;
  SetLibPartGeom(2, g);
  Wall wall = WallCopy(w);
  Wind op;
  std::memcpy(&op, rec, sizeof op);
  double depth = 0;
  CalcOpeningPos(&op, &wall, nullptr, nullptr, &depth, true);
  // Plane at R - offset - reveal depth = 4.75, less the frame depth; first face: -(x + t).
  EXPECT_NEAR(depth, -(0.05 + 4.75 - 0.05), 1e-9);
  ef::Write<uint8_t>(&op, ef::kOpeningSide, 1);
  CalcOpeningPos(&op, &wall, nullptr, nullptr, &depth, true);
  EXPECT_NEAR(depth, 4.70, 1e-9);
  ef::Write<uint8_t>(&op, ef::kOpeningRevealSide, 1);  // measured from the second face: no frame depth
  CalcOpeningPos(&op, &wall, nullptr, nullptr, &depth, true);
  EXPECT_NEAR(depth, 5.0 - 0.1 - (0.4 - 0.15), 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Window dimensions

TEST_F(WallGeometryTest, WindowDimensionPointsOffTheFaces) {
  int32_t w = AddWallAt({0, 0}, {10, 0}, 0.0, 0.3, 0);
  int32_t win = AddOpening(kWindType, w, 4, 1);
  int32_t wd = AddRecord(kWinDimType, 1);
  WinDim* rec = Rec<WinDim>(kWinDimType, wd);
  rec->opening = win;
  rec->openingKind = 1;
  ef::Write<double>(rec, ef::kWinDimDist1, 2.0);
  ef::Write<double>(rec, ef::kWinDimDist2, 4.0);
  ef::Write<double>(rec, ef::kWinDimDist3, 6.0);
  CurDrawScale() = {50, 0.05};
  Coord out;
  // Same side bytes: 0 and 1 outward of the first face (below it), 2 outward of the second.
  EXPECT_COORD(CalcWinDimCoord(wd, 0, &out), (Coord{4, -(0.15 + 0.2)}));
  EXPECT_COORD(CalcWinDimCoord(wd, 1, &out), (Coord{4, -0.2}));
  EXPECT_COORD(CalcWinDimCoord(wd, 2, &out), (Coord{4, 0.3 + 0.1}));
  EXPECT_COORD(CalcWinDimCoord(wd, 3, &out), (Coord{0, 0}));
  ef::Write<uint8_t>(rec, ef::kWinDimSide, 1);
  EXPECT_COORD(CalcWinDimCoord(wd, 1, &out), (Coord{4, 0.5}));
  EXPECT_COORD(CalcWinDimCoord(wd, 2, &out), (Coord{4, -0.1}));
}

TEST_F(WallGeometryTest, WindowDimensionPointsFollowItsTextDistancesNotTheOpeningsSizes) {
  // The record as the window tool fills it: the opening's width, height and sill values shown by the
  // texts, and the distances of the texts from the faces in paper millimetres.
  int32_t w = AddWallAt({0, 0}, {10, 0}, 0.0, 0.3, 0);
  int32_t win = AddOpening(kWindType, w, 4, 1);
  int32_t wd = AddRecord(kWinDimType, 1);
  WinDim* rec = Rec<WinDim>(kWinDimType, wd);
  rec->opening = win;
  rec->openingKind = 1;
  rec->widthVal = 0.9;
  rec->heightVal = 1.2;
  rec->sillVal = 0.8;
  rec->value214 = 2.0;
  rec->value213 = 4.0;
  rec->rsv160[0] = 6.0;
  CurDrawScale() = {50, 0.05};
  Coord out;
  EXPECT_COORD(CalcWinDimCoord(wd, 0, &out), (Coord{4, -(0.15 + 0.2)}));
  EXPECT_COORD(CalcWinDimCoord(wd, 1, &out), (Coord{4, -0.2}));
  EXPECT_COORD(CalcWinDimCoord(wd, 2, &out), (Coord{4, 0.3 + 0.1}));
  // A resized opening changes the values shown, not where the dimension's line lies.
  rec->widthVal = 2.4;
  rec->sillVal = 0.0;
  EXPECT_COORD(CalcWinDimCoord(wd, 1, &out), (Coord{4, -0.2}));
  EXPECT_COORD(CalcWinDimCoord(wd, 2, &out), (Coord{4, 0.3 + 0.1}));
}

// ---------------------------------------------------------------------------------------------
// Room points on walls

TEST_F(WallGeometryTest, RoomPointsGetTheirPositionsAlongTheirWalls) {
  int32_t straight = AddWallAt({0, 0}, {10, 0}, 0, 0.3, 0);
  int32_t curved = AddWallAt({5, 0}, {0, 5}, 0, 0.3, kHalfPi);
  const Coord pts[5] = {{0, 0}, {3, 1}, {5 * std::cos(0.5), 5 * std::sin(0.5)}, {1, 1}, {3, 1}};
  const int32_t ends[2] = {0, 4};
  int32_t poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 4, 1, 0));
  // Entries 1..4: straight wall in the first half, curved wall in the second half, a wall index
  // beyond the table, nothing.
  char entries[5][32] = {};
  auto setWall = [&](int e, int half, int32_t ind) {
    entries[e][half * 16] = 2;
    std::memcpy(&entries[e][half * 16 + 4], &ind, 4);
  };
  setWall(1, 0, straight);
  setWall(2, 1, curved);
  setWall(3, 0, 9);
  int32_t data = NewRoomDataMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(data, entries, 4));
  PolySubRec sub{};
  sub.poly = poly;
  sub.pointCount = 4;
  sub.contourCount = 1;
  uint8_t changed = 0;
  UpdRoomWallParams(data, &sub, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  const char* p = GetRoomDataMemoData(data);
  ASSERT_NE(p, nullptr);
  auto f = [&](int e, int off) {
    float v;
    std::memcpy(&v, p + e * 32 + off, 4);
    return v;
  };
  EXPECT_FLOAT_EQ(f(1, 16 + 4), 3.0f);
  EXPECT_FLOAT_EQ(f(1, 16 + 12), 7.0f);
  EXPECT_FLOAT_EQ(f(2, 4), 0.5f);
  EXPECT_FLOAT_EQ(f(2, 12), static_cast<float>(kHalfPi - 0.5));
  EXPECT_EQ(p[3 * 32], 0);  // the bad wall reference is dropped
  EXPECT_EQ(f(3, 16 + 4), 0.0f);
  EXPECT_EQ(f(4, 4), 0.0f);

  // A room record claiming more points than its block holds is read no further than the block.
  sub.pointCount = 400;
  changed = 0;
  UpdRoomWallParams(data, &sub, &changed);
  EXPECT_EQ(changed, 1);
  UpdRoomWallParams(0, &sub, &changed);  // no block: nothing happens
}

}  // namespace

}  // namespace wall_geometry_test
