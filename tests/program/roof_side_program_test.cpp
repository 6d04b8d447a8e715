// The side kinds of a roof's edges through the real program: a roof plane drawn with the roof tool,
// selected with the arrow tool, the roof tool pressed on its lower edge and the palette's fourth
// entry chosen at the mouse; the edge cut dialog answered by clicks. Vertical for every edge makes
// the roof's summary vertical; an angle on the clicked edge alone makes it mixed; Cancel changes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"

namespace roof_side_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kRoofTool = 11;
constexpr int16_t kRoofMethodRef = 1129;
constexpr int16_t kSideDlg = 1243;

// The live roof's summary and the kinds (and angles) of its edges as "k k k k" under prefix.
void NoteRoof(const std::string& prefix) {
  Finding(prefix + " roofs", e2e::CountLiveElems(kNewRoofType));
  const int32_t ind = e2e::FirstLiveElem(kNewRoofType);
  if (ind <= 0) return;
  NewRoof r;
  std::memcpy(&r, GetElemRec(kNewRoofType, ind), sizeof r);
  Finding(prefix + " summary", r.rsv228[0]);
  Finding(prefix + " points", r.poly.pointCount);
  std::string kinds;
  const char* data = r.roofSide > 0 ? GetRoofSideMemoData(r.roofSide) : nullptr;
  if (data != nullptr && GetRoofSideMemoCount(r.roofSide) == r.poly.pointCount) {
    for (int32_t p = 1; p < r.poly.pointCount; ++p) {
      int16_t kind = 0;
      double angle = 0;
      std::memcpy(&kind, data + p * 16 + 6, 2);
      std::memcpy(&angle, data + p * 16 + 8, 8);
      kinds += std::to_string(kind);
      if (kind == 3) kinds += "@" + std::to_string(std::lround(angle));
      kinds += " ";
    }
  }
  Finding(prefix + " kinds", kinds);
  int64_t selected = 0;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (GetSelItem(p, &e) && e.index == ind && e.kind >= 15 && e.kind <= 17) ++selected;
  }
  Finding(prefix + " selected", selected);
}

// A roof plane: pivot (0, 0) - (6, 0), rising to the side below, over a 6 x 4 polygon below the
// pivot line; selected by an arrow click on its lower edge and the roof tool taken again.
void DrawRoofThen(void (*then)()) {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([then] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([then] {
      for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{3, -2}, Coord{0, 0}, Coord{6, 0}, Coord{6, -4}, Coord{0, -4},
                      Coord{0, 0}})
        ClickPlan(p);
      Then([then] {
        NoteRoof("drawn");
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([then] {
          if (!ClickPlan({3, -4})) return e2e::QuitByMenu();
          Then([then] {
            if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
            Then(then);
          });
        });
      });
    });
  });
}

// A press on the lower edge at (3, -4), held while the palette at the mouse comes up, released on
// its fourth entry (the edge's cut); then runs once the program took the release.
void PressEdgeAndChooseSide(void (*then)(), Coord edge = {3, -4}) {
  tb::Point at{};
  if (!e2e::PlanPoint(edge, &at)) return e2e::QuitByMenu();
  e2e::MoveTo(at);
  Then([at, then] {
    tb::ScriptMouseDown();
    Then([at, then] {
      const tb::Point fourth{static_cast<int16_t>(at.v - 10 + 3 * tb::kMenuItemHeight + tb::kMenuItemHeight / 2),
                             static_cast<int16_t>(at.h + 20)};
      e2e::MoveTo(fourth);
      Then([then] {
        tb::ScriptMouseUp();
        then();
      });
    });
  });
}

void Answered(std::vector<tb::ModalStep> steps) {
  static std::vector<tb::ModalStep> kept;
  kept = std::move(steps);
  DrawRoofThen([] {
    tb::AnswerModal(kSideDlg, kept);
    PressEdgeAndChooseSide([] {
      e2e::AfterModal(kSideDlg, 0, [] {
        NoteRoof("after");
        e2e::QuitByMenu();
      });
    });
  });
}

void VerticalForAll() { Answered({tb::ClickItemAt(6, 8, 8), tb::ClickItemAt(10, 8, 8), tb::ClickItem(1)}); }
void AngleForTheEdge() { Answered({tb::ClickItem(8), tb::TypeIntoItem(9, "40"), tb::ClickItem(1)}); }
void Cancelled() { Answered({tb::ClickItem(6), tb::ClickItem(2)}); }

// The kinds of every live roof's edges, roof after roof, as "k k k k; ".
std::string AllRoofKinds() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kNewRoofType, nullptr, false); ++i) {
    NewRoof r;
    std::memcpy(&r, GetElemRec(kNewRoofType, i), sizeof r);
    if (r.head.state <= 0) continue;
    const char* data = r.roofSide > 0 ? GetRoofSideMemoData(r.roofSide) : nullptr;
    for (int32_t p = 1; p < r.poly.pointCount; ++p) {
      int16_t kind = 0;
      double angle = 0;
      if (data != nullptr && GetRoofSideMemoCount(r.roofSide) == r.poly.pointCount) {
        std::memcpy(&kind, data + p * 16 + 6, 2);
        std::memcpy(&angle, data + p * 16 + 8, 8);
      }
      text += std::to_string(kind);
      if (kind == 3) text += "@" + std::to_string(std::lround(angle));
      text += " ";
    }
    text += "; ";
  }
  return text;
}

// Two roofs rising from their pivot lines (y 0 and y -6) to the edge they share at y -3, whose two
// copies run in opposite directions; both selected, the shared edge pressed with the roof tool and
// the joint cut chosen in dialog 1244.
void JoinedRoofs() {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{3, -1}, Coord{0, 0}, Coord{6, 0}, Coord{6, -3}, Coord{0, -3},
                      Coord{0, 0}})
        ClickPlan(p);
      Then([] {
        for (Coord p : {Coord{6, -6}, Coord{0, -6}, Coord{3, -5}, Coord{0, -3}, Coord{6, -3}, Coord{6, -6},
                        Coord{0, -6}, Coord{0, -3}})
          ClickPlan(p);
        Then([] {
          Finding("drawn", AllRoofKinds());
          if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan({0, -1});
            e2e::Pause(tb::GetDblTime() + 1);
            tb::Point other{};
            if (!e2e::PlanPoint({0, -5}, &other)) return e2e::QuitByMenu();
            tb::ScriptModifiedClick(other, tb::shiftKey);
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              Finding("selected", SelListCount());
              if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
              Then([] {
                tb::AnswerModal(1244, {tb::ClickItemAt(6, 8, 8), tb::ClickItem(1)});
                PressEdgeAndChooseSide(
                    [] {
                      e2e::AfterModal(1244, 0, [] {
                        Finding("joined", AllRoofKinds());
                        Finding("roofs", e2e::CountLiveElems(kNewRoofType));
                        e2e::QuitByMenu();
                      });
                    },
                    {3, -3});
              });
            });
          });
        });
      });
    });
  });
}

}  // namespace

class RoofSideProgram : public e2e::ProgramTest {};

TEST_F(RoofSideProgram, VerticalForEveryEdgeMakesTheSummaryVertical) {
  const e2e::RunResult r = Run(VerticalForAll);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("drawn roofs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("drawn points"), 5) << r.Describe();
  ASSERT_TRUE(r.Has("after roofs")) << r.Describe();
  EXPECT_EQ(r.Int("after roofs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("after summary"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after kinds"), "1 1 1 1 ") << r.Describe();
  EXPECT_EQ(r.Int("after selected"), 1) << "the new record keeps the selection\n" << r.Describe();
}

TEST_F(RoofSideProgram, AnAngleOnTheClickedEdgeAloneMakesTheSummaryMixed) {
  const e2e::RunResult r = Run(AngleForTheEdge);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("drawn roofs"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("after roofs")) << r.Describe();
  EXPECT_EQ(r.Int("after summary"), 3) << r.Describe();
  // The lower edge runs from the third point (6, -4) to the fourth (0, -4).
  EXPECT_EQ(r.Get("after kinds"), "0 0 3@40 0 ") << r.Describe();
}

TEST_F(RoofSideProgram, CancelLeavesTheRoofAsItWas) {
  const e2e::RunResult r = Run(Cancelled);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("drawn roofs"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("after roofs")) << r.Describe();
  EXPECT_EQ(r.Int("after roofs"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after kinds"), r.Get("drawn kinds")) << r.Describe();
  EXPECT_EQ(r.Int("after summary"), r.Int("drawn summary")) << r.Describe();
}

}  // namespace roof_side_program_test

namespace roof_side_program_test {

TEST_F(RoofSideProgram, TwoSelectedRoofsSharingTheEdgeAreJoinedWithOneCut) {
  const e2e::RunResult r = Run(JoinedRoofs);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn"), "0 0 0 0 ; 0 0 0 0 ; ") << r.Describe();
  ASSERT_EQ(r.Int("selected"), 2) << r.Describe();
  ASSERT_TRUE(r.Has("joined")) << r.Describe();
  EXPECT_EQ(r.Int("roofs"), 2) << r.Describe();
  // Each roof's copy of the shared edge (the third edge of the first, the first of the second) has
  // the cut at the same angle.
  const std::string joined = r.Get("joined");
  const size_t a = joined.find("3@"), b = joined.rfind("3@");
  ASSERT_NE(a, std::string::npos) << r.Describe();
  ASSERT_NE(a, b) << r.Describe();
  EXPECT_EQ(joined.substr(a, joined.find(' ', a) - a), joined.substr(b, joined.find(' ', b) - b)) << r.Describe();
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '@'), 2) << r.Describe();
}

}  // namespace roof_side_program_test
