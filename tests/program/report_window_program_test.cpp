// The report window through the real program: the report item of Options > Preferences sets the
// report mode; with "report window" the plan's 3D window brings the report window along (behind it,
// with the date line), Special > Find in Library Parts writes its lines into it, and File > Close only
// hides it while the 3D window runs; switching to "alerts" closes it. With "alerts" from the start
// the 3D window opens no report window until the report window mode is chosen. Without a 3D window
// a report (Special > Check Library Parts) opens the report window with its lines, and a click into
// the plan window behind it brings the plan forward; the wall tool takes the clicks after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/error_alerts.h"
#include "dialogs/settings/preferences_dlg.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/app/commands/special_menu.h"
#include "shell/main_loop.h"
#include "windows/report_win.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace report_window_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kCloseItem = 4;
// The Edit menu of text windows.
constexpr int16_t kTextEditMenu = 230, kSelectAllItem = 9;
constexpr int16_t kOptionsMenu = 131, kPreferencesItem = 18, kPreferencesMenu = 137, kReportPageItem = 5;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSpecialMenu = 144, kCheckPartsItem = 27, kFindInPartsItem = 28;
constexpr int16_t kWallTool = 3, kWallMethodRef = 1121;
// The machine's setting that shows the Special menu at the next start.
constexpr uint32_t kSpecialMenuValue = 32001;
// The report page's two check boxes: report by alerts, report in the report window.
constexpr int16_t kAlertsBox = 68, kReportWinBox = 69;

// The report window's text.
std::string ReportText() { return placed_door_steps::ReportWindowText(); }

void NoteReport(const std::string& key) {
  tb::WindowPtr w = FindWin(42);
  Finding(key + " report open", w != nullptr ? 1 : 0);
  Finding(key + " front kind", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
  Finding(key + " mode", GetReportMode());
  if (w == nullptr) return;
  Finding(key + " report visible", reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
  Finding(key + " report text", ReportText());
}

int16_t WinMenuItemOf(WinKind kind) { return placed_door_steps::WindowMenuItemOf(kind); }

// The report page of the preferences answered with the given check box clicked, then OK.
void ClickReportBox(const std::string& key, int16_t box, std::function<void()> next) {
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(box), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPreferencesItem, kPreferencesMenu, kReportPageItem)) {
    Finding(key + " no preferences item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kPreferencesDlg, 0, [key, next] {
    NoteReport(key);
    next();
  });
}

void Open3DWindow(const std::string& key, std::function<void()> next) {
  const int16_t item = WinMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding(key + " no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([key, next] {
    NoteReport(key);
    next();
  });
}

void SwitchToAlerts() {
  // Both boxes on the page: the report window one off, the alerts one on.
  // A left arrow between the two clicks, which would otherwise make a double click of them.
  tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(kReportWinBox), tb::PressModalKey(28), tb::ClickItem(kAlertsBox),
                                    tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPreferencesItem, kPreferencesMenu, kReportPageItem)) {
    Finding("alerts no preferences item", "");
    return e2e::QuitByMenu();
  }
  // The second preferences dialog of the run.
  e2e::AfterModal(kPreferencesDlg, 1, [] {
    NoteReport("alerts");
    e2e::QuitByMenu();
  });
}

void CloseTheReport() {
  if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
  Then([] {
    NoteReport("closed");
    Finding("closed 3D open", FindWin(27) != nullptr ? 1 : 0);
    // The preferences are offered over the plan window (the 3D window's menus leave them out).
    const int16_t plan = WinMenuItemOf(20);
    if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) Finding("no plan item", "");
    Then(SwitchToAlerts);
  });
}

void SearchTheSelection();

void FindInPartsFromTheReport() {
  const int16_t item = WinMenuItemOf(42);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no report item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    NoteReport("forward");
    // The word to search typed over the whole text, then selected.
    if (!e2e::ScriptMenuChoice(kTextEditMenu, kSelectAllItem)) Finding("no select all", "");
    Then([] {
      e2e::TypeText("Wall");
      Then([] {
        if (!e2e::ScriptMenuChoice(kTextEditMenu, kSelectAllItem)) Finding("no select all", "");
        Then(SearchTheSelection);
      });
    });
  });
}

void SearchTheSelection() {
  const std::string word = SearchWordOf(ReportText().c_str());
  Finding("search word", word);
  Finding("expected header", LibBatchLine(kSpecialFindHeader, word.c_str(), nullptr));
  Finding("expected footer", LibBatchLine(kSpecialFindFooter, word.c_str(), nullptr));
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kFindInPartsItem)) Finding("no find item", "");
  Then([] {
    NoteReport("found");
    CloseTheReport();
  });
}

// The factory mode reports both ways: the alerts box switched off leaves the report window alone.
void ReportWindowMode() {
  ClickReportBox("prefs", kAlertsBox, [] { Open3DWindow("3D", FindInPartsFromTheReport); });
}

// Back to the plan window and the report window mode chosen in place of alerts: the running 3D window
// now brings the report window.
void SwitchToReportWindow() {
  const int16_t plan = WinMenuItemOf(20);
  if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) Finding("no plan item", "");
  Then([] {
    tb::AnswerModal(kPreferencesDlg, {tb::ClickItem(kAlertsBox), tb::PressModalKey(28), tb::ClickItem(kReportWinBox),
                                      tb::PressModalKey(28), tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPreferencesItem, kPreferencesMenu, kReportPageItem)) {
      Finding("switched no preferences item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kPreferencesDlg, 1, [] {
      NoteReport("switched");
      e2e::QuitByMenu();
    });
  });
}

// From the factory mode, the report window box switched off leaves the alerts alone.
void AlertMode() {
  ClickReportBox("prefs", kReportWinBox, [] { Open3DWindow("3D", SwitchToReportWindow); });
}

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

// The mode is a preference: a fresh start reports both ways; the report window box switched off in
// the preferences dialog leaves alerts only, which the next start reports by again.
void AlertsOnlyFromTheFactoryMode() {
  Then([] {
    Finding("start mode", GetReportMode());
    ClickReportBox("prefs", kReportWinBox, [] { e2e::QuitByMenu(); });
  });
}

void LookAtTheModeAfterTheRestart() {
  Then([] {
    Finding("restart mode", GetReportMode());
    // Alerts only: the 3D window comes without the report window.
    Open3DWindow("restart 3D", [] { e2e::QuitByMenu(); });
  });
}


// ---- a report without a 3D window, and the click back into the plan ----

// The model point and its screen pixel of a place in the plan window's drawing area that no other
// window covers; the plan's mapping is the live one while a text window is in front.
struct PlanSpot {
  Coord model{};
  tb::Point global{};
};

bool UncoveredPlanSpot(Coord model, PlanSpot* spot) {
  tb::WindowPtr plan = FindWin(20);
  if (plan == nullptr) return false;
  const tb::Point local = CoordToPt(model);
  const tb::Rect area = GetWinDrawRect(plan, 0);
  if (!tb::PtInRect(local, &area)) return false;
  const tb::Point global = e2e::GlobalOf(plan, local);
  tb::WindowPtr hit = nullptr;
  if (tb::FindWindow(global, &hit) != tb::inContent || hit != plan) return false;
  *spot = PlanSpot{model, global};
  return true;
}

PlanSpot gFirst, gStart, gEnd;

// Three spots for the three clicks: the one that brings the plan forward and the wall's two ends,
// all on whole metres of the plan and clear of the report window.
bool FindThreeSpots() {
  for (int y = 4; y >= -4; --y) {
    for (int x = -8; x <= 4; ++x) {
      if (UncoveredPlanSpot(Coord{double(x), double(y)}, &gFirst) &&
          UncoveredPlanSpot(Coord{double(x + 2), double(y)}, &gStart) &&
          UncoveredPlanSpot(Coord{double(x + 4), double(y)}, &gEnd)) {
        return true;
      }
    }
  }
  return false;
}

void NoteWalls(const std::string& key) {
  Finding(key + " walls", e2e::CountLiveElems(kWallType));
  Finding(key + " front kind", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
  Finding(key + " point input", LoopState().nesting > 1 ? 1 : 0);
}

void DrawTheWallAfterTheFirstClick() {
  // The plan is in front now: the wall's two ends.
  e2e::ClickAt(gStart.global);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::ClickAt(gEnd.global);
  e2e::Pause(tb::GetDblTime() + 1);
  Then([] {
    NoteWalls("drawn");
    const int32_t ind = e2e::FirstLiveElem(kWallType);
    if (ind > 0) {
      Wall w;
      std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
      const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
      for (const auto& [key, node] : {std::pair{"wall begin x", w.begNode}, std::pair{"wall end x", w.endNode}}) {
        Node n{};
        if (node < 1 || node > nodes) continue;
        std::memcpy(&n, GetElemRec(kNodeType, node), sizeof n);
        e2e::FindingReal(key, n.pos.x);
      }
    }
    e2e::FindingReal("start x", gStart.model.x);
    e2e::FindingReal("end x", gEnd.model.x);
    e2e::QuitByMenu();
  });
}

void ClickIntoThePlan() {
  if (!FindThreeSpots()) {
    Finding("no uncovered plan spots", "");
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(gFirst.global);
  e2e::Pause(tb::GetDblTime() + 1);
  Then([] {
    NoteWalls("first click");
    NoteReport("first click");
    DrawTheWallAfterTheFirstClick();
  });
}

void CheckThePartsWithoutA3DWindow() {
  Then([] {
    Finding("mode", GetReportMode());
    Finding("3D open", Has3DWin() ? 1 : 0);
    // The wall tool with the single-wall method, chosen while the plan is in front.
    if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
      Then([] {
        Finding("expected header", LibBatchLine(kSpecialCheckHeader, nullptr, nullptr));
        Finding("expected ok", LibBatchLine(kSpecialCheckOk, "  1", ""));
        Finding("expected error", LibBatchLine(kSpecialCheckError, "  1", ""));
        if (!e2e::ScriptMenuChoice(kSpecialMenu, kCheckPartsItem)) {
          Finding("no check item", "");
          return e2e::QuitByMenu();
        }
        Then([] {
          NoteReport("checked");
          ClickIntoThePlan();
        });
      });
    });
  });
}

class ReportWindowProgram : public e2e::ProgramTest {
 protected:
  // A first start in which the machine's setting for the Special menu is made (as in the section cut
  // test); the next start in the same home shows the menu.
  e2e::RunOptions SecondStart() {
    const e2e::RunResult first = Run(FirstStart);
    EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    e2e::RunOptions again;
    again.home = first.home;
    return again;
  }
};

TEST_F(ReportWindowProgram, TheReportWindowComesWithThe3DWindowAndTakesTheReportLines) {
  const e2e::RunResult r = Run(ReportWindowMode, SecondStart());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("prefs no preferences item")) << r.Describe();
  // Without a 3D window the new mode opens nothing.
  EXPECT_EQ(r.Int("prefs report open"), 0) << r.Describe();
  // The 3D window brings the report window along, behind it, started with the date line.
  ASSERT_EQ(r.Int("3D report open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3D front kind"), 27) << r.Describe();
  const std::string started = r.Get("3D report text");
  EXPECT_NE(started.find("20"), std::string::npos) << "a date line\n" << r.Describe();
  EXPECT_NE(started.find("Free memory"), std::string::npos) << r.Describe();

  ASSERT_FALSE(r.Has("no report item")) << r.Describe();
  EXPECT_EQ(r.Int("forward front kind"), 42) << r.Describe();
  ASSERT_FALSE(r.Has("no find item")) << r.Describe();
  EXPECT_EQ(r.Get("search word"), "Wall") << r.Describe();
  const std::string found = r.Get("found report text");
  EXPECT_NE(found.find(r.Get("expected header")), std::string::npos) << r.Describe();
  EXPECT_NE(found.find(r.Get("expected footer")), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("found front kind"), 42) << r.Describe();

  // Closing it while the 3D window runs only hides it.
  EXPECT_EQ(r.Int("closed 3D open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("closed report open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("closed report visible"), 0) << r.Describe();
  // Alerts only: the report window goes.
  EXPECT_EQ(r.Int("alerts report open"), 0) << r.Describe();
}

TEST_F(ReportWindowProgram, InAlertModeThe3DWindowOpensNoReportWindowUntilTheModeSwitches) {
  const e2e::RunResult r = Run(AlertMode, SecondStart());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("3D no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Int("3D front kind"), 27) << r.Describe();
  EXPECT_EQ(r.Int("3D report open"), 0) << r.Describe();
  ASSERT_FALSE(r.Has("switched no preferences item")) << r.Describe();
  EXPECT_EQ(r.Int("switched mode"), 2) << r.Describe();
  EXPECT_EQ(r.Int("switched report open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("switched front kind"), 20) << "the report window opens behind\n" << r.Describe();
}

TEST_F(ReportWindowProgram, TheReportModeChosenInThePreferencesHoldsAfterARestart) {
  const e2e::RunResult first = Run(AlertsOnlyFromTheFactoryMode);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_FALSE(first.Has("prefs no preferences item")) << first.Describe();
  EXPECT_EQ(first.Int("start mode"), 3) << "alerts and the report window from the factory\n" << first.Describe();
  EXPECT_EQ(first.Int("prefs mode"), 1) << "the report window box was on in the dialog\n" << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(LookAtTheModeAfterTheRestart, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("restart mode"), 1) << second.Describe();
  ASSERT_FALSE(second.Has("restart 3D no 3D window item")) << second.Describe();
  EXPECT_EQ(second.Int("restart 3D front kind"), 27) << second.Describe();
  EXPECT_EQ(second.Int("restart 3D report open"), 0) << second.Describe();
}

// No 3D window is open, so no report window: the check's report lines are not lost, they open the
// report window, which comes forward with them. The click into the plan window behind it brings the
// plan forward and is not a tool click (a click into a window that is not the front document window
// only activates it); the wall tool takes the clicks after it.
TEST_F(ReportWindowProgram, AReportWithoutA3DWindowOpensTheReportWindowAndTheWallToolTakesTheClicksAfterIt) {
  const std::string library = e2e::CopyTestLibrary("mxreportcheck");
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options = SecondStart();
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(CheckThePartsWithoutA3DWindow, options);
  std::filesystem::remove_all(library);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("3D open"), 0) << r.Describe();
  EXPECT_EQ(r.Int("mode"), 3) << r.Describe();
  ASSERT_FALSE(r.Has("no check item")) << r.Describe();

  ASSERT_EQ(r.Int("checked report open"), 1) << "the report lines open the report window\n" << r.Describe();
  EXPECT_EQ(r.Int("checked front kind"), 42) << r.Describe();
  const std::string text = r.Get("checked report text");
  EXPECT_NE(text.find("Free memory"), std::string::npos) << r.Describe();
  const size_t header = text.find(r.Get("expected header"));
  ASSERT_NE(header, std::string::npos) << r.Describe();
  // The first part's line follows the header, "Ok" or "Error" as its scripts ran.
  const size_t ok = text.find(r.Get("expected ok"), header), error = text.find(r.Get("expected error"), header);
  EXPECT_TRUE(ok != std::string::npos || error != std::string::npos) << r.Describe();

  ASSERT_FALSE(r.Has("no uncovered plan spots")) << r.Describe();
  EXPECT_EQ(r.Int("first click front kind"), 20) << r.Describe();
  EXPECT_EQ(r.Int("first click walls"), 0) << r.Describe();
  EXPECT_EQ(r.Int("first click point input"), 0) << "the activating click starts no wall\n" << r.Describe();
  EXPECT_EQ(r.Int("first click report open"), 1) << r.Describe();

  EXPECT_EQ(r.Int("drawn walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("drawn front kind"), 20) << r.Describe();
  EXPECT_NEAR(r.Real("wall begin x"), r.Real("start x"), 0.25) << r.Describe();
  EXPECT_NEAR(r.Real("wall end x"), r.Real("end x"), 0.25) << r.Describe();
}

}  // namespace

}  // namespace report_window_program_test
