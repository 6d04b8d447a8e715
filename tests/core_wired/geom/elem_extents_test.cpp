// Cached extents and elevations: walls, Wall2s, columns, slabs, both roof kinds, library-part
// elements and rooms, fills and dimensions, the whole-plan passes and the centres; also the arc and
// polygon boxes they are built from.
#include "geom/elem_extents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "geom/elem_record_fields.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "support/fake_lib_part_geom.h"
#include "geom/elem_geometry_test_support.h"
#include "support/core_database_fixture.h"
#include "geom/elem_edges.h"

namespace elem_extents_test {

namespace ef = elemfields;

namespace {

// Absorbs rounding in computed coordinates; values a call must leave untouched are mostly compared
// exactly with EXPECT_EQ instead.
constexpr double kTol = 1e-9;

void ExpectBox(const Box& b, double xMin, double yMin, double xMax, double yMax) {
  EXPECT_NEAR(b.xMin, xMin, kTol);
  EXPECT_NEAR(b.yMin, yMin, kTol);
  EXPECT_NEAR(b.xMax, xMax, kTol);
  EXPECT_NEAR(b.yMax, yMax, kTol);
}

void ExpectBox3D(const Box3D& b, double xMin, double yMin, double xMax, double yMax, double zMin, double zMax) {
  ExpectBox({b.xMin, b.yMin, b.xMax, b.yMax}, xMin, yMin, xMax, yMax);
  EXPECT_NEAR(b.zMin, zMin, kTol);
  EXPECT_NEAR(b.zMax, zMax, kTol);
}

// Gives each test its own story table, an empty set of library-part boxes and a fresh memo heap.
// The story record is global, so it is saved by value in SetUp and put back in TearDown.
class ElemExtentsTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    InitMemoHeap();
    ClearLibPartGeoms();
    // Stories 0 and 1 at levels 10 and 13.
    StoryInfo& info = CurStoryInfo();
    savedInfo_ = info;
    info.first = 0;
    info.last = 1;
    info.current = 0;
    // Room for three entries although the last story is 1: the entry after the last story, at
    // level 16, is filled in too.
    info.entries = NewHdlClear(3 * kStoryEntrySize);
    StoryEntry e{};
    e.level = 10;
    PutStoryEntry(info, 0, e);
    e.level = 13;
    PutStoryEntry(info, 1, e);
    e.level = 16;
    PutStoryEntry(info, 2, e);
  }
  void TearDown() override {
    // The test's handle must go before the saved record is copied back, since that copy overwrites
    // the only reference to it.
    DisposeHdl(CurStoryInfo().entries);
    CurStoryInfo() = savedInfo_;
    ClearLibPartGeoms();
    ResetAttrStore();
    CoreDatabaseFixture::TearDown();
  }

  // Points count from 1: pts[0] is a placeholder, and a closed contour repeats its first point at
  // the end. The six entries of a square therefore give pointCount 5. Arcs use the same numbering,
  // so {3, 4, kPi} bends the edge from point 3 to point 4.
  static PolySubRec MakePoly(const std::vector<Coord>& pts, const std::vector<PolyArc>& arcs) {
    // Contour ends also begin with a placeholder 0; the single contour ends at the last point.
    const int32_t ends[2] = {0, static_cast<int32_t>(pts.size()) - 1};
    PolySubRec sub{};
    sub.poly = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(sub.poly, pts.data(), ends, arcs.empty() ? nullptr : arcs.data(),
                                      static_cast<int32_t>(pts.size()) - 1, 1,
                                      static_cast<int32_t>(arcs.size())));
    sub.pointCount = static_cast<int32_t>(pts.size()) - 1;
    sub.contourCount = 1;
    sub.arcCount = static_cast<int32_t>(arcs.size());
    return sub;
  }

  StoryInfo savedInfo_{};
};

// ---------------------------------------------------------------------------------------------
// Arc and polygon boxes

TEST_F(ElemExtentsTest, ArcBoxesByQuadrant) {
  // Arcs run counter-clockwise from beg to end about this centre. Swapping the ends of the first
  // case therefore gives the long way round, which touches all four extremes of the circle.
  const Coord c{0, 0};
  struct Case {
    Coord beg, end;
    Box box;
  } cases[] = {
      {{1, 0.1}, {0.1, 1}, {0.1, 0.1, 1, 1}},                          // within quadrant 1
      {{0.1, 1}, {1, 0.1}, {-1.005, -1.005, 1.005, 1.005}},           // all the way round
      {{1, 0.5}, {-1, 0.5}, {-1, 0.5, 1, std::hypot(1.0, 0.5)}},      // over the top
      {{0, -1}, {0, 1}, {0, -1, 1, 1}},                                // the right half
      {{0, 1}, {0, -1}, {-1, -1, 0, 1}},                               // the left half
  };
  for (const Case& k : cases) {
    Box box;
    CalcArcBox(&box, &k.beg, &k.end, &c);
    const double r = std::hypot(k.beg.x, k.beg.y);
    // The value -1.005 only marks the full-circle case. The radius there is hypot(0.1, 1), about
    // 1.00499, so the rounded literal would fail at kTol and the exact radius is used.
    if (k.box.xMin == -1.005) ExpectBox(box, -r, -r, r, r);
    else ExpectBox(box, k.box.xMin, k.box.yMin, k.box.xMax, k.box.yMax);
  }
}

TEST_F(ElemExtentsTest, PolygonBoxTakesArcBulges) {
  // A 2 x 2 square whose top edge bulges up by a half circle (counter-clockwise from (2, 2) to
  // (0, 2), so to the right of its travel).
  PolySubRec poly = MakePoly({{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, {{3, 4, kPi}});
  // The box starts inside out because AddRotatedBox only widens what it is given; the first point
  // then sets both limits. It has to be reset before each independent measurement.
  Box box{1e6, 1e6, -1e6, -1e6};
  AddRotatedBox(&poly, &box, false, 0.0);
  // The top edge is 2 long, so its half circle has radius 1 about (1, 2) and reaches y = 3.
  ExpectBox(box, 0, 0, 2, 3);
  box = {1e6, 1e6, -1e6, -1e6};
  AddRotatedBox(&poly, &box, true, kHalfPi);
  // A quarter turn maps (x, y) to (-y, x): the height 0..3 becomes x from -3 to 0, and the width
  // 0..2 becomes y.
  ExpectBox(box, -3, 0, 0, 2);
  Coord centre;
  GetPolyBoxCenter(&poly, &centre);
  EXPECT_NEAR(centre.x, 1, kTol);
  EXPECT_NEAR(centre.y, 1.5, kTol);
  poly.pointCount = 1000;  // a record claiming more than the block holds
  box = {1e6, 1e6, -1e6, -1e6};
  AddRotatedBox(&poly, &box, false, 0.0);
  // The same box as with the true count, so the pass must be bounded by what the block really
  // holds.
  ExpectBox(box, 0, 0, 2, 3);
}

TEST_F(ElemExtentsTest, FilteredOutlinesCountOnTheCurrentStoryAndVisibleLayersOnly) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, 0.0, 0.3, 0.0, 1);
  int16_t hidden = 0;
  AddAttrWith(kAttrLayer, "hidden", kLayerHidden, nullptr, 0, &hidden);
  // An xMin still at exactly 1e25 after a call shows that nothing was added to the box.
  const Box empty{1e25, 1e25, -1e25, -1e25};
  Box box = empty;
  // The last argument turns the filter on. The wall stands on story 1, so it is left out until the
  // current story becomes 1.
  AddWallExtent(nullptr, w, &box, true);  // the current story is 0
  EXPECT_EQ(box.xMin, 1e25);
  CurStoryInfo().current = 1;
  AddWallExtent(nullptr, w, &box, true);
  ExpectBox(box, 0, 0, 4, 0.3);
  GetWallRec(w)->layer = hidden;
  box = empty;
  AddWallExtent(nullptr, w, &box, true);
  EXPECT_EQ(box.xMin, 1e25);
  // Without the filter the hidden layer no longer matters. The box needs no reset here because the
  // filtered call just before left it empty.
  AddWallExtent(nullptr, w, &box, false);
  ExpectBox(box, 0, 0, 4, 0.3);
}

// ---------------------------------------------------------------------------------------------
// Construction elements

TEST_F(ElemExtentsTest, WallExtentFromItsOutlineAndStory) {
  int32_t w = AddWallAt({0, 0}, {4, 0}, -0.1, 0.3, 0.0, 1);
  Wall* wall = Rec<Wall>(kWallType, w);
  wall->height = 2.5;
  wall->bottom = 0.5;
  // Story level 13 plus the wall's bottom of 0.5; the height of 2.5 then puts the top at 16.
  EXPECT_NEAR(GetWallBotElev(wall), 13.5, kTol);
  UpdWallExtentInd(w);
  // The offset places one face at y = -0.1, and the thickness of 0.3 puts the other at 0.2.
  ExpectBox3D(wall->box3D, 0, -0.1, 4, 0.2, 13.5, 16.0);
  EXPECT_TRUE(IsElemCheckSumOK(wall));

  // A curved wall takes its bulge: a half circle of radius 2 bulging down (clockwise).
  wall->arcAngle = -kPi;
  wall->offset = 0;
  wall->thick = 0.2;
  UpdWallExtent(wall);
  // Clockwise from (0, 0) to (4, 0) the arc passes over (2, 2), so the outer face reaches 2.2
  // while the ends keep yMin at 0.
  EXPECT_NEAR(wall->box3D.yMax, 2.0 + 0.2, 1e-9);  // the second face lies on the left, away from the centre
  EXPECT_NEAR(wall->box3D.yMin, 0.0, 1e-9);

  const Box3D kept = wall->box3D;
  // A record in state 0 must be left alone. Had the update run, the height of 99 would have raised
  // zMax from 16 to 112.5.
  SetRecState(kWallType, w, 0);
  wall->height = 99;
  UpdWallExtent(wall);
  EXPECT_EQ(wall->box3D.zMax, kept.zMax);
}

TEST_F(ElemExtentsTest, Wall2AndColumnExtents) {
  int32_t w = AddRecord(kWall2Type, 1, 0, 0);
  Wall2* w2 = Rec<Wall2>(kWall2Type, w);
  w2->begC = {0, 0};
  w2->endC = {0, 5};
  w2->height = 3;
  w2->bottom = -1;
  ef::Write<double>(w2, ef::kWall2BegThick, 0.2);
  ef::Write<double>(w2, ef::kWall2EndThick, 0.4);
  UpdWall2ExtentInd(w);
  // The wall runs up the y axis with its body on the left, so x reaches -0.4, taken from the
  // thicker end. On story 0 the bottom of -1 gives z from 9 to 12.
  ExpectBox3D(w2->box3D, -0.4, 0, 0, 5, 9, 12);

  int32_t c = AddRecord(kColuType, 1, 0, 1);
  Colu* colu = Rec<Colu>(kColuType, c);
  colu->centre = {1, 1};
  colu->coreSizeX = 2;
  colu->coreSizeY = 1;
  colu->veneerThick = 0.5;
  colu->rotCos = 1;
  colu->height = 3;
  UpdColuExtent(colu);
  // The veneer counts on both sides: 2 + 2 * 0.5 = 3 wide and 1 + 2 * 0.5 = 2 deep, centred on (1,
  // 1).
  ExpectBox3D(colu->box3D, -0.5, 0, 2.5, 2, 13, 16);
  EXPECT_NEAR(GetColuBotElev(colu), 13, kTol);
}

TEST_F(ElemExtentsTest, SlabExtentNeedsStateOne) {
  int32_t s = AddRecord(kCeilType, 1, 0, 1);
  Ceil* ceil = Rec<Ceil>(kCeilType, s);
  ceil->poly = MakePoly({{0, 0}, {1, 1}, {3, 1}, {3, 4}, {1, 1}}, {});
  ceil->thick = 0.25;
  ceil->elev = 0.5;
  UpdCeilExtent(ceil);
  // The slab's elev is its top face: 13 + 0.5 = 13.5, and the thickness goes down from there to
  // 13.25. The placeholder point (0, 0) does not pull the box to the origin.
  ExpectBox3D(ceil->box3D, 1, 1, 3, 4, 13.25, 13.5);
  SetRecState(kCeilType, s, 2);
  ceil->thick = 9;
  UpdCeilExtent(ceil);
  // In state 2 the box stays as it was; a recalculation with thickness 9 would have put the bottom
  // at 4.5.
  EXPECT_NEAR(ceil->box3D.zMin, 13.25, kTol);
}

TEST_F(ElemExtentsTest, RoofPlaneElevationsAndExtent) {
  int32_t r = AddRecord(kNewRoofType, 1, 0, 0);
  NewRoof* roof = Rec<NewRoof>(kNewRoofType, r);
  roof->poly = MakePoly({{0, 0}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {});
  roof->pivotBeg = {0, 0};
  roof->pivotEnd = {4, 0};
  roof->pivotHeight = 2;
  roof->thick = 0.3;
  // At 45 degrees the plane rises or falls by exactly the distance from the pivot line, which lies
  // at 10 + 2 = 12. A point 2 to the left is thus at 10, and one 1 to the right at 13.
  roof->slopeAngle = 45;
  double z, side;
  GetNewRoofElev(roof, &z, 1, 2, &side);  // left of the pivot line: side 0 falls there
  EXPECT_NEAR(z, 10 + 2 - 2, 1e-9);
  EXPECT_GT(side, 0);
  GetNewRoofElev(roof, &z, 1, -1, &side);  // and rises on the right
  EXPECT_NEAR(z, 10 + 2 + 1, 1e-9);
  EXPECT_LT(side, 0);
  // Side 1 reverses the slope, so the same point on the left now rises to 14. The side result is
  // optional and may be null.
  roof->side = 1;
  GetNewRoofElev(roof, &z, 1, 2, nullptr);
  EXPECT_NEAR(z, 10 + 2 + 2, 1e-9);
  UpdNewRoofExtent(roof);
  // The pivot edge is at 12 and the far edge at 14. The thickness is added vertically as 0.3,
  // without dividing by the cosine of the slope.
  ExpectBox3D(roof->box3D, 0, 0, 4, 2, 12, 14.3);
  roof->side = 0;
  UpdNewRoofExtent(roof);
  ExpectBox3D(roof->box3D, 0, 0, 4, 2, 10, 12.3);
  roof->slopeAngle = 0;
  UpdNewRoofExtent(roof);
  EXPECT_NEAR(roof->box3D.zMin, 12, kTol);
  EXPECT_NEAR(roof->box3D.zMax - roof->thick, 12, kTol);
}

TEST_F(ElemExtentsTest, OldRoofExtentAddsItsLevels) {
  // The first point is again a placeholder, so pointCount is 3 and the box starts at (1, 1).
  const Coord pts[4] = {{0, 0}, {1, 1}, {5, 2}, {3, 6}};
  int32_t net = AddPointBlock(pts, 4);
  int32_t r = AddRecord(kOldRoofType, 1, 0, 1);
  OldRoof* roof = Rec<OldRoof>(kOldRoofType, r);
  roof->pointBlock = net;
  roof->pointCount = 3;
  roof->pivotElev = 1;
  const double heights[5] = {0.5, 0.25, 0.125, 7, 7};
  std::memcpy(roof->levelHeights, heights, sizeof heights);
  // As the roof tools keep them: the level ends (0, then one per level) and the level count after
  // the six ends. The first end is always 0, so a count read from there would give one level.
  struct Case {
    int16_t levels;
    double zMax;
  };
  // The base is 13 + 1 = 14 and the heights of the levels add up: three give 0.5 + 0.25 + 0.125 =
  // 0.875. A count of 300 is cut to the five stored heights, 14.875 in total.
  for (const Case& c : {Case{1, 14.5}, Case{3, 14.875}, Case{300, 14 + 14.875}}) {  // at most five heights
    std::memset(roof->rsv176, 0, sizeof roof->rsv176);
    for (int16_t j = 1; j <= std::min<int16_t>(c.levels, 5); ++j) roof->rsv176[j] = static_cast<int16_t>(j);
    roof->rsv176[6] = c.levels;
    UpdOldRoofExtent(roof);
    ExpectBox3D(roof->box3D, 1, 1, 5, 6, 14, c.zMax);
  }
  Coord centre;
  GetOldRoofCenter(r, &centre);
  EXPECT_NEAR(centre.x, 3, kTol);
  // The centre is that of the box, (1 + 6) / 2 = 3.5; the mean of the three points would give 3.
  EXPECT_NEAR(centre.y, 3.5, kTol);
}

TEST_F(ElemExtentsTest, ObjectExtentsIntoTheRecordAndTheTable) {
  LibPartGeom g{};
  g.hasBox = true;
  g.box = {-1, -1, 1, 1};
  SetLibPartGeom(2, g);
  SetLibPartGeom(0, g);
  int32_t s = AddRecord(kSymbType, 1, 0, 1);
  Symb* obj = Rec<Symb>(kSymbType, s);
  obj->libInd = 2;
  obj->pos = {5, 5};
  obj->sizeX = 2;
  obj->sizeY = 1;
  obj->elev = 0.7;
  Symb copy;
  std::memcpy(&copy, obj, sizeof copy);
  UpdObjExtent(0, &copy, 3);  // the record only
  // The part's box of -1..1 is scaled by the sizes 2 and 1 and moved to (5, 5). Both elevations
  // are 13 + 0.7, as the extent has no height here.
  ExpectBox3D(copy.box3D, 3, 4, 7, 6, 13.7, 13.7);
  // Index 0 with a record pointer writes into that record, so the object in the table still has
  // its zero box.
  EXPECT_EQ(obj->box3D.xMax, 0.0);
  UpdObjExtent(s, nullptr, 3);  // the table through the field setter
  ExpectBox3D(obj->box3D, 3, 4, 7, 6, 13.7, 13.7);
  EXPECT_TRUE(IsElemCheckSumOK(obj));

  int32_t v = AddRecord(kVirtSyType, 1, 0, 1);
  Rec<Symb>(kVirtSyType, v)->sizeX = 1;
  Rec<Symb>(kVirtSyType, v)->sizeY = 1;
  Rec<Symb>(kVirtSyType, v)->elev = 4;
  UpdObjExtent(v, nullptr, 5);
  // The elevations stay 0 for this type, although the record has elev 4 and stands on story 1.
  EXPECT_EQ(Rec<Symb>(kVirtSyType, v)->box3D.zMin, 0.0);
  EXPECT_EQ(Rec<Symb>(kVirtSyType, v)->box3D.zMax, 0.0);

  SetRecState(kSymbType, s, -1);
  obj->elev = 3;
  UpdObjExtent(s, nullptr, 3);
  // A removed object keeps its last box; recalculating with elev 3 would have given 16.
  EXPECT_NEAR(obj->box3D.zMin, 13.7, kTol);
  UpdObjExtent(s + 5, nullptr, 3);  // outside the table: nothing
  UpdObjExtent(s, nullptr, 7);
  // An index beyond the table still yields a readable record. Its zero state and box show that the
  // calls above wrote nothing into it.
  EXPECT_EQ(GetElemRec(kSymbType, 99)->state, 0);
  EXPECT_EQ(reinterpret_cast<Symb*>(GetElemRec(kSymbType, 99))->box3D.xMax, 0.0);
}

TEST_F(ElemExtentsTest, RoomExtentAndPlanBox) {
  int32_t r = AddRecord(kRoomType, 1, 0, 0);
  Room* room = Rec<Room>(kRoomType, r);
  room->pos = {1, 1};
  room->poly = MakePoly({{0, 0}, {0, 0}, {6, 0}, {6, 3}, {0, 0}}, {});
  UpdRoomExtent(r, nullptr);
  ExpectBox(room->box, 0, 0, 6, 3);
  ExpectBox3D(room->box3D, 1, 1, 1, 1, 10, 10);  // no symbol box: the stamp's position
  Room copy;
  std::memcpy(&copy, room, sizeof copy);
  // The byte copy shares the room's polygon block number, so it gets a block of its own to tell
  // the two boxes apart.
  copy.poly = MakePoly({{0, 0}, {2, 2}, {3, 2}, {2, 2}}, {});
  UpdRoomExtent(0, &copy);  // not in the table: the copy only
  ExpectBox(copy.box, 2, 2, 3, 2);
  ExpectBox(room->box, 0, 0, 6, 3);
  UpdRoomExtent(r + 1, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Drafting elements

TEST_F(ElemExtentsTest, FillBoxWithItsAreaText) {
  int32_t h = AddRecord(kHatchType, 1);
  Hatch* hatch = Rec<Hatch>(kHatchType, h);
  hatch->poly = MakePoly({{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 0}}, {});
  hatch->textPt = {5, -1};
  UpdHatchBoxInd(h);
  // The text point (5, -1) widens the polygon's 0..2 square to the right and downwards.
  ExpectBox(hatch->box, 0, -1, 5, 2);
  hatch->hideArea = 1;
  UpdHatchBox(hatch);
  // With the area text hidden the box shrinks again, so each update starts afresh instead of
  // widening the stored box.
  ExpectBox(hatch->box, 0, 0, 2, 2);
}

TEST_F(ElemExtentsTest, DimensionBoxes) {
  int32_t d = AddRecord(kDimType, 1);
  int32_t e[3];
  const Coord pts[3] = {{0, 0}, {9, 9}, {4, -2}};
  for (int i = 0; i < 3; ++i) {
    e[i] = AddRecord(kDimElemType, 1);
    Rec<DimElem>(kDimElemType, e[i])->pt = pts[i];
  }
  Rec<Dim>(kDimType, d)->firstDimElem = e[0];
  Rec<DimElem>(kDimElemType, e[0])->nextLink = e[1];
  Rec<DimElem>(kDimElemType, e[1])->nextLink = e[2];
  UpdDimBox(d);
  ExpectBox(Rec<Dim>(kDimType, d)->box, 0, -2, 4, 0);  // only the first and the last point
  // Closing the chain into a ring has no result to compare; the check is that the call returns.
  Rec<DimElem>(kDimElemType, e[2])->nextLink = e[0];  // a circle ends after one pass
  UpdDimBox(d);

  AngDim a{};
  a.leg1End = {1, 0};
  a.leg2End = {0, 2};
  a.leg1A = a.leg2B = {9, 9};  // the points that define the legs do not count
  a.textPt = {-1, 1};
  UpdAngDimBox(&a);
  ExpectBox(a.box, -1, 0, 1, 2);

  RadDim rd{};
  rd.pt1 = {0, 0};
  rd.pt2 = {1, 1};
  rd.pt3 = {2, 0};
  rd.pt4 = {7, 7};
  UpdRadDimBox(&rd);
  // The fourth point at (7, 7) is ignored until hasPt4 is set.
  ExpectBox(rd.box, 0, 0, 2, 1);
  rd.hasPt4 = 1;
  UpdRadDimBox(&rd);
  ExpectBox(rd.box, 0, 0, 7, 7);
}

// ---------------------------------------------------------------------------------------------
// Whole plan

TEST_F(ElemExtentsTest, WholePlanPassesRefreshEveryCache) {
  int32_t w = AddWallAt({0, 0}, {2, 0}, 0.0, 0.2, 0.0, 1);
  Wall* wall = Rec<Wall>(kWallType, w);
  wall->height = 1;
  // A removed wall among the live ones: the pass has to step over it and leave its box at zero.
  int32_t dead = AddRecord(kWallType, -1, 0, 1);
  int32_t c = AddRecord(kCeilType, 1, 0, 0);
  Rec<Ceil>(kCeilType, c)->poly = MakePoly({{0, 0}, {0, 0}, {1, 1}, {0, 0}}, {});
  int32_t h = AddRecord(kHatchType, 1);
  Rec<Hatch>(kHatchType, h)->poly = MakePoly({{0, 0}, {3, 3}, {4, 4}, {3, 3}}, {});
  // No text point is set on this fill, so hiding the area keeps that point out of the expected
  // box.
  Rec<Hatch>(kHatchType, h)->hideArea = 1;
  int32_t d = AddRecord(kDimType, 1);
  int32_t e = AddRecord(kDimElemType, 1);
  Rec<DimElem>(kDimElemType, e)->pt = {8, 8};
  Rec<Dim>(kDimType, d)->firstDimElem = e;
  int32_t s = AddRecord(kSymbType, 1, 0, 1);
  Rec<Symb>(kSymbType, s)->pos = {6, 6};

  UpdAllExtents();
  ExpectBox3D(wall->box3D, 0, 0, 2, 0.2, 13, 14);
  EXPECT_EQ(Rec<Wall>(kWallType, dead)->box3D.zMax, 0.0);
  ExpectBox3D(Rec<Ceil>(kCeilType, c)->box3D, 0, 0, 1, 1, 10, 10);
  // No library-part box is registered in this test, so the object's extent collapses to its
  // position at the level of story 1.
  ExpectBox3D(Rec<Symb>(kSymbType, s)->box3D, 6, 6, 6, 6, 13, 13);
  EXPECT_EQ(Rec<Hatch>(kHatchType, h)->box.xMax, 0.0);  // fills only with the boxes
  UpdAllExtentsAndBoxes();
  ExpectBox(Rec<Hatch>(kHatchType, h)->box, 3, 3, 4, 4);
  // With a single point in the chain, first and last coincide and the box has no size.
  ExpectBox(Rec<Dim>(kDimType, d)->box, 8, 8, 8, 8);
  EXPECT_TRUE(IsElemCheckSumOK(wall));
}

}  // namespace

}  // namespace elem_extents_test
