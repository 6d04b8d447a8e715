// Options > Grid & Background through the real program: the first spacing of the horizontal grid
// typed in the dialog is the plan window's grid spacing after OK, and nothing changes on Cancel.
#include <gtest/gtest.h>

#include "dialogs/number_fields.h"
#include "plandraw/grid_draw.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"

namespace grid_program_test {

namespace {

using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kGridItem = 6;
constexpr int16_t kGridDlg = 250;
constexpr int16_t kFirstSpacingX = 17;

void NoteSpacing(const std::string& key) {
  const ConstrGridRec g = GetLiveGridRec();
  FindingReal(key + " x", g.xS1);
  FindingReal(key + " y", g.yS1);
}

void SpacingByMenu() {
  NoteSpacing("start");
  e2e::Finding("unit", GetDlgUnitKind());
  tb::AnswerModal(kGridDlg, {tb::TypeIntoItem(kFirstSpacingX, "3.75"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kGridItem)) e2e::Finding("no grid item", "");
  e2e::AfterModal(kGridDlg, 0, [] {
    NoteSpacing("after ok");
    tb::AnswerModal(kGridDlg, {tb::TypeIntoItem(kFirstSpacingX, "9"), tb::ClickItem(2)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kGridItem)) e2e::Finding("no grid item", "");
    e2e::AfterModal(kGridDlg, 1, [] {
      NoteSpacing("after cancel");
      e2e::QuitByMenu();
    });
  });
}

class GridProgram : public e2e::ProgramTest {};

TEST_F(GridProgram, TypedSpacingIsTheGridsAfterOK) {
  const e2e::RunResult r = Run(SpacingByMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no grid item")) << r.Describe();
  ASSERT_TRUE(r.Has("after ok x")) << r.Describe();
  // The typed number is in the dialogs' length unit: metres, or feet in the imperial units that
  // read a plain number as feet.
  const int64_t unit = r.Int("unit");
  ASSERT_TRUE(unit == 1 || unit == 6 || unit == 8 || unit == 9) << r.Describe();
  const double metres = unit == 1 ? 3.75 : 3.75 * 0.3048;
  EXPECT_NE(r.Real("start x"), metres) << r.Describe();
  EXPECT_NEAR(r.Real("after ok x"), metres, 1e-9) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("after ok y"), r.Real("start y")) << r.Describe();
  // Cancel after typing another spacing keeps the one accepted before.
  EXPECT_NEAR(r.Real("after cancel x"), metres, 1e-9) << r.Describe();
}

}  // namespace

}  // namespace grid_program_test
