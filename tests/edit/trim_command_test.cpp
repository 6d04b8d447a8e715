// The Trim command of the Edit menu, its click given by the scripted input and the elements
// registered in the snap grid as the plan drawing registers them (one model unit a pixel: model
// (x, -v) is pixel (h, v)); the stretch between the nearest crossings on both sides goes in one undo
// step (1049).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/screen_mapping.h"
#include "database/elem_links.h"
#include "database/record_layouts.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/trim_command.h"
#include "edit/undo_redo.h"
#include "platform/toolbox/misc.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/editor_installs.h"
#include "tools/point_script.h"
#include "windows/snap_grid.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_startup.h"
#include "undo_redo_fixture.h"

namespace trim_command_test {

namespace {

class TrimCommand : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    window_.Open(1);
    const tb::Rect grid{0, 0, 300, 400};
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&grid));
    CursorHit() = SelItem{};
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    DisposeSnapGrid();
    DisposeSnapGridMap();
    InstallEditorHooks();
    window_.Close();
    DbOpsFixture::TearDown();
  }
  static int32_t Line(Coord a, Coord b) {
    const int32_t l = AddLineAt(a, b);
    AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, SnapRef{26, 0, 0, l});
    return l;
  }
  static int32_t Circ(Coord c, double r, bool elliptic) {
    const int32_t i = AddElem(kCircType);
    Arc* a = R<Arc>(kCircType, i);
    a->centre = c;
    a->radius = r;
    a->axisRatio = elliptic ? 0.5 : 1.0;
    a->elliptic = elliptic ? 1 : 0;
    AddSnapCircle(Circle{c, r}, SnapRef{30, 0, 0, i});
    return i;
  }
  static void FixCheckSums() {
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) UpdElemCheckSum(GetElemRec(t, i), false);
    }
  }
  static void Trim(Coord at) {
    pointscript::Give(at);
    DoEditMenu(20, false);
    pointscript::Pending().clear();
  }
  static std::vector<std::pair<double, double>> LiveLinesAtY(double y) {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
      const ::Line* l = R<::Line>(kLineType, i);
      if (State(kLineType, i) > 0 && l->beg.y == y && l->end.y == y) out.emplace_back(l->beg.x, l->end.x);
    }
    return out;
  }
  static int32_t StepCount() { return CurUndoLog().count; }
  pointscript::PlanInputWindow window_;
};

TEST_F(TrimCommand, ClickedStretchBetweenTwoCrossingsGoesAndUndoBringsItBack) {
  const int32_t line = Line({20, -100}, {380, -100});
  Line({100, -20}, {100, -200});
  Line({200, -20}, {200, -200});
  FixCheckSums();
  Trim({150, -100});
  EXPECT_LT(State(kLineType, line), 0);
  const auto pieces = LiveLinesAtY(-100);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], (std::pair<double, double>{20, 100}));
  EXPECT_EQ(pieces[1], (std::pair<double, double>{200, 380}));
  UndoEntry last{};
  int32_t name = 0;
  for (int32_t i = 0; i < CurUndoLog().count; ++i) {
    if (GetUndoEntry(i, &last) && last.code == kStepBegCode) name = last.cmdId;
  }
  EXPECT_EQ(name, 1049);
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(State(kLineType, line), 1);
  EXPECT_EQ(LiveLinesAtY(-100).size(), 1u);
}

TEST_F(TrimCommand, LineCrossedOnlyAtItsEndsIsDeleted) {
  const int32_t line = Line({100, -250}, {200, -250});
  Line({100, -20}, {100, -280});
  Line({200, -20}, {200, -280});
  FixCheckSums();
  Trim({150, -250});
  EXPECT_LT(State(kLineType, line), 0);
  EXPECT_TRUE(LiveLinesAtY(-250).empty());
}

TEST_F(TrimCommand, LineCrossedOnceKeepsTheStretchBeyondTheCrossing) {
  const int32_t line = Line({20, -100}, {380, -100});
  Line({200, -20}, {200, -200});
  FixCheckSums();
  Trim({100, -100});
  EXPECT_LT(State(kLineType, line), 0);
  const auto pieces = LiveLinesAtY(-100);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], (std::pair<double, double>{200, 380})) << "[crossing, end] stays, [begin, crossing] goes";
}

TEST_F(TrimCommand, CircleGoesFromItsTwoNeighboursOrStaysWithOne) {
  const int32_t circ = Circ({200, -150}, 50, false);
  Line({100, -150}, {300, -150});  // two crossings: (150, -150) and (250, -150)
  FixCheckSums();
  Trim({200, -100});  // the top of the circle
  EXPECT_LT(State(kCircType, circ), 0);
  int32_t arc = 0;
  for (int32_t i = 1; i <= GetElemCount(kArcType, nullptr, false); ++i) {
    if (State(kArcType, i) > 0) arc = i;
  }
  ASSERT_GT(arc, 0);
  const Arc* a = R<Arc>(kArcType, arc);
  // From the first crossing counter-clockwise of the click round the far side to the second.
  EXPECT_NEAR(a->beg.x, 150.0, 1e-9);
  EXPECT_NEAR(a->end.x, 250.0, 1e-9);
  EXPECT_NEAR(a->begAng, kPi, 1e-9);

  const int32_t lonely = Circ({300, -250}, 20, false);
  Line({300, -250}, {390, -250});  // ends inside: one crossing
  FixCheckSums();
  const int32_t steps = StepCount();
  Trim({300, -230});
  EXPECT_EQ(State(kCircType, lonely), 1);
  EXPECT_EQ(StepCount(), steps) << "an empty step is dropped";
}

TEST_F(TrimCommand, EllipticalCircleAndCrossingsOutsideTheWindowBeep) {
  const int32_t ellipse = Circ({200, -150}, 50, true);
  Line({100, -150}, {300, -150});
  const int32_t line = Line({250, -50}, {500, -50});
  Line({450, -20}, {450, -80});  // the crossing lies right of the window
  FixCheckSums();
  Trim({200, -100});
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(State(kCircType, ellipse), 1);
  Trim({300, -50});
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  EXPECT_EQ(State(kLineType, line), 1);
}

TEST_F(TrimCommand, OpeningAcrossACutPointGoesWithTheStretch) {
  const int32_t wall = AddWallAt({20, -150}, {380, -150});
  R<Wall>(kWallType, wall)->dirX = 1;
  const int32_t across = AddOpening(wall, 2);
  R<Wind>(kWindType, across)->pos = 75;  // 65..85, the cut lies at 80
  R<Wind>(kWindType, across)->width = 20;
  const int32_t inside = AddOpening(wall, 2);
  R<Wind>(kWindType, inside)->pos = 30;
  R<Wind>(kWindType, inside)->width = 10;
  const int32_t beyond = AddOpening(wall, 2);
  R<Wind>(kWindType, beyond)->pos = 250;  // in the end piece, 70 from its begin
  R<Wind>(kWindType, beyond)->width = 10;
  AddSnapSegment(CoordToPt({20, -150}), CoordToPt({380, -150}), {20, -150}, {380, -150}, SnapRef{2, 0, 0, wall});
  Line({100, -20}, {100, -200});
  Line({200, -20}, {200, -200});
  FixCheckSums();
  Trim({150, -150});
  EXPECT_LT(State(kWallType, wall), 0);
  std::vector<double> kept;
  for (int32_t i = 1; i <= GetElemCount(kWindType, nullptr, false); ++i) {
    if (State(kWindType, i) > 0) kept.push_back(R<Wind>(kWindType, i)->pos);
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<double>{30, 70})) << "the opening across the cut point is gone";
}

// A curved wall trimmed between two points of its arc: each piece keeps the wall's gable where it
// was in the plan, expressed in the piece's own frame (along its chord from its begin). A wall
// turning counterclockwise gets its neighbours exchanged (the first found lies towards its end); one
// turning clockwise takes them as they come (the first already lies towards its begin).
TEST_F(TrimCommand, CurvedWallPiecesKeepTheGableWhereItWas) {
  struct Case {
    const char* what;
    double sweep;
  };
  for (const Case& c : {Case{"counterclockwise", kPi / 2}, Case{"clockwise", -kPi / 2}}) {
    SCOPED_TRACE(c.what);
    const Coord b{0, 0}, e{10, 0};
    const int32_t wall = AddWallAt(b, e);
    R<Wall>(kWallType, wall)->arcAngle = c.sweep;
    const int32_t gable = AddGable(wall);
    // The plane x + z = 3 in the wall's frame (x along its chord from its begin).
    R<Gable>(kGableType, gable)->plane[0] = 1.0;
    R<Gable>(kGableType, gable)->plane[2] = 1.0;
    R<Gable>(kGableType, gable)->plane[3] = 3.0;
    FixCheckSums();
    Coord centre{};
    ASSERT_TRUE(CalcArcCenter(&b, &e, c.sweep, &centre));
    const double radius = std::hypot(b.x - centre.x, b.y - centre.y);
    const double a0 = std::atan2(b.y - centre.y, b.x - centre.x);
    auto onArc = [&](double share) {
      const double a = a0 + c.sweep * share;
      return Coord{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    };
    const Coord nearBeg = onArc(0.25), nearEnd = onArc(0.75);
    TrimNeighbours nb;
    nb.hasFirst = nb.hasSecond = 1;
    nb.first = c.sweep > 0 ? nearEnd : nearBeg;
    nb.second = c.sweep > 0 ? nearBeg : nearEnd;
    const int32_t walls = GetElemCount(kWallType, nullptr, false);
    BegUndoStep(1049);
    TrimWall(wall, nb);
    EndUndoStep(1049);
    EXPECT_LT(State(kWallType, wall), 0);
    // Three points of the plane in the plan (z from the plane's equation).
    const Coord xs[] = {{1, 0}, {4, 2}, {-2, 5}};
    int pieces = 0;
    for (int32_t i = walls + 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      if (State(kWallType, i) <= 0) continue;
      ++pieces;
      const Wall* w = R<Wall>(kWallType, i);
      const Coord pb = R<Node>(kNodeType, w->begNode)->pos, pe = R<Node>(kNodeType, w->endNode)->pos;
      EXPECT_TRUE(EqualCoord(&pb, &b) || EqualCoord(&pb, &nearEnd)) << "a piece begins at the begin or past the cut";
      ASSERT_GT(w->firstGable, 0);
      const Gable* g = R<Gable>(kGableType, w->firstGable);
      const double phi = std::atan2(pe.y - pb.y, pe.x - pb.x);
      for (const Coord& x : xs) {
        const double z = 3.0 - x.x;  // on the plane in the old frame (its chord lies on the x axis)
        const double lx = (x.x - pb.x) * std::cos(phi) + (x.y - pb.y) * std::sin(phi);
        const double ly = (x.y - pb.y) * std::cos(phi) - (x.x - pb.x) * std::sin(phi);
        EXPECT_NEAR(g->plane[0] * lx + g->plane[1] * ly + g->plane[2] * z, g->plane[3], 1e-9);
      }
    }
    EXPECT_EQ(pieces, 2);
  }
}

}  // namespace

}  // namespace trim_command_test
