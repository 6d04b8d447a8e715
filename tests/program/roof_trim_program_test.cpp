// Trims through the real program. A roof against another: two roof planes drawn with the roof tool,
// the upper one selected with the arrow tool, and a command click on the lower roof's far edge that
// reaches into the upper roof: the lower roof's side edges end where the two planes meet, in one undo
// step that Undo takes back. A wall against a roof: a wall running out from under a roof's low side,
// the roof selected, a command click on the wall: the wall's part below the floor where the roof
// plane meets it is gone (its begin moves there) and it carries the roof's plane.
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
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;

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

// The live walls as "begin x,y end x,y gables n; " (rounded to hundredths).
std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    int gables = 0;
    for (int32_t g = w.firstGable; g > 0 && g <= GetElemCount(kGableType, nullptr, false) && gables < 10; ++gables) {
      Gable rec;
      std::memcpy(&rec, GetElemRec(kGableType, g), sizeof rec);
      g = rec.nextLink;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f,%.2f %.2f,%.2f gables %d; ", b.pos.x + 0.0, b.pos.y + 0.0, e.pos.x + 0.0,
                  e.pos.y + 0.0, gables);
    text += buf;
  }
  return text;
}

// A roof with its pivot along y 0 (2.7 high, rising 30 degrees towards +y) over (0 0)-(6 4), and a
// wall 2.7 high from (3 -5) to (3 2): the roof plane meets the floor at y = -2.7 / tan 30.
void TrimWallToRoof() {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{3, 1}, Coord{0, 0}, Coord{6, 0}, Coord{6, 4}, Coord{0, 4},
                      Coord{0, 0}})
        ClickPlan(p);
      Then([] {
        if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan({3, -5}) || !ClickPlan({3, 2})) return e2e::QuitByMenu();
            Then([] {
              Finding("drawn", Walls());
              if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
              Then([] {
                ClickPlan({0, 2});  // the roof's left edge
                Then([] {
                  Finding("selected", SelListCount());
                  CommandClick({3, -3});
                  Then([] {
                    Finding("trimmed", Walls());
                    e2e::CommandKey('z');
                    Then([] {
                      Finding("undone", Walls());
                      e2e::QuitByMenu();
                    });
                  });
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

TEST_F(RoofTrimProgram, ACommandClickOnAWallTrimsItToTheSelectedRoof) {
  const e2e::RunResult r = Run(TrimWallToRoof);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn"), "3.00,-5.00 3.00,2.00 gables 0; ") << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  // -2.7 / tan 30 = -4.68
  EXPECT_EQ(r.Get("trimmed"), "3.00,-4.68 3.00,2.00 gables 1; ") << r.Describe();
  EXPECT_EQ(r.Get("undone"), r.Get("drawn")) << r.Describe();
}

}  // namespace roof_trim_program_test
