// Polygon edits through the real program: a slab drawn with the slab tool, selected with the arrow
// tool, then clicked with the slab tool again at a vertex (which the next click moves) and at an
// edge (where the vertex is inserted at the click); Undo takes each edit back whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "program/program_rig.h"

namespace poly_edit_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CommandKey;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kSlabTool = 9;

// The live slab's points as "x,y x,y ..." (closing point included) and its selection entries.
void NoteSlab(const std::string& key) {
  Finding(key + " slabs", CountLiveElems(kCeilType));
  const int32_t ind = e2e::FirstLiveElem(kCeilType);
  if (ind <= 0) return;
  const Ceil* c = reinterpret_cast<const Ceil*>(GetElemRec(kCeilType, ind));
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  std::string text;
  if (ReadPolyMemo(c->poly.poly, &pts, &ends, &arcs)) {
    for (size_t i = 1; i < pts.size(); ++i) {
      text += std::to_string(std::lround(pts[i].x)) + "," + std::to_string(std::lround(pts[i].y)) + " ";
    }
  }
  Finding(key, text);
  int64_t selected = 0;
  std::string kinds;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    kinds += std::to_string(e.kind) + ":" + std::to_string(e.index) + " ";
    if (KindToTypeCode(e.kind) == kCeilType && e.index == ind) ++selected;
  }
  Finding(key + " selected", selected);
  Finding(key + " entries", kinds);
}

// A 5 x 4 slab from (0, 0), selected by a click on its bottom edge with the arrow; then is called.
void SelectedSlab(void (*then)()) {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([then] {
    for (Coord p : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}}) ClickPlan(p);
    Then([then] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([then] {
        ClickPlan(Coord{2.5, 0});
        Then([then] {
          NoteSlab("drawn");
          if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
          Then(then);
        });
      });
    });
  });
}

// The corner (5, 4) clicked with the slab tool: a plain click moves the vertex (the palette's first
// remembered vertex choice), and the next click gives its new place.
void MoveVertex() {
  SelectedSlab([] {
    ClickPlan(Coord{5, 4});
    ClickPlan(Coord{6, 3});
    Then([] {
      NoteSlab("moved");
      CommandKey('z');
      Then([] {
        NoteSlab("undone");
        e2e::QuitByMenu();
      });
    });
  });
}

// The top edge clicked with the slab tool at (2, 4), and the click given again at once: the vertex
// goes in there.
void InsertVertex() {
  SelectedSlab([] {
    ClickPlan(Coord{2, 4});
    ClickPlan(Coord{2, 4});
    Then([] {
      NoteSlab("inserted");
      e2e::QuitByMenu();
    });
  });
}

}  // namespace

class PolyEditProgram : public e2e::ProgramTest {};

TEST_F(PolyEditProgram, SlabVertexClickedWithTheSlabToolMovesAndUndoTakesItBack) {
  const e2e::RunResult r = Run(MoveVertex);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("drawn selected"), 1) << r.Describe();
  EXPECT_EQ(r.Get("drawn"), "0,0 5,0 5,4 0,4 0,0 ") << r.Describe();
  EXPECT_EQ(r.Int("moved slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Get("moved"), "0,0 5,0 6,3 0,4 0,0 ") << r.Describe();
  EXPECT_EQ(r.Int("moved selected"), 1) << r.Describe();  // the new record took the selection
  EXPECT_EQ(r.Int("undone slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Get("undone"), "0,0 5,0 5,4 0,4 0,0 ") << r.Describe();
}

TEST_F(PolyEditProgram, SlabEdgeClickedWithTheSlabToolGetsAVertexAtTheClick) {
  const e2e::RunResult r = Run(InsertVertex);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("inserted"), "0,0 5,0 5,4 2,4 0,4 0,0 ") << r.Describe();
  EXPECT_EQ(r.Int("inserted slabs"), 1) << r.Describe();
}

}  // namespace poly_edit_program_test
