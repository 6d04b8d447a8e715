// The dimension point input, driven through the event loop's nested point input with scripted
// points: free points until a double click, the placement point, a collected point taken out by a
// click and added anew by the next, a wall body giving both its faces, and the cancels, the
// too-few-points end and the memory failure that leave no marks, registrations or snap set behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dim_input_rig.h"
#include "platform/toolbox/memory.h"
#include "tools/dim_point_input.h"

namespace dim_point_input_test {

namespace {

using diminput::DimInputRig;
using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

class DimPointInputTest : public DimInputRig {
 protected:
  struct Run {
    bool done = false;
    Coord placement{};
    std::vector<DimPtEntry> points;
    int registered = 0;  // kind 34 points in the grid when the input returned
    size_t unused = 0;   // queued steps left over
  };
  static Run Collect(Coord click, std::initializer_list<Coord> pts, bool cancel = false) {
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    Run r;
    r.done = DimPointInput(click, &r.placement);
    for (int32_t n = 1; n <= DimPointCount(); ++n) r.points.push_back(*DimPointAt(n));
    r.registered = SnapPointsOfKind(34);
    r.unused = Pending().size();
    Pending().clear();
    return r;
  }
  // Everything the input set up is gone.
  static void ExpectEnded() {
    EXPECT_EQ(SnapPointsOfKind(34), 0) << "registrations withdrawn";
    EXPECT_TRUE(InTypeSet(&PickKinds(), 5) && !InTypeSet(&PickKinds(), 1)) << "the snap set restored";
    EXPECT_FALSE(SnapInputs().dimInputOn);
    EXPECT_TRUE(SnapInputs().inputPts.empty());
    EXPECT_EQ(DimPointCount(), 0);
    EXPECT_EQ(DimPointAt(1), nullptr);
  }
};

TEST_F(DimPointInputTest, FreePointsUntilADoubleClickThenThePlacement) {
  const Run r = Collect({10, -50}, {{60, -50}, {60, -50}, {30, -100}});
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.points.size(), 2u) << "the double click adds no point";
  EXPECT_EQ(r.points[0].pt.x, 10.0);
  EXPECT_EQ(r.points[1].pt.x, 60.0);
  EXPECT_EQ(r.points[0].kind, 0);
  EXPECT_EQ(r.placement.x, 30.0);
  EXPECT_EQ(r.placement.y, -100.0);
  EXPECT_EQ(r.registered, 2) << "the collected points stay registered until the end";
  EXPECT_TRUE(InTypeSet(&PickKinds(), 5)) << "the placement snaps with the saved set";
  EndDimInput();
  ExpectEnded();
}

TEST_F(DimPointInputTest, AClickOnACollectedPointTakesItOutAndTheNextAddsItAnew) {
  const Run r = Collect({10, -50}, {{60, -50}, {110, -50}, {60, -50}, {160, -50}, {60, -50}, {60, -50}, {0, -100}});
  ASSERT_TRUE(r.done);
  std::vector<double> xs;
  for (const DimPtEntry& p : r.points) xs.push_back(p.pt.x);
  EXPECT_EQ(xs, (std::vector<double>{10, 110, 160, 60})) << "the removed slot dropped, the order kept";
  EXPECT_EQ(r.registered, 4);
  EndDimInput();
  ExpectEnded();
}

TEST_F(DimPointInputTest, AWallBodyGivesBothItsFaces) {
  const int32_t wall = AddWallAt({100, -20}, {100, -200}, 10.0);
  const Run r = Collect({101, -110}, {{200, -110}, {200, -110}, {150, -250}});
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.points.size(), 3u);
  struct Want {
    double x;
    uint8_t kind;
    int16_t sub;
    int32_t index;
  } const want[] = {{100, 2, 10, wall}, {110, 2, 20, wall}, {200, 0, 0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(r.points[i].pt.x, want[i].x, 1e-9);
    EXPECT_NEAR(r.points[i].pt.y, -110.0, 1e-9);
    EXPECT_EQ(r.points[i].kind, want[i].kind);
    EXPECT_EQ(r.points[i].sub, want[i].sub);
    EXPECT_EQ(r.points[i].index, want[i].index);
  }
  EndDimInput();
}

TEST_F(DimPointInputTest, EndsWithoutADimensionLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::vector<Coord> pts;
    bool cancel;
    size_t unused;  // steps the input must not have taken
  } const cases[] = {
      {"cancel while collecting", {{60, -50}}, true, 0},
      {"cancel at the placement", {{60, -50}, {60, -50}}, true, 0},
      // One point: the placement is not asked.
      {"a single point", {{10, -50}, {40, -100}}, false, 1},
      {"points taken out again", {{60, -50}, {10, -50}, {60, -50}, {90, -50}, {90, -50}, {40, -100}}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Coord& p : c.pts) Give(p);
    if (c.cancel) Cancel();
    Coord placement{};
    EXPECT_FALSE(DimPointInput({10, -50}, &placement));
    EXPECT_EQ(Pending().size(), c.unused);
    Pending().clear();
    ExpectEnded();
  }
}

TEST_F(DimPointInputTest, MemoryRunningOutEndsTheInput) {
  // The position list (32-byte entries in its first 200 bytes) grows at the fifth point.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size requested) {
    return call == tb::MemCall::kSetHandleSize && requested == 7 * 32 ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  Coord placement{};
  for (const Coord p : {Coord{30, -50}, Coord{50, -50}, Coord{70, -50}, Coord{90, -50}, Coord{90, -50}, Coord{0, -90}}) {
    Give(p);
  }
  const bool done = DimPointInput({10, -50}, &placement);
  tb::SetMemFaultHook(nullptr);
  Pending().clear();
  EXPECT_FALSE(done);
  ExpectEnded();
}

TEST_F(DimPointInputTest, ClicksAtCoincidentPointsChooseAmongTheirElements) {
  // Two columns whose points share a pixel: the click hits one of them; a further click next to it
  // steps on to the other; a click farther away takes the chosen one and counts itself.
  const int32_t a = AddElem(kColuType);
  const int32_t b = AddElem(kColuType);
  const Coord at{100, -100};
  for (int32_t c : {a, b}) {
    R<Colu>(kColuType, c)->centre = at;
    AddSnapPoint(CoordToPt(at), SnapKey{52, 0, 1}, c);
  }
  const Run once = Collect(at, {{200, -100}, {200, -100}, {0, -150}});
  ASSERT_TRUE(once.done);
  ASSERT_EQ(once.points.size(), 2u);
  EXPECT_EQ(once.points[0].kind, 52);
  const int32_t first = once.points[0].index;
  EXPECT_TRUE(first == a || first == b);
  EXPECT_EQ(once.points[0].pt.x, 100.0);
  EXPECT_EQ(once.points[1].kind, 0);
  EndDimInput();

  const Run stepped = Collect(at, {{101, -100}, {200, -100}, {200, -100}, {0, -150}});
  ASSERT_TRUE(stepped.done);
  ASSERT_EQ(stepped.points.size(), 2u) << "the step adds no point of its own";
  EXPECT_EQ(stepped.points[0].kind, 52);
  EXPECT_EQ(stepped.points[0].index, first == a ? b : a) << "the other column";
  EXPECT_EQ(stepped.points[1].pt.x, 200.0);
  EndDimInput();
}

TEST_F(DimPointInputTest, ACurvedWallGivesItsFacesOnTheClicksRadius) {
  // A quarter circle of radius 100 about (100, -250), counter-clockwise from (200, -250) to
  // (100, -150); thickness 10 towards the centre.
  const int32_t wall = AddWallAt({200, -250}, {100, -150}, 10.0);
  R<Wall>(kWallType, wall)->arcAngle = 1.5707963267948966;
  const double s = std::sqrt(0.5);
  // A click on its body at 45 degrees from the centre, where a piece of its outline is registered.
  const Coord click{100 + 100 * s, -250 + 100 * s};
  const Coord t1{click.x - 10 * s, click.y + 10 * s}, t2{click.x + 10 * s, click.y - 10 * s};
  AddSnapSegment(CoordToPt(t1), CoordToPt(t2), t1, t2, SnapRef{2, 0, 1, wall});
  const Run r = Collect(click, {{20, -20}, {20, -20}, {0, -10}});
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_NEAR(r.points[0].pt.x, 100 + 100 * s, 1e-9);
  EXPECT_NEAR(r.points[0].pt.y, -250 + 100 * s, 1e-9);
  EXPECT_NEAR(r.points[1].pt.x, 100 + 90 * s, 1e-9);
  EXPECT_NEAR(r.points[1].pt.y, -250 + 90 * s, 1e-9);
  EndDimInput();
}

TEST_F(DimPointInputTest, AWall2BodyGivesBothItsFaces) {
  const int32_t w = AddElem(kWall2Type);
  Wall2* rec = R<Wall2>(kWall2Type, w);
  rec->begC = Coord{300, -20};
  rec->endC = Coord{300, -200};
  rec->begThick = rec->endThick = 10.0;
  rec->begOffset = rec->endOffset = -10.0;
  AddSnapSegment(CoordToPt(rec->begC), CoordToPt(rec->endC), rec->begC, rec->endC, SnapRef{21, 0, 1, w});
  const Run r = Collect({300, -110}, {{350, -110}, {350, -110}, {320, -250}});
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_NEAR(r.points[0].pt.x, 290.0, 1e-9);
  EXPECT_NEAR(r.points[1].pt.x, 300.0, 1e-9);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(r.points[i].pt.y, -110.0, 1e-9);
    EXPECT_EQ(r.points[i].kind, 21);
    EXPECT_EQ(r.points[i].index, w);
  }
  EXPECT_EQ(r.points[0].sub, 10);
  EXPECT_EQ(r.points[1].sub, 20);
  EndDimInput();
}

}  // namespace

}  // namespace dim_point_input_test
