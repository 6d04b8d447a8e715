// The Window and 3D menus through the real program: the Window menu's item of the window that is
// already current changes nothing, the item of another window brings that window to the front; the
// 3D menu's drawing method items move the check mark.
#include <gtest/gtest.h>

#include <string>

#include "base/number_texts.h"
#include "dialogs/dialog_items.h"
#include "database/plan_db.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace view_menus_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t k3DMenu = 132;
constexpr int16_t kCalcMenu = 149;
constexpr int16_t kAreaCalcItem = 8;

// The menu and item of the Window menu entry that lists a window of the kind (false when none).
bool WinMenuItemOf(int16_t kind, int16_t* menuId, int16_t* item) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kind || e->window == nullptr || e->item == 0) continue;
    *menuId = e->menuId;
    *item = e->item;
    return true;
  }
  return false;
}

// The window of the kind is the current one and the frontmost document window.
int InFront(int16_t kind) {
  tb::WindowPtr cur = reinterpret_cast<tb::WindowPtr>(CurWin());
  return cur != nullptr && GetWinKind(cur) == kind && GetFrontDocWin(true) == cur ? 1 : 0;
}

// The area calculation window opened from the Calculate menu, then the floor plan chosen in the
// Window menu (it comes to the front), then chosen again (nothing changes).
void ChooseWindows() {
  Then([] {
    Finding("plan in front at start", InFront(20));
    if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
    e2e::Pause(2);
    Then([] {
      e2e::NoteModals();
      Finding("area calculation in front", InFront(23));
      int16_t menuId = 0, item = 0;
      if (!WinMenuItemOf(20, &menuId, &item)) {
        Finding("no plan item", "");
        return e2e::QuitByMenu();
      }
      Finding("plan item in menu", menuId);
      if (menuId != kWindowMenuId || !e2e::ScriptMenuChoice(menuId, item)) Finding("plan item not chosen", "");
      e2e::Pause(2);
      Then([menuId, item] {
        Finding("plan in front after choice", InFront(20));
        Finding("hilited after", tb::GetHilitedMenu());
        tb::WindowPtr before = reinterpret_cast<tb::WindowPtr>(CurWin());
        e2e::ScriptMenuChoice(menuId, item);
        e2e::Pause(2);
        Then([before] {
          Finding("same window after choosing it again", reinterpret_cast<tb::WindowPtr>(CurWin()) == before ? 1 : 0);
          Finding("plan still in front", InFront(20));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class ViewMenusProgram : public e2e::ProgramTest {};

TEST_F(ViewMenusProgram, WindowMenuBringsAnotherWindowToTheFrontAndLeavesTheCurrentOne) {
  const e2e::RunResult r = Run(ChooseWindows);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("plan in front at start"), 1) << r.Describe();
  ASSERT_EQ(r.Int("area calculation in front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan item in menu"), kWindowMenuId) << r.Describe();
  EXPECT_EQ(r.Int("plan in front after choice"), 1) << r.Describe();
  EXPECT_EQ(r.Int("hilited after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("same window after choosing it again"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan still in front"), 1) << r.Describe();
}

// The check marks of the 3D menu's items 8 to 11, as the numbers of the marked items.
std::string MethodMarks() {
  tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
  if (m == nullptr) return "no menu";
  std::string s;
  for (int16_t item = 8; item <= 11; ++item) {
    int16_t mark = 0;
    tb::GetItemMark(m, item, &mark);
    if (mark != 0) s += std::to_string(item) + " ";
  }
  return s;
}

void ChooseMethods(int16_t item) {
  if (item > 11) return e2e::QuitByMenu();
  tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
  Finding("enabled " + std::to_string(item), m != nullptr && tb::IsMenuItemEnabled(m, 0) && tb::IsMenuItemEnabled(m, item) ? 1 : 0);
  if (!e2e::ScriptMenuChoice(k3DMenu, item)) Finding("no 3D item " + std::to_string(item), "");
  e2e::Pause(2);
  Then([item] {
    Finding("marks after " + std::to_string(item), MethodMarks());
    ChooseMethods(static_cast<int16_t>(item + 1));
  });
}

void ChooseMethodsFrom8() {
  Then([] { ChooseMethods(8); });
}

// Every drawing method item is enabled and moves the check mark to itself: Mapping Frames (8),
// Wireframe (9), Hidden Lines (10) and Shaded (11).
TEST_F(ViewMenusProgram, DrawingMethodItemsMoveTheCheckMark) {
  const e2e::RunResult r = Run(ChooseMethodsFrom8);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (int item = 8; item <= 11; ++item) {
    const std::string n = std::to_string(item);
    EXPECT_EQ(r.Int("enabled " + n), 1) << n << "\n" << r.Describe();
    EXPECT_EQ(r.Get("marks after " + n), n + " ") << r.Describe();
  }
}

constexpr int16_t kViewMenu = 133;
constexpr int16_t kScaleItem = 15;
constexpr int16_t kScaleDlg = 1996;
enum : int16_t { kMetricPresets = 5, kImperialPresets = 6, kScaleField = 7 };

double ShownWidth() { return ShownRect().xMax - ShownRect().xMin; }

// The title of the plan window's scale control.
std::string ScaleControlTitle() {
  tb::ControlHandle c = GetWinControl(reinterpret_cast<tb::WindowPtr>(CurWin()), kScaleCtlSlot);
  if (c == nullptr) return "no control";
  tb::Str255 t{};
  tb::GetControlTitle(c, t);
  return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

void NoteScale(const std::string& when) {
  Finding("scale " + when, CurDrawScale().denom);
  FindingReal("width " + when, ShownWidth());
  Finding("control " + when, ScaleControlTitle());
}

// View > Scale answered three times: 200 typed and OK; 50 typed and Cancel; the third entry of the
// standard scales of the length unit and OK.
void ChangeTheScale() {
  Then([] {
    Finding("imperial", GetWorkingUnits().lengthUnit >= 5 ? 1 : 0);
    NoteScale("at start");
    tb::AnswerModal(kScaleDlg, {tb::TypeIntoItem(kScaleField, "200"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kViewMenu, kScaleItem)) Finding("no scale item", "");
    e2e::AfterModal(kScaleDlg, 0, [] {
      NoteScale("after 200");
      tb::AnswerModal(kScaleDlg, {tb::TypeIntoItem(kScaleField, "50"), tb::ClickItem(2)});
      e2e::ScriptMenuChoice(kViewMenu, kScaleItem);
      e2e::AfterModal(kScaleDlg, 1, [] {
        NoteScale("after cancel");
        const int16_t presets = GetWorkingUnits().lengthUnit >= 5 ? kImperialPresets : kMetricPresets;
        tb::AnswerModal(kScaleDlg, {tb::PickPopupEntry(presets, 3), tb::ClickItem(1)});
        e2e::ScriptMenuChoice(kViewMenu, kScaleItem);
        e2e::AfterModal(kScaleDlg, 2, [] {
          NoteScale("after preset");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// View > Scale with a scale typed into its field, the preset pop-up of the length unit read while
// the dialog is up, then Cancel.
// The scale typed with a metric and with an imperial length unit.
const char* gMetricScale = "";
const char* gImperialScale = "";

void TypeAScale() {
  Then([] {
    const bool imperial = GetWorkingUnits().lengthUnit >= 5;
    Finding("imperial", imperial ? 1 : 0);
    const char* typed = imperial ? gImperialScale : gMetricScale;
    Finding("typed", typed);
    // The typed text is taken over after a pause.
    tb::AnswerModal(kScaleDlg, {tb::TypeIntoItem(kScaleField, typed), tb::PauseModal(90)});
    if (!e2e::ScriptMenuChoice(kViewMenu, kScaleItem)) Finding("no scale item", "");
    e2e::WhenModalInFront(kScaleDlg, [] {
      e2e::Pause(120);
      Then([] {
        const bool imperial = GetWorkingUnits().lengthUnit >= 5;
        Finding("entry", static_cast<int64_t>(GetDItemValue(imperial ? kImperialPresets : kMetricPresets)));
        Finding("field", static_cast<int64_t>(GetDItemValue(kScaleField)));
        e2e::ClickModalItem(2);
        e2e::AfterModal(kScaleDlg, 0, [] { e2e::QuitByMenu(); });
      });
    });
  });
}

TEST_F(ViewMenusProgram, ATypedScaleChoosesItsStandardScaleInThePresetsOrTheCustomEntry) {
  // Metric standards 1:25, 50, 100, ... are entries 2, 3, 4, ...; imperial 1:4, 8, 12, 16, 24, 32,
  // 48, 64, 96 entries 2 to 10. Entry 1 stands for a scale that is not a standard one.
  const struct {
    const char* metric;
    const char* imperial;
    int entry;
  } kCases[] = {{"100", "96", -1}, {"120", "100", 1}};
  for (const auto& c : kCases) {
    gMetricScale = c.metric;
    gImperialScale = c.imperial;
    const e2e::RunResult r = Run(TypeAScale);
    SCOPED_TRACE(r.Get("typed"));
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("no scale item")) << r.Describe();
    const bool imperial = r.Int("imperial") == 1;
    EXPECT_EQ(r.Int("field"), std::stoi(imperial ? c.imperial : c.metric)) << r.Describe();
    const int want = c.entry > 0 ? c.entry : (imperial ? 10 : 4);
    EXPECT_EQ(r.Int("entry"), want) << r.Describe();
  }
}

TEST_F(ViewMenusProgram, TheScaleDialogChangesTheDrawingScaleAndKeepsTheDrawingsSizeOnScreen) {
  const e2e::RunResult r = Run(ChangeTheScale);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const int32_t start = static_cast<int32_t>(r.Int("scale at start"));
  ASSERT_GT(start, 0) << r.Describe();
  ASSERT_NE(start, 200) << r.Describe();
  EXPECT_EQ(r.Int("scale after 200"), 200) << r.Describe();
  EXPECT_EQ(r.Get("control after 200"), "1:200") << r.Describe();
  // The shown extent grows with the scale: the drawing keeps its size on screen.
  EXPECT_NEAR(r.Real("width after 200") / r.Real("width at start"), 200.0 / start, 0.01) << r.Describe();
  EXPECT_EQ(r.Int("scale after cancel"), 200) << r.Describe();
  EXPECT_NEAR(r.Real("width after cancel"), r.Real("width after 200"), 1e-9) << r.Describe();
  // The third standard scale: 1:50 in metric units, 1:8 (1 1/2" = 1'-0") in imperial ones.
  const bool imperial = r.Int("imperial") == 1;
  EXPECT_EQ(r.Int("scale after preset"), imperial ? 8 : 50) << r.Describe();
  EXPECT_EQ(r.Get("control after preset"), imperial ? "1 1/2\"=1'-0\"" : "1:50") << r.Describe();
  EXPECT_NEAR(r.Real("width after preset") / r.Real("width after cancel"), (imperial ? 8.0 : 50.0) / 200.0, 0.01)
      << r.Describe();
}

}  // namespace

}  // namespace view_menus_program_test
