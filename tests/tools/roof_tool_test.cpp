// The roof tools driven through the nested point input with scripted points and answered dialogs:
// the single roof plane (pivot line, side, polygon) by its methods, the roof of several planes over
// a contour with its levels dialog, the dome, the profile roof with its temporary profile, and the
// old roof's rings and neighbour lists; the cancels and refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dialogs/roof_dialogs.h"
#include "plandraw/disp_list.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/input_steps.h"
#include "tools/old_roof_tool.h"
#include "tools/point_script.h"
#include "tools/poly_input.h"
#include "tools/roof_curved.h"
#include "tools/roof_multi.h"
#include "tools/roof_tool.h"
#include "tools/snap_dirs.h"
#include "tools/tool_dispatch.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace roof_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
using Pts = std::vector<Coord>;

// Radians in one degree.
constexpr double kDeg = 0.017453292519943295;

class RoofToolTest : public UndoFixture {
 protected:
  // Settings, tool methods, prompts and the modal log are shared by all tests in the program, so
  // each is put into a known state here before a test sets its own values.
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(9);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDefaults();
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(300);
    MagicWandFlag() = false;
    // A click this near the first corner closes a polygon. The scripts rely on it when they end
    // with a point such as (100.2, 100.2) for a start at (100, 100).
    PolyCloseTolerance() = 3;
    InstallProbeDrawers();
    ResetPromptStack();
    InstallRoofTool();
    InstallOldRoofTool();
    StoryInfo& info = CurStoryInfo();
    // The handle has to be freed before StoryInfo{} overwrites it, or its block could no longer be
    // reached.
    KillHandle(&info.entries);
    info = StoryInfo{};
    info.first = 0;
    info.last = 1;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 3 * kStoryEntrySize), 0);
    NewRoofSettings& set = ToolDefaults().newRoof;
    set.pen = 5;
    set.layer = 1;
    // Neither 0 nor 1, so that the plane test can see how such a value is stored.
    set.word4 = 7;
    set.pivotHeight = 2.0;
    set.thick = 0.3;
    set.slope = 30.0;
    std::strcpy(set.idText, "R-01");
    // The multi-plane tool writes to these settings, so they must not carry over from one test to
    // the next.
    RoofGen() = RoofGenSettings{};
    tb::ClearModalLog();
    ClearAlertShown();
  }
  void TearDown() override {
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    ResetToolDispatch();
    ResetToolDefaults();
    UndoFixture::TearDown();
  }
  // Counts records with a state above 0. Deleted records still take up an index, so GetElemCount
  // alone would count too many.
  static int32_t Live(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0;
    return n;
  }
  // Counts the memo indexes that hold a POLY block. Comparing the number before and after a run
  // shows whether a cancelled tool left one behind.
  static int32_t PolyBlocks() {
    int32_t n = 0;
    for (int32_t i = 1; i <= MemoIndCount(); ++i) n += GetMemoData(i, kMemoPoly) != nullptr;
    return n;
  }
  static NewRoof Roof(int32_t ind) {
    NewRoof r;
    std::memcpy(&r, GetElemRec(kNewRoofType, ind), sizeof r);
    return r;
  }
  static std::vector<NewRoof> Roofs() {
    std::vector<NewRoof> v;
    for (int32_t i = 1; i <= GetElemCount(kNewRoofType, nullptr, false); ++i)
      if (GetElemRec(kNewRoofType, i)->state > 0) v.push_back(Roof(i));
    return v;
  }
  // The stored list has an unused element 0, which is dropped here. The closing point stays, so a
  // rectangle gives five points and a triangle four.
  static Pts PolyPoints(const NewRoof& r) {
    Pts all;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    EXPECT_TRUE(ReadPolyMemo(r.poly.poly, &all, &ends, &arcs));
    return all.empty() ? Pts{} : Pts(all.begin() + 1, all.end());
  }
  // The roof tool's click with the method and the scripted points; a cancel after them when asked.
  static void Run(int16_t method, Coord click, const Pts& pts, bool cancel = false) {
    // The points are queued before the click because the tool reads them through nested input
    // while roofPlane is still running. Points it did not take are cleared afterwards, or the next
    // run would start with them.
    GetToolMethods().newRoofMethod = method;
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    ToolRoutines().roofPlane(click);
    Pending().clear();
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(RoofToolTest, APlaneFromItsPivotLineSideAndPolygon) {
  // Pivot (100, 100) - (200, 100), side point above it, then the free polygon.
  Run(1, {100, 100}, {{200, 100}, {150, 150}, {100, 100}, {200, 100}, {200, 160}, {100, 160}, {100.2, 100.2}});
  // The last scripted point lies 0.2 from the first corner and closes the polygon without becoming
  // a corner. That makes four corners and the closing point, the five points checked below.
  ASSERT_EQ(Live(kNewRoofType), 1);
  const NewRoof r = Roof(1);
  EXPECT_EQ(r.head.state, 1);
  EXPECT_EQ(r.head.layer, 1);
  EXPECT_EQ(r.pivotBeg.x, 100.0);
  EXPECT_EQ(r.pivotEnd.x, 200.0);
  EXPECT_EQ(r.side, 1);
  EXPECT_DOUBLE_EQ(r.slopeAngle, 30.0);
  EXPECT_DOUBLE_EQ(r.thick, 0.3);
  EXPECT_DOUBLE_EQ(r.pivotHeight, 2.0);
  EXPECT_EQ(r.rsv228[0], 0) << "a settings word other than 0 or 1 is stored as 0";
  EXPECT_EQ(r.roofSide, 0);
  EXPECT_STREQ(r.idText, "R-01");
  EXPECT_EQ(PolyPoints(r).size(), 5u);
  // One change for record 1 is all that is logged; the temporary pivot line leaves no entry.
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kNewRoofChange, 1}}));
  // The stored roof keeps the text it was made with, and the number in the settings moves on for
  // the next roof.
  EXPECT_STREQ(ToolDefaults().newRoof.idText, "R-02");
  EXPECT_EQ(GetTempLinePen(), 0) << "the pivot line is erased";
  // -1 is the empty prompt stack, so each prompt pushed during the input has been taken off again.
  EXPECT_EQ(PromptStackTop(), -1);
}

TEST_F(RoofToolTest, TheSideFollowsTheSidePointAndOneOnTheLineCountsAsRight) {
  struct Case {
    const char* name;
    Coord side;
    int16_t want;
  } const cases[] = {{"left", {150, 150}, 1}, {"right", {150, 50}, -1}, {"on the line", {300, 100}, -1}};
  // Roofs from earlier cases stay in place, so the running count is also the index of the roof
  // just made.
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule is tested by itself first and then through the whole tool, so a failure shows which
    // of the two is wrong.
    EXPECT_EQ(RoofSideOf({100, 100}, {200, 100}, c.side), c.want);
    ToolDefaults().newRoof.word4 = 1;
    // Method 2 needs just two opposite corners for its polygon, (100, 100) and (160, 140).
    Run(2, {100, 100}, {{200, 100}, c.side, {100, 100}, {160, 140}});
    ASSERT_EQ(Live(kNewRoofType), ++n);
    EXPECT_EQ(Roof(n).side, c.want);
    EXPECT_EQ(Roof(n).rsv228[0], 1);
  }
}

TEST_F(RoofToolTest, APivotLineOnOnePixelIsRefusedAtOnce) {
  // The pivot's end differs from its start by 0.0001, which falls on the same pixel. The points
  // after it would be enough to go on, so the empty result comes from the refusal and not from a
  // lack of input.
  Run(1, {100, 100}, {{100.0001, 100.0001}, {150, 150}, {100, 100}});
  EXPECT_EQ(Live(kNewRoofType), 0);
  EXPECT_TRUE(LoggedChanges().empty());
  EXPECT_EQ(PromptStackTop(), -1);
}

TEST_F(RoofToolTest, ACancelledPointLeavesNothing) {
  const Pts all = {{200, 100}, {150, 150}, {100, 100}, {200, 100}, {200, 160}};
  // Round k gives the first k points and then cancels. Round 0 stops at the pivot's end, round 2
  // at the first polygon corner, and round 5 inside a polygon that already has three corners.
  for (size_t k = 0; k <= all.size(); ++k) {
    SCOPED_TRACE(k);
    // Taken anew in each round, so a leftover block is reported for the step that caused it.
    const int32_t blocks = PolyBlocks();
    Run(1, {100, 100}, Pts(all.begin(), all.begin() + static_cast<long>(k)), true);
    EXPECT_EQ(Live(kNewRoofType), 0);
    EXPECT_TRUE(LoggedChanges().empty());
    EXPECT_EQ(GetTempLinePen(), 0);
    EXPECT_EQ(PromptStackTop(), -1);
    EXPECT_EQ(PolyBlocks(), blocks) << "no POLY block is left";
  }
}

TEST_F(RoofToolTest, TheRotatedRectangleFollowsThePivotLine) {
  // Pivot along (1, 1); the rectangle from (100, 100) to the far corner (100, 160).
  Run(3, {100, 100}, {{160, 160}, {50, 150}, {100, 100}, {100, 160}});
  ASSERT_EQ(Live(kNewRoofType), 1);
  const Pts pts = PolyPoints(Roof(1));
  ASSERT_EQ(pts.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
    // Every edge runs along the pivot line or across it.
    EXPECT_NEAR(std::fabs(dx * 1.0 - dy * 1.0) * std::fabs(dx + dy), 0.0, 1e-6) << i;
  }
  // The diagonal is (0, 60). Its part along (1, 1) is (30, 30), which puts the second corner at
  // (130, 130).
  EXPECT_NEAR(pts[1].x, 130, 1e-9);
  EXPECT_NEAR(pts[1].y, 130, 1e-9);
  EXPECT_EQ(GuideLineCount(), 0) << "the guide lines are cleared";
  EXPECT_FALSE(RectDirectionFixed());
}

TEST_F(RoofToolTest, UnknownMethodsMakeNothing) {
  // The tests here use methods 1 to 6; these two values lie just outside on either side.
  for (int16_t method : {0, 7}) {
    SCOPED_TRACE(method);
    const int32_t steps = CurUndoLog().stepCount;
    Run(method, {100, 100}, {});
    EXPECT_EQ(Live(kNewRoofType), 0);
    EXPECT_EQ(CurUndoLog().stepCount, steps) << "the empty step is dropped";
  }
}

// ---- Several planes over a contour -----------------------------------------------------------------

TEST_F(RoofToolTest, TopHeightsOfTheLevels) {
  // The same arrays serve all three calls, and just the level count changes. This shows that a
  // level's top depends on whether another level follows it.
  const double h[] = {0.0, 1.0, 3.0};
  const double a[] = {30.0, 45.0, 0.0};
  double p[3];
  const double t = 0.3;
  RoofTopHeights(h, a, 2, t, p);
  EXPECT_NEAR(p[0], t / std::cos(30 * kDeg), 1e-12);
  // With two levels the 45 degree one is the last: 1 + 0.3 / cos 45 = 1.424.
  EXPECT_NEAR(p[1], 1.0 + t / std::cos(45 * kDeg), 1e-12) << "the last level's own slope";
  RoofTopHeights(h, a, 3, t, p);
  // With a third level above it, the middle one uses the mean of 30 and 45 degrees, 37.5, and half
  // their difference, 7.5: 1 + 0.3 * 0.793 / 0.991 = 1.240.
  EXPECT_NEAR(p[1], 1.0 + t * std::cos(37.5 * kDeg) / std::cos(7.5 * kDeg), 1e-12);
  EXPECT_NEAR(p[2], 3.0 + t, 1e-12);
  RoofTopHeights(h, a, 1, t, p);
  EXPECT_NEAR(p[0], t / std::cos(30 * kDeg), 1e-12);
}

TEST_F(RoofToolTest, CancellingTheLevelsDialogKeepsEverything) {
  // A value other than the default, so that settings reset by the cancel would fail the comparison
  // as well as settings taken from the dialog.
  RoofGen().levelHeights[0] = 1.1;
  const RoofGenSettings before = RoofGen();
  // Item 2 cancels the dialog and item 1 accepts it.
  tb::AnswerModal(1209, {tb::ClickItem(2)});
  Run(4, {0, 0}, {{100, 0}, {100, 60}, {0, 60}, {0.1, 0.1}});
  EXPECT_EQ(Live(kNewRoofType), 0);
  EXPECT_EQ(std::memcmp(&RoofGen(), &before, sizeof before), 0);
  EXPECT_DOUBLE_EQ(ToolDefaults().newRoof.thick, 0.3);
  // Just the levels dialog was shown, with no alert after it.
  EXPECT_EQ(tb::GetModalLog().size(), 1u);
}

TEST_F(RoofToolTest, OneSlopedLevelMakesTheSlopesAndAFlatTop) {
  // 100 x 60 at 30 degrees rises above level 1 (base 2 + rise 10): four planes and the flat top.
  RoofGen().levelHeights[0] = 10.0;
  tb::AnswerModal(1209, {tb::ClickItem(1)});
  Run(4, {0, 0}, {{100, 0}, {100, 60}, {0, 60}, {0.1, 0.1}});
  const std::vector<NewRoof> roofs = Roofs();
  ASSERT_EQ(roofs.size(), 5u);
  int flat = 0;
  // About 0.26. The sloped planes are expected to divide it by the same cosine, which brings them
  // back to the 0.3 of the settings.
  const double t = 0.3 * std::cos(30 * kDeg);
  for (const NewRoof& r : roofs) {
    if (r.slopeAngle == 0.0) {
      ++flat;
      // The flat top's upper face at level 1 + t; the plane keeps its bottom t below.
      EXPECT_NEAR(r.pivotHeight, 12.0, 1e-6);
    } else {
      EXPECT_DOUBLE_EQ(r.slopeAngle, 30.0);
      EXPECT_NEAR(r.pivotHeight, 2.0, 1e-6) << "the eave at the base height";
      EXPECT_NEAR(r.thick, t / std::cos(30 * kDeg), 1e-9);
    }
  }
  EXPECT_EQ(flat, 1);
  EXPECT_NEAR(ToolDefaults().newRoof.thick, 0.3, 1e-12) << "the thickness is restored";
  // The planes stand on the pivot height of 2, but the settings go back to a base of 0 and a level
  // of 10. Had the level stayed at 12, another run would add the base a second time.
  EXPECT_EQ(RoofGen().baseHeight, 0.0);
  EXPECT_NEAR(RoofGen().levelHeights[0], 10.0, 1e-9) << "relative again";
  EXPECT_EQ(RoofGen().slopedLevels, 1);
  // One undo step holds every plane.
  EXPECT_EQ(LoggedChanges().size(), 5u);
}

// ---- Domes -----------------------------------------------------------------------------------------

TEST_F(RoofToolTest, TheSmallestDomeIsOneTrianglePerSector) {
  // A quarter turn about (100, 100), one ring per quarter and four sectors per turn: one sector.
  tb::AnswerModal(1260, {tb::TypeIntoItem(8, "1"), tb::TypeIntoItem(10, "4"), tb::ClickItem(1)});
  // Start and end lie 50 from the centre and 90 degrees apart. Four sectors per turn make 90
  // degrees each, so one sector fills the sweep.
  Run(5, {100, 100}, {{150, 100}, {100, 150}});
  const std::vector<NewRoof> roofs = Roofs();
  ASSERT_EQ(roofs.size(), 1u);
  const Pts pts = PolyPoints(roofs[0]);
  // At the top of the dome the two upper corners of a facet fall together in the centre, which
  // leaves three corners and the closing point.
  EXPECT_EQ(pts.size(), 4u) << "a triangle, closed";
  EXPECT_DOUBLE_EQ(pts[0].x, 100.0);
  EXPECT_DOUBLE_EQ(pts[0].y, 100.0);
}

TEST_F(RoofToolTest, EqualStartAndEndGiveAFullTurnAndARiseOfTheRadiusAHemisphere) {
  tb::AnswerModal(1260, {tb::TypeIntoItem(8, "2"), tb::TypeIntoItem(10, "8"), tb::ClickItem(1)});
  // The same point for start and end must be read as 360 degrees and not as a sweep of zero.
  Run(5, {100, 100}, {{150, 100}, {150, 100}});
  const std::vector<NewRoof> roofs = Roofs();
  ASSERT_EQ(roofs.size(), 16u) << "8 sectors of 2 rings";
  int triangles = 0;
  double far = 0;
  for (const NewRoof& r : roofs) {
    const Pts pts = PolyPoints(r);
    // Adds one for each facet with four stored points. Just the ring at the top has them, one for
    // each of the 8 sectors; the ring below has four-cornered facets.
    triangles += pts.size() == 4;
    // The greatest distance from the centre in plan, over the corners of all facets.
    for (const Coord& p : pts) far = std::max(far, std::hypot(p.x - 100, p.y - 100));
  }
  EXPECT_EQ(triangles, 8);
  EXPECT_NEAR(far, 50.0, 1e-9) << "the lowest ring lies on the circle through the start point";
}

TEST(DomeFacetsTest, CountsAreCapped) {
  EXPECT_EQ(kDomeMaxRings, 64);
  EXPECT_EQ(kDomeMaxSectors, 256);
}

// ---- Profile roofs ---------------------------------------------------------------------------------

TEST_F(RoofToolTest, AProfileAlongTheExtrusionIsRefusedAndItsLinesVanish) {
  // The profile (100, 100) - (130, 100), extruded along it.
  tb::AnswerModal(1261, {tb::ClickItem(1)});
  // The last two points, (150, 100) and (180, 100), give the start and end of the extrusion. Both
  // lie on the line of the profile, so the plane would have no width.
  Run(6, {100, 100}, {{110, 100}, {130, 100}, {130, 100}, {150, 100}, {180, 100}});
  EXPECT_EQ(Live(kNewRoofType), 0);
  EXPECT_EQ(Live(kLineType), 0) << "the temporary profile is gone";
  EXPECT_TRUE(LoggedChanges().empty()) << "and was never logged";
  // The profile dialog is in the log as well, so all records are searched for the refusal text.
  bool refused = false;
  for (const tb::ModalRecord& m : tb::GetModalLog())
    refused |= m.params[0].find("No roof can be made along this profile") != std::string::npos;
  EXPECT_TRUE(refused);
  const Coord pts[2] = {{0, 0}, {30, 0}};
  // The same layout passed straight to the planner, measured from the profile's start: the
  // extrusion begins at 50 and ends at 80. The refusal comes back as -1111.
  EXPECT_EQ(MakeProfileRoofPlanes(2, pts, {0, 0}, {80, 0}, {50, 0}, 0.0, 1), -1111);
}

TEST_F(RoofToolTest, AProfileAcrossTheExtrusionMakesOnePlanePerSegment) {
  tb::AnswerModal(1261, {tb::ClickItem(1)});
  // Here the extrusion runs along y while the profile runs along x. The plane reaches from y = 150
  // to y = 200, clear of the profile itself at y = 100.
  Run(6, {100, 100}, {{110, 100}, {130, 100}, {130, 100}, {130, 150}, {100, 200}});
  ASSERT_EQ(Live(kNewRoofType), 1);
  EXPECT_EQ(Live(kLineType), 0);
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kNewRoofChange, 1}}));
  const Pts pts = PolyPoints(Roof(1));
  ASSERT_EQ(pts.size(), 5u);
  double minY = 1e9, maxY = -1e9;
  for (const Coord& p : pts) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  EXPECT_NEAR(minY, 150, 1e-9);
  EXPECT_NEAR(maxY, 200, 1e-9);
  // A bent profile: two segments, two planes; a profile that turns back across is refused.
  const int32_t before = Live(kNewRoofType);
  // Across the extrusion, which runs along y, the profile moves on steadily: x = 0, 10, 20. Each
  // segment therefore covers a strip of its own.
  const Coord bent[3] = {{0, 0}, {10, 5}, {20, 0}};
  EXPECT_EQ(MakeProfileRoofPlanes(3, bent, {0, 0}, {0, 100}, {0, 50}, 0.0, 1), 0);
  EXPECT_EQ(Live(kNewRoofType), before + 2);
  // x goes 0, 10, 5, so the second segment would lie over the first. The whole profile is refused,
  // and the first segment, good by itself, makes no plane either.
  const Coord back[3] = {{0, 0}, {10, 5}, {5, 10}};
  ClearAlertShown();
  EXPECT_EQ(MakeProfileRoofPlanes(3, back, {0, 0}, {0, 100}, {0, 50}, 0.0, 1), -1111);
  EXPECT_EQ(Live(kNewRoofType), before + 2);
}

// ---- Old roofs -------------------------------------------------------------------------------------

Pts Polygon(int n, double r) {
  // A regular outline about (200, 200), counter-clockwise from the point at angle 0, without a
  // closing point.
  Pts pts;
  for (int i = 0; i < n; ++i) pts.push_back({200 + r * std::cos(2 * M_PI * i / n), 200 + r * std::sin(2 * M_PI * i / n)});
  return pts;
}

TEST_F(RoofToolTest, FourLevelsTakeFiftyPointsButNotFiftyOne) {
  ToolDefaults().oldRoof.levels = 4;
  ToolDefaults().oldRoof.layer = 1;
  // Four levels make five rings: 51 corners would need 255 points and are refused, 50 need 250 and
  // are accepted. The refused outline goes first, so the count of no roofs can be checked.
  for (int n : {51, 50}) {
    SCOPED_TRACE(n);
    tb::ClearModalLog();
    ClearAlertShown();
    Pts pts = Polygon(n, 150);
    // The first corner is the click that starts the tool, so the others are queued and a click 0.1
    // off the first corner closes the outline.
    Pts clicks(pts.begin() + 1, pts.end());
    clicks.push_back({pts[0].x + 0.1, pts[0].y + 0.1});
    GetToolMethods().oldRoofMethod = 1;
    for (const Coord& p : clicks) Give(p);
    ToolRoutines().oldRoof(pts[0]);
    Pending().clear();
    if (n == 51) {
      EXPECT_EQ(Live(kOldRoofType), 0);
      ASSERT_EQ(tb::GetModalLog().size(), 1u);
      EXPECT_NE(tb::GetModalLog().front().params[0].find("too many points"), std::string::npos);
      EXPECT_TRUE(LoggedChanges().empty());
    } else {
      ASSERT_EQ(Live(kOldRoofType), 1);
      EXPECT_TRUE(tb::GetModalLog().empty());
      const int32_t ind = GetElemCount(kOldRoofType, nullptr, false);
      OldRoof r;
      std::memcpy(&r, GetElemRec(kOldRoofType, ind), sizeof r);
      EXPECT_EQ(r.pointCount, 250);
      EXPECT_EQ(r.rsv176[5], 250) << "ring starts 0, 50, ..., 250";
      EXPECT_EQ(r.rsv176[6], 5) << "five rings";
      EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kOldRoofChange, ind}}));
    }
  }
}

TEST_F(RoofToolTest, ALevelCountOutsideTheRangeIsRefused) {
  // Four levels are accepted in the test above, so 5 is the first value past the top of the range.
  for (int16_t levels : {-1, 5, 300}) {
    SCOPED_TRACE(levels);
    tb::ClearModalLog();
    ClearAlertShown();
    ToolDefaults().oldRoof.levels = levels;
    // Method 2 needs one more point after the click, so the outline itself is complete and the
    // level count is what gets refused.
    GetToolMethods().oldRoofMethod = 2;
    Give({160, 140});
    ToolRoutines().oldRoof({100, 100});
    Pending().clear();
    EXPECT_EQ(Live(kOldRoofType), 0);
    EXPECT_EQ(tb::GetModalLog().size(), 1u);
  }
}

TEST(OldRoofMeshTest, OneRingHasTwoNeighboursPerPoint) {
  OldRoofMesh m;
  ASSERT_TRUE(BuildOldRoofMesh({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, 0, &m));
  // Four points and an unused element 0. ends is laid out the same way: the neighbours of point v
  // run from ends[v - 1] + 1 to ends[v].
  ASSERT_EQ(m.points.size(), 5u);
  ASSERT_EQ(m.ends.size(), 5u);
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(m.ends[v] - m.ends[v - 1], 2) << v;
  // After the unused first element come the pairs for points 1 to 4, the previous point before the
  // next one: 4 and 2 for point 1, 1 and 3 for point 2.
  EXPECT_EQ(m.neighbours, (std::vector<int16_t>{0, 4, 2, 1, 3, 2, 4, 3, 1}));
}

TEST(OldRoofMeshTest, RingsInsetAlongTheBisectorsInEitherTurning) {
  const Pts ccw = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  const Pts cw = {{0, 0}, {0, 6}, {10, 6}, {10, 0}};
  OldRoofMesh a, b;
  // Two levels make three rings of four points. Points 5 and 9 are the first corners of rings 2
  // and 3, both inset from point 1.
  ASSERT_TRUE(BuildOldRoofMesh(ccw, 2, &a));
  ASSERT_TRUE(BuildOldRoofMesh(cw, 2, &b));
  // The shortest edge is 6: ring 2 lies 0.22 x 6 from ring 1, ring 3 0.9 of that further in.
  const double d2 = std::hypot(a.points[5].x - a.points[1].x, a.points[5].y - a.points[1].y);
  const double d3 = std::hypot(a.points[9].x - a.points[5].x, a.points[9].y - a.points[5].y);
  EXPECT_NEAR(d2, 0.22 * 6, 1e-12);
  EXPECT_NEAR(d3, 0.9 * 0.22 * 6, 1e-12);
  // Point 1 is the corner (0, 0), so the inside of the outline lies towards positive x and y.
  EXPECT_GT(a.points[5].x, 0.0);
  EXPECT_GT(a.points[5].y, 0.0) << "inwards";
  EXPECT_DOUBLE_EQ(b.points[5].x, a.points[5].x) << "the clockwise outline is inset the same way";
  EXPECT_DOUBLE_EQ(b.points[5].y, a.points[5].y);
  // Every point's neighbours: 2 in its ring, one above, one below (none above the top ring).
  EXPECT_EQ(a.neighbours.size() - 1, static_cast<size_t>(2 * (2 * 12 - 4)));
  // Five levels are one too many, and two points enclose no area; both calls report false.
  EXPECT_FALSE(BuildOldRoofMesh(ccw, 5, &a));
  EXPECT_FALSE(BuildOldRoofMesh({{0, 0}, {1, 0}}, 0, &a));
  double x = 0, y = 0;
  // A vector of length zero has no direction to keep, so the new length is laid along x.
  SetVectLen(&x, &y, 2.5);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(y, 0.0);
  x = 3, y = 4;
  // (3, 4) has length 5, so a length of 10 doubles both parts.
  SetVectLen(&x, &y, 10);
  EXPECT_DOUBLE_EQ(x, 6);
  EXPECT_DOUBLE_EQ(y, 8);
}

}  // namespace

}  // namespace roof_tool_test
