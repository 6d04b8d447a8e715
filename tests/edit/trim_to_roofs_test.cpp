// Trimming walls and Wall2s to roofs: the roof's plane in the wall's frame, a roof that cuts nothing, a
// roof below the wall (removed without a copy, or skipped under the overlap test), a wall cut away
// over its first metres (its begin moves) and the gable planes the copy carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/elem_links.h"
#include "edit/trim_to_roofs.h"
#include "geom/angles_arcs.h"
#include "tools/wall_make.h"
#include "undo_redo_fixture.h"

namespace trim_to_roofs_test {

namespace {

class TrimToRoofs : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    MakeStories(0, 1);
    CurStoryInfo().current = 0;
  }
  void TearDown() override {
    DisposeConstrSelFlags();
    DbOpsFixture::TearDown();
  }
  // A straight wall (0 0)-(10 0), 0.3 thick, 3 high, on story 0.
  static int32_t Wall10() {
    const int32_t w = AddWallAt({0, 0}, {10, 0});
    Wall* wall = R<Wall>(kWallType, w);
    wall->thick = 0.3;
    wall->height = 3.0;
    wall->bottom = 0.0;
    wall->dirX = 1.0;
    wall->dirY = 0.0;
    wall->head.story = 0;
    return w;
  }
  // A roof over the square (-20 -20)-(20 20): pivot line x = 2 running in +y, rising towards +x
  // (side -1) at slope degrees from pivotHeight.
  static int32_t Roof(double pivotHeight, double slope) {
    Coord pts[6] = {{0, 0}, {-20, -20}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}};
    int32_t ends[2] = {0, 5};
    const int32_t block = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts, ends, nullptr, 5, 1, 0));
    const int32_t r = AddElem(kNewRoofType);
    NewRoof* roof = R<NewRoof>(kNewRoofType, r);
    roof->head.story = 0;
    roof->poly.poly = block;
    roof->poly.pointCount = 5;
    roof->poly.contourCount = 1;
    roof->pivotBeg = {2, -5};
    roof->pivotEnd = {2, 5};
    roof->side = -1;
    roof->slopeAngle = slope;
    roof->pivotHeight = pivotHeight;
    roof->thick = 0.2;
    return r;
  }
  static int32_t LiveWalls() {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) n += GetElemRec(kWallType, i)->state > 0;
    return n;
  }
  static int32_t LastLiveWall() {
    int32_t last = 0;
    for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      if (GetElemRec(kWallType, i)->state > 0) last = i;
    }
    return last;
  }
  // The wall trimmed against the roof in one undo step.
  static void Trim(int32_t wall, int32_t roof, bool test, bool keepBelow) {
    BegUndoStep(1036);
    SetElemSelFlag(kNewRoofType, roof, true);
    TrimElemToRoofs(wall, 0, 0, test, keepBelow);
    SetElemSelFlag(kNewRoofType, roof, false);
    EndUndoStep(1036);
  }
};

TEST_F(TrimToRoofs, RoofAboveTheWallLeavesItUnchanged) {
  const int32_t w = Wall10();
  const int32_t roof = Roof(10.0, 0.0);
  for (bool test : {false, true}) {
    Trim(w, roof, test, true);
    EXPECT_EQ(LastLiveWall(), w) << "test flag " << test;
    EXPECT_EQ(R<Wall>(kWallType, w)->firstGable, 0);
  }
}

TEST_F(TrimToRoofs, RoofBelowTheWallRemovesItUnlessTested) {
  const int32_t w = Wall10();
  const int32_t roof = Roof(-5.0, 0.0);
  Trim(w, roof, true, true);
  EXPECT_EQ(LastLiveWall(), w) << "with the test flag the roof is skipped";
  const int32_t countBefore = GetElemCount(kWallType, nullptr, false);
  Trim(w, roof, false, true);
  EXPECT_EQ(LiveWalls(), 0) << "nothing of the wall remains";
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), countBefore) << "no copy was made";
}

TEST_F(TrimToRoofs, WallCutOverItsFirstTwoMetresHasItsBeginMoved) {
  const int32_t w = Wall10();
  const int32_t roof = Roof(0.0, 45.0);  // the plane z = x - 2 above the floor
  Trim(w, roof, false, true);
  const int32_t copy = LastLiveWall();
  ASSERT_NE(copy, 0);
  ASSERT_NE(copy, w) << "the wall is replaced by a copy";
  const Wall c = *R<Wall>(kWallType, copy);
  const Coord b = R<Node>(kNodeType, c.begNode)->pos, e = R<Node>(kNodeType, c.endNode)->pos;
  EXPECT_NEAR(b.x, 2.0, 1e-6);
  EXPECT_NEAR(b.y, 0.0, 1e-6);
  EXPECT_NEAR(e.x, 10.0, 1e-6);
  ASSERT_GT(c.firstGable, 0) << "the copy carries the roof's plane";
  const Gable g = *R<Gable>(kGableType, c.firstGable);
  EXPECT_EQ(g.nextLink, 0);
  // In the moved frame the plane still passes the floor at the new begin: z <= x.
  const double zAt0 = (g.plane[3] - g.plane[0] * 0.0) / g.plane[2];
  const double zAt5 = (g.plane[3] - g.plane[0] * 5.0) / g.plane[2];
  EXPECT_NEAR(zAt0, 0.0, 1e-6);
  EXPECT_NEAR(zAt5, 5.0, 1e-6);
}

// A straight Wall2 (0 0)-(10 0), 0.3 thick, 3 high, on story 0.
int32_t Wall2Of10() {
  Wall2 rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.story = 0;
  rec.refKind = 1;
  rec.begThick = rec.endThick = 0.3;
  rec.height = 3.0;
  rec.forwardFlag = 1;
  rec.refFaceVertex = 1;
  rec.faceVertex1 = 1;
  rec.faceVertex2 = 3;
  const Coord a{0, 0}, b{10, 0};
  return NewWall2Rec(&rec, &a, &b);
}

int32_t LastLiveWall2() {
  int32_t last = 0;
  for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
    if (GetElemRec(kWall2Type, i)->state > 0) last = i;
  }
  return last;
}

TEST_F(TrimToRoofs, Wall2sAreTrimmedAsWallsAre) {
  struct Case {
    const char* what;
    double pivotHeight, slope;
    bool test;
    int outcome;  // 0 unchanged, 1 removed without a copy, 2 replaced by a copy cut over its first 2 m
  };
  const Case cases[] = {
      {"a roof above", 10.0, 0.0, false, 0},
      {"a roof below, tested", -5.0, 0.0, true, 0},
      {"a roof below, untested", -5.0, 0.0, false, 1},
      {"the plane z = x - 2", 0.0, 45.0, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t w = Wall2Of10();
    ASSERT_GT(w, 0);
    const int32_t roof = Roof(c.pivotHeight, c.slope);
    const int32_t countBefore = GetElemCount(kWall2Type, nullptr, false);
    BegUndoStep(1036);
    SetElemSelFlag(kNewRoofType, roof, true);
    TrimElemToRoofs(0, w, 0, c.test, true);
    SetElemSelFlag(kNewRoofType, roof, false);
    EndUndoStep(1036);
    if (c.outcome == 0) {
      EXPECT_EQ(LastLiveWall2(), w);
      EXPECT_EQ(R<Wall2>(kWall2Type, w)->firstGable, 0);
    } else if (c.outcome == 1) {
      EXPECT_EQ(LastLiveWall2(), 0);
      EXPECT_EQ(GetElemCount(kWall2Type, nullptr, false), countBefore) << "no copy was made";
    } else {
      const int32_t copy = LastLiveWall2();
      ASSERT_NE(copy, 0);
      ASSERT_NE(copy, w);
      const Wall2 k = *R<Wall2>(kWall2Type, copy);
      EXPECT_NEAR(k.begC.x, 2.0, 1e-6);
      EXPECT_NEAR(k.endC.x, 10.0, 1e-6);
      ASSERT_GT(k.firstGable, 0);
      const Gable g = *R<Gable>(kGableType, k.firstGable);
      EXPECT_EQ(g.ownerKind, 2);
      EXPECT_EQ(g.prevLink, -copy);
    }
    // The next case starts on an empty plan.
    for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
      if (GetElemRec(kWall2Type, i)->state > 0) {
        BegUndoStep(1036);
        RmveWall2(i);
        EndUndoStep(1036);
      }
    }
  }
}

TEST_F(TrimToRoofs, KeepAboveFlipsThePlaneAndRaisesItByTheThickness) {
  TrimFrame f{};
  f.ax = 1.0;
  f.height = 3.0;
  f.xMax = 10.0;
  f.yMax = 0.3;
  const TrimPlane below = RoofPlaneInFrame(f, 2, -5, 2, 5, 45.0, -1, 0.0, 0.2, true);
  const TrimPlane above = RoofPlaneInFrame(f, 2, -5, 2, 5, 45.0, -1, 0.0, 0.2, false);
  // Below: z <= x - 2. Above: z >= x - 2 + 0.2 (the thickness along the normal's z).
  auto zOf = [](const TrimPlane& p, double x) { return (p.d - p.cx * x) / p.cz; };
  EXPECT_NEAR(zOf(below, 5.0), 3.0, 1e-9);
  EXPECT_NEAR(zOf(above, 5.0), 3.2, 1e-9);
  EXPECT_GT(below.cz, 0.0);
  EXPECT_LT(above.cz, 0.0);
}

TEST_F(TrimToRoofs, PlanesThatCutNothingAreDroppedAndAVerticalPlaneDecidesAtOnce) {
  TrimFrame f{};
  f.ax = 1.0;
  f.height = 3.0;
  f.xMin = 0.0;
  f.xMax = 10.0;
  f.yMin = 0.0;
  f.yMax = 0.3;
  f.cornerX[1] = f.cornerX[3] = 10.0;
  struct Case {
    const char* what;
    std::vector<TrimPlane> planes;
    int32_t want;
  };
  const Case cases[] = {
      {"a plane above the top", {{0, 0, 1, 5, 0}}, 0},
      {"a plane at mid height", {{0, 0, 1, 1.5, 0}}, 1},
      {"the same plane twice: the second cuts nothing more", {{0, 0, 1, 1.5, 0}, {0, 0, 1, 1.5, 0}}, 1},
      {"a plane below the bottom", {{0, 0, 1, -1, 0}}, 100},
      {"a vertical plane beside the wall", {{0, 1, 0, -1, 0}}, 100},
      {"a vertical plane beyond the wall", {{0, 1, 0, 5, 0}}, 0},
      {"a vertical plane through the wall", {{0, 1, 0, 0.1, 0}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<TrimPlane> planes = c.planes;
    double xMin = 0, xMax = 0;
    EXPECT_EQ(CalcTrimPlanes(f, &planes, &xMin, &xMax), c.want) << c.what;
  }
  EXPECT_TRUE(PlaneMissesElem(f, TrimPlane{0, 0, 1, -1, 0}));
  EXPECT_TRUE(PlaneMissesElem(f, TrimPlane{0, 0, 1, 4, 0}));
  EXPECT_FALSE(PlaneMissesElem(f, TrimPlane{0, 0, 1, 1, 0}));
}

// The height above the floor at which a gable's plane passes a plan point, in the frame every gable
// of an element uses: origin at the begin, x along the chord to the end, y to its left.
double GableZAt(const Gable& g, Coord beg, Coord end, Coord p) {
  const double len = std::hypot(end.x - beg.x, end.y - beg.y);
  const double ax = (end.x - beg.x) / len, ay = (end.y - beg.y) / len;
  const double x = ax * (p.x - beg.x) + ay * (p.y - beg.y), y = ax * (p.y - beg.y) - ay * (p.x - beg.x);
  return (g.plane[3] - g.plane[0] * x - g.plane[1] * y) / g.plane[2];
}

TEST_F(TrimToRoofs, CurvedWallsCutAwayAtTheirBeginHaveItMovedAlongTheArc) {
  // A quarter arc from (0 0) to (10 0) bulging to -y, 0.3 thick towards its centre, against the roof
  // plane z = x - 2: nothing remains left of x = 2, where the inner face leaves the floor first.
  const double kQuarter = 1.5707963267948966;
  for (bool wall2 : {false, true}) {
    SCOPED_TRACE(wall2 ? "Wall2" : "wall");
    int32_t elem = 0;
    if (wall2) {
      Wall2 rec{};
      rec.head.state = 1;
      rec.head.layer = 1;
      rec.refKind = 1;
      rec.begThick = rec.endThick = 0.3;
      rec.height = 3.0;
      rec.arcAngle = kQuarter;
      rec.forwardFlag = 1;
      rec.refFaceVertex = 1;
      rec.faceVertex1 = 1;
      rec.faceVertex2 = 3;
      const Coord a{0, 0}, b{10, 0};
      elem = NewWall2Rec(&rec, &a, &b);
    } else {
      elem = Wall10();
      R<Wall>(kWallType, elem)->arcAngle = kQuarter;
    }
    ASSERT_GT(elem, 0);
    const int32_t roof = Roof(0.0, 45.0);
    BegUndoStep(1036);
    SetElemSelFlag(kNewRoofType, roof, true);
    TrimElemToRoofs(wall2 ? 0 : elem, wall2 ? elem : 0, 0, false, true);
    SetElemSelFlag(kNewRoofType, roof, false);
    EndUndoStep(1036);
    Coord beg{}, end{};
    double arc = 0.0;
    int32_t firstGable = 0;
    if (wall2) {
      const int32_t copy = LastLiveWall2();
      ASSERT_NE(copy, 0);
      ASSERT_NE(copy, elem);
      const Wall2 k = *R<Wall2>(kWall2Type, copy);
      beg = k.begC, end = k.endC, arc = k.arcAngle, firstGable = k.firstGable;
    } else {
      const int32_t copy = LastLiveWall();
      ASSERT_NE(copy, 0);
      ASSERT_NE(copy, elem);
      const Wall k = *R<Wall>(kWallType, copy);
      beg = R<Node>(kNodeType, k.begNode)->pos, end = R<Node>(kNodeType, k.endNode)->pos;
      arc = k.arcAngle, firstGable = k.firstGable;
    }
    Coord centre{};
    const Coord b0{0, 0}, e0{10, 0};
    ASSERT_TRUE(CalcArcCenter(&b0, &e0, kQuarter, &centre));
    const double radius = std::hypot(centre.x, centre.y);
    // Where the inner face (0.3 nearer the centre) crosses x = 2 below the centre, carried out to
    // the reference arc.
    const double c = (2.0 - centre.x) / (radius - 0.3), s = -std::sqrt(1 - c * c);
    EXPECT_NEAR(beg.x, centre.x + radius * c, 1e-6);
    EXPECT_NEAR(beg.y, centre.y + radius * s, 1e-6);
    EXPECT_NEAR(end.x, 10.0, 1e-9);
    EXPECT_NEAR(end.y, 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(beg.x - centre.x, beg.y - centre.y), radius, 1e-6) << "the begin stays on the arc";
    EXPECT_NEAR(arc, kQuarter - std::acos(c * (-centre.x) / radius + s * (-centre.y) / radius), 1e-6);
    // The copy's gable, read in its own moved chord frame, is still the roof's plane.
    ASSERT_GT(firstGable, 0);
    const Gable g = *R<Gable>(kGableType, firstGable);
    for (Coord p : {Coord{5, -1.5}, Coord{8, -1}, Coord{3, -1.8}}) {
      EXPECT_NEAR(GableZAt(g, beg, end, p), p.x - 2.0, 1e-6) << p.x << " " << p.y;
    }
  }
}

}  // namespace

}  // namespace trim_to_roofs_test
