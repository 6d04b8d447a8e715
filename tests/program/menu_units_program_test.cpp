// What a new user reads in the menus and the measures through the real program: the Window menu
// lists each window once; Repeat, Elevate and Settings of the Selection are dimmed while nothing
// was done or selected; Undo names the step without a stray place in a plan of one story; a new plan's
// dimensions and room areas are written in the unit system it works in (the factory set of the
// region: feet and inches here), and the working units chosen in the preferences are the next new
// plan's.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "base/number_texts.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/settings/preferences_dlg.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"
#include "windows/window_menu.h"

namespace menu_units_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kEditMenu = 130, kOptionsMenu = 131;
constexpr int16_t kNewItem = 1;
constexpr int16_t kRepeatItem = 3, kSelSettingsItem = 22, kElevateItem = 28;
constexpr int16_t kWallTool = 3, kLinDimTool = 12;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kPrefsItem = 18, kPrefsMenu = 137, kUnitsPage = 1;
constexpr int16_t kLengthUnitItem = 10, kMetresEntry = 1, kMetres = 1;
constexpr int16_t kSaveQuestionDlg = 698;

std::string ItemText(int16_t menuId, int16_t item) {
  char text[256] = {};
  if (tb::MenuHandle m = FindMenuById(menuId); m != nullptr) tb::getmenuitemtext(m, item, text);
  return text;
}

bool ItemOn(int16_t menuId, int16_t item) {
  tb::MenuHandle m = FindMenuById(menuId);
  return m != nullptr && tb::IsMenuItemEnabled(m, 0) && tb::IsMenuItemEnabled(m, item);
}

// The Window menu's items that are not separators, each with the times it is listed.
void NoteWindowMenu(const std::string& key) {
  tb::MenuHandle m = tb::GetMenuHandle(kWindowMenuId);
  std::map<std::string, int> times;
  for (int16_t i = 1; m != nullptr && i <= tb::CountMItems(m); ++i) {
    const std::string text = ItemText(kWindowMenuId, i);
    if (!text.empty() && text[0] != '-') ++times[text];
  }
  std::string listed;
  for (const auto& [text, n] : times) {
    listed += text + (n > 1 ? " x" + std::to_string(n) : "") + "; ";
    if (n > 1) Finding(key + " listed twice", text);
  }
  Finding(key + " window items", listed);
}

void NoteEditItems(const std::string& key) {
  Finding(key + " repeat", ItemOn(kEditMenu, kRepeatItem) ? 1 : 0);
  Finding(key + " repeat text", ItemText(kEditMenu, kRepeatItem));
  Finding(key + " selection settings", ItemOn(kOptionsMenu, kSelSettingsItem) ? 1 : 0);
  Finding(key + " elevate", ItemOn(kEditMenu, kElevateItem) ? 1 : 0);
  Finding(key + " elevate text", ItemText(kEditMenu, kElevateItem));
}

// The value text of the first linear dimension's first measured point with a note.
std::string DimText() {
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kDimElemType, i);
    if (h == nullptr || h->state <= 0) continue;
    DimElem e;
    std::memcpy(&e, h, sizeof e);
    if (e.note1 <= 0) continue;
    Note n;
    std::memcpy(&n, GetElemRec(kNoteType, e.note1), sizeof n);
    return std::string(n.text, strnlen(n.text, sizeof n.text)) + std::string(n.suffix, strnlen(n.suffix, sizeof n.suffix));
  }
  return "<none>";
}

void MenusAtStartThenAWall() {
  NoteWindowMenu("start");
  NoteEditItems("start");
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({4, 0})) return e2e::QuitByMenu();
      e2e::AfterUpdates([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        Finding("undo text", ItemText(kEditMenu, 1));
        Finding("unit", GetWorkingUnits().lengthUnit);
        // A dimension of the wall: its two ends, the second twice, then where its line goes.
        if (!ClickTool(kLinDimTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({0, 0}) || !e2e::DoubleClickPlan({4, 0}) || !ClickPlan({2, 1.5})) return e2e::QuitByMenu();
          e2e::AfterUpdates([] {
            Finding("dims", e2e::CountLiveElems(kDimType));
            Finding("dim text", DimText());
            e2e::PressKey(27);
            Then([] {
              NoteWindowMenu("end");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

class MenuUnitsProgram : public e2e::ProgramTest {};

TEST_F(MenuUnitsProgram, MenusListWindowsOnceAndDimWhatHasNothingToWorkOn) {
  const e2e::RunResult r = Run(MenusAtStartThenAWall);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("start listed twice")) << r.Get("start window items") << "\n" << r.Describe();
  EXPECT_FALSE(r.Has("end listed twice")) << r.Get("end window items") << "\n" << r.Describe();
  EXPECT_EQ(r.Int("start repeat"), 0) << r.Get("start repeat text") << "\n" << r.Describe();
  EXPECT_EQ(r.Int("start selection settings"), 0) << r.Describe();
  EXPECT_EQ(r.Get("start elevate text"), "Elevate...") << r.Describe();
  EXPECT_EQ(r.Int("start elevate"), 0) << "nothing to elevate\n" << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  EXPECT_EQ(r.Get("undo text").find(" / "), std::string::npos) << r.Get("undo text") << "\n" << r.Describe();
  EXPECT_EQ(r.Get("undo text").rfind("Undo ", 0), 0u) << r.Get("undo text");
  EXPECT_GT(r.Get("undo text").size(), 5u) << "the step is named\n" << r.Describe();
}

// The imperial set (the program's region): working units in feet and inches, and the dimension of
// a 4 m wall written in feet and inches too (13'-1 1/2").
TEST_F(MenuUnitsProgram, ANewPlansDimensionsReadInItsUnitSystem) {
  const e2e::RunResult r = Run(MenusAtStartThenAWall);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("unit"), 6) << "feet and fractional inches\n" << r.Describe();
  ASSERT_EQ(r.Int("dims"), 1) << r.Describe();
  const std::string text = r.Get("dim text");
  EXPECT_NE(text.find('\''), std::string::npos) << text << "\n" << r.Describe();
  EXPECT_EQ(text.find('m'), std::string::npos) << text << "\n" << r.Describe();
  EXPECT_EQ(text.rfind("13'", 0), 0u) << text << "\n" << r.Describe();
}

// Preferences > Working Units set to metres, then File > New: the new plan works in metres.
void MetresThenNew() {
  Finding("unit before", GetWorkingUnits().lengthUnit);
  // The length unit pop-up's first entry: metres (a left arrow between the two clicks, which would
  // otherwise make a double click of them).
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(kLengthUnitItem, kMetresEntry), tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPrefsItem, kPrefsMenu, kUnitsPage)) {
    Finding("no preferences item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterDialogs([] {
    Finding("unit set", GetWorkingUnits().lengthUnit);
    // The plan asks to be saved before it goes: not saved.
    tb::AnswerModal(kSaveQuestionDlg, {tb::ClickItem(3)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kNewItem)) {
      Finding("no new item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterDialogs([] {
      Finding("unit after new", GetWorkingUnits().lengthUnit);
      e2e::QuitByMenu();
    });
  });
}

TEST_F(MenuUnitsProgram, TheWorkingUnitsOfThePreferencesAreTheNextNewPlans) {
  const e2e::RunResult r = Run(MetresThenNew);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no preferences item") || r.Has("no new item")) << r.Describe();
  ASSERT_NE(r.Int("unit before"), kMetres) << r.Describe();
  ASSERT_EQ(r.Int("unit set"), kMetres) << r.Describe();
  EXPECT_EQ(r.Int("unit after new"), kMetres) << r.Describe();
}

}  // namespace

}  // namespace menu_units_program_test
