// Options > Grid & Background through the real program: the first spacing of the horizontal grid
// typed in the dialog is the plan window's grid spacing after OK, and nothing changes on Cancel;
// the grid the plan window draws follows the dialog, and Options' display option shows and hides it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "base/screen_mapping.h"
#include "dialogs/number_fields.h"
#include "plandraw/grid_draw.h"
#include "platform/toolbox/menus.h"
#include "shell/menu_state.h"
#include "windows/view_contexts.h"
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
constexpr int16_t kFirstSpacingY = 16;
constexpr int16_t kFirstCountX = 25;
constexpr int16_t kFirstCountY = 24;
constexpr int16_t kShowGridItem = 5;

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


// ---- the drawn grid ----

// The spacing asked for (metres) and the one the grid took.
double gWanted = 0;

// A number typed in the dialogs' length unit for a length in metres.
std::string Typed(double metres) {
  const int16_t unit = GetDlgUnitKind();
  const double v = unit == 1 ? metres : metres / 0.3048;
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The ink on the vertical grid line x = at, in the band between the horizontal lines y = s and
// y = 2 s (4 pixels kept from each), 2 pixels to each side.
int64_t InkOnVertical(double at, double s) {
  const ScreenMappingRec& m = ScreenMapping();
  return e2e::InkIn({at - 2 * m.scaleH, s + 4 * std::fabs(m.scaleV)}, {at + 2 * m.scaleH, 2 * s - 4 * std::fabs(m.scaleV)});
}

void Probe(const std::string& when) {
  const ConstrGridRec g = GetLiveGridRec();
  const double s = g.yS1;
  FindingReal(when + " spacing x", g.xS1);
  e2e::Finding(when + " at s", InkOnVertical(s, s));
  e2e::Finding(when + " at 1.5 s", InkOnVertical(1.5 * s, s));
  e2e::Finding(when + " at 2 s", InkOnVertical(2 * s, s));
  tb::MenuHandle options = FindMenuById(kOptionsMenu);
  int16_t mark = 0;
  if (options != nullptr) tb::GetItemMark(options, kShowGridItem, &mark);
  e2e::Finding(when + " marked", mark != 0 ? 1 : 0);
}

void GridDialog(const std::vector<tb::ModalStep>& steps, const std::string& when, std::function<void()> next) {
  tb::AnswerModal(kGridDlg, steps);
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kGridItem)) e2e::Finding("no grid item", "");
  e2e::AfterModal(kGridDlg, 0, [when, next] {
    e2e::Pause(2);
    Then([when, next] {
      Probe(when);
      next();
    });
  });
}

void ToggleGrid(const std::string& when, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kShowGridItem)) e2e::Finding("no show grid item", "");
  e2e::Pause(2);
  Then([when, next] {
    Probe(when);
    next();
  });
}

// A grid of one line every s both ways, where 0 .. 2 s lies in the view; shown, widened to 2 s across
// and hidden again.
void DrawnGridByDialog() {
  Then([] {
    const Box view = ShownRect();
    FindingReal("view x max", view.xMax);
    FindingReal("view y max", view.yMax);
    gWanted = std::floor(std::min(view.xMax, view.yMax) / 2.5 * 10) / 10;
    if (!(gWanted > 0)) return e2e::QuitByMenu();
    const std::string s = Typed(gWanted);
    GridDialog({tb::TypeIntoItem(kFirstCountX, "1"), tb::TypeIntoItem(kFirstSpacingX, s),
                tb::TypeIntoItem(kFirstCountY, "1"), tb::TypeIntoItem(kFirstSpacingY, s), tb::ClickItem(1)},
               "hidden", [] {
                 ToggleGrid("shown", [] {
                   GridDialog({tb::TypeIntoItem(kFirstSpacingX, Typed(2 * GetLiveGridRec().yS1)), tb::ClickItem(1)},
                              "wider", [] { ToggleGrid("off again", [] { e2e::QuitByMenu(); }); });
                 });
               });
  });
}

TEST_F(GridProgram, ThePlanWindowDrawsTheGridOfTheDialogWhileItsDisplayOptionIsOn) {
  const e2e::RunResult r = Run(DrawnGridByDialog);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no grid item") || r.Has("no show grid item")) << r.Describe();
  ASSERT_GT(r.Real("view x max"), 0) << "the fresh plan shows the origin's upper right\n" << r.Describe();
  ASSERT_GT(r.Real("view y max"), 0) << r.Describe();
  ASSERT_TRUE(r.Has("off again at s")) << r.Describe();
  // The probes' ink without the grid (a palette's edge may cross them): what the grid adds is
  // counted above it.
  const int64_t base = r.Int("hidden at 1.5 s");
  auto added = [&](const std::string& key) { return r.Int(key) - base; };
  // A fresh plan keeps its grid hidden: the dialog's grid is not drawn until the option is on.
  EXPECT_EQ(added("hidden at s"), 0) << r.Describe();
  EXPECT_EQ(added("hidden at 2 s"), 0) << r.Describe();
  EXPECT_EQ(r.Int("hidden marked"), 0) << r.Describe();
  // Shown: a line at s and at 2 s, none half-way.
  EXPECT_GT(added("shown at s"), 2) << r.Describe();
  EXPECT_GT(added("shown at 2 s"), 2) << r.Describe();
  EXPECT_EQ(added("shown at 1.5 s"), 0) << r.Describe();
  EXPECT_EQ(r.Int("shown marked"), 1) << r.Describe();
  // The x spacing doubled in the dialog: the line at s is gone, the one at 2 s stays.
  EXPECT_NEAR(r.Real("wider spacing x"), 2 * r.Real("shown spacing x"), 1e-6) << r.Describe();
  EXPECT_EQ(added("wider at s"), 0) << r.Describe();
  EXPECT_GT(added("wider at 2 s"), 2) << r.Describe();
  // Hidden again by the option.
  EXPECT_EQ(added("off again at 2 s"), 0) << r.Describe();
  EXPECT_EQ(r.Int("off again marked"), 0) << r.Describe();
}

// A fresh plan's grid, shown by the option alone: a line every metre.
void BuiltInGridShown() {
  Then([] {
    Probe("fresh");
    ToggleGrid("shown", [] { e2e::QuitByMenu(); });
  });
}

TEST_F(GridProgram, AFreshPlansGridShowsByTheOptionAlone) {
  const e2e::RunResult r = Run(BuiltInGridShown);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("shown at s")) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("fresh spacing x"), 1.0) << r.Describe();
  const int64_t base = r.Int("fresh at 1.5 s");
  EXPECT_EQ(r.Int("fresh at s") - base, 0) << "hidden until the option is on\n" << r.Describe();
  EXPECT_GT(r.Int("shown at s") - base, 2) << r.Describe();
  EXPECT_GT(r.Int("shown at 2 s") - base, 2) << r.Describe();
  EXPECT_EQ(r.Int("shown at 1.5 s") - base, 0) << r.Describe();
  EXPECT_EQ(r.Int("shown marked"), 1) << r.Describe();
}

}  // namespace

}  // namespace grid_program_test
