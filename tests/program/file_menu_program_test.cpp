// The File menu through the real program: a column placed by a click, File > Save As with a name typed
// into the Save dialog, the file found in the plan kind's folder; a second start opens it through
// File > Open (its row chosen in the Open dialog, whose preview rows tell the version) and finds the
// column; a changed plan asks the save question as it closes or as a new plan is made.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "library/loaded_lib.h"
#include "settings/lib_default_recs.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/folder_dialogs.h"
#include "base/platform_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/host_windows.h"
#include "primitives/plan_dump.h"
#include "primitives/primitive_services.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "shell/main_loop.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "windows/window_records.h"

namespace file_menu_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kColumnTool = 4;
constexpr int16_t kWallTool = 3;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kNewItem = 1, kOpenItem = 2, kCloseItem = 4, kSaveAsItem = 7;
constexpr Coord kColumnAt{2, 3};

void NoteColumns(const std::string& key) {
  Finding(key + " columns", e2e::CountLiveElems(kColuType));
  const int32_t ind = e2e::FirstLiveElem(kColuType);
  if (ind == 0) return;
  Colu c;
  std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
  e2e::FindingReal(key + " column x", c.centre.x);
  e2e::FindingReal(key + " column y", c.centre.y);
}

// The plan file of that name in the plan kind's folder: its host path and size (-1 when missing).
// A plan file in the run's home, where the file dialogs start.
void NotePlanFile(const std::string& key, const char* name) {
  const std::string host = e2e::HomeFile(name);
  struct stat st {};
  Finding(key + " file size", stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1);
  Finding(key + " file path", host);
  Finding(key + " file mtime", stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1);
}

void NoteTitle(const std::string& key) {
  tb::WindowPtr plan = FindWin(20);
  if (plan == nullptr) {
    Finding(key + " plan window", 0);
    return;
  }
  Finding(key + " plan window", 1);
  tb::Str255 title;
  tb::GetWTitle(plan, title);
  // The document's name, before the story the title names after " : ".
  const std::string shown(reinterpret_cast<const char*>(title + 1), title[0]);
  Finding(key + " title", shown.substr(0, shown.find(" : ")));
}

// Runs fn once modal dialog id has come up and ended (its answers played); notes "never ended" and
// gives up after a while.
// nth: how many times the dialog came up before (its earlier showings are not this one).
void AfterModal(int16_t id, std::function<void()> fn, int tries = 0, int nth = 0) {
  Then([id, fn, tries, nth] {
    int times = 0;
    for (const tb::ModalRecord& m : tb::GetModalLog()) times += m.id == id ? 1 : 0;
    const bool came = times > nth;
    bool up = false;
    for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
      up = up || (tb::IsDialog(w) && reinterpret_cast<tb::WindowPeek>(w)->visible != 0 &&
                  reinterpret_cast<tb::DialogPeek>(w)->resID == id);
    }
    if (came && !up) return fn();
    if (tries > 400) {
      Finding("never ended", id);
      e2e::NoteModals();
      Finding("never ended stand-ins", StandInCallSequence());
      Finding("never ended columns", e2e::CountLiveElems(kColuType));
      for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w)) {
        if (tb::IsDialog(w)) {
          Finding("window", std::to_string(reinterpret_cast<tb::DialogPeek>(w)->resID) + " visible " +
                                std::to_string(reinterpret_cast<tb::WindowPeek>(w)->visible));
        }
      }
      Finding("never ended plan", FindWin(20) != nullptr ? 1 : 0);
      Finding("never ended mods", FindWin(20) != nullptr ? GetWinModCount(FindWin(20)) : -1);
      Finding("never ended doc changed", FindWin(20) != nullptr && IsDocChanged(FindWin(20)) ? 1 : 0);
      if (tb::WindowPtr f = tb::FrontWindow(); f != nullptr && tb::IsDialog(f)) {
        Finding("front dialog", reinterpret_cast<tb::DialogPeek>(f)->resID);
        for (int item : {2001, 2003, 1152}) {
          char text[256] = "";
          w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(f), item), text, sizeof text);
          Finding("item " + std::to_string(item), text);
        }
      }
      e2e::DumpScreen();
      return e2e::QuitByMenu();
    }
    e2e::Pause(1);
    AfterModal(id, fn, tries + 1, nth);
  });
}

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// ---- First start: place a column and save the plan as "house" ----

void PlaceAndSaveAs() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      NoteColumns("placed");
      tb::AnswerModal(175, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
      AfterModal(175, [] {
        e2e::NoteModals();
        Finding("saved marker", "");
        NotePlanFile("saved", "house.mvp");
        NoteTitle("saved");
        e2e::QuitByMenu();
      });
    });
  });
}

// ---- Second start: open it through the Open dialog ----

// Chooses the row of "house.mvp" in the Open dialog; then, with the dialog up, notes its preview rows
// and the screen, and clicks OK.
void OpenHouse(std::function<void()> after) {
  static std::function<void()> next;
  next = std::move(after);
  tb::AnswerModal(172, {tb::ClickListRow(1120, "house.mvp")});
  // The plan names no library folders and places no library part: nothing is asked.
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  Then([] {
    Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      w32::HWND dialog = w32::GetWindowHWND(front);
      char text[256] = "";
      w32::GetWindowTextA(w32::GetDlgItem(dialog, 2012), text, sizeof text);
      Finding("preview version", text);
      w32::GetWindowTextA(w32::GetDlgItem(dialog, 2011), text, sizeof text);
      Finding("preview label", text);
      // The label is as wide as its text and its value starts where it ends.
      w32::RECT label{}, value{}, box{};
      w32::GetWindowRect(w32::GetDlgItem(dialog, 2011), &label);
      w32::GetWindowRect(w32::GetDlgItem(dialog, 2012), &value);
      Finding("preview label width", label.right - label.left);
      Finding("preview value offset", value.left - label.right);
      // The dialog stands centred over the screen with a third of the free height above it.
      w32::GetWindowRect(dialog, &box);
      const tb::Rect screen = tb::qd.screenBits.bounds;
      Finding("open dialog centre offset", (box.left + box.right) / 2 - (screen.left + screen.right) / 2);
      Finding("open dialog top offset", box.top - (screen.bottom - screen.top - (box.bottom - box.top)) / 3);
      w32::GetWindowTextA(w32::GetDlgItem(dialog, 2003), text, sizeof text);
      Finding("preview file", text);
      e2e::DumpScreen();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      e2e::AfterDialogs([] {
        NoteColumns("opened");
        NoteTitle("opened");
        next();
      });
    });
  });
}

// The plan opened: the top of the recent plans is its file.
void OpenAgain() {
  OpenHouse([] {
    // The open command enters the file once the plan is read, after the dialogs it asks.
    Then([] {
      char path[kRecentPathSize] = "";
      if (GetRecentPath(true, 1, path)) Finding("recent plan", path);
      e2e::QuitByMenu();
    });
  });
}

// ---- The tools' defaults go with the plan ----

constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;
constexpr int16_t kWallDlg = 1231, kWallThickItem = 33, kWallMethodRef = 1121;

// The thickness of the wall tool's defaults of the wall type it makes.
double WallToolThick() {
  return Wall2Switch() != 0 ? ToolDefaults().wall2.begThick : ToolDefaults().wall.thick;
}

// The wall tool chosen, its settings (Options > Settings) given a thickness of 1.5, then the plan
// saved as "house".
void SetWallThickThenSaveAs() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    e2e::FindingReal("factory thick", WallToolThick());
    tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "1.5"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) Finding("no settings item", "");
    e2e::AfterModal(kWallDlg, 0, [] {
      e2e::FindingReal("set thick", WallToolThick());
      tb::AnswerModal(175, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
      AfterModal(175, [] {
        NotePlanFile("saved", "house.mvp");
        e2e::QuitByMenu();
      });
    });
  });
}

// A second start: the factory thickness until the plan is opened, the plan's after; a wall drawn
// then takes it.
void OpenThenDrawAWall() {
  e2e::FindingReal("start thick", WallToolThick());
  OpenHouse([] {
    e2e::FindingReal("opened thick", WallToolThick());
    if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({4, 0})) return e2e::QuitByMenu();
        Then([] {
          Finding("walls", e2e::CountLiveElems(kWallType));
          const int32_t ind = e2e::FirstLiveElem(kWallType);
          if (ind > 0) {
            Wall w;
            std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
            e2e::FindingReal("drawn thick", w.thick);
          }
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// The plans go into the run's home, where the file dialogs start.
class FileMenuProgram : public e2e::ProgramTest {};

TEST_F(FileMenuProgram, APlanSavedAsANameOpensAgainInASecondStart) {
  const e2e::RunResult first = Run(PlaceAndSaveAs);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("placed columns"), 1) << first.Describe();
  EXPECT_TRUE(Shown(first, "D 175 item 1")) << first.Describe();
  ASSERT_GT(first.Int("saved file size"), 256) << "a plan file: its header and sections\n" << first.Describe();
  EXPECT_EQ(first.Get("saved title"), "house") << first.Describe();
  EXPECT_FALSE(Shown(first, "D 698")) << "a saved plan quits without a question\n" << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenAgain, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Get("preview file"), "house.mvp") << second.Describe();
  EXPECT_EQ(second.Get("preview version"), "5.1 W") << "the plan's version and its byte order\n" << second.Describe();
  EXPECT_FALSE(second.Get("preview label").empty()) << second.Describe();
  EXPECT_GT(second.Int("preview label width"), 0) << second.Describe();
  EXPECT_EQ(second.Int("preview value offset"), 0) << "the value starts where its label's text ends\n" << second.Describe();
  EXPECT_LE(std::abs(second.Int("open dialog centre offset")), 1) << second.Describe();
  EXPECT_LE(std::abs(second.Int("open dialog top offset")), 1) << second.Describe();
  ASSERT_EQ(second.Int("opened columns"), 1) << second.Describe();
  EXPECT_NEAR(second.Real("opened column x"), first.Real("placed column x"), 1e-9) << second.Describe();
  EXPECT_NEAR(second.Real("opened column y"), first.Real("placed column y"), 1e-9) << second.Describe();
  EXPECT_EQ(second.Get("opened title"), "house") << second.Describe();
  EXPECT_FALSE(Shown(second, "D 170")) << "no question for the library folders\n" << second.Describe();
  const std::string recent = second.Get("recent plan");
  EXPECT_TRUE(recent.size() > 10 && recent.compare(recent.size() - 10, 10, "\\house.mvp") == 0)
      << "the opened plan heads the recent files\n" << second.Describe();
}

// ---- File > Open Recent: the list kept between runs, each path checked as it is opened ----

constexpr int16_t kRecentMenu = 4099;

int16_t RecentItem() { return static_cast<int16_t>(tb::CountMItems(tb::GetMenuHandle(kFileMenu)) - 2); }

// The sub-menu's items and whether the File item that carries it can be chosen.
void NoteRecentMenu(const std::string& key) {
  tb::MenuHandle file = tb::GetMenuHandle(kFileMenu);
  tb::MenuHandle sub = tb::GetMenuHandle(kRecentMenu);
  int16_t cmd = 0, mark = 0;
  tb::GetItemCmd(file, RecentItem(), &cmd);
  tb::GetItemMark(file, RecentItem(), &mark);
  Finding(key + " carries submenu", cmd == tb::hMenuCmd ? mark : 0);
  Finding(key + " item enabled", tb::IsMenuItemEnabled(file, RecentItem()) ? 1 : 0);
  Finding(key + " items", sub != nullptr ? tb::CountMItems(sub) : -1);
  if (sub == nullptr || tb::CountMItems(sub) < 1) return;
  char text[256] = "";
  tb::getmenuitemtext(sub, 1, text);
  Finding(key + " first", text);
  Finding(key + " first enabled", tb::IsMenuItemEnabled(sub, 1) ? 1 : 0);
}

// A second start: the plan saved in the first heads the sub-menu; choosing it opens the plan.
void OpenByRecentItem() {
  NoteRecentMenu("start");
  if (!e2e::ScriptSubmenuChoice(kFileMenu, RecentItem(), kRecentMenu, 1)) Finding("no recent item", "");
  e2e::AfterDialogs([] {
    NoteColumns("opened");
    NoteTitle("opened");
    e2e::QuitByMenu();
  });
}

// The plan's file is gone: choosing its item reports it, and the empty plan stays.
void RecentItemOfAMissingFile() {
  NoteRecentMenu("start");
  tb::AnswerModal(697, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kFileMenu, RecentItem(), kRecentMenu, 1)) Finding("no recent item", "");
  e2e::AfterModal(697, 0, [] {
    NoteColumns("after");
    NoteTitle("after");
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
}

TEST_F(FileMenuProgram, ARecentPlanOfTheLastRunOpensFromTheRecentFilesMenu) {
  const e2e::RunResult first = Run(PlaceAndSaveAs);
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenByRecentItem, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("start carries submenu"), kRecentMenu) << second.Describe();
  EXPECT_EQ(second.Int("start item enabled"), 1) << second.Describe();
  EXPECT_EQ(second.Int("start items"), 1) << "the list was kept from the first run\n" << second.Describe();
  EXPECT_EQ(second.Int("start first enabled"), 1) << second.Describe();
  const std::string shown = second.Get("start first");
  EXPECT_TRUE(shown.size() > 10 && shown.compare(shown.size() - 10, 10, "/house.mvp") == 0) << "shown with \"/\"\n"
                                                                                         << second.Describe();
  EXPECT_EQ(shown.find('\\'), std::string::npos) << second.Describe();
  ASSERT_EQ(second.Int("opened columns"), 1) << second.Describe();
  EXPECT_NEAR(second.Real("opened column x"), first.Real("placed column x"), 1e-9) << second.Describe();
  EXPECT_EQ(second.Get("opened title"), "house") << second.Describe();

  // The file is deleted between the runs: the item is still listed, and choosing it opens nothing.
  ASSERT_EQ(std::remove((first.home + "/house.mvp").c_str()), 0);
  const e2e::RunResult third = Run(RecentItemOfAMissingFile, again);
  EXPECT_TRUE(third.exited && third.exitStatus == 0) << third.Describe();
  EXPECT_EQ(third.Int("start items"), 1) << third.Describe();
  EXPECT_TRUE(Shown(third, "S 697")) << "the missing file is reported\n" << third.Describe();
  EXPECT_EQ(third.Int("after columns"), 0) << third.Describe();
  EXPECT_NE(third.Get("after title"), "house") << third.Describe();
}

// A first start knows no recent file: the File item is dimmed.
TEST_F(FileMenuProgram, TheRecentFilesItemIsDimmedWhileTheListIsEmpty) {
  const e2e::RunResult r = Run([] {
    NoteRecentMenu("start");
    e2e::QuitByMenu();
  });
  EXPECT_EQ(r.Int("start carries submenu"), kRecentMenu) << r.Describe();
  EXPECT_EQ(r.Int("start items"), 0) << r.Describe();
  EXPECT_EQ(r.Int("start item enabled"), 0) << r.Describe();
}

// ---- A link in the Open dialog stands for the file it leads to ----

void OpenTheLink() {
  tb::AnswerModal(172, {tb::ClickListRow(1120, "houselink.mvp"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterDialogs([] {
    NoteColumns("opened");
    NoteTitle("opened");
    char path[kRecentPathSize] = "";
    if (GetRecentPath(true, 1, path)) Finding("recent plan", path);
    e2e::QuitByMenu();
  });
}

TEST_F(FileMenuProgram, APlanChosenThroughALinkOpensAsTheFileItLeadsTo) {
  const e2e::RunResult first = Run(PlaceAndSaveAs);
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();
  ASSERT_EQ(symlink("house.mvp", (first.home + "/houselink.mvp").c_str()), 0);
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenTheLink, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_TRUE(Shown(second, "D 172 item 1")) << second.Describe();
  ASSERT_EQ(second.Int("opened columns"), 1) << second.Describe();
  // The plan is the linked file: its name is the window's, and a save writes that file (the link stays).
  EXPECT_EQ(second.Get("opened title"), "house") << second.Describe();
  const std::string recent = second.Get("recent plan");
  EXPECT_TRUE(recent.size() > 10 && recent.compare(recent.size() - 10, 10, "\\house.mvp") == 0) << second.Describe();
}

// ---- The save question as a changed plan closes or a new plan is made ----

// The plan is changed by a second column; the question keeps it (item 2) at Close and at New, then
// closes it unsaved (item 3).
void ChangeThenCloseAndNew() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(175, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1)});
      e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem);
      AfterModal(175, [] {
        NotePlanFile("saved", "house.mvp");
        if (!e2e::ClickPlan(Coord{6, 3})) return e2e::QuitByMenu();
        Then([] {
          NoteColumns("changed");
          tb::AnswerModal(698, {tb::ClickItem(2)});
          Finding("cur kind before close", CurWinKind());
          Finding("close enabled", tb::IsMenuItemEnabled(tb::GetMenuHandle(kFileMenu), kCloseItem) ? 1 : 0);
          Finding("input runs before close", LoopState().firstPointInput + 10 * LoopState().furtherPointInput);
          if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
          AfterModal(698, [] {
            NoteColumns("close cancelled");
            NoteTitle("close cancelled");
            tb::AnswerModal(698, {tb::ClickItem(2)});
            e2e::ScriptMenuChoice(kFileMenu, kNewItem);
            AfterModal(698, [] {
              NoteColumns("new cancelled");
              tb::AnswerModal(698, {tb::ClickItem(3)});
              e2e::ScriptMenuChoice(kFileMenu, kCloseItem);
              AfterModal(698, [] {
                NotePlanFile("closed unsaved", "house.mvp");
                e2e::NoteModals();
                e2e::QuitByMenu();
              }, 0, 2);
            }, 0, 1);
          });
        });
      });
    });
  });
}

void DrawInNewPlan();

// A column placed and the plan saved as "house"; File > New, then a wall and a column drawn in the
// new plan: both are there, live.
void NewPlanThenElements() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(175, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1)});
      e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem);
      AfterModal(175, [] {
        e2e::ScriptMenuChoice(kFileMenu, kNewItem);
        Then(DrawInNewPlan);
      });
    });
  });
}

void DrawInNewPlan() {
  Finding("plans", CurWinKind());
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 0}}) {
      if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      e2e::PressKey(27);
      Then([] {
        if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
          Then([] {
            Finding("walls", e2e::CountLiveElems(kWallType));
            NoteColumns("new plan");
            tb::AnswerModal(698, {tb::ClickItem(3)});
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// After an open: a second column, then Close answered with item 1 saves first.
void ChangeAndSaveAtClose() {
  OpenHouse([] {
    if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{6, 3})) return e2e::QuitByMenu();
      Then([] {
        tb::AnswerModal(698, {tb::ClickItem(1)});
        e2e::ScriptMenuChoice(kFileMenu, kCloseItem);
        AfterModal(698, [] {
          NotePlanFile("saved at close", "house.mvp");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(FileMenuProgram, AChangedPlanAsksBeforeItClosesOrANewPlanIsMade) {
  const e2e::RunResult first = Run(ChangeThenCloseAndNew);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();
  ASSERT_EQ(first.Int("changed columns"), 2) << first.Describe();
  EXPECT_TRUE(Shown(first, "D 698 item 2")) << first.Describe();
  EXPECT_EQ(first.Int("close cancelled columns"), 2) << "Cancel keeps the window\n" << first.Describe();
  EXPECT_EQ(first.Get("close cancelled title"), "house") << first.Describe();
  EXPECT_EQ(first.Int("new cancelled columns"), 2) << "New asked first\n" << first.Describe();
  EXPECT_TRUE(Shown(first, "D 698 item 3")) << first.Describe();
  EXPECT_EQ(first.Int("closed unsaved file mtime"), first.Int("saved file mtime")) << "closed without saving\n"
                                                                                    << first.Describe();
  EXPECT_EQ(first.Int("closed unsaved file size"), first.Int("saved file size")) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(ChangeAndSaveAtClose, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("opened columns"), 1) << "the change closed unsaved is not in the file\n" << second.Describe();
  EXPECT_TRUE(Shown(second, "D 698 item 1")) << second.Describe();
  EXPECT_NE(second.Int("saved at close file mtime"), first.Int("saved file mtime")) << "Save wrote the file\n"
                                                                                     << second.Describe();
  const e2e::RunResult third = Run(OpenAgain, again);
  EXPECT_EQ(third.Int("opened columns"), 2) << "the plan saved at the close holds both columns\n" << third.Describe();
}

// What is drawn in a plan made by File > New is kept like what is drawn in the first plan.
TEST_F(FileMenuProgram, ElementsDrawnInANewPlanAreThere) {
  const e2e::RunResult r = Run(NewPlanThenElements);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("new plan columns"), 1) << r.Describe();
}

// ---- Save Special > Save a Copy: the recent files take the plan only when it was saved ----

constexpr int16_t kSaveSpecialItem = 8, kSaveSpecialMenu = 150, kPlanSaveDlg = 178;

void SaveCopyCancelledThenDone() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      Finding("recent at start", GetRecentCount(true));
      tb::AnswerModal(kPlanSaveDlg, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(2)});
      if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, 1)) Finding("no save copy item", "");
      AfterModal(kPlanSaveDlg, [] {
        Finding("recent after cancel", GetRecentCount(true));
        NotePlanFile("cancelled", "house.mvd");
        tb::AnswerModal(kPlanSaveDlg, {tb::TypeIntoItem(2003, "house"), tb::ClickItem(1)});
        e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, 1);
        AfterModal(
            kPlanSaveDlg,
            [] {
              Finding("recent after save", GetRecentCount(true));
              NotePlanFile("copied", "house.mvd");
              e2e::NoteModals();
              // The copy leaves the plan changed: the quit asks, and the answer saves nothing more.
              tb::AnswerModal(698, {tb::ClickItem(3)});
              e2e::QuitByMenu();
            },
            0, 1);
      });
    });
  });
}

TEST_F(FileMenuProgram, ASavedCopyJoinsTheRecentFilesOnlyWhenItIsWritten) {
  const e2e::RunResult r = Run(SaveCopyCancelledThenDone);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("recent after cancel"), r.Int("recent at start")) << "a cancelled save enters nothing\n" << r.Describe();
  EXPECT_EQ(r.Int("cancelled file size"), -1) << r.Describe();
  EXPECT_GT(r.Int("copied file size"), 256) << r.Describe();
  EXPECT_EQ(r.Int("recent after save"), r.Int("recent at start") + 1) << r.Describe();
}

// ---- Save Special > Write Plan Dump, and Save as Library Part whose writer is not built ----

constexpr int16_t kDumpDlg = 184, kLibPartDlg = 189;

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string HostFolderOfKind(int16_t kind) {
  const char* folder = GetKindFolderPath(kind);
  std::string host;
  if (folder == nullptr || !emu::WinPathToHost(folder, &host)) return "";
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// The names of the folder joined by "|", to be compared before and after.
std::string NamesText(const std::string& folder) {
  std::string text;
  for (const std::string& n : FolderNames(folder)) text += n + "|";
  return text;
}

// The dump's third option switched on in its Save dialog, the name "dump" typed, OK: the dump is
// written into the folder under the name with its kind's extension, and nothing is reported. Then
// Save as Library Part with nothing selected: its option box is dimmed (the whole plan, a column);
// the part is written into the folder, nothing is reported, and it becomes the object tool's default.
void DumpThenLibPart() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
    Then([] {
      e2e::PressKey(27);
      // The dialogs start in the home folder.
      const std::string home = e2e::HomeFile("");
      Finding("dump folder", home);
      Finding("dump names before", NamesText(home));
      Finding("dump option 3 before", DumpOpts()[2]);
      tb::AnswerModal(kDumpDlg, {tb::TypeIntoItem(2003, "dump"), tb::ClickItem(2032), tb::ClickItem(1)});
      if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, 4)) Finding("no dump item", "");
      AfterModal(kDumpDlg, [] {
        Finding("dump option 3 after", DumpOpts()[2]);
        Finding("dump names after", NamesText(e2e::HomeFile("")));
        Finding("dump kind folder", HostFolderOfKind(37) + "/");
        e2e::NoteModals();
        Finding("lib folder", e2e::HomeFile(""));
        Finding("lib names before", NamesText(e2e::HomeFile("")));
        tb::AnswerModal(kLibPartDlg, {tb::TypeIntoItem(2003, "part"), tb::ClickItem(1)});
        if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, 3)) Finding("no lib part item", "");
        AfterModal(kLibPartDlg, [] {
          int32_t part = 0;
          GetLibDefault(3, nullptr, &part, nullptr);
          LoadedLibPartInfo info{};
          if (part > 0 && GetLoadedLibPart(part, &info)) Finding("object default", info.title);
          Finding("lib names after", NamesText(e2e::HomeFile("")));
          e2e::NoteModals();
          tb::AnswerModal(698, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(FileMenuProgram, APlanDumpIsWrittenAndTheWholePlanSavedAsALibraryPartBecomesTheObjectDefault) {
  const e2e::RunResult r = Run(DumpThenLibPart);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Get("dump folder").empty()) << r.Describe();
  EXPECT_TRUE(Shown(r, "D 184 item 1")) << r.Describe();
  EXPECT_EQ(r.Int("dump option 3 before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("dump option 3 after"), 1) << "the box wrote the dump's option\n" << r.Describe();
  // The dump file, and no temporary file of the safe save, is added.
  std::string after = r.Get("dump names after");
  const size_t dump = after.find("dump.tab|");
  ASSERT_NE(dump, std::string::npos) << r.Describe();
  after.erase(dump, 9);
  EXPECT_EQ(after, r.Get("dump names before")) << r.Describe();
  EXPECT_EQ(r.Get("dump kind folder"), r.Get("dump folder")) << "the dialog's folder\n" << r.Describe();
  int reported = 0;
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, 6, "S 697 ") == 0) ++reported;
  }
  EXPECT_EQ(reported, 0) << "the library part is written without an alert\n" << r.Describe();
  EXPECT_TRUE(Shown(r, "D 189 item 1")) << r.Describe();
  // The part file, and no temporary file of the safe save, is added.
  std::string libAfter = r.Get("lib names after");
  const size_t partAt = libAfter.find("part.");
  ASSERT_NE(partAt, std::string::npos) << r.Describe();
  libAfter.erase(partAt, libAfter.find('|', partAt) + 1 - partAt);
  EXPECT_EQ(libAfter, r.Get("lib names before")) << r.Describe();
  EXPECT_EQ(r.Get("object default"), "part") << r.Describe();
}

TEST_F(FileMenuProgram, TheToolDefaultsAreSavedWithThePlanAndComeBackWhenItIsOpened) {
  const e2e::RunResult first = Run(SetWallThickThenSaveAs);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_TRUE(first.Has("set thick")) << first.Describe();
  ASSERT_GT(std::abs(first.Real("set thick") - first.Real("factory thick")), 0.01) << first.Describe();
  ASSERT_GT(first.Int("saved file size"), 256) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenThenDrawAWall, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_NEAR(second.Real("start thick"), first.Real("factory thick"), 1e-9) << "a new start has the factory values\n"
                                                                              << second.Describe();
  EXPECT_NEAR(second.Real("opened thick"), first.Real("set thick"), 1e-9) << second.Describe();
  ASSERT_EQ(second.Int("walls"), 1) << second.Describe();
  EXPECT_NEAR(second.Real("drawn thick"), first.Real("set thick"), 1e-9) << second.Describe();
}

}  // namespace

}  // namespace file_menu_program_test
