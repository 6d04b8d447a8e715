// A placed library part whose 2D script reads its own parameter and a script global, through the
// real program: the params library's ring draws a circle of its parameter ringR about its origin
// and a line down from the origin as long as the plan scale's global A_ / 100 says. Placed with the
// object tool it shows the ring of the part's radius; its radius set in the object settings dialog
// redraws it at the new radius, and Undo gives the ring of the part's radius back (its drawing kept
// by the evaluated-data cache).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "library/eval_cache.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_params_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::InkIn;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kObjectTool = 7;
constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kSelectAllItem = 9;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr double kFoot = 0.3048;

const Coord kAt{3.0, 2.0};

// Ink on the ring's right side at radius r (a small box across the circle's crossing of y = 2).
int64_t RingInk(Coord p, double r) {
  return InkIn(Coord{p.x + r - 0.03, p.y - 0.03}, Coord{p.x + r + 0.03, p.y + 0.03});
}

void NoteRing(const std::string& key) {
  const Coord p = kAt;
  Finding(key + " at 0.5", RingInk(p, 0.5));
  Finding(key + " at 2 ft", RingInk(p, 2 * kFoot));
  // The line below the origin, three quarters down its length (A_ / 100 metres), below the rings.
  const double down = 0.75 * CurDrawScale().denom / 100.0;
  Finding(key + " line", InkIn(Coord{p.x - 0.03, p.y - down - 0.03}, Coord{p.x + 0.03, p.y - down + 0.03}));
}

// The ring's radius row is the list's first (A and B are not listed): a click on it puts the edit
// field over its value, 2 typed there is 2 feet, OK.
void SetRadiusInDialog() {
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(kObjectDlg, {tb::ClickItemAt(35, 20, 8), tb::PressModalKey('2'), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kObjectDlg, 0, [] {
        Then([] {
          NoteRing("after");
          e2e::NoteModals();
          Finding("records before undo", CountBinEntries());
          // Undo: the ring of the part's radius again; the element keeps one evaluated record, in the
          // cache file of the run's temporary folder.
          e2e::CommandKey('z');
          Then([] {
            NoteRing("undone");
            Finding("records after undo", CountBinEntries());
            tb::FInfo info{};
            unsigned char name[] = "?BinData";
            name[0] = 7;
            Finding("cache file", tb::HGetFInfo(TempFolder().vRefNum, TempFolder().dirID, name, &info) == tb::noErr);
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

void PlaceRing() {
  Finding("scale", CurDrawScale().denom);
  NoteRing("empty");
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point pt{};
    if (!e2e::PlanPoint(kAt, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(kAt)) return e2e::QuitByMenu();
    Then([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      NoteRing("placed");
      SetRadiusInDialog();
    });
  });
}

class LibParamsProgramTest : public e2e::ProgramTest {};

TEST_F(LibParamsProgramTest, ARingDrawnByItsScriptFollowsItsRadiusSetInTheDialog) {
  e2e::RunOptions options;
  options.libraryFolders = {TestParamsLibraryPath()};
  const e2e::RunResult r = Run(PlaceRing, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  ASSERT_GT(r.Int("scale"), 0) << r.Describe();
  // Placed: the ring at the part's radius 0.5 and the global's line; nothing at 2 ft yet.
  EXPECT_GT(r.Int("placed at 0.5"), r.Int("empty at 0.5")) << r.Describe();
  EXPECT_EQ(r.Int("placed at 2 ft"), r.Int("empty at 2 ft")) << r.Describe();
  EXPECT_GT(r.Int("placed line"), r.Int("empty line")) << r.Describe();
  // The element's own radius of 2 ft: the ring moved out, the line stays.
  EXPECT_GT(r.Int("after at 2 ft"), r.Int("empty at 2 ft")) << r.Describe();
  EXPECT_EQ(r.Int("after at 0.5"), r.Int("empty at 0.5")) << r.Describe();
  EXPECT_GT(r.Int("after line"), r.Int("empty line")) << r.Describe();
  // Undone: back at 0.5, nothing at 2 ft; the ring's one record replaced, in the run's cache file.
  EXPECT_GT(r.Int("undone at 0.5"), r.Int("empty at 0.5")) << r.Describe();
  EXPECT_EQ(r.Int("undone at 2 ft"), r.Int("empty at 2 ft")) << r.Describe();
  EXPECT_EQ(r.Int("records before undo"), 1) << r.Describe();
  EXPECT_EQ(r.Int("records after undo"), 1) << r.Describe();
  EXPECT_EQ(r.Int("cache file"), 1) << r.Describe();
}

}  // namespace

}  // namespace lib_params_program_test
