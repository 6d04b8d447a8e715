// An opened plan is drawn with its placed library parts: a first run places "Test Table" with the
// object tool and saves the plan; a second run in the same HOME (its preferences naming the test
// library's folder) opens the plan, from the command line at start or by File > Open, and the
// table's outline has ink on the screen, where the same outline away from it has none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "shell/run_state.h"
#include "support/test_library.h"

namespace start_plan_parts_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
constexpr int16_t kLibListPanel = 170;
constexpr int16_t kFileMenu = 129, kOpenItem = 2;
constexpr int16_t kOpenDlg = 172, kFileListItem = 1120;
const char* const kPlanName = "startparts.mvp";
const Coord kTableAt{2.0, 2.0};
// An empty stretch of the plan, away from the table, for the ink the grid and background leave.
const Coord kEmptyAt{6.0, 2.0};

std::string TitleOf(int32_t index) {
  LoadedLibPartInfo info{};
  return GetLoadedLibPart(index, &info) ? info.title : "";
}

// The ink on the four sides of a 1 by 0.6 rectangle from p (the table's outline), each side a thin
// band along it.
int64_t SidesInk(Coord p) {
  constexpr double kBand = 0.03;
  const int64_t parts[] = {
      e2e::InkIn(Coord{p.x + 0.2, p.y - kBand}, Coord{p.x + 0.8, p.y + kBand}),
      e2e::InkIn(Coord{p.x + 0.2, p.y + 0.6 - kBand}, Coord{p.x + 0.8, p.y + 0.6 + kBand}),
      e2e::InkIn(Coord{p.x - kBand, p.y + 0.15}, Coord{p.x + kBand, p.y + 0.45}),
      e2e::InkIn(Coord{p.x + 1.0 - kBand, p.y + 0.15}, Coord{p.x + 1.0 + kBand, p.y + 0.45}),
  };
  int64_t sum = 0;
  for (int64_t n : parts) {
    if (n < 0) return -1;
    sum += n;
  }
  return sum;
}

// The placed table: its part and the ink on its outline and on the same outline where nothing is.
void NoteTable(const std::string& key) {
  Finding(key + " objects", e2e::CountLiveElems(kSymbType));
  const int32_t ind = e2e::FirstLiveElem(kSymbType);
  if (ind <= 0) return;
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
  Finding(key + " part", TitleOf(s.libInd));
  Finding(key + " table ink", SidesInk(s.pos));
  Finding(key + " empty ink", SidesInk(Coord{kEmptyAt.x, s.pos.y}));
}

// ---- First run: the table placed and the plan saved ----

void PlaceAndSave() {
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kTableAt)) return e2e::QuitByMenu();
    Then([] {
      NoteTable("placed");
      e2e::SavePlanAs("startparts", [] { e2e::QuitByMenu(); });
    });
  });
}

// ---- Second run: the plan opened ----

// Once the plan is open (or after some hundred polls) and a few idle passes have run the updates it
// left pending, the table is noted and the run quits. Should the plan's library folders not be
// found, the list is confirmed as it is.
void NoteTableOnceOpen(bool (*open)()) {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  static std::function<void()> step;
  static int tries = 0;
  step = [open] {
    if (!open() && ++tries < 500) {
      e2e::Pause(1);
      return Then(step);
    }
    e2e::Pause(5);
    Then([] {
      NoteTable("opened");
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  };
  Then(step);
}

// The plan named on the command line: it is open when the start has ended.
void LookAtTheStartPlan() {
  NoteTableOnceOpen([] { return !StartupRunning(); });
}

// Or through File > Open, in a run started with a new plan.
void OpenByTheFileMenu() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  NoteTableOnceOpen([] { return e2e::CountLiveElems(kSymbType) > 0; });
}

class StartPlanPartsProgram : public e2e::ProgramTest {
 protected:
  // The first run: the table placed and the plan saved; its HOME for the second run.
  std::string SaveTheTablePlan() {
    e2e::RunOptions options;
    options.libraryFolders = {TestLibraryPath()};
    const e2e::RunResult first = Run(PlaceAndSave, options);
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    EXPECT_EQ(first.Int("placed objects"), 1) << first.Describe();
    EXPECT_EQ(first.Get("placed part"), "Test Table") << first.Describe();
    // The measure sees the part where it was placed.
    EXPECT_GT(first.Int("placed table ink"), first.Int("placed empty ink")) << first.Describe();
    return HasFailure() ? "" : first.home;
  }

  static void ExpectTableDrawn(const e2e::RunResult& r) {
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("opened objects"), 1) << r.Describe();
    EXPECT_EQ(r.Get("opened part"), "Test Table") << r.Describe();
    EXPECT_GT(r.Int("opened table ink"), r.Int("opened empty ink")) << r.Describe();
  }
};

TEST_F(StartPlanPartsProgram, APlacedPartIsDrawnInAPlanOpenedFromTheCommandLine) {
  const std::string home = SaveTheTablePlan();
  ASSERT_FALSE(home.empty());
  e2e::RunOptions again;
  again.home = home;
  again.arguments = {home + "/" + kPlanName};
  ExpectTableDrawn(Run(LookAtTheStartPlan, again));
}

TEST_F(StartPlanPartsProgram, APlacedPartIsDrawnInAPlanOpenedByTheFileMenu) {
  const std::string home = SaveTheTablePlan();
  ASSERT_FALSE(home.empty());
  e2e::RunOptions again;
  again.home = home;
  ExpectTableDrawn(Run(OpenByTheFileMenu, again));
}

}  // namespace

}  // namespace start_plan_parts_program_test
