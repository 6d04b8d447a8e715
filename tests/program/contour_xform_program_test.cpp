// The transform of one hole of a slab through the real program: a slab drawn with the slab tool is
// given a square hole (as a plan opened from a file may hold one), the window rebuilt, the hole's edge
// clicked with the arrow tool, and Edit > Move given its two points moves the hole alone; Edit > Undo
// puts it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "geom/elem_extents.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"

namespace contour_xform_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kSlabTool = 9;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kMoveItem = 22, kRebuildItem = 2;

// The live slabs' contours as "(x y) " of their first points, slab after slab.
std::string Contours() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kCeilType, nullptr, false); ++i) {
    const Ceil* c = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, i));
    if (c->head.state <= 0) continue;
    std::vector<Coord> coords;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    if (!ReadPolyMemo(c->poly.poly, &coords, &ends, &arcs)) continue;
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
      const Coord p = coords[static_cast<size_t>(ends[k] + 1)];
      char t[64];
      std::snprintf(t, sizeof t, "(%.2f %.2f) ", p.x + 0.0, p.y + 0.0);
      text += t;
    }
    text += "| ";
  }
  return text;
}

// The drawn slab's polygon with a square hole from (1, 1) to (2, 2).
void GiveTheSlabAHole() {
  const int32_t slab = e2e::FirstLiveElem(kCeilType);
  if (slab == 0) return;
  Ceil* c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, slab));
  const Coord pts[11] = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}};
  const int32_t ends[3] = {0, 5, 10};
  if (!ReplacePolyMemo(c->poly.poly, pts, ends, nullptr, 10, 2, 0)) return;
  c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, slab));
  c->poly.pointCount = 10;
  c->poly.contourCount = 2;
  c->poly.arcCount = 0;
  UpdCeilExtent(c);
  UpdElemCheckSum(c, false);
}

void MoveTheHole() {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}}) ClickPlan(p);
    Then([] {
      GiveTheSlabAHole();
      Finding("before", Contours());
      if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          // The hole's lower edge.
          if (!ClickPlan({1.5, 1})) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
            Then([] {
              if (!ClickPlan({1, 1}) || !ClickPlan({2.5, 1.5})) return e2e::QuitByMenu();
              Then([] {
                e2e::NoteModals();
                Finding("moved", Contours());
                if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                Then([] {
                  Finding("after undo", Contours());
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

class ContourXformProgram : public e2e::ProgramTest {};

TEST_F(ContourXformProgram, AHolePickedByItsEdgeIsMovedAloneAndUndoPutsItBack) {
  const e2e::RunResult r = Run(MoveTheHole);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("before"), "(0.00 0.00) (1.00 1.00) | ") << r.Describe();
  EXPECT_EQ(r.Get("moved"), "(0.00 0.00) (2.50 1.50) | ") << r.Describe();
  EXPECT_EQ(r.Get("after undo"), "(0.00 0.00) (1.00 1.00) | ") << r.Describe();
}

}  // namespace

}  // namespace contour_xform_program_test
