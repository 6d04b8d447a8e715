// A wall's share of its group's record in the running listing: face lengths, surfaces with openings
// taken off (or only counted below the area limit), the ends of a wall abutting it, and the faces
// listed by the reference line's side; and the junctions gathered once for the whole table.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "listing/list_run.h"
#include "listing/list_val_arrays.h"
#include "listing/wall_quantities.h"
#include "listing/wall_val_qty.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"
#include "support/database_fixture.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace wall_val_qty_test {

namespace {

class WallValQty : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetDrawTarget();
    SetScreenMapping(0.001, 0.001, 0.0, 0.0);
    run_ = ListRun{};
    SetCurListRun(&run_);
    NewListValArrays();
    ASSERT_NE(run_.vals[kWallValArr].data, nullptr);
    tb::SetHandleSize(run_.vals[kWallValArr].data, static_cast<tb::Size>(2 * sizeof(WallVals)));
    std::memset(*run_.vals[kWallValArr].data, 0, 2 * sizeof(WallVals));
    run_.vals[kWallValArr].count = 2;
    run_.vals[kWallValArr].capacity = 2;
  }
  void TearDown() override {
    DisposeListValArrays();
    SetCurListRun(nullptr);
    FreeWallJunctions();
    ResetDrawTarget();
    ResetScreenMapping();
    DatabaseFixture::TearDown();
  }
  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    reinterpret_cast<::Node*>(GetElemRec(kNodeType, n))->pos = p;
    return n;
  }
  static int32_t WallAt(Coord b, Coord e, double thick, double offset = 0.0) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = Node(b);
    wall->endNode = Node(e);
    wall->thick = thick;
    wall->offset = offset;
    wall->height = 3.0;
    wall->fillInd = 1;
    wall->fillPen = 1;
    UpdWallDir(wall);
    return w;
  }
  static Wall Rec(int32_t w) {
    Wall r;
    std::memcpy(&r, GetElemRec(kWallType, w), sizeof r);
    return r;
  }
  static int32_t Door(int32_t wall, double pos, double width, double height) {
    const int32_t o = AddRecord(kDoorType, 1);
    Wind* op = reinterpret_cast<Wind*>(GetElemRec(kDoorType, o));
    op->kind = 1;
    op->pos = pos;
    op->width = width;
    op->height = height;
    op->ownerLink = -wall;
    Wall* rec = reinterpret_cast<Wall*>(GetElemRec(kWallType, wall));
    op->nextLink = rec->firstDoor;
    rec->firstDoor = o;
    return o;
  }
  const WallVals& Vals(int32_t i) const { return reinterpret_cast<const WallVals*>(*run_.vals[kWallValArr].data)[i]; }
  void Add(int32_t wall, int32_t value = 0) {
    const Wall r = Rec(wall);
    AddWallValQty(wall, value, &r);
  }
  ListRun run_{};
};

TEST_F(WallValQty, APlainWall) {
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3);
  Add(w);
  const WallVals& v = Vals(0);
  EXPECT_NEAR(run_.curQty.q0, 5.0, 1e-9);
  EXPECT_NEAR(v.length, 5.0, 1e-9);
  EXPECT_NEAR(v.lengthA, 5.0, 1e-9);
  EXPECT_NEAR(v.lengthB, 5.0, 1e-9);
  EXPECT_NEAR(v.surfaceA, 15.0, 1e-9);
  EXPECT_NEAR(v.surfaceB, 15.0, 1e-9);
  EXPECT_NEAR(v.volume, 4.5, 1e-9);
  EXPECT_NEAR(run_.curQty.q1, 15.0, 1e-9);
  EXPECT_NEAR(run_.curQty.q2, 4.5, 1e-9);
  EXPECT_NEAR(run_.curQty.q4, 15.0, 1e-9);
  EXPECT_NEAR(run_.curQty.q5, 30.0, 1e-9);
  EXPECT_NEAR(v.sideSurface1 + v.sideSurface2, 30.0, 1e-9);
  // A second wall adds into the same record; a record the array does not hold is left alone.
  Add(w);
  EXPECT_NEAR(Vals(0).surfaceA, 30.0, 1e-9);
  Add(w, 7);
  EXPECT_NEAR(Vals(1).surfaceA, 0.0, 1e-12);
}

TEST_F(WallValQty, DoorsAreTakenOffFromTheAreaLimitOnAndCountedBelowIt) {
  run_.sets.areaLimit = 0.5f;
  run_.propPartPresent[0] = 1;
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3);
  Door(w, 1.5, 1.0, 2.0);
  Door(w, 3.5, 0.5, 0.8);  // 0.4: below the limit, counted only
  Add(w);
  const WallVals& v = Vals(0);
  EXPECT_EQ(v.doors, 2);
  EXPECT_NEAR(v.doorsSurface, 2.0, 1e-9);
  EXPECT_NEAR(v.surfaceA, 13.0, 1e-9);
  EXPECT_NEAR(v.surfaceB, 13.0, 1e-9);
  EXPECT_NEAR(v.volume, 13.0 * 0.3, 1e-9);
}

TEST_F(WallValQty, ADoorLinkedToItselfIsCountedOnce) {
  // A damaged chain: the wall's door names itself as the next; other doors fill the table.
  run_.propPartPresent[0] = 1;
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3);
  const int32_t other = WallAt({0, 5}, {5, 5}, 0.3);
  Door(other, 1.0, 0.5, 0.5);
  Door(other, 3.0, 0.5, 0.5);
  const int32_t d = Door(w, 1.5, 1.0, 2.0);
  reinterpret_cast<Wind*>(GetElemRec(kDoorType, d))->nextLink = d;
  Add(w);
  const WallVals& v = Vals(0);
  EXPECT_EQ(v.doors, 1);
  EXPECT_NEAR(v.doorsSurface, 2.0, 1e-9);
  EXPECT_NEAR(v.surfaceA, 13.0, 1e-9);
}

// The wall calculator declining: no memory for its face region (every new handle refused while the
// wall is measured). The door is then taken off on the plain road, which also records the doors'
// surface, where the calculator's road records it only for a wall with a property part.
int gRefused = 0;
tb::MemFault RefuseHandles(tb::MemCall call, tb::Size) {
  if (call != tb::MemCall::kNewHandle && call != tb::MemCall::kNewHandleClear) return tb::MemFault::kNone;
  ++gRefused;
  return tb::MemFault::kFail;
}

TEST_F(WallValQty, WhenTheCalculatorDeclinesTheOpeningsAreTakenOffOnThePlainRoad) {
  run_.sets.areaLimit = 0.5f;
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3);
  Door(w, 2.5, 1.0, 2.0);
  const Wall rec = Rec(w);
  std::vector<Coord> outline(5);
  CalcWallPoly(w, outline.data(), nullptr, nullptr, 1, 5);
  // The calculator itself, refused its memory: false and zero outputs.
  gRefused = 0;
  double sA = -1.0, sB = -1.0, vol = -1.0;
  int32_t holes = -1;
  tb::SetMemFaultHook(RefuseHandles);
  const bool computed = CalcWallQty(&rec, outline.data(), 0.5, &sA, &sB, &vol, 0, nullptr, nullptr, &holes);
  tb::SetMemFaultHook(nullptr);
  EXPECT_FALSE(computed);
  EXPECT_GT(gRefused, 0);
  EXPECT_EQ(sA, 0.0);
  EXPECT_EQ(sB, 0.0);
  EXPECT_EQ(vol, 0.0);
  EXPECT_EQ(holes, 0);

  struct Case {
    bool refuse;
    double doorsSurface;
  } cases[] = {{false, 0.0}, {true, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse ? "calculator declined" : "calculator computed");
    std::memset(*run_.vals[kWallValArr].data, 0, 2 * sizeof(WallVals));
    gRefused = 0;
    if (c.refuse) tb::SetMemFaultHook(RefuseHandles);
    Add(w);
    tb::SetMemFaultHook(nullptr);
    EXPECT_EQ(gRefused > 0, c.refuse);
    const WallVals& v = Vals(0);
    EXPECT_NEAR(v.surfaceA, 13.0, 1e-9);
    EXPECT_NEAR(v.surfaceB, 13.0, 1e-9);
    EXPECT_NEAR(v.volume, 13.0 * 0.3, 1e-9);
    EXPECT_NEAR(run_.curQty.q5, 26.0, 1e-9);
    EXPECT_EQ(v.doors, c.refuse ? 1 : 0);
    EXPECT_NEAR(v.doorsSurface, c.doorsSurface, 1e-9);
  }
}

// The faces of a wall from (0, 0) to (5, 0): the outline's corners 1 and 4 (faces A and B at the
// begin); the face lying above the other.
struct WallFaces {
  double top, bottom;
  bool aOnTop;
};
WallFaces FacesOf(int32_t w) {
  std::vector<Coord> c(5);
  CalcWallPoly(w, c.data(), nullptr, nullptr, 1, 5);
  return WallFaces{std::max(c[1].y, c[4].y), std::min(c[1].y, c[4].y), c[1].y > c[4].y};
}

TEST_F(WallValQty, AnAbuttingWallTakesItsEndOffTheFaceItMeets) {
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3);
  const WallFaces f = FacesOf(w);
  const int32_t other = WallAt({2.5, f.top}, {2.5, 3}, 0.2);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, other))->conWall1 = w;
  Add(w);
  const WallVals& v = Vals(0);
  // The top face loses 0.2 x 3; the other face keeps its 15.
  EXPECT_NEAR(f.aOnTop ? v.surfaceA : v.surfaceB, 15.0 - 0.6, 1e-9);
  EXPECT_NEAR(f.aOnTop ? v.surfaceB : v.surfaceA, 15.0, 1e-9);
}

// The other wall's end resting on the wall from below; walls of another story or deleted abut
// nothing.
TEST_F(WallValQty, OnlyLiveWallsOfTheStoryAbut) {
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3);
  const WallFaces f = FacesOf(w);
  const int32_t below = WallAt({2.5, -3}, {2.5, f.bottom}, 0.2);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, below))->conWall2 = w;
  const int32_t upstairs = WallAt({1.0, f.top}, {1.0, 3}, 0.2);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, upstairs))->conWall1 = w;
  reinterpret_cast<Wall*>(GetElemRec(kWallType, upstairs))->head.story = 1;
  const int32_t gone = WallAt({4.0, f.top}, {4.0, 3}, 0.2);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, gone))->conWall1 = w;
  SetRecState(kWallType, gone, 0);
  Add(w);
  const WallVals& v = Vals(0);
  EXPECT_NEAR(f.aOnTop ? v.surfaceB : v.surfaceA, 15.0 - 0.6, 1e-9) << "the face below loses the wall from below";
  EXPECT_NEAR(f.aOnTop ? v.surfaceA : v.surfaceB, 15.0, 1e-9) << "nothing from the other story or the deleted wall";
}

// A wall 0.5 long with three walls abutting its top face, each 0.2 thick and taller: the top face
// would lose 1.8 of its 1.5 and lists 0.
TEST_F(WallValQty, ManyAbuttingWallsLeaveNoNegativeSurface) {
  const int32_t w = WallAt({0, 0}, {0.5, 0}, 0.3);
  const WallFaces f = FacesOf(w);
  for (double x : {0.0, 0.15, 0.3}) {
    const int32_t other = WallAt({x, f.top}, {x, 3}, 0.2);
    reinterpret_cast<Wall*>(GetElemRec(kWallType, other))->conWall1 = w;
  }
  Add(w);
  EXPECT_EQ(f.aOnTop ? Vals(0).surfaceA : Vals(0).surfaceB, 0.0);
  EXPECT_GE(run_.curQty.q1, 0.0);
  EXPECT_GE(run_.curQty.q4, 0.0);
}

// A curved wall: its faces' lengths are arcs; no abutting wall takes anything off it.
TEST_F(WallValQty, CurvedWallsMeasureTheirArcsWithoutJunctions) {
  // A quarter circle of radius 5 about (0, 0), from (5, 0) to (0, 5).
  const int32_t w = WallAt({5, 0}, {0, 5}, 0.3);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, w))->arcAngle = 3.14159265358979323846 / 2;
  const int32_t other = WallAt({5, 0}, {8, 0}, 0.2);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, other))->conWall1 = w;
  Add(w);
  std::vector<Coord> c(5);
  CalcWallPoly(w, c.data(), nullptr, nullptr, 1, 5);
  Coord centre{};
  const Coord b{5, 0}, e{0, 5};
  ASSERT_TRUE(CalcArcCenter(&b, &e, 3.14159265358979323846 / 2, &centre));
  const double rA = std::hypot(c[1].x - centre.x, c[1].y - centre.y), rB = std::hypot(c[4].x - centre.x, c[4].y - centre.y);
  const double quarter = 3.14159265358979323846 / 2;
  EXPECT_NEAR(Vals(0).lengthA, quarter * rA, 1e-6);
  EXPECT_NEAR(Vals(0).lengthB, quarter * rB, 1e-6);
  EXPECT_NEAR(Vals(0).surfaceA + Vals(0).surfaceB, quarter * (rA + rB) * 3.0, 1e-6) << "no junction deduction";
}

// A quarter wall centred on its reference line, drawn either way round the same circle of radius 5:
// its faces are quarter arcs of radius 5.15 and 4.85, the larger listed first, whichever way it turns.
TEST_F(WallValQty, ACurvedWallMeasuresItsQuarterWhicheverWayItTurns) {
  const double quarter = 3.14159265358979323846 / 2;
  struct Case {
    const char* name;
    double arc;
    double lengthA, lengthB;  // face A lies outside on a counter-clockwise wall, inside on a clockwise one
  };
  const Case cases[] = {
      {"counter-clockwise about (0, 0)", quarter, quarter * 5.15, quarter * 4.85},
      {"clockwise about (5, 5)", -quarter, quarter * 4.85, quarter * 5.15},
  };
  int32_t slot = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t w = WallAt({5, 0}, {0, 5}, 0.3, -0.15);
    reinterpret_cast<Wall*>(GetElemRec(kWallType, w))->arcAngle = k.arc;
    run_.curQty = {};
    Add(w, slot);
    EXPECT_NEAR(Vals(slot).lengthA, k.lengthA, 1e-6);
    EXPECT_NEAR(Vals(slot).lengthB, k.lengthB, 1e-6);
    EXPECT_NEAR(run_.curQty.q1, quarter * 5.15 * 3.0, 1e-6) << "the outer face";
    EXPECT_NEAR(run_.curQty.q4, quarter * 4.85 * 3.0, 1e-6) << "the inner face";
    EXPECT_NEAR(run_.curQty.q2, quarter * 5.0 * 3.0 * 0.3, 1e-6) << "the volume";
    ++slot;
  }
}

// A wall whose faces lie beyond its reference line on the other side (offset below minus half its
// thickness) lists its faces the other way round.
TEST_F(WallValQty, FacesBeyondTheReferenceLineChangePlaces) {
  const int32_t w = WallAt({0, 0}, {5, 0}, 0.3, -0.2);
  const WallFaces f = FacesOf(w);
  const int32_t other = WallAt({2.5, f.top}, {2.5, 3}, 0.2);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, other))->conWall1 = w;
  Add(w);
  EXPECT_NEAR(f.aOnTop ? Vals(0).surfaceB : Vals(0).surfaceA, 15.0 - 0.6, 1e-9) << "the top face, listed as the other";
  EXPECT_NEAR(f.aOnTop ? Vals(0).surfaceA : Vals(0).surfaceB, 15.0, 1e-9);
}

// A wall whose reference line lies on one of its faces lists its larger surface as surface A: at an
// L corner the outer face is the longer, whichever way the corner turns (one way it is the wall's
// face A, the other way its face B).
TEST_F(WallValQty, AReferenceLineOnAFaceListsTheLargerSurfaceAsA) {
  bool outerWasB = false;
  for (const double turn : {5.0, -5.0}) {
    SCOPED_TRACE(turn > 0 ? "turning left" : "turning right");
    const double y = turn > 0 ? 0.0 : 100.0;
    const int32_t w = WallAt({0, y}, {5, y}, 0.3, -0.15);
    const int32_t o = WallAt({5, y}, {5, y + turn}, 0.3, -0.15);
    reinterpret_cast<Wall*>(GetElemRec(kWallType, o))->begNode = Rec(w).endNode;  // one node at the corner
    const WallVals before = Vals(0);
    Add(w);
    const double lenA = Vals(0).lengthA - before.lengthA, lenB = Vals(0).lengthB - before.lengthB;
    ASSERT_GT(std::fabs(lenA - lenB), 0.1) << "the corner makes one face longer";
    outerWasB = outerWasB || lenB > lenA;
    EXPECT_NEAR(run_.curQty.q1, 3.0 * std::max(lenA, lenB), 1e-9);
    EXPECT_NEAR(run_.curQty.q4, 3.0 * std::min(lenA, lenB), 1e-9);
    EXPECT_NEAR(Vals(0).surfaceA - before.surfaceA, 3.0 * std::max(lenA, lenB), 1e-9);
  }
  EXPECT_TRUE(outerWasB) << "one of the corners puts the longer face on the wall's side B";
}

}  // namespace

}  // namespace wall_val_qty_test
