// The trim of a roof against another through the real program: two roof planes drawn with the roof
// tool, the upper one selected with the arrow tool, and a command click on the lower roof's far edge
// that reaches into the upper roof: the lower roof's side edges end where the two planes meet, in
// one undo step that Undo takes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"

namespace roof_trim_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kRoofTool = 11;
constexpr int16_t kRoofMethodRef = 1129;

// The live roofs' polygons as "x,y x,y ...; " in index order (rounded to tenths).
std::string Roofs() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kNewRoofType, nullptr, false); ++i) {
    NewRoof r;
    std::memcpy(&r, GetElemRec(kNewRoofType, i), sizeof r);
    if (r.head.state <= 0) continue;
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(r.poly.poly, &pts, &ends, &arcs)) continue;
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f,%.1f ", pts[k].x + 0.0, pts[k].y + 0.0);
      text += buf;
    }
    text += "; ";
  }
  return text;
}

int64_t RoofSteps() {
  int64_t n = 0;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) n += e.code == kStepBegCode && e.cmdId == 1012;
  return n;
}

void CommandClick(Coord model) {
  tb::Point p{};
  if (!e2e::PlanPoint(model, &p)) return Finding("plan point off the window", "");
  tb::ScriptModifiedClick(p, tb::cmdKey);
  e2e::Pause(tb::GetDblTime() + 1);
}

// The lower roof: pivot along y -6, reaching to y -2; the upper roof: pivot along y 0, reaching
// down to y -3. Both rise from their pivot lines with the tool's slope and heights, so that their
// planes meet over y -3.
void TrimLowerRoof() {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      for (Coord p : {Coord{0, -6}, Coord{6, -6}, Coord{3, -5}, Coord{0, -6}, Coord{6, -6}, Coord{6, -2}, Coord{0, -2},
                      Coord{0, -6}})
        ClickPlan(p);
      Then([] {
      for (Coord p : {Coord{6, 0}, Coord{0, 0}, Coord{3, -1}, Coord{0, -3}, Coord{6, -3}, Coord{6, 0}, Coord{0, 0},
                      Coord{0, -3}})
        ClickPlan(p);
      Then([] {
        Finding("drawn", Roofs());
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          ClickPlan({0, -1});  // the upper roof's left edge, above the lower roof
          Then([] {
            Finding("selected", SelListCount());
            CommandClick({3, -2});
            Then([] {
              Finding("trimmed", Roofs());
              Finding("roof steps", RoofSteps());
              e2e::CommandKey('z');
              Then([] {
                Finding("undone", Roofs());
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
      });
    });
  });
}

}  // namespace

class RoofTrimProgram : public e2e::ProgramTest {};

TEST_F(RoofTrimProgram, ACommandClickOnAnotherRoofsEdgeTrimsItToTheSelectedRoof) {
  const e2e::RunResult r = Run(TrimLowerRoof);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn"), "0.0,-6.0 6.0,-6.0 6.0,-2.0 0.0,-2.0 ; 0.0,-3.0 6.0,-3.0 6.0,0.0 0.0,0.0 ; ") << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Get("trimmed"), "0.0,-3.0 6.0,-3.0 6.0,0.0 0.0,0.0 ; 0.0,-6.0 6.0,-6.0 6.0,-3.0 0.0,-3.0 ; ") << r.Describe();
  EXPECT_EQ(r.Int("roof steps"), 1) << r.Describe();
  EXPECT_EQ(r.Get("undone"), r.Get("drawn")) << r.Describe();
}

}  // namespace roof_trim_program_test
