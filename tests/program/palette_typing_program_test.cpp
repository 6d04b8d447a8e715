// Values typed into the control box and the coordinate box through the real program, as a user types
// them: a decimal in a feet-and-inches plan is taken; a value a field refuses beeps, the field shows
// its old value and leaves the typing, and the program answers the menus and Ctrl+Q again (a field
// left open kept the keyboard and dimmed every menu but Edit); letters typed for a text never open a
// coordinate field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "base/number_texts.h"
#include "base/tools_typesets.h"
#include "dialogs/settings/preferences_dlg.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "shell/loop_tool_state.h"
#include "shell/menu_bar.h"
#include "windows/control_box.h"
#include "windows/coord_box_window.h"
#include "windows/palettes.h"

namespace palette_typing_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kOptionsMenu = 131, kPreferencesItem = 18, kPreferencesMenu = 137, kWorkingUnitsItem = 1;
constexpr int16_t kLengthUnitItem = 10;
constexpr int16_t kSaveQuestionDlg = 698;
constexpr double kFoot = 0.3048;

// A fingerprint of the screen's pixels in a global rectangle.
uint64_t ScreenPrint(const tb::Rect& r) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  uint64_t h = 1469598103934665603ull;
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t x = r.left; x < r.right; ++x) {
      if (v < m.bounds.top || v >= m.bounds.bottom || x < m.bounds.left || x >= m.bounds.right) continue;
      uint32_t p = 0;
      std::memcpy(&p, reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (x - m.bounds.left) * 4, 4);
      h = (h ^ (p & 0xFFFFFF00u)) * 1099511628211ull;
    }
  }
  return h;
}

// The global rectangle of an item of a palette; empty when the palette is closed.
tb::Rect PaletteItemRect(int16_t palette, int16_t item) {
  tb::WindowPtr w = PaletteWin(palette);
  if (w == nullptr) return tb::Rect{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(w), item, &type, &h, &r);
  const tb::Point tl = e2e::GlobalOf(w, tb::Point{r.top, r.left});
  const tb::Point br = e2e::GlobalOf(w, tb::Point{r.bottom, r.right});
  return tb::Rect{tl.v, tl.h, br.v, br.h};
}

double WallTop() {
  const ToolDefaultsRec& d = ToolDefaults();
  return Wall2Switch() != 0 ? d.wall2.bottom + d.wall2.height : d.wall.bottom + d.wall.height;
}

bool FileMenuEnabled() {
  tb::MenuHandle file = GetSlotMenu(MenuSlotOf(kFileMenuId));
  return file != nullptr && tb::IsMenuItemEnabled(file, 0) && tb::IsMenuItemEnabled(file, tb::CountMItems(file));
}

// What the program shows after a refused value: the field out of the typing, the beeps, the field's
// pixels against those before the typing, the File menu; then Ctrl+Q, which must end the run (a
// changed plan's question answered "don't save"). Nothing else quits the run.
uint64_t gFieldBefore = 0;
tb::Rect gField{};
int32_t gBeepsBefore = 0;
void NoteRefusalAndQuitByKey(const std::string& key) {
  Finding(key + " editing", IsPaletteEditing() ? 1 : 0);
  Finding(key + " beeps", tb::GetSysBeepCount() - gBeepsBefore);
  Finding(key + " field as before", ScreenPrint(gField) == gFieldBefore ? 1 : 0);
  Finding(key + " file menu", FileMenuEnabled() ? 1 : 0);
  FindingReal(key + " wall top", WallTop());
  e2e::DumpScreen();
  tb::AnswerModal(kSaveQuestionDlg, {tb::ClickItem(3)});
  e2e::CommandKey('q');
}

// Feet and fractional inches chosen in the preferences, then the wall tool.
void FeetAndInchesWithTheWallTool(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntryNamed(kLengthUnitItem, "Feet and fractional inches"),
                                    tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPreferencesItem, kPreferencesMenu, kWorkingUnitsItem)) {
    Finding("no preferences item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kPreferencesDlg, 0, [] {
    Finding("length unit", GetWorkingUnits().lengthUnit);
    if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] { gNext(); });
  });
}

// "8.5" typed with the wall tool and Return: 8'-6" taken as the walls' top. Then a click into the
// same value, "abc" and Return: refused.
void DecimalFeetThenLetters() {
  FeetAndInchesWithTheWallTool([] {
    FindingReal("top before", WallTop());
    gBeepsBefore = tb::GetSysBeepCount();
    e2e::TypeText("8.5");
    e2e::PressKey(13);
    Then([] {
      Finding("decimal editing", IsPaletteEditing() ? 1 : 0);
      Finding("decimal beeps", tb::GetSysBeepCount() - gBeepsBefore);
      FindingReal("decimal top", WallTop());
      gField = PaletteItemRect(kControlBoxPalette, kCtlValue1);
      gFieldBefore = ScreenPrint(gField);
      tb::Point p{};
      if (!e2e::PaletteItemPoint(kControlBoxPalette, kCtlValue1, &p)) {
        Finding("no control box value", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(p);
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        Finding("clicked editing", CtlBoxEditItem());
        Finding("file menu while typing", FileMenuEnabled() ? 1 : 0);
        gBeepsBefore = tb::GetSysBeepCount();
        e2e::TypeText("abc");
        e2e::PressKey(13);
        Then([] { NoteRefusalAndQuitByKey("letters"); });
      });
    });
  });
}

// Tapered walls switched on in the Info box, then "2", Tab, "0.5" and Return typed (both decimals
// of feet): both values are taken, no field stays in the typing and the menus answer again.
constexpr int16_t kTaperedItem = 11;
void TaperedTopThenDecimalBottom() {
  FeetAndInchesWithTheWallTool([] {
    tb::Point p{};
    if (!e2e::PaletteItemPoint(kInfoBoxPalette, kTaperedItem, &p)) {
      Finding("no tapered switch", "");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(p);
    e2e::Pause(tb::GetDblTime() + 1);
    Then([] {
      Finding("tapered", Wall2Switch());
      gBeepsBefore = tb::GetSysBeepCount();
      e2e::TypeText("2");
      e2e::PressKey(9);
      Then([] {
        Finding("edited after tab", CtlBoxEditItem());
        e2e::TypeText("0.5");
        e2e::PressKey(13);
        Then([] {
          Finding("tapered editing", IsPaletteEditing() ? 1 : 0);
          Finding("tapered beeps", tb::GetSysBeepCount() - gBeepsBefore);
          Finding("tapered file menu", FileMenuEnabled() ? 1 : 0);
          FindingReal("tapered value 1", ShownCtlBoxInfo().value1);
          FindingReal("tapered value 2", ShownCtlBoxInfo().value2);
          tb::AnswerModal(kSaveQuestionDlg, {tb::ClickItem(3)});
          e2e::CommandKey('q');
        });
      });
    });
  });
}

// The coordinate box's x field clicked, "qq" typed and Return: refused the same way.
void CoordinateFieldRefused() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    gField = PaletteItemRect(kCoordBoxPalette, 3);
    gFieldBefore = ScreenPrint(gField);
    tb::Point p{};
    if (!e2e::PaletteItemPoint(kCoordBoxPalette, 3, &p)) {
      Finding("no coordinate field", "");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(p);
    e2e::Pause(tb::GetDblTime() + 1);
    Then([] {
      Finding("clicked field", CoordEditField());
      gBeepsBefore = tb::GetSysBeepCount();
      e2e::TypeText("qq");
      e2e::PressKey(13);
      Then([] { NoteRefusalAndQuitByKey("coordinate"); });
    });
  });
}

// The text tool, one click in the plan, then "Hello plan" typed (its "a" is the angle field's letter): no
// letter opens a coordinate field.
void LettersForAText() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({2, 2})) return e2e::QuitByMenu();
    Then([] {
      static int letter = 0;
      static const char kWord[] = "Hello plan";
      static std::function<void()> typeNext;
      typeNext = [] {
        if (kWord[letter] == '\0') {
          e2e::PressKey(27);
          Then([] {
            Finding("editing at the end", IsPaletteEditing() ? 1 : 0);
            e2e::QuitByMenu();
          });
          return;
        }
        e2e::PressKey(static_cast<uint8_t>(kWord[letter++]));
        Then([] {
          if (CoordEditField() != 0) Finding("coordinate field opened", std::string(1, kWord[letter - 1]));
          typeNext();
        });
      };
      typeNext();
    });
  });
}

class PaletteTypingProgram : public e2e::ProgramTest {};

TEST_F(PaletteTypingProgram, DecimalFeetAreTakenAndLettersAreRefusedWithoutLockingTheProgram) {
  const e2e::RunResult r = Run(DecimalFeetThenLetters);
  ASSERT_EQ(r.Int("length unit"), 6) << r.Describe();
  EXPECT_NE(r.Real("top before"), 8.5 * kFoot) << r.Describe();
  EXPECT_EQ(r.Int("decimal editing"), 0) << r.Describe();
  EXPECT_EQ(r.Int("decimal beeps"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("decimal top"), 8.5 * kFoot, 1e-9) << "8.5 is 8'-6\"\n" << r.Describe();
  EXPECT_EQ(r.Int("clicked editing"), kCtlValue1) << r.Describe();
  EXPECT_EQ(r.Int("letters editing"), 0) << "the refused field leaves the typing\n" << r.Describe();
  EXPECT_GE(r.Int("letters beeps"), 1) << r.Describe();
  EXPECT_EQ(r.Int("letters field as before"), 1) << "the field shows its old value\n" << r.Describe();
  EXPECT_EQ(r.Int("letters file menu"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("letters wall top"), 8.5 * kFoot, 1e-9) << r.Describe();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << "Ctrl+Q quits\n" << r.Describe();
  EXPECT_TRUE(r.Has("program returned")) << r.Describe();
}

TEST_F(PaletteTypingProgram, TaperedWallsTakeAWholeAndADecimalFootValueWithoutLocking) {
  const e2e::RunResult r = Run(TaperedTopThenDecimalBottom);
  ASSERT_EQ(r.Int("length unit"), 6) << r.Describe();
  ASSERT_FALSE(r.Has("no tapered switch")) << r.Describe();
  EXPECT_EQ(r.Int("tapered"), 1) << r.Describe();
  EXPECT_EQ(r.Int("edited after tab"), kCtlValue2) << r.Describe();
  EXPECT_EQ(r.Int("tapered editing"), 0) << r.Describe();
  EXPECT_EQ(r.Int("tapered beeps"), 0) << r.Describe();
  EXPECT_EQ(r.Int("tapered file menu"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("tapered value 1"), 2 * kFoot, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("tapered value 2"), 0.5 * kFoot, 1e-9) << "0.5 is 6\"\n" << r.Describe();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << "Ctrl+Q quits\n" << r.Describe();
}

TEST_F(PaletteTypingProgram, ARefusedCoordinateLeavesItsFieldAndCtrlQQuits) {
  const e2e::RunResult r = Run(CoordinateFieldRefused);
  EXPECT_EQ(r.Int("clicked field"), kEditX) << r.Describe();
  EXPECT_EQ(r.Int("coordinate editing"), 0) << r.Describe();
  EXPECT_GE(r.Int("coordinate beeps"), 1) << r.Describe();
  EXPECT_EQ(r.Int("coordinate field as before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("coordinate file menu"), 1) << r.Describe();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << "Ctrl+Q quits\n" << r.Describe();
  EXPECT_TRUE(r.Has("program returned")) << r.Describe();
}

TEST_F(PaletteTypingProgram, LettersTypedForATextNeverOpenACoordinateField) {
  const e2e::RunResult r = Run(LettersForAText);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("coordinate field opened")) << r.Describe();
  EXPECT_EQ(r.Int("editing at the end"), 0) << r.Describe();
}

}  // namespace

}  // namespace palette_typing_program_test
