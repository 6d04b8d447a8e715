// The command click through the real program: with nothing selected it trims the clicked line between
// its crossings; with the wall tool and a wall selected a click on a slab's edge extends the wall to
// that edge's line; with a line selected a click on a slab's edge places a hotspot only where the
// line's line crosses the edge within the edge; with roofs selected a click inside asks the roof's
// height at the point once per roof (dialog 1997), and an answer tilts the roof in one undo step.
// The line transforms of the Edit menu round (fillet) or cut (chamfer) the corners of the selected
// lines; a closed chain gets its last corner too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "windows/info_box.h"

namespace command_click_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kSlabTool = 9;
constexpr int16_t kRoofTool = 11;
constexpr int16_t kLineTool = 21;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kRoofMethodRef = 1129;
constexpr int16_t kElevateDlg = 1997;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kLineTransformsItem = 14;

using Step = std::function<void()>;

// Runs the steps one after the other, each once the events the one before posted were taken.
void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

void CommandClick(Coord model) {
  tb::Point p{};
  if (!e2e::PlanPoint(model, &p)) {
    Finding("plan point off the window", "");
    return;
  }
  tb::ScriptModifiedClick(p, tb::cmdKey);
  e2e::Pause(tb::GetDblTime() + 1);
}

void ShiftClick(Coord model) {
  tb::Point p{};
  if (!e2e::PlanPoint(model, &p)) {
    Finding("plan point off the window", "");
    return;
  }
  tb::ScriptModifiedClick(p, tb::shiftKey);
  e2e::Pause(tb::GetDblTime() + 1);
}

std::string Lines() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) ", l.beg.x + 0.0, l.beg.y + 0.0, l.end.x + 0.0, l.end.y + 0.0);
    text += t;
  }
  return text;
}

std::string Hotspots() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kHotType, nullptr, false); ++i) {
    Hot h;
    std::memcpy(&h, GetElemRec(kHotType, i), sizeof h);
    if (h.head.state <= 0) continue;
    char t[64];
    std::snprintf(t, sizeof t, "(%.2f %.2f) ", h.pt.x + 0.0, h.pt.y + 0.0);
    text += t;
  }
  return text;
}

// The live walls' reference lines.
std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    char t[96];
    std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) ", b.pos.x + 0.0, b.pos.y + 0.0, e.pos.x + 0.0, e.pos.y + 0.0);
    text += t;
  }
  return text;
}

std::string StepNames() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

Step Tool(int16_t tool) {
  return [tool] {
    if (!ClickTool(tool)) Finding("missing tool", tool);
  };
}
Step Method(int16_t ref, int16_t k) {
  return [ref, k] {
    if (!e2e::ClickInfoBoxChoice(ref, k)) Finding("missing method", ref);
  };
}
Step Clicks(std::vector<Coord> pts) {
  return [pts] {
    for (Coord c : pts) ClickPlan(c);
  };
}

// ---- Scenarios ----

void TrimWithNothingSelected() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kLineTool), Method(kLineMethodRef, 1), Clicks({{0, 0}, {10, 0}}), Clicks({{5, -5}, {5, 5}}),
      Tool(kArrowTool), Clicks({{9, 5}}),
      [] {
        Finding("selected", SelListCount());
        Finding("lines before", Lines());
        CommandClick({8, 0});
      },
      [] {
        Finding("lines after", Lines());
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

void AdjustWallToSlabEdge() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kSlabTool), Clicks({{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}), Tool(kWallTool), Method(kWallMethodRef, 1),
      Clicks({{-6, 2}, {-3, 2}}), Tool(kArrowTool), Clicks({{9, 5}}), Clicks({{-4.5, 2}}), Tool(kWallTool),
      [] {
        Finding("selected", SelListCount());
        Finding("walls before", Walls());
        CommandClick({0, 1});
      },
      [] {
        Finding("walls after", Walls());
        Finding("steps", StepNames());
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

void HotspotWithinClickedEdge() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kSlabTool), Clicks({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}), Tool(kLineTool), Method(kLineMethodRef, 1),
      Clicks({{-4, -3}, {-2, -1}}), Tool(kArrowTool), Clicks({{9, 5}}), Clicks({{-3, -2}}),
      [] {
        Finding("selected", SelListCount());
        // The line's line y = x + 1 meets the bottom edge's line at (-1 0), outside the edge.
        CommandClick({2, 0});
      },
      [] {
        Finding("hotspots after bottom", Hotspots());
        // It meets the left edge at (0 1), within the edge.
        CommandClick({0, 3});
      },
      [] {
        Finding("hotspots after left", Hotspots());
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

// Two roofs by clicks: pivot (x 0)-(x+6 0), side point below, polygon 6 x 4 below the pivot line.
std::vector<Step> TwoRoofs() {
  std::vector<Step> s{Tool(kRoofTool), Method(kRoofMethodRef, 1)};
  for (double x : {0.0, -8.0}) {
    s.push_back(Clicks({{x, 0}, {x + 6, 0}, {x + 3, -2}, {x, 0}, {x + 6, 0}, {x + 6, -4}, {x, -4}, {x, 0}}));
  }
  s.push_back(Tool(kArrowTool));
  s.push_back(Clicks({{9, 5}}));
  return s;
}

// The slope of the live roof whose pivot line begins at x 0 (its copy keeps the pivot line).
double FirstRoofSlope() {
  for (int32_t i = 1; i <= GetElemCount(kNewRoofType, nullptr, false); ++i) {
    NewRoof roof;
    std::memcpy(&roof, GetElemRec(kNewRoofType, i), sizeof roof);
    if (roof.head.state > 0 && std::fabs(roof.pivotBeg.x) < 1e-6) return roof.slopeAngle;
  }
  return -999;
}

void RoofHeightAskedPerRoof() {
  auto steps = std::make_shared<std::vector<Step>>(TwoRoofs());
  steps->push_back(Clicks({{6, -2}}));
  steps->push_back([] { ShiftClick({-2, -2}); });
  steps->push_back([] {
    Finding("roofs", e2e::CountLiveElems(kNewRoofType));
    Finding("selected", SelListCount());
    Finding("steps before", StepNames());
    tb::AnswerModal(kElevateDlg, {tb::ClickItem(2)});
    tb::AnswerModal(kElevateDlg, {tb::ClickItem(2)});
    CommandClick({3, -3});
    e2e::AfterModal(kElevateDlg, 1, [] {
      int shown = 0;
      for (const tb::ModalRecord& m : tb::GetModalLog()) shown += m.id == kElevateDlg;
      Finding("dialogs", shown);
      Finding("steps after cancel", StepNames());
      FindingReal("slope before", FirstRoofSlope());
      // Once more, the first roof alone, with a new bottom height typed: the roof tilts.
      ClickPlan({9, 5});
      ClickPlan({6, -2});
      Then([] {
        tb::AnswerModal(kElevateDlg, {tb::TypeIntoItem(14, "30"), tb::ClickItem(1)});
        CommandClick({3, -3});
        e2e::AfterModal(kElevateDlg, 2, [] {
          Finding("roofs after", e2e::CountLiveElems(kNewRoofType));
          FindingReal("slope after", FirstRoofSlope());
          Finding("steps after ok", StepNames());
          e2e::QuitByMenu();
        });
      });
    });
  });
  RunSteps(steps);
}

// Menu 148 item 1 (fillet) on two lines meeting at a right angle, the radius typed into the length
// dialog: both lines end short of the corner and an arc joins them, in one undo step (1026).
void FilletByMenu() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kLineTool), Method(kLineMethodRef, 1), Clicks({{0, 0}, {5, 0}}), Clicks({{5, 0}, {5, 5}}),
      Tool(kArrowTool), Clicks({{9, 5}}), Clicks({{2.5, 0}}),
      [] { ShiftClick({5, 2.5}); },
      [] {
        Finding("selected", SelListCount());
        tb::AnswerModal(240, {tb::TypeIntoItem(4, "3"), tb::ClickItem(1)});
        if (!e2e::ScriptSubmenuChoice(kEditMenu, kLineTransformsItem, 148, 1)) Finding("no fillet item", "");
        e2e::AfterModal(240, 0, [] {
          Finding("lines", Lines());
          int arcs = 0;
          double radius = 0;
          for (int32_t i = 1; i <= GetElemCount(kArcType, nullptr, false); ++i) {
            Arc a;
            std::memcpy(&a, GetElemRec(kArcType, i), sizeof a);
            if (a.head.state > 0) ++arcs, radius = a.radius;
          }
          Finding("arcs", arcs);
          FindingReal("radius", radius);
          Finding("steps", StepNames());
          e2e::QuitByMenu();
        });
      }});
  RunSteps(steps);
}

// Menu 148 item 2 (chamfer) on a closed square of four lines selected out of their drawing order: the
// chain comes back to its first line, so all four corners are cut, the last through the closing
// step; one undo puts the four lines back.
void ChamferClosedSquare() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kLineTool), Method(kLineMethodRef, 1), Clicks({{0, 0}, {4, 0}}), Clicks({{4, 0}, {4, 4}}),
      Clicks({{4, 4}, {0, 4}}), Clicks({{0, 4}, {0, 0}}), Tool(kArrowTool), Clicks({{9, 5}}), Clicks({{2, 4}}),
      [] { ShiftClick({0, 2}); }, [] { ShiftClick({4, 2}); }, [] { ShiftClick({2, 0}); },
      [] {
        Finding("selected", SelListCount());
        Finding("lines before", Lines());
        tb::AnswerModal(240, {tb::TypeIntoItem(4, "1"), tb::ClickItem(1)});
        if (!e2e::ScriptSubmenuChoice(kEditMenu, kLineTransformsItem, 148, 2)) Finding("no chamfer item", "");
        e2e::AfterModal(240, 0, [] {
          Finding("lines after", Lines());
          // The cut's length along a side: the typed length in the dialog's unit.
          double cut = 0;
          for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
            Line l;
            std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
            if (l.head.state > 0 && l.beg.y == 0 && l.end.y == 0) cut = std::min(l.beg.x, l.end.x);
          }
          FindingReal("cut", cut);
          Finding("steps", StepNames());
          e2e::CommandKey('z');
          Then([] {
            Finding("lines undone", Lines());
            e2e::QuitByMenu();
          });
        });
      }});
  RunSteps(steps);
}

class CommandClickProgram : public e2e::ProgramTest {};

TEST_F(CommandClickProgram, NothingSelectedTrimsTheClickedLine) {
  const e2e::RunResult r = Run(TrimWithNothingSelected);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 0) << r.Describe();
  EXPECT_EQ(r.Get("lines before"), "(0.00 0.00)-(10.00 0.00) (5.00 -5.00)-(5.00 5.00) ") << r.Describe();
  const std::string after = r.Get("lines after");
  EXPECT_NE(after.find("(0.00 0.00)-(5.00 0.00)"), std::string::npos) << r.Describe();
  EXPECT_EQ(after.find("10.00 0.00"), std::string::npos) << "the clicked part is gone\n" << r.Describe();
}

TEST_F(CommandClickProgram, WallToolExtendsTheSelectedWallToAClickedSlabEdge) {
  const e2e::RunResult r = Run(AdjustWallToSlabEdge);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Get("walls before"), "(-6.00 2.00)-(-3.00 2.00) ") << r.Describe();
  // The clicked edge is 0 .. 4 long; the wall at y 2 reaches its line at (0 2).
  EXPECT_EQ(r.Get("walls after"), "(-6.00 2.00)-(0.00 2.00) ") << r.Describe();
  EXPECT_NE(r.Get("steps").find("1038"), std::string::npos) << r.Describe();
}

TEST_F(CommandClickProgram, ClickedPolygonEdgeGetsHotspotsOnlyWithinItself) {
  const e2e::RunResult r = Run(HotspotWithinClickedEdge);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Get("hotspots after bottom"), "") << r.Describe();
  EXPECT_EQ(r.Get("hotspots after left"), "(0.00 1.00) ") << r.Describe();
}

TEST_F(CommandClickProgram, RoofHeightIsAskedOncePerSelectedRoof) {
  const e2e::RunResult r = Run(RoofHeightAskedPerRoof);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("roofs"), 2) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 2) << r.Describe();
  EXPECT_EQ(r.Int("dialogs"), 2) << r.Describe();
  EXPECT_EQ(r.Get("steps after cancel"), r.Get("steps before")) << "Cancel twice leaves no step\n" << r.Describe();
  EXPECT_EQ(r.Int("roofs after"), 2) << r.Describe();
  EXPECT_GT(std::fabs(r.Real("slope after") - r.Real("slope before")), 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("steps after ok"), r.Get("steps before") + "511 ") << r.Describe();
}

TEST_F(CommandClickProgram, FilletMenuRoundsTheCornerOfTheSelectedLines) {
  const e2e::RunResult r = Run(FilletByMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no fillet item")) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 2) << r.Describe();
  ASSERT_EQ(r.Int("arcs"), 1) << r.Describe();
  const double radius = r.Real("radius");
  EXPECT_GT(radius, 0.1) << r.Describe();
  char want[160];
  std::snprintf(want, sizeof want, "(0.00 0.00)-(%.2f 0.00) (5.00 %.2f)-(5.00 5.00) ", 5 - radius, radius);
  EXPECT_EQ(r.Get("lines"), want) << r.Describe();
  EXPECT_NE(r.Get("steps").find("1026"), std::string::npos) << r.Describe();
}

TEST_F(CommandClickProgram, ChamferCutsEveryCornerOfAClosedSquare) {
  const e2e::RunResult r = Run(ChamferClosedSquare);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no chamfer item")) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 4) << r.Describe();
  const std::string after = r.Get("lines after");
  const double d = r.Real("cut");
  ASSERT_GT(d, 0.1) << r.Describe();
  const double e = 4 - d;
  // Each side cut short by d at both ends (its direction as drawn), and a segment across every corner.
  char want[4][64];
  std::snprintf(want[0], sizeof want[0], "(%.2f 0.00)-(%.2f 0.00)", d, e);
  std::snprintf(want[1], sizeof want[1], "(4.00 %.2f)-(4.00 %.2f)", d, e);
  std::snprintf(want[2], sizeof want[2], "(%.2f 4.00)-(%.2f 4.00)", e, d);
  std::snprintf(want[3], sizeof want[3], "(0.00 %.2f)-(0.00 %.2f)", e, d);
  for (const char* w : want) EXPECT_NE(after.find(w), std::string::npos) << w << "\n" << r.Describe();
  char corners[8][32];
  std::snprintf(corners[0], 32, "(%.2f 0.00)", d);
  std::snprintf(corners[1], 32, "(%.2f 0.00)", e);
  std::snprintf(corners[2], 32, "(4.00 %.2f)", d);
  std::snprintf(corners[3], 32, "(4.00 %.2f)", e);
  std::snprintf(corners[4], 32, "(%.2f 4.00)", d);
  std::snprintf(corners[5], 32, "(%.2f 4.00)", e);
  std::snprintf(corners[6], 32, "(0.00 %.2f)", d);
  std::snprintf(corners[7], 32, "(0.00 %.2f)", e);
  for (const char* corner : corners) {
    size_t n = 0;
    for (size_t at = after.find(corner); at != std::string::npos; at = after.find(corner, at + 1)) ++n;
    EXPECT_EQ(n, 2u) << corner << ": a side and a corner segment end there\n" << r.Describe();
  }
  EXPECT_EQ(after.find("(0.00 0.00)"), std::string::npos) << "no sharp corner is left\n" << r.Describe();
  const std::string steps = r.Get("steps");
  ASSERT_GE(steps.size(), 5u) << r.Describe();
  EXPECT_EQ(steps.substr(steps.size() - 5), "1027 ") << "the chamfer is the last step\n" << r.Describe();
  EXPECT_EQ(steps.find("1027"), steps.size() - 5) << "one step\n" << r.Describe();
  EXPECT_EQ(r.Get("lines undone"), r.Get("lines before")) << r.Describe();
}

}  // namespace

}  // namespace command_click_program_test
