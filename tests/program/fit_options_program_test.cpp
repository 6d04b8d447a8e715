// The element fitting options through the real program: a circle drawn with the arc tool and
// selected, Edit > Fitting Options answered (or not), then Edit > Element Fitting > Walls from
// Selection. Kept arcs give curved walls; divided arcs give one straight wall per segment, as many as
// the options ask for. The options are kept in the preferences and divide the next start's circles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/number_fields.h"
#include "dialogs/settings/fit_options_dlg.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "settings/work_prefs.h"

namespace fit_options_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kArcTool = 22;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kSelectAllItem = 9;
constexpr int16_t kFitOptionsItem = 12;
constexpr int16_t kFittingItem = 13;
constexpr int16_t kFittingMenu = 147;
constexpr int16_t kWallsItem = 1;
// A pause between two clicks of a dialog, so that they never make a double click.
constexpr int16_t kPause = 40;

// The live walls and how many of them are curved.
void NoteWalls(const std::string& key) {
  int32_t curved = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state > 0 && std::fabs(w.arcAngle) >= 0.0001) ++curved;
  }
  Finding(key + " walls", CountLiveElems(kWallType));
  Finding(key + " curved", curved);
}

void NoteSettings(const std::string& key) {
  const ContourSettings& c = ContourSets();
  Finding(key + " mode", c.arcSegMode);
  Finding(key + " divide", c.arcsToSegs);
  Finding(key + " count", c.segCount);
  FindingReal(key + " length", c.segLength);
  Finding(key + " dialog unit", GetDlgUnitKind());
}

// The steps of the fitting options dialog for the run (none: the dialog is not opened).
std::vector<tb::ModalStep> gSteps;

// Walls from Selection over the selected circle, then quit.
void WallsFromSelection() {
  if (!e2e::ScriptSubmenuChoice(kEditMenu, kFittingItem, kFittingMenu, kWallsItem)) return e2e::QuitByMenu();
  Then([] {
    NoteWalls("made");
    e2e::QuitByMenu();
  });
}

// A circle of radius 3 about (0 0), selected with the arrow tool's Select All; then the dialog when
// the run has steps for it, and the walls.
void CircleThenWalls() {
  if (!ClickTool(kArcTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord c : {Coord{0, 0}, Coord{3, 0}, Coord{3, 0}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      Finding("circles", CountLiveElems(kCircType));
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) return e2e::QuitByMenu();
        Then([] {
          Finding("selected", SelListCount());
          NoteSettings("before");
          if (gSteps.empty()) return WallsFromSelection();
          tb::AnswerModal(kFitOptionsDlg, gSteps);
          if (!e2e::ScriptMenuChoice(kEditMenu, kFitOptionsItem)) return e2e::QuitByMenu();
          e2e::AfterModal(kFitOptionsDlg, 0, [] {
            e2e::NoteModals();
            NoteSettings("after");
            WallsFromSelection();
          });
        });
      });
    });
  });
}

class FitOptionsProgram : public e2e::ProgramTest {};

TEST_F(FitOptionsProgram, TheOptionsDecideHowACircleIsDividedIntoWalls) {
  const struct {
    const char* what;
    std::vector<tb::ModalStep> steps;
    int walls;   // -1: by the segment length
    int curved;
  } kCases[] = {
      {"no dialog: the arcs are kept", {}, 2, 2},
      {"eight per arc", {tb::ClickItem(kFitArcsToSegs), tb::PauseModal(kPause), tb::ClickItem(kFitPerArc), tb::TypeIntoItem(kFitSegCount, "8"),
                         tb::ClickItem(1)}, 8, 0},
      // Two quick clicks on radios of different groups (within the double-click time): both count.
      {"eight per arc, quick clicks", {tb::ClickItem(kFitArcsToSegs), tb::ClickItem(kFitPerArc), tb::TypeIntoItem(kFitSegCount, "8"),
                                       tb::ClickItem(1)}, 8, 0},
      {"eight per arc, cancelled", {tb::ClickItem(kFitArcsToSegs), tb::PauseModal(kPause), tb::ClickItem(kFitPerArc),
                                    tb::TypeIntoItem(kFitSegCount, "8"), tb::ClickItem(2)}, 2, 2},
      // The typed length (1.5 in the dialog's length unit) chooses its radio; the circle of radius 3
      // is cut into chords of that length (walls -1: as many as the length gives).
      {"a typed segment length", {tb::ClickItem(kFitArcsToSegs), tb::TypeIntoItem(kFitSegLength, "1.5"),
                                  tb::ClickItem(1)}, -1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    gSteps = c.steps;
    const e2e::RunResult r = Run(CircleThenWalls);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("circles"), 1) << r.Describe();
    ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
    int walls = c.walls;
    if (walls < 0) {
      const double len = r.Real("after length");
      EXPECT_EQ(r.Int("after mode"), kArcSegsByLength) << r.Describe();
      ASSERT_TRUE(len > 0.3 && len < 3.0 && len != ContourSettings{}.segLength) << r.Describe();
      walls = static_cast<int>(std::floor(2 * M_PI / (2 * std::asin(len / 6)))) + 1;
    }
    EXPECT_EQ(r.Int("made walls"), walls) << r.Describe();
    EXPECT_EQ(r.Int("made curved"), c.curved) << r.Describe();
  }
  gSteps.clear();
}

TEST_F(FitOptionsProgram, TheChosenDivisionIsKeptForTheNextStart) {
  gSteps = {tb::ClickItem(kFitArcsToSegs), tb::PauseModal(kPause), tb::ClickItem(kFitPerArc), tb::TypeIntoItem(kFitSegCount, "6"),
            tb::ClickItem(1)};
  const e2e::RunResult first = Run(CircleThenWalls);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("before divide"), 0) << first.Describe();
  EXPECT_EQ(first.Int("after divide"), 1) << first.Describe();
  EXPECT_EQ(first.Int("after mode"), kArcSegsPerArc) << first.Describe();
  EXPECT_EQ(first.Int("made walls"), 6) << first.Describe();

  gSteps.clear();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(CircleThenWalls, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("before divide"), 1) << second.Describe();
  EXPECT_EQ(second.Int("before mode"), kArcSegsPerArc) << second.Describe();
  EXPECT_EQ(second.Int("before count"), 6) << second.Describe();
  EXPECT_EQ(second.Int("made walls"), 6) << "the next start divides circles the same way\n" << second.Describe();
  EXPECT_EQ(second.Int("made curved"), 0) << second.Describe();
}

}  // namespace

}  // namespace fit_options_program_test
